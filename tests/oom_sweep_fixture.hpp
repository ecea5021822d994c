// Out-of-memory sweep: runs one operation once without failures to count its allocations
// K, then K times more with allocation N failing (N = 1..K), then K times with every
// allocation from N on failing, and hands each run's outcome to a check of the result and
// the state left behind. Standard output and standard error are captured for every run.
//
// An operation is four steps over a state of its own type, made fresh for every run:
// setup (not counted), run (the counted region), check (sees the outcome) and teardown.
// Leaks: the ASan build checks for unreachable memory after every run, so a leak is
// reported with the operation and the failure point that caused it; under valgrind the
// definitely-lost bytes are compared before and after every run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common/alloc_testing.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define OOM_SWEEP_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define OOM_SWEEP_LSAN 1
#endif
#endif

#if !defined(OOM_SWEEP_LSAN) && __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define OOM_SWEEP_VALGRIND 1
#endif

namespace oom {

// What one run of an operation saw.
struct Point {
    uint64_t n = 0;            // the allocation made to fail; 0 for the run without failures
    bool every_after = false;  // every allocation from n on failed too
    uint64_t total = 0;        // allocations of the run without failures (K)
    uint64_t requests = 0;     // allocations requested in this run
    uint64_t failures = 0;     // allocations that failed in this run
    std::string out;           // standard output of the run
    std::string err;           // standard error of the run

    bool failed() const { return n != 0; }
    // Allocation k (1-based) of the run without failures failed in this run.
    bool fails(uint64_t k) const { return n != 0 && (k == n || (every_after && k > n)); }
    // The first k allocations all succeeded in this run.
    bool reached_past(uint64_t k) const { return n == 0 || n > k; }
    std::string describe() const
    {
        if (n == 0)
            return "no failure";
        return "allocation " + std::to_string(n) + (every_after ? " and every later one" : "") + " of " +
               std::to_string(total) + " failing";
    }
};

template <typename State>
struct Operation {
    std::string name;
    std::function<void(State &)> setup;                 // may be empty
    std::function<void(State &)> run;                   // the counted region
    std::function<void(State &, const Point &)> check;  // result and state after the run
    std::function<void(State &)> teardown = {};         // may be empty
    // The run without failures is expected to allocate; 0 allocations fails the sweep
    // unless this is false (an operation that allocates only on some paths).
    bool must_allocate = true;
};

// Failure points swept by one call: K for each of the two passes.
struct Stats {
    uint64_t points = 0;
    uint64_t runs = 0;
};

namespace detail {

// Whether memory leaked since the last check. Each check reports every unreachable block
// again, so after the first leak the checks stop: that first run names the fault, and the
// check at exit still fails the program.
inline bool leaked_now()
{
#if defined(OOM_SWEEP_LSAN)
    static bool seen = false;
    if (seen)
        return false;
    seen = __lsan_do_recoverable_leak_check() != 0;
    return seen;
#else
    return false;
#endif
}

inline unsigned long lost_bytes()
{
#if defined(OOM_SWEEP_VALGRIND)
    if (RUNNING_ON_VALGRIND == 0)
        return 0;
    unsigned long leaked = 0, dubious = 0, reachable = 0, suppressed = 0;
    VALGRIND_DO_QUICK_LEAK_CHECK;
    VALGRIND_COUNT_LEAKS(leaked, dubious, reachable, suppressed);
    (void)dubious;
    (void)reachable;
    (void)suppressed;
    return leaked;
#else
    return 0;
#endif
}

template <typename State>
Point run_once(const Operation<State> &op, uint64_t n, bool every_after, uint64_t total)
{
    const unsigned long lost_before = lost_bytes();
    Point p;
    p.n = n;
    p.every_after = every_after;
    p.total = total;
    {
        State state{};
        if (op.setup)
            op.setup(state);
        std::fflush(stdout);
        std::fflush(stderr);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        if (n == 0)
            cli_alloc_reset();
        else
            cli_alloc_fail_at(n, every_after ? 1 : 0);
        op.run(state);
        p.requests = cli_alloc_count();
        p.failures = cli_alloc_failures();
        cli_alloc_reset();
        p.err = testing::internal::GetCapturedStderr();
        p.out = testing::internal::GetCapturedStdout();
        {
            SCOPED_TRACE(op.name + ": " + p.describe());
            if (n != 0) {
                EXPECT_GE(p.failures, 1u) << "the failure point was not reached: the operation "
                                             "allocates differently from run to run";
            }
            if (op.check)
                op.check(state, p);
        }
        if (op.teardown)
            op.teardown(state);
    }
    EXPECT_FALSE(leaked_now()) << op.name << ": memory leaked with " << p.describe();
    EXPECT_EQ(lost_bytes(), lost_before) << op.name << ": memory lost with " << p.describe();
    return p;
}

}  // namespace detail

// Sweeps one operation; returns the failure points it covered.
template <typename State>
Stats sweep(const Operation<State> &op)
{
    Stats stats;
    const Point clean = detail::run_once(op, 0, false, 0);
    const uint64_t total = clean.requests;
    ++stats.runs;
    if (op.must_allocate) {
        EXPECT_GT(total, 0u) << op.name << ": the run without failures made no allocation";
    }
    for (bool every_after : {false, true}) {
        for (uint64_t n = 1; n <= total; ++n) {
            detail::run_once(op, n, every_after, total);
            ++stats.runs;
            if (testing::Test::HasFatalFailure())
                return stats;
        }
    }
    stats.points = total;
    return stats;
}

// Sweeps every operation of a table and prints how many failure points it covered.
template <typename State>
Stats sweep_all(const char *area, const std::vector<Operation<State>> &table)
{
    Stats sum;
    for (const Operation<State> &op : table) {
        const Stats s = sweep(op);
        sum.points += s.points;
        sum.runs += s.runs;
    }
    std::printf("[ oom sweep ] %s: %zu operations, %llu failure points, %llu runs\n", area, table.size(),
                static_cast<unsigned long long>(sum.points), static_cast<unsigned long long>(sum.runs));
    return sum;
}

// The library's out-of-memory messages, byte for byte.
namespace msg {
inline const std::string kRole = "Out of memory. Cannot create new role entry.\n";
inline const std::string kRule = "Out of memory. Cannot create role rule entry out of msg.\n";
inline const std::string kIntf = "Out of memory. Cannot create new role interface list.\n";
inline const std::string kVrf = "Out of memory. Cannot create new role vrf list.\n";
inline const std::string kLocale = "Out of memory. Cannot create new locale entry.\n";
inline const std::string kGroupEntry = "Can't create feature group entry. Out of memory.\n";
inline const std::string kGroupNames = "Can't create feature list. Out of memory.\n";
inline const std::string kSysGroup = "Can't add comp group entry.";
inline const std::string kCliGroup = "Can't add cli comp group entry.";
}  // namespace msg

// One allocation of an operation, in the order of the run without failures: what its
// failure prints, and whether the operation gives up there (ends) or goes on.
struct Site {
    std::string message;
    bool ends = true;
};

// What a run should print and whether it gave up, for an operation whose allocations are
// made in a fixed order that a failure that does not end the operation leaves unchanged
// (each allocation is requested whatever happened to the ones before).
struct Expected {
    std::string out;
    bool ended = false;     // a failing allocation ended the operation
    uint64_t ended_at = 0;  // which one
    uint64_t failed = 0;    // failing allocations reached
};

inline Expected expect_sites(const std::vector<Site> &sites, const Point &p)
{
    Expected e;
    for (uint64_t k = 1; k <= sites.size(); ++k) {
        if (!p.fails(k))
            continue;
        e.out += sites[k - 1].message;
        ++e.failed;
        if (sites[k - 1].ends) {
            e.ended = true;
            e.ended_at = k;
            break;
        }
    }
    return e;
}

// Replays a run's requests one by one, for operations whose later allocations depend on
// which earlier ones failed: next() counts one request and tells whether it failed.
class Replay {
public:
    explicit Replay(const Point &p) : p_(p) {}
    bool next() { return p_.fails(++k_); }
    uint64_t requests() const { return k_; }

private:
    const Point &p_;
    uint64_t k_ = 0;
};

// n copies of a site.
inline std::vector<Site> repeat(const Site &site, size_t n) { return std::vector<Site>(n, site); }

inline std::vector<Site> operator+(std::vector<Site> a, const std::vector<Site> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace oom
