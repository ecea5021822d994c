// Role-list messages: encoding and decoding a list of 1,000 roles, each with a scope
// (interfaces, VLANs, VSANs, VRFs) and ten rules, in bytes per second.
#include <chrono>
#include <cstdlib>
#include <string>

#include "bench_support.hpp"

namespace {

using namespace bench;

// Also the count the decoding benchmark expects back, so a decoded list that lost or gained a role
// stops the run.
constexpr uint32_t kRoles = 1000;

// The thousand roles; the list is owned here.
class RoleListData {
public:
    RoleListData()
    {
        init_role_list(&list_);
        for (uint32_t k = 0; k < kRoles; ++k) {
            role_attr_table_t scope;
            init_role_attribute_table(&scope);
            init_role_attribute_bitset(&scope);
            // Slots cycle through 1 to 32: role 0 gets slot 1, role 31 slot 32 and role 32 slot 1
            // again.
            const uint8_t slot = static_cast<uint8_t>(k % 32 + 1);
            restrict_intfs(scope, {{eth(slot, 1), eth(slot, 8)},
                                   {eth(slot, 17), eth(slot, 24)},
                                   {eth(slot, 33), eth(slot, 40)},
                                   {eth(slot, 49), eth(slot, 52)}});
            // Each role gets 64 consecutive VLANs, shifted by one per role: 100-163 for role 0,
            // 1099-1162 for role 999.
            restrict_vlans(scope, 100 + k % 1000, 163 + k % 1000);
            vsan_bitset_init(&scope.vsan_set);
            vsan_bitset_add_range(&scope.vsan_set, 1 + k % 100, 10 + k % 100);
            // The VSAN bit set is filled directly, so its flag is set by hand here; the OR keeps
            // the flags already there.
            scope.attr_type |= ATTR_VSAN;
            const std::string tenant = "tenant-" + std::to_string(k);
            restrict_vrfs(scope, {tenant.c_str(), "shared"});
            role_entry_t *role = make_role(10000 + k, "tenant-role-" + std::to_string(k), filler_rules(k, 10), &scope);
            cleanup_role_attribute_table(&scope);
            insert_role_entry(role, &list_);
        }
    }
    ~RoleListData() { cleanup_role_list(&list_); }
    // A copy would point at the same role entries, and both destructors would release them.
    RoleListData(const RoleListData &) = delete;
    RoleListData &operator=(const RoleListData &) = delete;
    const role_list_t *get() const { return &list_; }

private:
    role_list_t list_;
};

RoleListData &data()
{
    // Has to come before the static list, whose constructor already calls the library. The list is
    // built on the first call and then shared by both benchmarks.
    init_library();
    static RoleListData d;
    return d;
}

void BM_RoleListEncode(benchmark::State &state)
{
    const role_list_t *list = data().get();
    uint32_t size = 0;
    for (auto _ : state) {
        uint8_t *buf = nullptr;
        if (convert_role_list_to_msg(list, &buf, &size) != 0) {
            state.SkipWithError("encoding failed");
            break;
        }
        benchmark::DoNotOptimize(buf);
        // Each round gets its own buffer, so it is freed here, inside the timed loop, and memory
        // stays level over many rounds.
        std::free(buf);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
    state.SetLabel("target >= 1 GB/s; message of " + std::to_string(size) + " bytes");
}
BENCHMARK(BM_RoleListEncode)->Unit(benchmark::kMicrosecond);

// Only the decoding is timed; releasing the decoded list is not.
void BM_RoleListDecode(benchmark::State &state)
{
    uint8_t *buf = nullptr;
    uint32_t size = 0;
    if (convert_role_list_to_msg(data().get(), &buf, &size) != 0) {
        state.SkipWithError("encoding failed");
        return;
    }
    for (auto _ : state) {
        role_list_t out;
        init_role_list(&out);
        const auto start = std::chrono::steady_clock::now();
        const int r = build_role_list_from_msg(buf, size, &out);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (r != 0 || out.count != kRoles) {
            state.SkipWithError("decoding failed");
            // The break skips the normal release below, so the list is released here; buf is still
            // freed after the loop.
            cleanup_role_list(&out);
            break;
        }
        cleanup_role_list(&out);
    }
    std::free(buf);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
    state.SetLabel("target >= 1 GB/s; message of " + std::to_string(size) + " bytes");
}
BENCHMARK(BM_RoleListDecode)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
