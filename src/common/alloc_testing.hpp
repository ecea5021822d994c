// Test-only switch of the allocation funnel, defined only in the static testing library
// (built with CLI_TESTING). Not part of the public interface: the project's own tests
// include this header from src/.
#pragma once

#ifndef CLI_TESTING
#error "the allocation switch exists only in the static testing library: link cli_system_testing"
#endif

#include <cstdint>

extern "C" {
// From now on, allocation number n (1 = the next one) fails; with every_after also each
// one after it. n = 0 turns failures off.
void cli_alloc_fail_at(uint64_t n, int every_after);
// Turns failures off and restarts the count.
void cli_alloc_reset(void);
// Allocations requested since the last reset, failed ones included.
uint64_t cli_alloc_count(void);
// Allocations that were made to fail since the last reset.
uint64_t cli_alloc_failures(void);
}

namespace cli::testing {
// Makes allocation n (counted from construction) fail while in scope.
class AllocFailure {
public:
    explicit AllocFailure(uint64_t n, bool every_after = false) { cli_alloc_fail_at(n, every_after ? 1 : 0); }
    ~AllocFailure() { cli_alloc_reset(); }
    AllocFailure(const AllocFailure &) = delete;
    AllocFailure &operator=(const AllocFailure &) = delete;
};
}  // namespace cli::testing
