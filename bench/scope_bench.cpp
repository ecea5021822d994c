// Scope algebra: union, subtraction and the subset test on interface lists whose one
// occupied slot holds 10^4 and 10^5 ranges. Only the operation is timed; copying the
// destination list before a union or subtraction and releasing it afterwards is not.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "bench_support.hpp"

namespace {

using namespace bench;

// Ascending ethernet interface indexes (ports and their first sub-interfaces, slot by
// slot), all of one interface type, so that they share one slot of an interface list.
const std::vector<uint32_t> &index_run(size_t n)
{
    static std::vector<uint32_t> run;
    if (run.size() >= n)
        return run;
    run.clear();
    for (uint8_t slot = 1; slot <= 63 && run.size() < n; ++slot)
        for (uint16_t port = 1; port <= 511; ++port)
            for (uint16_t sub = 0; sub < 16; ++sub)
                run.push_back(eth(slot, port, sub));
    std::sort(run.begin(), run.end());
    run.erase(std::unique(run.begin(), run.end()), run.end());
    if (run.size() < n) {
        std::fprintf(stderr, "bench: only %zu interface indexes\n", run.size());
        std::exit(2);
    }
    return run;
}

// An interface list holding n ranges in one slot: range k is (index[4k + lo], index[4k + hi]).
class RangeList {
public:
    RangeList(size_t n, size_t lo, size_t hi)
    {
        init_role_intf_list(&list_);
        const std::vector<uint32_t> &run = index_run(4 * n + 4);
        role_intf_range_entry_t *entry = get_new_intf_list_entry(static_cast<uint32_t>(n));
        for (size_t k = 0; k < n; ++k)
            entry->pairs[k] = role_intf_range_t{run[4 * k + lo], run[4 * k + hi]};
        entry->count = static_cast<uint32_t>(n);
        uint8_t type = 0;
        if_index_get_type(run[0], &type);
        list_.slots[type] = entry;
        list_.policy = 1;
    }
    ~RangeList() { cleanup_role_intf_list(&list_); }
    RangeList(const RangeList &) = delete;
    RangeList &operator=(const RangeList &) = delete;
    role_intf_list_t *get() { return &list_; }

private:
    role_intf_list_t list_;
};

template <typename Op>
void time_on_copy(benchmark::State &state, RangeList &dst_source, Op op)
{
    for (auto _ : state) {
        role_intf_list_t dst;
        init_role_intf_list(&dst);
        copy_role_intf_list(&dst, dst_source.get());
        const auto start = std::chrono::steady_clock::now();
        op(&dst);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        cleanup_role_intf_list(&dst);
    }
}

void set_info(benchmark::State &state)
{
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel("target linear: 10x ranges <= 12x time");
}

// A = (4k, 4k+1), B = (4k+1, 4k+2): every A overlaps one B at its end.
void BM_IntfListUnion(benchmark::State &state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    RangeList a(n, 0, 1), b(n, 1, 2);
    time_on_copy(state, a, [&](role_intf_list_t *dst) { role_intf_list_union(dst, b.get()); });
    set_info(state);
}
BENCHMARK(BM_IntfListUnion)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_IntfListSubtract(benchmark::State &state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    RangeList a(n, 0, 1), b(n, 1, 2);
    time_on_copy(state, a, [&](role_intf_list_t *dst) { role_intf_list_subtract(dst, b.get()); });
    set_info(state);
}
BENCHMARK(BM_IntfListSubtract)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A = (4k, 4k+1) inside C = (4k, 4k+2): the test walks both lists to the end and answers 1.
void BM_IntfListSubset(benchmark::State &state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    RangeList a(n, 0, 1), c(n, 0, 2);
    for (auto _ : state) {
        const int r = role_is_intf_list_subset(a.get(), c.get());
        if (r != 1) {
            state.SkipWithError("subset test answered 0");
            break;
        }
        benchmark::DoNotOptimize(r);
    }
    set_info(state);
}
BENCHMARK(BM_IntfListSubset)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
