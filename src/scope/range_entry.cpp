// Interface range entries: cursor, sizing and growth of result entries, validation,
// compaction and conversion from a range record.
#include "common/alloc.hpp"
#include "scope/range_entry.hpp"

namespace cli {

namespace {

constexpr uint64_t kPairStep = 32;  // entries are sized and grown in steps of this many pairs

// Whether an entry of `capacity` pairs can be made: its size in bytes must fit 32 bits.
bool capacity_fits(uint64_t capacity) noexcept
{
    return capacity <= UINT32_MAX / sizeof(role_intf_range_t);
}

// The capacity of a result entry for a + b pairs: the smallest multiple of 32 above the
// sum. False when no entry can be that large.
bool result_capacity(uint32_t a, uint32_t b, uint32_t &capacity) noexcept
{
    const uint64_t c = ((uint64_t{a} + b) / kPairStep + 1) * kPairStep;
    if (!capacity_fits(c))
        return false;
    capacity = static_cast<uint32_t>(c);
    return true;
}

}  // namespace

void role_intf_range_entry_next(role_intf_range_t &current, const role_intf_range_entry_t *entry,
                                uint32_t &cursor) noexcept
{
    const uint32_t count = pairs_in_use(entry);
    if (cursor < count)
        ++cursor;
    if (cursor < count)
        current = entry->pairs[cursor];
}

role_intf_range_entry_t *role_intf_range_entry_alloc(uint32_t a, uint32_t b) noexcept
{
    uint32_t capacity = 0;
    if (!result_capacity(a, b, capacity))
        return nullptr;
    return get_new_intf_list_entry(capacity);
}

int role_intf_range_entry_append(role_intf_range_entry_t **entry, uint32_t first, uint32_t last) noexcept
{
    if (entry == nullptr || *entry == nullptr)
        return -1;
    role_intf_range_entry_t *e = *entry;
    if (e->count >= e->capacity) {
        const uint64_t capacity = uint64_t{e->capacity} + kPairStep;
        if (!capacity_fits(capacity))
            return -1;
        role_intf_range_entry_t *grown = clone_intf_entry(*e, static_cast<uint32_t>(capacity));
        if (grown == nullptr)
            return -1;
        mem_free(e);
        *entry = e = grown;
    }
    e->pairs[e->count] = role_intf_range_t{first, last};
    ++e->count;
    return 0;
}

}  // namespace cli

int role_validate_role_intf_range(const role_intf_range_entry_t *entry)
{
    if (entry == nullptr)
        return -1;
    const uint32_t count = cli::pairs_in_use(entry);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t type = 0;
        if (if_index_get_type(entry->pairs[i].first, &type) != 0 ||
            if_index_get_type(entry->pairs[i].last, &type) != 0)
            return -1;
    }
    return 0;
}

int role_intf_range_entry_compact(role_intf_range_entry_t *entry)
{
    const uint32_t count = cli::pairs_in_use(entry);
    if (count == 0)
        return 0;
    role_intf_range_t current = entry->pairs[0];
    uint32_t out = 0;
    for (uint32_t i = 1; i < count; ++i) {
        const role_intf_range_t &pair = entry->pairs[i];
        if (cli::next_index(current.last) == pair.first) {
            current.last = pair.last;
        } else {
            entry->pairs[out++] = current;
            current = pair;
        }
    }
    entry->pairs[out++] = current;
    entry->count = out;
    return 0;
}

role_intf_range_entry_t *convert_intf_range_to_role_intf_range(const role_intf_range_entry_t *range)
{
    if (range == nullptr)
        return nullptr;
    // Only the record's count and pairs are read: its capacity word may be unset. The new
    // entry is sized for that count like any result entry.
    uint32_t capacity = 0;
    if (!cli::result_capacity(range->count, 0, capacity))
        return nullptr;
    return cli::clone_intf_entry(*range, capacity);
}
