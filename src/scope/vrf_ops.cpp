// VRF list set operations: sizing of entry arrays, search, insertion, removal, union and
// the subset test. Lists hold a few VRFs; every search is a linear scan.
#include <cstring>
#include <string_view>

#include "cli_system/scope.h"
#include "common/alloc.hpp"
#include "common/util.hpp"
#include "role/scope_limits.hpp"

namespace {

constexpr uint64_t kVrfStep = 16;    // arrays are sized and grown in steps of this many entries
constexpr size_t kVrfNameChars = 31; // characters of a name that are stored

using cli::allocated_vrfs;
using cli::used_vrfs;

std::string_view name_of(const role_vrf_entry_t &entry) noexcept { return cli::bounded_view(entry.name); }

// The name of another list's entry as it is looked up and added here: at most the
// characters a terminated copy of the field keeps.
std::string_view held_name(const role_vrf_entry_t &entry) noexcept
{
    return name_of(entry).substr(0, ROLE_VRF_NAME_SIZE - 1);
}

// Index of the first filled entry named `name`, or -1. Only filled entries are searched:
// those beyond count are all zero, and an empty name must not find one of them and set it
// in use uncounted.
int32_t find_vrf(const role_vrf_list_t &list, std::string_view name) noexcept
{
    const uint32_t n = used_vrfs(&list);
    for (uint32_t i = 0; i < n; ++i) {
        if (name_of(list.entries[i]) == name)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// Sets the entry named `name` in use, adding it (at most 31 characters) after the filled
// entries, growing the array by 16 when it is full. 0, or -1 for an empty name or when
// growing fails.
int insert_vrf(role_vrf_list_t &list, std::string_view name) noexcept
{
    if (name.empty())
        return -1;  // an empty name names no VRF
    const int32_t found = find_vrf(list, name);
    if (found >= 0) {
        list.entries[found].in_use = 1;
        return 0;
    }
    const uint32_t n = used_vrfs(&list);
    if (n >= allocated_vrfs(&list)) {
        uint32_t capacity = 0;
        const uint32_t old_capacity = allocated_vrfs(&list);
        role_vrf_entry_t *grown = get_new_vrf_list_entry_combined(
            old_capacity > INT32_MAX ? INT32_MAX : static_cast<int32_t>(old_capacity), 0, &capacity);
        if (grown == nullptr)
            return -1;
        if (n != 0)
            std::memcpy(grown, list.entries, size_t{n} * sizeof(role_vrf_entry_t));
        cli::mem_free(list.entries);
        list.entries = grown;
        list.capacity = capacity;
    }
    role_vrf_entry_t &entry = list.entries[n];
    entry.in_use = 1;
    cli::copy_field(entry.name, sizeof entry.name, name, kVrfNameChars);
    list.count = n + 1;
    return 0;
}

}  // namespace

role_vrf_entry_t *get_new_vrf_list_entry_combined(int32_t a, int32_t b, uint32_t *capacity)
{
    const int64_t sum = int64_t{a < 0 ? 0 : a} + int64_t{b < 0 ? 0 : b};
    const uint64_t size = (static_cast<uint64_t>(sum) / kVrfStep + 1) * kVrfStep;
    if (size > UINT32_MAX) {
        if (capacity != nullptr)
            *capacity = 0;
        return nullptr;
    }
    if (capacity != nullptr)
        *capacity = static_cast<uint32_t>(size);
    return get_new_vrf_list_entry(static_cast<uint32_t>(size));
}

int32_t find_vrf_entry(const role_vrf_list_t *list, const char *name)
{
    if (list == nullptr || name == nullptr)
        return -1;
    return find_vrf(*list, name);
}

int insert_new_vrf_entry(role_vrf_list_t *list, const char *name)
{
    if (list == nullptr || name == nullptr)
        return -1;
    return insert_vrf(*list, name);
}

int role_vrf_entry_union(role_vrf_list_t *list, const char *name)
{
    return insert_new_vrf_entry(list, name) < 0 ? -1 : 0;
}

int role_vrf_entry_subtract(role_vrf_list_t *list, const char *name)
{
    const int32_t found = find_vrf_entry(list, name);
    if (found >= 0)
        list->entries[found].in_use = 0;
    return 0;
}

int role_vrf_list_union(role_vrf_list_t *dst, const role_vrf_list_t *src)
{
    if (dst == nullptr)
        return -1;
    if (src == nullptr || src == dst)
        return 0;
    const uint32_t n = allocated_vrfs(src);
    for (uint32_t i = 0; i < n; ++i) {
        const role_vrf_entry_t &entry = src->entries[i];
        if (entry.in_use != 0)
            (void)insert_vrf(*dst, held_name(entry));  // a name that cannot be added is skipped
    }
    return 0;
}

int role_is_vrf_list_subset(const role_vrf_list_t *a, const role_vrf_list_t *b)
{
    if (a == nullptr)
        return 1;
    const uint32_t n = allocated_vrfs(a);
    for (uint32_t i = 0; i < n; ++i) {
        const role_vrf_entry_t &entry = a->entries[i];
        if (entry.in_use == 0)
            continue;
        const int32_t found = b != nullptr ? find_vrf(*b, held_name(entry)) : -1;
        if (found < 0 || b->entries[found].in_use == 0)
            return 0;
    }
    return 1;
}
