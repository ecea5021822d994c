// Clearing a record's fixed fields on every call: 32-byte stores where the processor has
// them, 16-byte stores otherwise, 256 bytes a round, where a string instruction (what the
// compiler makes of a memset of a constant size) stores 8 bytes an instruction and the
// library's memset turns to one for sizes past 2 KiB.
#pragma once

#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#define CLI_CLEAR_WIDE 1
#endif

namespace cli {

#if defined(CLI_CLEAR_WIDE)
namespace detail {

// Sets the N >= 32 bytes at b to zero in 32-byte stores, the last one ending at the end over
// bytes already cleared. The size is fixed, so the stores are written out without a loop.
// Runs only where the processor and the system support them (see clear_record).
template <size_t N>
__attribute__((target("avx"))) void clear_wide(char *b) noexcept
{
    static_assert(N >= 32);
    const __m256i zero = _mm256_setzero_si256();
#pragma GCC unroll 128
    for (size_t i = 0; i + 32 <= N; i += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(b + i), zero);
    if constexpr (N % 32 != 0)
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(b + N - 32), zero);
}

}  // namespace detail
#endif

// Sets the n bytes at p to zero.
inline void clear_bytes(void *p, size_t n) noexcept
{
#if defined(__SSE2__)
    if (n >= 16) {
        char *b = static_cast<char *>(p);
        const __m128i zero = _mm_setzero_si128();
        auto store = [&b, zero](size_t at) noexcept {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(b + at), zero);
            // The compiler would make a memset of these loops again: a pointer it cannot
            // follow keeps the stores as written (the statement emits no instruction).
            __asm__("" : "+r"(b));
        };
        size_t i = 0;
        for (; i + 256 <= n; i += 256) {
#pragma GCC unroll 16
            for (size_t k = 0; k < 256; k += 16)
                store(i + k);
        }
        for (; i + 16 <= n; i += 16)
            store(i);
        // The last bytes: one store that ends at the end, over bytes already cleared.
        if (i < n)
            store(n - 16);
        return;
    }
#endif
    std::memset(p, 0, n);
}

// Sets every byte of the object to zero.
template <typename T>
inline void clear_record(T &record) noexcept
{
#if defined(CLI_CLEAR_WIDE)
    // The processor's feature word, filled by the compiler's runtime once at load time.
    if constexpr (sizeof record >= 32) {
        if (__builtin_cpu_supports("avx")) {
            detail::clear_wide<sizeof record>(reinterpret_cast<char *>(&record));
            return;
        }
    }
#endif
    clear_bytes(&record, sizeof record);
}

}  // namespace cli
