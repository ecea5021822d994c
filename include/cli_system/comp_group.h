/* Feature-group lists as received from the role daemon, and the CLI feature-group list used for matching. */
#ifndef CLI_SYSTEM_COMP_GROUP_H
#define CLI_SYSTEM_COMP_GROUP_H

#include "cli_system/common.h"
#include "cli_system/role.h"

CLI_BEGIN_DECLS
CLI_VISIBILITY_PUSH

/* ---- feature-group lists ---------------------------------------------------------------- */

#define COMP_GROUP_NAME_SIZE 33         /* group name, at most 32 characters */
#define COMP_GROUP_FEATURE_NAME_SIZE 33 /* one feature-name slot */
#define COMP_GROUP_FEATURE_NAME_MAX 31  /* characters kept by a name added to a group */
#define COMP_GROUP_CAPACITY_STEP 16     /* names arrays grow and shrink in steps of 16 slots */

/* One feature-name slot of a group's names array. */
typedef char comp_group_feature_name_t[COMP_GROUP_FEATURE_NAME_SIZE];

/* A named set of feature names. */
typedef struct comp_group_entry {
    struct comp_group_entry *next;
    char name[COMP_GROUP_NAME_SIZE];
    uint32_t capacity;                          /* slots allocated in names, a multiple of 16 */
    uint32_t count;                             /* slots 0 .. count - 1 in use */
    char (*names)[COMP_GROUP_FEATURE_NAME_SIZE]; /* capacity slots, each NUL-terminated */
} comp_group_entry_t;

/* Feature-group list; head is the most recently added entry. */
typedef struct comp_group_list {
    uint32_t count;
    comp_group_entry_t *head;
} comp_group_list_t;

/* Feature groups as received from the role daemon; held during session start only. */
extern comp_group_list_t role_comp_group_list;

/* Empties the record; frees nothing (release a filled list with cleanup_comp_group_list). */
int init_comp_group_list(comp_group_list_t *list);
/* New names array of (n / 16 + 1) * 16 slots, zero-filled; its capacity goes to *capacity.
 * Null when the allocation fails. A negative n counts as 0.
 * Caller owns the array: free(), or hand it to an entry's names. */
comp_group_feature_name_t *get_new_comp_list(int32_t n, uint32_t *capacity);
/* New entry with count n (slots 0 .. n - 1 for the caller to fill) and room for more.
 * Caller owns it until a list takes it; release: free() its names, then the entry. */
comp_group_entry_t *get_new_comp_group_entry(uint32_t n, const char *name);
/* The list takes ownership of the entry, which becomes its head. */
void add_new_comp_group_to_list(comp_group_list_t *list, comp_group_entry_t *entry);
/* The entry of that name, still owned by the list, or null. */
comp_group_entry_t *find_comp_group_by_name(const comp_group_list_t *list, const char *name);
/* Adds a new empty group of that name, owned by the list (unless the name exists). */
int add_comp_group_entry(comp_group_list_t *list, const char *name);
/* Unlinks the first group of that name and frees it with its names array. */
int del_comp_group_entry(comp_group_list_t *list, const char *name);
int find_component_by_name(const comp_group_entry_t *entry, const char *name);
/* Copies the name into the entry, growing its names array when full (the entry owns it). */
int add_component(comp_group_entry_t *entry, const char *name);
/* Removes the name; may replace the entry's names array by a smaller one, freeing the old. */
int del_component(comp_group_entry_t *entry, const char *name);
/* add_component on the named group: its names array may grow (the group owns it). */
int add_comp_to_comp_group_entry(comp_group_list_t *list, const char *group_name, const char *name);
/* del_component on the named group: its names array may shrink (the old one is freed). */
int del_comp_from_comp_group_entry(comp_group_list_t *list, const char *group_name, const char *name);
/* Replaces the entry's names array by a new one sized for count; frees the old. */
int resize_and_copy_comp_list(comp_group_entry_t *entry);
/* 1 when some rule of some role has entity 3 and names the group, else 0. */
int role_is_comp_group_in_use(const role_list_t *roles, const char *name);
/* Frees dst's groups, then fills dst with copies it owns; on -1 dst is left empty. */
int role_copy_comp_group_list(comp_group_list_t *dst, const comp_group_list_t *src);
/* Adds a new entry per system group to the list, which owns them. */
int build_system_comp_group_list(comp_group_list_t *list);
/* Frees every entry and its names array and empties the list; the record is the caller's. */
int cleanup_comp_group_list(comp_group_list_t *list);

/* ---- system feature groups and the CLI feature-group list -------------------------------- */

#define SYS_COMP_GROUP_TABLE_SIZE 5

/* One row of the compiled system feature groups; consecutive rows of one group id form a group. */
typedef struct sys_comp_group_row {
    uint32_t group_id;
    char group_name[33];
    char feature_name[35];
} sys_comp_group_row_t;

extern const sys_comp_group_row_t sys_comp_group_table[SYS_COMP_GROUP_TABLE_SIZE];

/* Entry kinds. */
#define CLI_COMP_GROUP_KIND_SYSTEM 1u
#define CLI_COMP_GROUP_KIND_DAEMON 2u

/* Feature types a feature of a group resolves to. */
#define CLI_COMP_FEATURE_TYPE_CORE 0u
#define CLI_COMP_FEATURE_TYPE_ETH 1u
#define CLI_COMP_FEATURE_TYPE_FC 2u

/* One feature of a CLI feature group, resolved to its family and first component entry. */
typedef struct cli_comp_group_feature {
    char name[33];
    uint32_t type;        /* 0 core, 1 eth, 2 fc */
    uint32_t first_entry; /* position of the feature's first entry in the family's table */
    uint32_t valid;       /* 1: takes part in matching; 0: unresolved, passed over */
} cli_comp_group_feature_t;

/* One CLI feature group, allocated with room for its features. */
typedef struct cli_comp_group_entry {
    struct cli_comp_group_entry *next;
    uint32_t in_use;        /* 1 for every built entry; lookups skip 0 */
    char name[33];
    uint32_t count;         /* number of features; read by display and feature queries */
    uint32_t feature_count; /* the same number; read by matching */
    uint32_t kind;          /* CLI_COMP_GROUP_KIND_SYSTEM or CLI_COMP_GROUP_KIND_DAEMON */
    cli_comp_group_feature_t features[];
} cli_comp_group_entry_t;

typedef struct cli_comp_group_list {
    uint32_t count; /* left at 0 */
    cli_comp_group_entry_t *head;
} cli_comp_group_list_t;

/* Feature groups with their component index data, for matching. */
extern cli_comp_group_list_t cli_comp_group_list;

/* Rebuilds cli_comp_group_list: the system groups, then a copy of every group of list
 * (may be null). Returns 0.
 * Frees the entries cli_comp_group_list held before; it owns the new ones. */
int init_cli_comp_group_list(const comp_group_list_t *list);
/* Adds a new entry per system group to head, which owns them (each released with free()). */
int set_system_comp_group_list(cli_comp_group_list_t *head);
/* Number of consecutive rows from start_row on whose group id is group_id. */
uint32_t get_sys_comp_group_entry_count(uint32_t group_id, uint32_t start_row);
/* Fills an existing entry (allocated for n features); allocates nothing. */
int populate_sys_comp_group_entry(cli_comp_group_entry_t *entry, uint32_t n, uint32_t start_row);
/* A new entry with room for n features, or null; caller owns it: free(), or hand it to a list. */
cli_comp_group_entry_t *get_new_cli_comp_grp_entry(uint32_t n);
/* Resolves one feature name into the record; its position in the family's index, or -1. */
int set_comp_grp_comp_index_info(cli_comp_group_feature_t *feature, const char *name);
/* Fills entry (allocated for group->count features) from a feature-group entry. */
int copy_to_cli_comp_group_entry(cli_comp_group_entry_t *entry, const comp_group_entry_t *group,
                                 uint32_t kind);
/* The list takes ownership of the entry, which becomes its head. */
void add_cli_comp_group_entry(cli_comp_group_list_t *head, cli_comp_group_entry_t *entry);
/* Adds a new entry made from group to head, which owns it; group stays the caller's. */
int add_to_cli_comp_group_list(cli_comp_group_list_t *head, const comp_group_entry_t *group);
/* Adds a new entry per group of list to head, which owns them; list stays the caller's. */
int convert_to_cli_comp_group_list(cli_comp_group_list_t *head, const comp_group_list_t *list);
/* The entry of that name in cli_comp_group_list, which keeps owning it, or null. */
cli_comp_group_entry_t *find_comp_group_entry(const char *name);
int cli_role_is_system_comp_group(const char *name);
void show_comp_group_list(const comp_group_list_t *list);
void show_cli_comp_group_list(const cli_comp_group_list_t *head);

CLI_VISIBILITY_POP
CLI_END_DECLS

#endif
