// The scope attribute table: VSAN set, VLAN mask, interface list and VRF list of a role or a
// command; initialisation, copy, comparison and release.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "cli_system/role.h"
#include "common/alloc.hpp"
#include "common/util.hpp"
#include "role/attr_table.hpp"
#include "role/scope_limits.hpp"

namespace {

using cli::used_slots;
using cli::used_vrfs;

// Copies the interface list slot by slot. When a slot cannot be copied for want of memory
// returns false with failed_slot set: the slots before it are new copies, that slot is
// null, the later slots are as they were.
bool copy_intf_slots(role_intf_list_t *dst, const role_intf_list_t *src, uint32_t &failed_slot) noexcept
{
    dst->policy = src->policy;
    dst->slot_count = src->slot_count;
    const uint32_t slots = used_slots(src);
    for (uint32_t t = 0; t < slots; ++t) {
        const role_intf_range_entry_t *s = src->slots[t];
        if (s == nullptr) {
            dst->slots[t] = nullptr;
            continue;
        }
        dst->slots[t] = cli::clone_intf_entry(*s, cli::copy_capacity(*s));
        if (dst->slots[t] == nullptr) {
            failed_slot = t;
            return false;
        }
    }
    return true;
}

// Leaves an interface list that a copy could not complete empty but as restrictive as the
// source: the copies made so far are freed and every slot is null, so the list holds no
// memory of its own or of the source. A restricted source thus permits no interface rather
// than every one.
void abandon_intf_copy(role_intf_list_t *dst, uint32_t policy, uint32_t copied_slots) noexcept
{
    for (uint32_t t = 0; t < copied_slots && t < ROLE_INTF_SLOT_COUNT; ++t)
        cli::mem_free(dst->slots[t]);
    init_role_intf_list(dst);
    dst->policy = policy;
}

}  // namespace

int init_role_intf_list(role_intf_list_t *list)
{
    if (list == nullptr)
        return -1;
    list->policy = 0;
    list->slot_count = ROLE_INTF_SLOT_COUNT;
    for (auto &slot : list->slots)
        slot = nullptr;
    return 0;
}

int init_role_vrf_list(role_vrf_list_t *list)
{
    if (list == nullptr)
        return -1;
    list->policy = 0;
    list->capacity = 0;
    list->count = 0;
    list->entries = nullptr;
    return 0;
}

int init_role_attribute_table(role_attr_table_t *table)
{
    if (table == nullptr)
        return -1;
    table->attr_type = ATTR_NONE;
    vsan_bitset_init(&table->vsan_set);
    table->vlan_mask_len = ROLE_VLAN_MASK_SIZE;
    std::memset(table->vlan_mask, 0, sizeof table->vlan_mask);
    init_role_intf_list(&table->intf_list);
    init_role_vrf_list(&table->vrf_list);
    return 0;
}

int init_role_attribute_bitset(role_attr_table_t *table)
{
    if (table == nullptr)
        return -1;
    vsan_bitset_fill(&table->vsan_set);
    std::memset(table->vlan_mask, 0xFF, sizeof table->vlan_mask);
    return 0;
}

role_intf_range_entry_t *get_new_intf_list_entry(uint32_t capacity)
{
    // A capacity whose size does not fit a size_t (possible on 32-bit hosts) is as
    // unsatisfiable as a failed allocation: never allocate a wrapped-around small block.
    constexpr size_t max_capacity = (SIZE_MAX - sizeof(role_intf_range_entry_t)) / sizeof(role_intf_range_t);
    auto *entry = size_t{capacity} > max_capacity
                      ? nullptr
                      : static_cast<role_intf_range_entry_t *>(cli::mem_calloc(
                            1, sizeof(role_intf_range_entry_t) + size_t{capacity} * sizeof(role_intf_range_t)));
    if (entry == nullptr) {
        std::fputs("Out of memory. Cannot create new role interface list.\n", stdout);
        return nullptr;
    }
    entry->capacity = capacity;
    entry->count = 0;
    return entry;
}

role_vrf_entry_t *get_new_vrf_list_entry(uint32_t n)
{
    auto *entries = static_cast<role_vrf_entry_t *>(cli::mem_calloc(n, sizeof(role_vrf_entry_t)));
    if (entries == nullptr) {
        std::fputs("Out of memory. Cannot create new role vrf list.\n", stdout);
        return nullptr;
    }
    return entries;
}

int copy_role_intf_list_entry(role_intf_range_entry_t *dst, const role_intf_range_entry_t *src)
{
    if (dst == nullptr || src == nullptr)
        return -1;
    if (dst->capacity < src->count)
        return -1;
    dst->count = src->count;
    if (src->count != 0)
        std::memcpy(dst->pairs, src->pairs, size_t{src->count} * sizeof(role_intf_range_t));
    return 0;
}

namespace cli {

role_intf_range_entry_t *clone_intf_entry(const role_intf_range_entry_t &src, uint32_t capacity) noexcept
{
    if (src.count > capacity)
        return nullptr;
    role_intf_range_entry_t *copy = get_new_intf_list_entry(capacity);
    if (copy != nullptr)
        (void)copy_role_intf_list_entry(copy, &src);  // fits: checked above
    return copy;
}

}  // namespace cli

int copy_role_intf_list(role_intf_list_t *dst, const role_intf_list_t *src)
{
    if (dst == nullptr || src == nullptr)
        return -1;
    uint32_t failed_slot = 0;
    return copy_intf_slots(dst, src, failed_slot) ? 0 : -1;
}

int copy_role_vrf_list(role_vrf_list_t *dst, const role_vrf_list_t *src)
{
    if (dst == nullptr || src == nullptr)
        return -1;
    role_vrf_entry_t *entries = nullptr;
    if (src->capacity != 0) {
        entries = get_new_vrf_list_entry(src->capacity);
        if (entries == nullptr)
            return -1;
        if (src->entries != nullptr)
            std::memcpy(entries, src->entries, size_t{src->capacity} * sizeof(role_vrf_entry_t));
    }
    dst->policy = src->policy;
    dst->capacity = entries != nullptr ? src->capacity : 0;
    dst->count = entries != nullptr ? (src->count < src->capacity ? src->count : src->capacity) : 0;
    if (dst->entries != entries)
        cli::mem_free(dst->entries);
    dst->entries = entries;
    return 0;
}

int copy_attr_table(role_attr_table_t *dst, const role_attr_table_t *src)
{
    if (dst == nullptr || src == nullptr || dst == src)
        return 0;
    dst->attr_type = src->attr_type;
    vsan_bitset_copy(&dst->vsan_set, &src->vsan_set);
    dst->vlan_mask_len = ROLE_VLAN_MASK_SIZE;
    std::memcpy(dst->vlan_mask, src->vlan_mask, sizeof dst->vlan_mask);

    // A list copy that fails (its constructor has printed why) must not leave a half-copied
    // list behind: that list is left empty with the source's policy. The result stays 0, as
    // callers expect.
    uint32_t failed_slot = 0;
    if (!copy_intf_slots(&dst->intf_list, &src->intf_list, failed_slot))
        abandon_intf_copy(&dst->intf_list, src->intf_list.policy, failed_slot);
    if (copy_role_vrf_list(&dst->vrf_list, &src->vrf_list) != 0) {
        cleanup_role_vrf_list(&dst->vrf_list);
        init_role_vrf_list(&dst->vrf_list);
        dst->vrf_list.policy = src->vrf_list.policy;
    }
    return 0;
}

int role_cmp_intf_list(const role_intf_list_t *a, const role_intf_list_t *b)
{
    if (a == nullptr || b == nullptr)
        return 0;
    if (a->policy != b->policy || a->slot_count != b->slot_count)
        return 0;
    const uint32_t slots = used_slots(a);
    for (uint32_t t = 0; t < slots; ++t) {
        const role_intf_range_entry_t *x = a->slots[t];
        const role_intf_range_entry_t *y = b->slots[t];
        if (x == nullptr && y == nullptr)
            continue;
        if (x == nullptr || y == nullptr || x->count != y->count)
            return 0;
        const uint32_t pairs = cli::pairs_in_use(x);
        for (uint32_t i = 0; i < pairs; ++i) {
            if (x->pairs[i].first != y->pairs[i].first || x->pairs[i].last != y->pairs[i].last)
                return 0;
        }
    }
    return 1;
}

int role_cmp_vrf_list(const role_vrf_list_t *a, const role_vrf_list_t *b)
{
    if (a == nullptr || b == nullptr)
        return 0;
    if (a->policy != b->policy || a->count != b->count)
        return 0;
    const uint32_t n = used_vrfs(a);
    if (n != used_vrfs(b))
        return 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (cli::bounded_view(a->entries[i].name) != cli::bounded_view(b->entries[i].name))
            return 0;
    }
    return 1;
}

int cleanup_role_intf_list(role_intf_list_t *list)
{
    if (list == nullptr)
        return 0;
    const uint32_t slots = used_slots(list);
    for (uint32_t t = 0; t < slots; ++t) {
        cli::mem_free(list->slots[t]);
        list->slots[t] = nullptr;  // no dangling slot should the list be released again
    }
    return 0;
}

int cleanup_role_vrf_list(role_vrf_list_t *list)
{
    if (list == nullptr)
        return 0;
    cli::mem_free(list->entries);
    list->entries = nullptr;
    list->capacity = 0;
    list->count = 0;
    return 0;
}

int cleanup_role_attribute_table(role_attr_table_t *table)
{
    if (table == nullptr)
        return 0;
    cleanup_role_intf_list(&table->intf_list);
    cleanup_role_vrf_list(&table->vrf_list);
    init_role_intf_list(&table->intf_list);
    init_role_vrf_list(&table->vrf_list);
    return 0;
}
