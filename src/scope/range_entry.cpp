// Interface range entries: cursor, sizing and growth of result entries, validation,
// compaction and conversion from a range record.
#include <cstring>

#include "common/alloc.hpp"
#include "scope/range_entry.hpp"

namespace cli {

namespace {
constexpr uint64_t kPairStep = 32;  // entries are sized and grown in steps of this many pairs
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
    const uint64_t capacity = ((uint64_t{a} + b) / kPairStep + 1) * kPairStep;
    if (capacity > UINT32_MAX / sizeof(role_intf_range_t))
        return nullptr;
    return get_new_intf_list_entry(static_cast<uint32_t>(capacity));
}

int role_intf_range_entry_append(role_intf_range_entry_t **entry, uint32_t first, uint32_t last) noexcept
{
    if (entry == nullptr || *entry == nullptr)
        return -1;
    role_intf_range_entry_t *e = *entry;
    if (e->count >= e->capacity) {
        const uint64_t capacity = uint64_t{e->capacity} + kPairStep;
        if (capacity > UINT32_MAX / sizeof(role_intf_range_t))
            return -1;
        role_intf_range_entry_t *grown = get_new_intf_list_entry(static_cast<uint32_t>(capacity));
        if (grown == nullptr)
            return -1;
        if (copy_role_intf_list_entry(grown, e) != 0) {
            mem_free(grown);
            return -1;
        }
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
    if (count < entry->count)
        return -1;  // counts more pairs than the entry holds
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
    role_intf_range_entry_t *entry = cli::role_intf_range_entry_alloc(range->count, 0);
    if (entry == nullptr)
        return nullptr;
    if (range->count != 0)
        std::memcpy(entry->pairs, range->pairs, size_t{range->count} * sizeof(role_intf_range_t));
    entry->count = range->count;
    return entry;
}
