// VSAN bitset: 4096 bits in the first 128 words of the 516-byte value, word operations only.
#include <cstdio>
#include <cstring>

#include "cli_system/platform.h"

namespace {

// The loops over words run to this bound, so whole-set tests and unions ignore the spare word.
constexpr size_t kVsanWords = 128;  // words holding VSANs 0..4095; words[128] stays zero
// One past the highest VSAN. The searches return it as their end marker, and since 4096 is 128 *
// 32, an index below it stays within the 128 words.
constexpr uint32_t kVsanCount = VSAN_BITSET_MAX_VSAN + 1;

inline bool member(const vsan_bitset_t &set, uint32_t v) noexcept
{
    return (set.words[v / 32] >> (v % 32)) & 1u;
}

// The first member at or above from, or kVsanCount when none is left.
uint32_t next_member(const vsan_bitset_t &set, uint32_t from) noexcept
{
    while (from < kVsanCount) {
        // Shifting drops the members below from, so the lowest bit left counts from there. With
        // from 35, word 1 is shifted by 3; VSAN 37 then sits at bit 2, and 35 + 2 gives 37.
        uint32_t word = set.words[from / 32] >> (from % 32);
        // __builtin_ctz is undefined for 0, so an exhausted word must be skipped first.
        if (word != 0)
            return from + static_cast<uint32_t>(__builtin_ctz(word));
        // Moves to the first bit of the next word: 35 becomes 64.
        from = (from / 32 + 1) * 32;
    }
    return kVsanCount;
}

// The first VSAN at or above from that is not a member, or kVsanCount.
uint32_t next_gap(const vsan_bitset_t &set, uint32_t from) noexcept
{
    while (from < kVsanCount) {
        // Inverting comes before shifting, so the zeros shifted in at the top are not mistaken for
        // gaps.
        uint32_t word = ~set.words[from / 32] >> (from % 32);
        if (word != 0)
            return from + static_cast<uint32_t>(__builtin_ctz(word));
        from = (from / 32 + 1) * 32;
    }
    return kVsanCount;
}

bool skip_blanks(const char *&p) noexcept
{
    while (*p == ' ' || *p == '\t')
        ++p;
    return true;
}

// Reads a decimal VSAN number (0..4095).
bool read_vsan(const char *&p, uint32_t &out) noexcept
{
    skip_blanks(p);
    if (*p < '0' || *p > '9')
        return false;
    uint32_t v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + static_cast<uint32_t>(*p - '0');
        // Testing after each digit keeps v at 4095 or less before the next multiplication, so no
        // digit string can overflow it.
        if (v > VSAN_BITSET_MAX_VSAN)
            return false;
        ++p;
    }
    skip_blanks(p);
    // out is written only on success, and p then stands past trailing blanks, directly on a
    // separator or the end.
    out = v;
    return true;
}

}  // namespace

extern "C" {

void vsan_bitset_init(vsan_bitset_t *set)
{
    if (set != nullptr)
        std::memset(set, 0, sizeof *set);
}

void vsan_bitset_fill(vsan_bitset_t *set)
{
    if (set == nullptr)
        return;
    for (size_t i = 0; i < kVsanWords; ++i)
        set->words[i] = 0xFFFFFFFFu;
    set->words[kVsanWords] = 0;
}

void vsan_bitset_copy(vsan_bitset_t *dst, const vsan_bitset_t *src)
{
    if (dst != nullptr && src != nullptr && dst != src)
        std::memcpy(dst, src, sizeof *dst);
}

void vsan_bitset_union(vsan_bitset_t *dst, const vsan_bitset_t *src)
{
    if (dst == nullptr || src == nullptr)
        return;
    for (size_t i = 0; i < kVsanWords; ++i)
        dst->words[i] |= src->words[i];
}

int vsan_bitset_subset(const vsan_bitset_t *a, const vsan_bitset_t *b)
{
    if (a == nullptr || b == nullptr)
        return 0;
    // One member of a that b lacks settles it; an empty a is a subset of any b.
    for (size_t i = 0; i < kVsanWords; ++i)
        if ((a->words[i] & ~b->words[i]) != 0)
            return 0;
    return 1;
}

int vsan_bitset_sprintf(char *buf, const vsan_bitset_t *set)
{
    if (buf == nullptr || set == nullptr)
        return -1;
    // The longest text (every other VSAN) is about 10 KB, well inside the buffer; the
    // bound is kept anyway.
    size_t size = VSAN_BITSET_TEXT_SIZE;
    size_t len = 0;
    buf[0] = '\0';
    // Each round writes one run of consecutive members: for 1, 2, 3 and 7 it writes "1-3", then
    // ",7".
    for (uint32_t first = next_member(*set, 0); first < kVsanCount;) {
        uint32_t end = next_gap(*set, first);  // one past the run's last member
        uint32_t last = end - 1;
        int n = first == last ? std::snprintf(buf + len, size - len, "%s%u", len ? "," : "", first)
                              : std::snprintf(buf + len, size - len, "%s%u-%u", len ? "," : "", first, last);
        // snprintf returns the length it needed, so a value reaching the space left means a cut
        // run. Ending the text at len drops that run whole.
        if (n < 0 || static_cast<size_t>(n) >= size - len) {
            buf[len] = '\0';
            break;
        }
        len += static_cast<size_t>(n);
        first = next_member(*set, end);
    }
    return static_cast<int>(len);
}

int vsan_bitset_add(vsan_bitset_t *set, uint32_t vsan)
{
    if (set == nullptr || vsan > VSAN_BITSET_MAX_VSAN)
        return -1;
    set->words[vsan / 32] |= 1u << (vsan % 32);
    return 0;
}

int vsan_bitset_add_range(vsan_bitset_t *set, uint32_t first, uint32_t last)
{
    if (set == nullptr || first > last || last > VSAN_BITSET_MAX_VSAN)
        return -1;
    for (uint32_t w = first / 32; w <= last / 32; ++w) {
        uint32_t lo = w == first / 32 ? first % 32 : 0;
        uint32_t hi = w == last / 32 ? last % 32 : 31;
        // A range of 30 to 33 sets bits 30-31 of word 0 (0xC0000000) and bits 0-1 of word 1 (0x3).
        // The case hi == 31 stands apart because shifting a 32-bit value by 32 is undefined.
        uint32_t bits = (hi == 31 ? 0xFFFFFFFFu : ((1u << (hi + 1)) - 1)) & ~((1u << lo) - 1);
        set->words[w] |= bits;
    }
    return 0;
}

int vsan_bitset_remove(vsan_bitset_t *set, uint32_t vsan)
{
    if (set == nullptr || vsan > VSAN_BITSET_MAX_VSAN)
        return -1;
    set->words[vsan / 32] &= ~(1u << (vsan % 32));
    return 0;
}

int vsan_bitset_test(const vsan_bitset_t *set, uint32_t vsan)
{
    return set != nullptr && vsan <= VSAN_BITSET_MAX_VSAN && member(*set, vsan) ? 1 : 0;
}

// A null set counts as empty, but vsan_bitset_is_full does not count it as full.
int vsan_bitset_is_empty(const vsan_bitset_t *set)
{
    if (set == nullptr)
        return 1;
    for (size_t i = 0; i < kVsanWords; ++i)
        if (set->words[i] != 0)
            return 0;
    return 1;
}

int vsan_bitset_is_full(const vsan_bitset_t *set)
{
    if (set == nullptr)
        return 0;
    for (size_t i = 0; i < kVsanWords; ++i)
        if (set->words[i] != 0xFFFFFFFFu)
            return 0;
    return 1;
}

int vsan_bitset_parse(vsan_bitset_t *set, const char *text)
{
    if (set == nullptr || text == nullptr)
        return -1;
    vsan_bitset_t parsed;
    // The text adds to the members already present. Working on a copy leaves the caller's set
    // unchanged when a later item is malformed.
    vsan_bitset_copy(&parsed, set);
    const char *p = text;
    skip_blanks(p);
    if (*p == '\0')
        return 0;
    for (;;) {
        uint32_t first;
        uint32_t last;
        if (!read_vsan(p, first))
            return -1;
        last = first;
        if (*p == '-') {
            ++p;
            if (!read_vsan(p, last) || last < first)
                return -1;
        }
        vsan_bitset_add_range(&parsed, first, last);
        if (*p == '\0')
            break;
        if (*p != ',')
            return -1;
        // Another number must follow the comma, so a trailing comma makes the next read_vsan fail.
        ++p;
    }
    vsan_bitset_copy(set, &parsed);
    return 0;
}

}  // extern "C"
