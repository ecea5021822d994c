// Helpers over the names array of a feature-group entry, shared by the list operations,
// the system groups and the feature-group message.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "cli_system/comp_group.h"
#include "common/util.hpp"

namespace cli {

// A zero-filled names array with room for more than n names ((n / 16 + 1) * 16 slots);
// capacity receives its slot count. Null when it cannot be allocated.
comp_group_feature_name_t *alloc_names(size_t n, uint32_t &capacity) noexcept;

// The name in a slot, read within the array and within its 33 bytes; empty for a slot the
// array does not hold.
std::string_view group_slot_name(const comp_group_entry_t &entry, uint32_t slot) noexcept;

// Slots that both the count and the array cover.
inline uint32_t group_slots_in_use(const comp_group_entry_t &entry) noexcept
{
    return entry.names != nullptr ? std::min(entry.count, entry.capacity) : 0;
}

// Position of the first slot in use holding exactly name, or -1.
inline int find_group_slot(const comp_group_entry_t &entry, std::string_view name) noexcept
{
    const uint32_t used = group_slots_in_use(entry);
    for (uint32_t i = 0; i < used; ++i)
        if (group_slot_name(entry, i) == name)
            return static_cast<int>(i);
    return -1;
}

// A feature name as a group stores it: at most 31 characters.
inline std::string_view stored_feature_name(std::string_view name) noexcept
{
    return {name.data(), std::min<size_t>(name.size(), COMP_GROUP_FEATURE_NAME_MAX)};
}

// The slot of a feature name: the name exactly as given first (a group decoded from a
// message may hold names of 32 characters), then the form a group stores it in.
inline int find_feature_slot(const comp_group_entry_t &entry, std::string_view name) noexcept
{
    const int exact = find_group_slot(entry, name);
    const std::string_view stored = stored_feature_name(name);
    return exact >= 0 || stored.size() == name.size() ? exact : find_group_slot(entry, stored);
}

}  // namespace cli
