// Clearing a record's fixed fields on every call: 16-byte stores, 256 bytes a round, where a
// string instruction (what the compiler makes of a memset of a constant size) stores 8 bytes
// an instruction and the library's memset turns to one for sizes past 2 KiB.
#pragma once

#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cli {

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
    clear_bytes(&record, sizeof record);
}

}  // namespace cli
