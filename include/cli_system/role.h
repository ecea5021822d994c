/* Role model: rule entries, role entries, role lists and the scope attribute table. */
#ifndef CLI_SYSTEM_ROLE_H
#define CLI_SYSTEM_ROLE_H

#include "cli_system/common.h"
#include "cli_system/platform.h"

CLI_BEGIN_DECLS
CLI_VISIBILITY_PUSH

/* Scope kinds of attr_type. */
#define ATTR_NONE 0u
#define ATTR_VSAN 1u
#define ATTR_VLAN 2u
#define ATTR_INTF 4u
#define ATTR_VRF 8u

#define ROLE_NAME_SIZE 33
#define ROLE_DESCR_SIZE 129
#define ROLE_RULE_STR_SIZE 129
#define ROLE_VLAN_MASK_SIZE 512
#define ROLE_INTF_SLOT_COUNT 93
#define ROLE_VRF_NAME_SIZE 36

/* Rule permission. */
#define ROLE_RULE_PERMIT 1u
#define ROLE_RULE_DENY 2u
/* Rule type. */
#define ROLE_RULE_TYPE_READ 1u
#define ROLE_RULE_TYPE_READ_WRITE 2u
#define ROLE_RULE_TYPE_COMMAND 3u
#define ROLE_RULE_TYPE_ACCESS_SCOPE 4u
/* Rule entity. */
#define ROLE_RULE_ENTITY_FEATURE 2u
#define ROLE_RULE_ENTITY_FEATURE_GROUP 3u
#define ROLE_RULE_ENTITY_COMMAND 4u
#define ROLE_RULE_ENTITY_ALL 5u
#define ROLE_RULE_ENTITY_SCOPE_SHOW 11u
#define ROLE_RULE_ENTITY_SCOPE_CONFIG 12u
#define ROLE_RULE_ENTITY_SCOPE_CLEAR 13u
#define ROLE_RULE_ENTITY_SCOPE_DEBUG 14u
#define ROLE_RULE_ENTITY_SCOPE_EXEC 15u
#define ROLE_RULE_ENTITY_OID 21u

/* A set of interface ranges of one interface type. */
typedef struct role_intf_range_entry {
    uint32_t capacity;        /* range pairs allocated */
    uint32_t count;           /* range pairs in use */
    uint32_t reserved[2];
    role_intf_range_t pairs[]; /* capacity pairs; those below count ascending and apart */
} role_intf_range_entry_t;

typedef struct role_intf_list {
    uint32_t policy;     /* 0: not restricted; otherwise only the slots' interfaces */
    uint32_t slot_count; /* always ROLE_INTF_SLOT_COUNT */
    role_intf_range_entry_t *slots[ROLE_INTF_SLOT_COUNT]; /* slot t: interfaces of type t */
} role_intf_list_t;

typedef struct role_vrf_entry {
    uint32_t in_use;
    char name[ROLE_VRF_NAME_SIZE];
} role_vrf_entry_t;

typedef struct role_vrf_list {
    uint32_t policy;   /* 0: not restricted; otherwise only the listed VRFs */
    uint32_t capacity; /* entries allocated */
    uint32_t count;    /* entries filled so far, cleared ones included */
    role_vrf_entry_t *entries;
} role_vrf_list_t;

typedef struct role_attr_table {
    uint32_t attr_type;
    vsan_bitset_t vsan_set;
    uint32_t vlan_mask_len; /* always ROLE_VLAN_MASK_SIZE */
    uint8_t vlan_mask[ROLE_VLAN_MASK_SIZE]; /* VLAN v: bit 0x80 >> (v % 8) of byte v / 8 */
    role_intf_list_t intf_list;
    role_vrf_list_t vrf_list;
} role_attr_table_t;

typedef struct rule_entry {
    struct rule_entry *next;
    uint32_t id;
    uint32_t perm;
    uint32_t type;
    uint32_t entity;
    char rule_str[ROLE_RULE_STR_SIZE];
} rule_entry_t;

typedef struct role_entry {
    struct role_entry *next;
    uint32_t id;
    char name[ROLE_NAME_SIZE];
    char description[ROLE_DESCR_SIZE];
    role_attr_table_t attr;
    uint32_t rule_count;
    rule_entry_t *rules;
} role_entry_t;

typedef struct role_list {
    uint32_t count;
    role_entry_t *head;
} role_list_t;

/* ---- role lists, roles and rules ----
 * Insertion takes the new record first and its container second; removal and search take
 * the container first. Roles are kept in ascending id order, rules (as a rule) in
 * descending id order; equal ids go after those already present. */
/* Empties the record; frees nothing (release a filled list with cleanup_role_list). */
int init_role_list(role_list_t *list);
int get_num_roles(const role_list_t *list);
/* A new role (attr is copied, stays the caller's), or null; caller owns it: cleanup_role_entry. */
role_entry_t *get_new_role_entry(uint32_t id, const char *name, const char *description,
                                 const role_attr_table_t *attr);
/* For ROLE_RULE_ENTITY_ALL the text is ignored (empty); for ROLE_RULE_ENTITY_OID rule_str
 * points at the ROLE_RULE_STR_SIZE-byte binary oid form, copied whole; otherwise it is a
 * NUL-terminated text of which at most 128 characters are kept.
 * Caller owns the new rule until a role takes it; release it with free(). */
rule_entry_t *get_new_rule_entry(uint32_t id, uint32_t perm, uint32_t type, uint32_t entity,
                                 const char *rule_str);
/* As get_new_rule_entry: caller owns the new rule; release it with free(). */
rule_entry_t *get_new_rule_entry2(uint32_t id, uint32_t perm, uint32_t type, uint32_t entity,
                                  const char *rule_str, uint32_t extra);
/* The list takes ownership of the role (not on -1, a null role or list). */
int insert_role_entry(role_entry_t *role, role_list_t *list);
/* The list takes ownership of the role. */
int insert_role_entry_asc_id_order(role_entry_t *role, role_list_t *list);
/* The role takes ownership of the rule (not on -1, a null rule). */
int insert_role_rule_entry(role_entry_t *role, rule_entry_t *rule);
/* The role takes ownership of the rule. */
int insert_rule_entry_desc_id_order(role_entry_t *role, rule_entry_t *rule);
/* The role takes ownership of the rule. */
int insert_rule_entry_ascending_id_order(role_entry_t *role, rule_entry_t *rule);
/* Unlinks the first role of that id and frees it with cleanup_role_entry. */
int remove_role_entry(role_list_t *list, uint32_t id);
/* Unlinks the first rule of that id and frees it. */
int remove_role_rule_entry(role_entry_t *role, uint32_t id);
/* *role points into the list, which keeps owning it; likewise for the two searches below. */
int find_role_entry_by_id(role_list_t *list, uint32_t id, role_entry_t **role);
int find_role_rule_entry_by_id(role_entry_t *role, uint32_t id, rule_entry_t **rule);
int find_role_entry_by_name(role_list_t *list, const char *name, role_entry_t **role);
/* Copies the fields into an existing rule; allocates nothing. */
int copy_role_rule_entry(rule_entry_t *dst, const rule_entry_t *src);
/* Frees dst's rules, then gives dst copies of src's (dst owns them; on -1 those made stay). */
int role_copy_rule_list(role_entry_t *dst, const role_entry_t *src);
/* Frees dst's roles, then fills dst with copies it owns; on -1 dst is left empty. */
int role_copy_role_list(role_list_t *dst, const role_list_t *src);
/* Frees every rule of the role; the role stays. */
int role_cleanup_rule_list(role_entry_t *role);
/* Frees the role, its rules and its scope's lists; the role must not be in a list. Null: 0. */
int cleanup_role_entry(role_entry_t *role);
/* Frees every role of the list and empties it; the list record is the caller's. */
int cleanup_role_list(role_list_t *list);

/* ---- scope attribute table ---- */
/* Initialises the table; frees nothing (release its lists with cleanup_role_attribute_table). */
int init_role_attribute_table(role_attr_table_t *table);
int init_role_attribute_bitset(role_attr_table_t *table);
/* Initialises the list; frees nothing. */
int init_role_intf_list(role_intf_list_t *list);
/* Initialises the list; frees nothing. */
int init_role_vrf_list(role_vrf_list_t *list);
/* A new entry, or null; caller owns it (a list slot takes it); release it with free(). */
role_intf_range_entry_t *get_new_intf_list_entry(uint32_t capacity);
/* A new array of n zeroed entries, or null; caller owns it: free(), or hand it to a VRF list. */
role_vrf_entry_t *get_new_vrf_list_entry(uint32_t n);
/* Copies into an existing entry; allocates nothing. */
int copy_role_intf_list_entry(role_intf_range_entry_t *dst, const role_intf_range_entry_t *src);
/* Gives dst new entries that it owns; frees none of dst's (dst is a freshly initialised list). */
int copy_role_intf_list(role_intf_list_t *dst, const role_intf_list_t *src);
/* Gives dst a new array that it owns and frees dst's old one; on -1 dst is unchanged. */
int copy_role_vrf_list(role_vrf_list_t *dst, const role_vrf_list_t *src);
/* Copies a whole table into a freshly initialised one. Returns 0 even when a list cannot be
 * copied (the constructor prints why): that list is then left empty, owning nothing, with
 * the source's policy.
 * dst owns the lists' copies; release them with cleanup_role_attribute_table. */
int copy_attr_table(role_attr_table_t *dst, const role_attr_table_t *src);
int role_cmp_intf_list(const role_intf_list_t *a, const role_intf_list_t *b);
int role_cmp_vrf_list(const role_vrf_list_t *a, const role_vrf_list_t *b);
/* Frees every entry of the slots (the slots keep their pointers: initialise again before use). */
int cleanup_role_intf_list(role_intf_list_t *list);
/* Frees the entry array (the list keeps its pointer: initialise again before use). */
int cleanup_role_vrf_list(role_vrf_list_t *list);
/* The list releases leave no dangling pointer behind; the table release also initialises
 * both lists again.
 * Frees the entries and the VRF array the table owns; the table record is the caller's. */
int cleanup_role_attribute_table(role_attr_table_t *table);

CLI_VISIBILITY_POP
CLI_END_DECLS

#endif
