// Interface range set operations on whole interface lists: an entry applied to the list's
// slot of its type, and a list applied slot by slot.
#include "scope/range_entry.hpp"

namespace {

using EntryOp = int (*)(role_intf_range_entry_t **, role_intf_range_entry_t *);

// The slot an entry belongs to, or -1 for an entry the list operations skip: one without
// pairs, or of a type outside the list's slots.
int slot_of(const role_intf_range_entry_t *entry) noexcept
{
    const uint8_t type = role_get_if_index_type(entry);
    return type < ROLE_INTF_SLOT_COUNT ? type : -1;
}

int apply_entry(role_intf_list_t *list, role_intf_range_entry_t *entry, EntryOp op) noexcept
{
    if (list == nullptr)
        return -1;
    const int t = slot_of(entry);
    if (t >= 0)
        (void)op(&list->slots[t], entry);
    return 0;
}

int apply_list(role_intf_list_t *dst, role_intf_list_t *src, EntryOp op) noexcept
{
    if (dst == nullptr)
        return -1;
    if (src == nullptr)
        return 0;
    const uint32_t slots = cli::used_slots(src);
    for (uint32_t t = 0; t < slots; ++t) {
        if (src->slots[t] != nullptr)
            (void)apply_entry(dst, src->slots[t], op);
    }
    return 0;
}

}  // namespace

int role_intf_range_subtract(role_intf_list_t *list, role_intf_range_entry_t *entry)
{
    return apply_entry(list, entry, role_intf_range_entry_subtract);
}

int role_intf_range_intersect(role_intf_list_t *list, role_intf_range_entry_t *entry)
{
    return apply_entry(list, entry, role_intf_range_entry_intersect);
}

int role_intf_range_union(role_intf_list_t *list, role_intf_range_entry_t *entry)
{
    return apply_entry(list, entry, role_intf_range_entry_union);
}

int role_is_intf_range_subset(const role_intf_range_entry_t *entry, const role_intf_list_t *list)
{
    const int t = slot_of(entry);
    if (t < 0)
        return 1;  // nothing in it to be outside the list
    if (list == nullptr)
        return 0;
    return role_is_intf_range_entry_subset(entry, list->slots[t]);
}

int role_intf_list_subtract(role_intf_list_t *dst, role_intf_list_t *src)
{
    return apply_list(dst, src, role_intf_range_entry_subtract);
}

int role_intf_list_intersect(role_intf_list_t *dst, role_intf_list_t *src)
{
    return apply_list(dst, src, role_intf_range_entry_intersect);
}

int role_intf_list_union(role_intf_list_t *dst, role_intf_list_t *src)
{
    return apply_list(dst, src, role_intf_range_entry_union);
}

int role_is_intf_list_subset(const role_intf_list_t *a, const role_intf_list_t *b)
{
    if (a == nullptr)
        return 1;
    const uint32_t slots = cli::used_slots(a);
    for (uint32_t t = 0; t < slots; ++t) {
        if (a->slots[t] != nullptr && role_is_intf_range_subset(a->slots[t], b) == 0)
            return 0;
    }
    return 1;
}
