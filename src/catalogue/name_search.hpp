// The exact search of a feature name in an index table: a binary search in name order whose
// every probe compares the index entry's field with the name in one pass, without measuring
// the field first. The answers are those of name_order on the field's bounded text, for any
// content a caller may have written into the table (unsorted, unterminated, bytes after the
// terminator).
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "catalogue/catalogue.hpp"
#include "cli_system/catalogue.h"
#include "cli_system/predefined.h"
#include "cli_system/role.h"
#include "common/trace.hpp"

namespace cli::catalogue {

// A name prepared once for the probes of one or more searches.
class NameProbe {
public:
    explicit NameProbe(std::string_view name) noexcept : name_(name)
    {
#if defined(__SSE2__)
        if (name.size() < kShort) {
            alignas(16) char padded[16] = {};
            if (!name.empty())
                std::memcpy(padded, name.data(), name.size());
            key_ = _mm_load_si128(reinterpret_cast<const __m128i *>(padded));
            len_bit_ = 1u << name.size();
            short_ = true;
        }
#endif
    }

    // A name that views the start of a field of at least 16 bytes: a short name's bytes are
    // read from the field in place (the bytes past the name never take part in an order).
    template <size_t N>
    NameProbe(std::string_view name, const char (&field)[N]) noexcept : name_(name)
    {
        static_assert(N >= kShort, "the field holds the 16 bytes read");
#if defined(__SSE2__)
        if (name.size() < kShort) {
            key_ = _mm_loadu_si128(reinterpret_cast<const __m128i *>(field));
            len_bit_ = 1u << name.size();
            short_ = true;
        }
#else
        (void)field;
#endif
    }

    // name_order(name, name_of(entry)): <0 when the name comes first, 0 when equal.
    int order_against(const comp_index_entry_t &entry) const noexcept
    {
#if defined(__SSE2__)
        if (short_)
            return short_order(entry.name);
#endif
        return name_order(name_, name_of(entry));
    }

    // Short names have a search loop of their own, free of the test for the name's kind.
    bool is_short() const noexcept { return short_; }

#if defined(__SSE2__)
    // order_against for a short name.
    int short_order(const char (&field)[COMP_INDEX_NAME_SIZE]) const noexcept
    {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(field));
        const auto nul = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_setzero_si128())));
        // The field's first NUL among its bytes 0..len decides the order of the lengths: none
        // there, the field's text is longer; one before len, it is shorter.
        const uint32_t upto_len = nul & ((len_bit_ << 1) - 1);
        if (upto_len != len_bit_)
            return upto_len == 0 ? -1 : 1;
        const auto same = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, key_)));
        const uint32_t differ = ~same & (len_bit_ - 1);
        if (differ == 0)
            return 0;
        const auto at = static_cast<size_t>(__builtin_ctz(differ));
        return static_cast<unsigned char>(name_[at]) < static_cast<unsigned char>(field[at]) ? -1 : 1;
    }
#endif

private:
    // Names shorter than this are compared from the field's first 16 bytes alone: they are
    // the field's text exactly when it has no NUL before the name's length and one at it.
    static constexpr size_t kShort = 16;
    static_assert(COMP_INDEX_NAME_SIZE >= kShort, "an index name field holds 16 bytes");

    std::string_view name_;
    bool short_ = false;
#if defined(__SSE2__)
    __m128i key_ = _mm_setzero_si128();  // the name's bytes, then any bytes up to 16
    uint32_t len_bit_ = 0;               // 1 << the name's length
#endif
};

// Binary search in name order by order(entry); the first probe is at index_size / 2. Inline
// in every caller: a feature look-up runs it once per family searched.
template <typename Order>
[[gnu::always_inline]] inline int32_t binary_search(const comp_index_entry_t *index, int32_t index_size,
                                                    Order order) noexcept
{
    int32_t lo = 0;
    int32_t hi = index == nullptr ? 0 : index_size;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const int c = order(index[mid]);
        if (c == 0)
            return mid;
        if (c < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return -1;
}

// The position of an entry whose name equals the probe's, or -1.
[[gnu::always_inline]] inline int32_t find_in(const comp_index_entry_t *index, int32_t index_size,
                                              const NameProbe &probe) noexcept
{
#if defined(__SSE2__)
    if (probe.is_short())
        return binary_search(index, index_size,
                             [&probe](const comp_index_entry_t &e) { return probe.short_order(e.name); });
#endif
    return binary_search(index, index_size, [&probe](const comp_index_entry_t &e) { return probe.order_against(e); });
}

// The families searched by name, in this order; the tev family never is.
inline constexpr int kSearchOrder[] = {COMP_TYPE_CORE, COMP_TYPE_ETH, COMP_TYPE_FC};

// The fc family is searched by name on the Fibre Channel platforms only.
inline bool fc_searched_by_name() noexcept { return (role_platform_info_bitmask & COMP_FC_PLATFORM_MASK) != 0; }

// find_feature for a prepared name, inline in each look-up.
[[gnu::always_inline]] inline FeatureIndex search_families(const NameProbe &probe) noexcept
{
    for (int type : kSearchOrder) {
        if (type == COMP_TYPE_FC && !fc_searched_by_name())
            break;
        const Family f = compiled_family(type);
        if (const int32_t pos = find_in(f.index, f.index_size, probe); pos >= 0)
            return {type, pos};
    }
    return {};
}

// Traces where get_comp_table_info_by_name found the feature of that name.
inline void trace_found(const FeatureIndex &hit, const char *name) noexcept
{
    const int pos = static_cast<int>(hit.position);
    switch (hit.type) {
    case COMP_TYPE_CORE:
        CLI_TRACE_ROLE("Core Component index found: %d for %s\n", pos, name);
        break;
    case COMP_TYPE_ETH:
        CLI_TRACE_ROLE("Eth Component index found: %d for %s\n", pos, name);
        break;
    default:
        CLI_TRACE_ROLE("Component index found: %d for %s\n", pos, name);
        break;
    }
}

// A feature's component entries: its family's table and entry count, and the position of
// its first entry.
struct FeatureEntries {
    comp_entry_t *table = nullptr;
    int32_t count = 0;
    int32_t first = 0;
};

// get_comp_table_info_by_name for a rule's name, inline in the matcher: name views the
// start of the rule's text field, and terminated holds the same text with its terminator
// (the trace prints it). False when no family searched lists the name.
[[gnu::always_inline]] inline bool entries_by_rule_name(const char (&field)[ROLE_RULE_STR_SIZE], std::string_view name,
                                                       const char *terminated, FeatureEntries &out) noexcept
{
    ensure_tev_loaded();
    const FeatureIndex hit = search_families(NameProbe(name, field));
    if (!hit.found())
        return false;
    trace_found(hit, terminated);
    const Family f = compiled_family(hit.type);
    out.table = f.table;
    out.count = f.entry_count;
    out.first = static_cast<int32_t>(f.index[hit.position].first_entry);
    return true;
}

}  // namespace cli::catalogue
