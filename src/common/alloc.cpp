// The allocation funnel. Built with CLI_TESTING (the static testing library only) it also
// holds the test switch of alloc_testing.hpp; the shared library has no way to make an
// allocation fail on purpose.
#include "common/alloc.hpp"

#include <cstdlib>

#ifdef CLI_TESTING
#include "common/alloc_testing.hpp"

namespace {
uint64_t g_requests = 0;
uint64_t g_failures = 0;
uint64_t g_fail_at = 0;
bool g_fail_after = false;

// Counts one request and says whether it is to fail.
bool next_fails() noexcept
{
    ++g_requests;
    if (g_fail_at == 0)
        return false;
    bool fail = g_requests == g_fail_at || (g_fail_after && g_requests > g_fail_at);
    if (fail)
        ++g_failures;
    return fail;
}
}  // namespace

extern "C" {
void cli_alloc_fail_at(uint64_t n, int every_after)
{
    g_requests = 0;
    g_failures = 0;
    g_fail_at = n;
    g_fail_after = every_after != 0;
}
void cli_alloc_reset(void)
{
    g_requests = 0;
    g_failures = 0;
    g_fail_at = 0;
    g_fail_after = false;
}
uint64_t cli_alloc_count(void) { return g_requests; }
uint64_t cli_alloc_failures(void) { return g_failures; }
}
#else
namespace {
constexpr bool next_fails() noexcept { return false; }
}  // namespace
#endif

namespace cli {

void *mem_calloc(size_t count, size_t size) noexcept
{
    return next_fails() ? nullptr : std::calloc(count == 0 ? 1 : count, size == 0 ? 1 : size);
}

void *mem_malloc(size_t size) noexcept
{
    return next_fails() ? nullptr : std::malloc(size == 0 ? 1 : size);
}

void *mem_realloc(void *ptr, size_t size) noexcept
{
    return next_fails() ? nullptr : std::realloc(ptr, size == 0 ? 1 : size);
}

void mem_free(void *ptr) noexcept { std::free(ptr); }

}  // namespace cli
