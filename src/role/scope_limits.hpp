// How much of a scope list may be looked at. A list's counts come from callers and messages;
// every reader takes them from here, never by hand.
#pragma once

#include <cstdint>

#include "cli_system/role.h"

namespace cli {

// Slots of an interface list that may be looked at: never more than the list holds,
// whatever slot_count says.
inline uint32_t used_slots(const role_intf_list_t *list) noexcept
{
    return list->slot_count < ROLE_INTF_SLOT_COUNT ? list->slot_count : ROLE_INTF_SLOT_COUNT;
}

// Range pairs of an entry that hold values: its count. A caller's range record may leave
// its capacity word unset, so only the count says how many pairs follow. A null entry
// holds none.
inline uint32_t pairs_in_use(const role_intf_range_entry_t *entry) noexcept
{
    return entry == nullptr ? 0 : entry->count;
}

// The capacity a copy of an entry gets: the entry's own, or more when it counts more pairs
// than its capacity word says, so that the copy holds every pair in use.
inline uint32_t copy_capacity(const role_intf_range_entry_t &entry) noexcept
{
    return entry.count > entry.capacity ? entry.count : entry.capacity;
}

// VRF entries filled so far that may be looked at: those counted, within the array.
inline uint32_t used_vrfs(const role_vrf_list_t *list) noexcept
{
    if (list->entries == nullptr)
        return 0;
    return list->count < list->capacity ? list->count : list->capacity;
}

// VRF entries of the array that may be looked at, filled or not.
inline uint32_t allocated_vrfs(const role_vrf_list_t *list) noexcept
{
    return list->entries == nullptr ? 0 : list->capacity;
}

}  // namespace cli
