// The allocation funnel: every allocation of the library goes through these functions, so
// that tests can make a chosen allocation fail. Memory from them is released with free().
#pragma once

#include <cstddef>

namespace cli {

void *mem_calloc(size_t count, size_t size) noexcept;
void *mem_malloc(size_t size) noexcept;
void *mem_realloc(void *ptr, size_t size) noexcept;
void mem_free(void *ptr) noexcept;

// Allocates one zero-filled T (a plain C record).
template <typename T>
inline T *mem_new_zeroed() noexcept
{
    return static_cast<T *>(mem_calloc(1, sizeof(T)));
}

}  // namespace cli
