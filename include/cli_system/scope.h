/* Scope algebra: interface index ordering, interface range and VRF list set operations. */
#ifndef CLI_SYSTEM_SCOPE_H
#define CLI_SYSTEM_SCOPE_H

#include "cli_system/common.h"
#include "cli_system/role.h"

CLI_BEGIN_DECLS
CLI_VISIBILITY_PUSH

/* ---- interface index ordering ---- */

/* Position codes of role_intf_range_compare(a, b). Ranges that only touch are apart. */
#define ROLE_INTF_RANGE_BEFORE 0u        /* a.last < b.first */
#define ROLE_INTF_RANGE_OVERLAP_START 1u /* a starts before b and ends inside it */
#define ROLE_INTF_RANGE_AFTER 2u         /* a.first > b.last */
#define ROLE_INTF_RANGE_OVERLAP_END 3u   /* a starts inside b and ends after it */
#define ROLE_INTF_RANGE_WITHIN 4u        /* a lies within b (equal ranges included) */
#define ROLE_INTF_RANGE_CONTAINS 5u      /* a reaches past both ends of b */
#define ROLE_INTF_RANGE_NO_POSITION 0xFFFFFFFFu /* a or b is null */

/* Type code reported for an entry that holds no pair or whose first index does not decode:
 * outside the ROLE_INTF_SLOT_COUNT slots, so the list operations skip such an entry. */
#define ROLE_INTF_TYPE_NONE 255u

/* The next index of the same kind; the index itself at the upper end of its field; 0 when
 * the index does not decode or its type has no stepping rule. Never carries into another
 * field (no step into the next slot, nor from a sub-interface to a port). */
uint32_t role_get_if_index_successor(uint32_t index);
/* The previous index of the same kind, likewise. */
uint32_t role_get_if_index_predecessor(uint32_t index);
/* One of the six ROLE_INTF_RANGE_* position codes, comparing as unsigned numbers;
 * ROLE_INTF_RANGE_NO_POSITION when a or b is null. */
uint32_t role_intf_range_compare(const role_intf_range_t *a, const role_intf_range_t *b);
/* Type code of the first index of the entry's first pair; ROLE_INTF_TYPE_NONE for a null
 * entry, an entry without pairs or an undecodable first index. */
uint8_t role_get_if_index_type(const role_intf_range_entry_t *entry);

/* ---- interface range set operations ----
 * Entry-level operations take the caller's reference a, which they may replace with a new
 * entry (freeing the old one), and entry b, which subtraction, intersection and union
 * compact in place before they walk. Each is one linear pass with one allocation. */

/* 0 if every index of the pairs in use decodes, -1 otherwise (also for a null entry). */
int role_validate_role_intf_range(const role_intf_range_entry_t *entry);
/* Joins ranges that touch (successor of one's last is the next one's first); 0. */
int role_intf_range_entry_compact(role_intf_range_entry_t *entry);
/* a = a minus b; 0, or -1 when the result cannot be allocated (a unchanged).
 * May replace *a by a new entry, freeing the old one; b stays the caller's. */
int role_intf_range_entry_subtract(role_intf_range_entry_t **a, role_intf_range_entry_t *b);
/* a = a and b; 0 or -1 likewise.
 * May replace *a by a new entry, freeing the old one; b stays the caller's. */
int role_intf_range_entry_intersect(role_intf_range_entry_t **a, role_intf_range_entry_t *b);
/* a = a or b (a copy of b when a is null); 0 or -1 likewise.
 * May replace *a by a new entry, freeing the old one; b stays the caller's. */
int role_intf_range_entry_union(role_intf_range_entry_t **a, role_intf_range_entry_t *b);
/* 1 if each pair of a lies inside a single pair of b, else 0 (0 when b is null). */
int role_is_intf_range_entry_subset(const role_intf_range_entry_t *a,
                                    const role_intf_range_entry_t *b);

/* The entry-level operation applied to the list's slot of the entry's type; 0.
 * The list's slot may get a new entry (the list owns it, the old one is freed); entry stays the caller's. */
int role_intf_range_subtract(role_intf_list_t *list, role_intf_range_entry_t *entry);
int role_intf_range_intersect(role_intf_list_t *list, role_intf_range_entry_t *entry);
int role_intf_range_union(role_intf_list_t *list, role_intf_range_entry_t *entry);
/* 1 if the entry lies inside the list's entry of its type, else 0. An entry without pairs,
 * or of a type outside the slots, counts as a subset. */
int role_is_intf_range_subset(const role_intf_range_entry_t *entry, const role_intf_list_t *list);

/* Each non-null slot of src applied to dst; 0. src's entries may be compacted in place.
 * dst's slots may get new entries that dst owns (old ones freed); src keeps its own. */
int role_intf_list_subtract(role_intf_list_t *dst, role_intf_list_t *src);
int role_intf_list_intersect(role_intf_list_t *dst, role_intf_list_t *src);
int role_intf_list_union(role_intf_list_t *dst, role_intf_list_t *src);
/* 1 if every entry of a lies inside b (a list without entries is a subset of any), else 0. */
int role_is_intf_list_subset(const role_intf_list_t *a, const role_intf_list_t *b);

/* A new entry holding the record's count pairs (the caller owns it), or null.
 * Release it with free(). */
role_intf_range_entry_t *convert_intf_range_to_role_intf_range(const role_intf_range_entry_t *range);

/* ---- VRF list set operations ---- */

/* A new zero-filled array of the smallest multiple of 16 entries above a + b, or null; the
 * size is written to *capacity even when the allocation fails.
 * Caller owns the array: free(), or hand it to a VRF list. */
role_vrf_entry_t *get_new_vrf_list_entry_combined(int32_t a, int32_t b, uint32_t *capacity);
/* Index of the first filled entry (below count) with that name, or -1. */
int32_t find_vrf_entry(const role_vrf_list_t *list, const char *name);
/* Sets the named entry in use, appending it at count when absent; 0, or -1 when the array
 * cannot grow or the name is empty.
 * A full array is replaced by a larger one that the list owns; the old one is freed. */
int insert_new_vrf_entry(role_vrf_list_t *list, const char *name);
/* Inserts the name; 0, or -1 when the insertion failed. */
int role_vrf_entry_union(role_vrf_list_t *list, const char *name);
/* Clears the named entry's in_use; count and the name stay; 0. */
int role_vrf_entry_subtract(role_vrf_list_t *list, const char *name);
/* Inserts every in-use name of src into dst; 0.
 * dst's array may be replaced by a larger one, as by insert_new_vrf_entry. */
int role_vrf_list_union(role_vrf_list_t *dst, const role_vrf_list_t *src);
/* 1 if every VRF in use in a is in use in b, else 0. */
int role_is_vrf_list_subset(const role_vrf_list_t *a, const role_vrf_list_t *b);

CLI_VISIBILITY_POP
CLI_END_DECLS

#endif
