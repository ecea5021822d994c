// Ordering of interface indexes: successor and predecessor of an index, the position of one
// range against another, the type of an entry, and the steps that trim and join ranges.
#include "scope/index_steps.hpp"
#include "scope/range_entry.hpp"

namespace {

// Steps an index by the rule of its type, and builds on that the neighbour and trim steps that
// range operations use beside the position test. A result of 0 means no step was possible, and the
// callers below then fall back to plain arithmetic.
uint32_t step_index(uint32_t index, cli::IndexStep step) noexcept
{
    uint8_t type = ROLE_INTF_TYPE_NONE;
    (void)if_index_get_type(index, &type);
    const cli::IndexStepper stepper = cli::index_stepper(type);
    return stepper != nullptr ? stepper(index, step) : 0;
}

}  // namespace

uint32_t role_get_if_index_successor(uint32_t index) { return step_index(index, cli::IndexStep::next); }

uint32_t role_get_if_index_predecessor(uint32_t index) { return step_index(index, cli::IndexStep::prev); }

uint32_t role_intf_range_compare(const role_intf_range_t *a, const role_intf_range_t *b)
{
    if (a == nullptr || b == nullptr)
        return ROLE_INTF_RANGE_NO_POSITION;
    if (a->last < b->first)
        return ROLE_INTF_RANGE_BEFORE;
    if (a->first > b->last)
        return ROLE_INTF_RANGE_AFTER;
    // The ranges share an index from here on. Equal ends take this branch, so 3-9 against 5-9 is
    // OVERLAP_START, and 5-9 against itself is WITHIN.
    if (a->last <= b->last)
        return a->first < b->first ? ROLE_INTF_RANGE_OVERLAP_START : ROLE_INTF_RANGE_WITHIN;
    return a->first < b->first ? ROLE_INTF_RANGE_CONTAINS : ROLE_INTF_RANGE_OVERLAP_END;
}

uint8_t role_get_if_index_type(const role_intf_range_entry_t *entry)
{
    if (cli::pairs_in_use(entry) == 0)
        return ROLE_INTF_TYPE_NONE;
    uint8_t type = ROLE_INTF_TYPE_NONE;
    if (if_index_get_type(entry->pairs[0].first, &type) != 0)
        return ROLE_INTF_TYPE_NONE;
    return type;
}

namespace cli {

uint32_t next_index(uint32_t index) noexcept
{
    const uint32_t next = role_get_if_index_successor(index);
    if (next != 0)
        return next;
    // The top value stays put, as adding 1 would wrap it to 0.
    return index == UINT32_MAX ? index : index + 1;
}

uint32_t prev_index(uint32_t index) noexcept
{
    const uint32_t prev = role_get_if_index_predecessor(index);
    if (prev != 0)
        return prev;
    return index == 0 ? index : index - 1;
}

uint32_t trim_below(uint32_t first, uint32_t cut) noexcept
{
    const uint32_t prev = role_get_if_index_predecessor(cut);
    // With first 10 and cut 20, a predecessor of 5 or 20 is refused and 19 is used.
    return (prev != 0 && prev >= first && prev < cut) ? prev : cut - 1;
}

uint32_t trim_above(uint32_t cut, uint32_t last) noexcept
{
    const uint32_t next = role_get_if_index_successor(cut);
    // With cut 20 and last 30, a successor of 35 gives 21; cut < last keeps the addition from
    // wrapping.
    return (next > cut && next <= last) ? next : cut + 1;
}

}  // namespace cli
