// Feature-group lists: a named set of feature names per entry, the names held in an array
// that grows and shrinks in steps of 16 slots.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

#include "cli_system/comp_group.h"
#include "common/alloc.hpp"
#include "common/util.hpp"
#include "role/comp_group_names.hpp"

comp_group_list_t role_comp_group_list = {};

namespace cli {

namespace {

constexpr size_t kSlotSize = COMP_GROUP_FEATURE_NAME_SIZE;
constexpr size_t kStep = COMP_GROUP_CAPACITY_STEP;

// The name of an entry or slot, never read past its field.
std::string_view slot_view(const char (&slot)[kSlotSize]) noexcept { return bounded_view(slot); }

void release_entry(comp_group_entry_t *entry) noexcept
{
    mem_free(entry->names);
    mem_free(entry);
}

}  // namespace

comp_group_feature_name_t *alloc_names(size_t n, uint32_t &capacity) noexcept
{
    const size_t slots = (n / kStep + 1) * kStep;
    if (slots > std::numeric_limits<uint32_t>::max())
        return nullptr;
    auto *names = static_cast<comp_group_feature_name_t *>(mem_calloc(slots, kSlotSize));
    if (names != nullptr)
        capacity = static_cast<uint32_t>(slots);
    return names;
}

std::string_view group_slot_name(const comp_group_entry_t &entry, uint32_t slot) noexcept
{
    if (entry.names == nullptr || slot >= entry.capacity)
        return {};
    return slot_view(entry.names[slot]);
}

}  // namespace cli

using cli::group_slot_name;

int init_comp_group_list(comp_group_list_t *list)
{
    if (list == nullptr)
        return -1;
    list->count = 0;
    list->head = nullptr;
    return 0;
}

comp_group_feature_name_t *get_new_comp_list(int32_t n, uint32_t *capacity)
{
    uint32_t cap = 0;
    comp_group_feature_name_t *names = cli::alloc_names(n < 0 ? 0 : static_cast<size_t>(n), cap);
    if (names != nullptr && capacity != nullptr)
        *capacity = cap;
    return names;
}

comp_group_entry_t *get_new_comp_group_entry(uint32_t n, const char *name)
{
    auto *entry = cli::mem_new_zeroed<comp_group_entry_t>();
    if (entry == nullptr) {
        std::fputs("Can't create feature group entry. Out of memory.\n", stdout);
        return nullptr;
    }
    uint32_t capacity = 0;
    entry->names = cli::alloc_names(n, capacity);
    if (entry->names == nullptr) {
        std::fputs("Can't create feature list. Out of memory.\n", stdout);
        cli::mem_free(entry);
        return nullptr;
    }
    entry->next = nullptr;
    entry->capacity = capacity;
    entry->count = n;
    cli::copy_field(entry->name, sizeof entry->name, cli::text_view(name), COMP_GROUP_NAME_SIZE - 1);
    return entry;
}

void add_new_comp_group_to_list(comp_group_list_t *list, comp_group_entry_t *entry)
{
    if (list == nullptr || entry == nullptr)
        return;
    entry->next = list->head;
    list->head = entry;
    list->count++;
}

comp_group_entry_t *find_comp_group_by_name(const comp_group_list_t *list, const char *name)
{
    if (list == nullptr || name == nullptr)
        return nullptr;
    return cli::find_node(list->head, cli::name_is(name));
}

int add_comp_group_entry(comp_group_list_t *list, const char *name)
{
    if (list == nullptr || name == nullptr)
        return -1;
    if (find_comp_group_by_name(list, name) != nullptr)
        return 0;
    comp_group_entry_t *entry = get_new_comp_group_entry(0, name);
    if (entry == nullptr)
        return -1;
    add_new_comp_group_to_list(list, entry);
    return 0;
}

int del_comp_group_entry(comp_group_list_t *list, const char *name)
{
    if (list == nullptr || name == nullptr)
        return -1;
    return cli::remove_first(list->head, list->count, cli::name_is(name), cli::release_entry) ? 0 : -1;
}

int find_component_by_name(const comp_group_entry_t *entry, const char *name)
{
    if (entry == nullptr || name == nullptr)
        return -1;
    return cli::find_group_slot(*entry, name);
}

int resize_and_copy_comp_list(comp_group_entry_t *entry)
{
    if (entry == nullptr)
        return -1;
    uint32_t capacity = 0;
    comp_group_feature_name_t *names = cli::alloc_names(entry->count, capacity);
    if (names == nullptr)
        return -1;
    // Slots beyond the old array (an entry whose count ran ahead of it) stay empty.
    uint32_t keep = entry->names != nullptr ? std::min(entry->count, entry->capacity) : 0;
    if (keep != 0)
        std::memcpy(names, entry->names, size_t{keep} * COMP_GROUP_FEATURE_NAME_SIZE);
    cli::mem_free(entry->names);
    entry->names = names;
    entry->capacity = capacity;
    return 0;
}

int add_component(comp_group_entry_t *entry, const char *name)
{
    if (entry == nullptr || name == nullptr)
        return -1;
    // A name is stored cut to 31 characters: a long name added before is found in that form,
    // so that adding it twice does not store it twice.
    const std::string_view stored = cli::stored_feature_name(name);
    if (cli::find_feature_slot(*entry, name) >= 0)
        return 0;
    // An entry without a names array has no slot to write into, whatever its capacity says.
    if ((entry->names == nullptr || entry->count >= entry->capacity) && resize_and_copy_comp_list(entry) != 0)
        return -1;
    cli::copy_field(entry->names[entry->count], COMP_GROUP_FEATURE_NAME_SIZE, stored,
                    COMP_GROUP_FEATURE_NAME_MAX);
    entry->count++;
    return 0;
}

int del_component(comp_group_entry_t *entry, const char *name)
{
    if (entry == nullptr || name == nullptr)
        return -1;
    const int found = cli::find_feature_slot(*entry, name);
    if (found < 0)
        return -1;
    // Give back storage once at least two steps of slots stand free.
    const uint32_t free_floor = 2 * COMP_GROUP_CAPACITY_STEP;
    if (entry->capacity >= free_floor && entry->count <= entry->capacity - free_floor &&
        resize_and_copy_comp_list(entry) != 0)
        return -1;
    const uint32_t slot = static_cast<uint32_t>(found);
    const uint32_t last = entry->count - 1;
    if (slot != last) {
        // The last name moves whole, as held (a name from a message may be 32 characters
        // long): cutting it here would turn it into another name.
        if (last < entry->capacity)
            std::memcpy(entry->names[slot], entry->names[last], COMP_GROUP_FEATURE_NAME_SIZE);
        else
            entry->names[slot][0] = '\0';  // counted beyond its array: no name to move
    }
    entry->count--;
    return 0;
}

int add_comp_to_comp_group_entry(comp_group_list_t *list, const char *group_name, const char *name)
{
    comp_group_entry_t *entry = find_comp_group_by_name(list, group_name);
    if (entry == nullptr)
        return -1;
    return add_component(entry, name) == 0 ? 0 : -1;
}

int del_comp_from_comp_group_entry(comp_group_list_t *list, const char *group_name, const char *name)
{
    comp_group_entry_t *entry = find_comp_group_by_name(list, group_name);
    if (entry == nullptr)
        return -1;
    return del_component(entry, name) == 0 ? 0 : -1;
}

int cleanup_comp_group_list(comp_group_list_t *list)
{
    if (list == nullptr)
        return 0;
    list->head = cli::free_nodes(list->head, cli::release_entry);
    list->count = 0;
    return 0;
}
