// Bounded text: views of fixed text fields that may lack their terminating NUL, and copies
// that never write past a field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cli {

// The text held in a fixed field that may lack its terminating NUL: never reads past size.
inline std::string_view bounded_view(const char *field, size_t size) noexcept
{
    if (field == nullptr)
        return {};
    const void *nul = std::memchr(field, '\0', size);
    return {field, nul ? static_cast<size_t>(static_cast<const char *>(nul) - field) : size};
}
// bounded_view of a field that holds all of its size bytes (a record's text field, never
// null): the NUL is looked for 16 bytes at a time while the field holds them, without a
// call (fields hold short texts: the NUL is mostly in the first 16 bytes).
inline std::string_view field_view(const char *field, size_t size) noexcept
{
    size_t at = 0;
#if defined(__SSE2__)
    for (; size - at >= 16; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(field + at));
        if (const auto nul = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()))))
            return {field, at + static_cast<size_t>(__builtin_ctz(nul))};
    }
#endif
    while (at < size && field[at] != '\0')
        ++at;
    return {field, at};
}
template <size_t N>
inline std::string_view bounded_view(const char (&field)[N]) noexcept
{
#if defined(__SSE2__)
    if constexpr (N >= 16) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(field));
        if (const auto nul = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(first, zero))); nul != 0)
            return {field, static_cast<size_t>(__builtin_ctz(nul))};
        size_t off = 16;
        for (; off + 16 <= N; off += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(field + off));
            if (const auto nul = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, zero))); nul != 0)
                return {field, off + static_cast<size_t>(__builtin_ctz(nul))};
        }
        return {field, off + bounded_view(field + off, N - off).size()};
    }
#endif
    return bounded_view(field, N);
}

// Whether p points into the buffer.
template <size_t N>
inline bool points_into(const char *p, const char (&buffer)[N]) noexcept
{
    const auto at = reinterpret_cast<uintptr_t>(p);
    const auto begin = reinterpret_cast<uintptr_t>(buffer);
    return at >= begin && at < begin + N;
}

// A NUL-terminated text that may be null (read as empty).
inline std::string_view text_view(const char *s) noexcept
{
    return s ? std::string_view(s) : std::string_view();
}

// Copies the n bytes at src to dst, as memmove does (the two may overlap). Texts copied are
// mostly short: up to 32 bytes take two loads and two stores that may overlap each other,
// all loads before any store, and read and write nothing outside the n bytes.
inline void copy_bytes(char *dst, const char *src, size_t n) noexcept
{
    auto move = [dst, src, n](auto word) noexcept {
        decltype(word) head;
        decltype(word) tail;
        std::memcpy(&head, src, sizeof head);
        std::memcpy(&tail, src + n - sizeof tail, sizeof tail);
        std::memcpy(dst, &head, sizeof head);
        std::memcpy(dst + n - sizeof tail, &tail, sizeof tail);
    };
    struct Chunk16 {
        char bytes[16];
    };
    if (n > 16 && n <= 32)
        move(Chunk16{});
    else if (n >= 8 && n <= 16)
        move(uint64_t{});
    else if (n >= 4 && n < 8)
        move(uint32_t{});
    else if (n >= 2 && n < 4)
        move(uint16_t{});
    else if (n == 1)
        *dst = *src;
    else if (n != 0)
        std::memmove(dst, src, n);
}

// The number of characters of src that a field of size bytes holds with its terminator.
inline size_t bounded_size(size_t size, std::string_view src) noexcept
{
    return src.size() < size - 1 ? src.size() : size - 1;
}

// Copies at most size - 1 characters of src into dst and terminates it. Returns the number
// of characters copied. A zero size writes nothing.
inline size_t copy_bounded(char *dst, size_t size, std::string_view src) noexcept
{
    if (dst == nullptr || size == 0)
        return 0;
    const size_t n = bounded_size(size, src);
    if (n != 0)
        std::memmove(dst, src.data(), n);
    dst[n] = '\0';
    return n;
}

// copy_bounded for a text that is mostly short, where the call to memmove counts: the
// bytes are moved inline (copy_bytes). Kept apart from copy_bounded, whose many callers
// are smaller with the call.
inline size_t copy_short_bounded(char *dst, size_t size, std::string_view src) noexcept
{
    if (dst == nullptr || size == 0)
        return 0;
    const size_t n = bounded_size(size, src);
    copy_bytes(dst, src.data(), n);
    dst[n] = '\0';
    return n;
}
template <size_t N>
inline size_t copy_bounded(char (&dst)[N], std::string_view src) noexcept
{
    return copy_bounded(dst, N, src);
}

// As copy_bounded, keeping at most max_chars characters, and zeroing the rest of the field.
inline size_t copy_field(char *dst, size_t size, std::string_view src, size_t max_chars) noexcept
{
    if (dst == nullptr || size == 0)
        return 0;
    std::memset(dst, 0, size);
    if (max_chars > size - 1)
        max_chars = size - 1;
    if (src.size() > max_chars)
        src = src.substr(0, max_chars);
    return copy_bounded(dst, size, src);
}

}  // namespace cli
