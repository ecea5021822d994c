/* Role-list, feature-group and locale messages, and the built-in system roles.
 *
 * A message is a flat byte buffer. 32-bit counts, ids, codes and policies travel in
 * big-endian order; the fields documented below as "host order" travel in the writer's
 * own byte order. Writers that allocate a buffer allocate exactly the size they report;
 * the caller releases it with free(). Readers that take a length never read past it. */
#ifndef CLI_SYSTEM_MESSAGES_H
#define CLI_SYSTEM_MESSAGES_H

#include "cli_system/common.h"
#include "cli_system/role.h"
#include "cli_system/comp_group.h"
#include "cli_system/locale.h"

CLI_BEGIN_DECLS
CLI_VISIBILITY_PUSH

struct comp_group_entry;
struct comp_group_list;
struct locale_entry;
struct locale_list;

/* ======================================================================================
 * Role-list message
 *
 * A concatenation of role records, no header, count or terminator. A role record is a
 * 176-byte header, then a scope block when the header's attr_type is not 0, then
 * rule_count rule records of 148 bytes.
 *
 * Role header (all of it zero before the fields are written):
 *   0   u32 BE  id
 *   4   33      name, NUL-terminated, at most 31 characters
 *   37  129     description, NUL-terminated, at most 127 characters
 *   166 2       zero
 *   168 u32 BE  attr_type
 *   172 u32 BE  rule_count
 * Scope block (1052 bytes, then the interface records, then the VRF area):
 *   0    u32 BE  attr_type
 *   4    516     VSAN set as the VSAN bitset component holds it
 *   520  u32     vlan_mask_len (512, host order; ignored by the reader)
 *   524  512     VLAN mask bytes
 *   1036 u32 BE  interface policy
 *   1040 u32 BE  number of interface records
 *   1044 u32 BE  VRF policy
 *   1048 u32 BE  VRF count
 * Interface record, one per occupied slot in ascending slot order:
 *   0 u32 BE slot (below 93), 4 u32 BE n, 8 n pairs of u32 first/last in host order.
 * VRF area: VRF count slots of 40 bytes: u32 BE 1 and a name of at most 32 bytes in a
 *   36-byte field, for each entry in use; left-over slots all zero.
 * Rule record (148 bytes):
 *   0 u32 BE id, 4 u32 BE perm, 8 u32 BE type, 12 u32 BE entity, 16 rule_str (129 bytes
 *   as held), 145 three zero bytes.
 * ====================================================================================== */

#define ROLE_ENTRY_MSG_SIZE 176u
#define RULE_ENTRY_MSG_SIZE 148u
#define ATTR_TABLE_MSG_SIZE 1052u
#define INTF_ENTRY_MSG_SIZE 8u
#define VRF_ENTRY_MSG_SIZE 40u
#define COMP_GROUP_ENTRY_MSG_SIZE 44u
#define LOCALE_ENTRY_MSG_SIZE 65u

/* The fixed sizes above as exported words; every size computation agrees with them. */
extern const uint32_t role_entry_msg_wrapper_size;  /* 176 */
extern const uint32_t rule_entry_msg_wrapper_size;  /* 148 */
extern const uint32_t attr_table_msg_wrapper_size;  /* 1052 */
extern const uint32_t intf_entry_msg_wrapper_size;  /* 8 */
extern const uint32_t vrf_entry_msg_wrapper_size;   /* 40 */
extern const uint32_t comp_group_msg_wrapper_size;  /* 44 */
extern const uint32_t locale_entry_msg_wrapper_size; /* 65 */

/* Reader flags of the *2 readers. */
#define ROLE_MSG_READ_RULES_ASCENDING 0x1u /* keep rules in ascending id order */
#define ROLE_MSG_READ_ID_RANGE 0x2u        /* keep only roles with ids 10000..20000 */
#define ROLE_MSG_ID_RANGE_MIN 10000
#define ROLE_MSG_ID_RANGE_MAX 20000

/* Writer flags of convert_role_list_to_msg2 / get_msg_from_role_list2: built-in roles
 * appended after the list's roles, in this order. */
#define ROLE_MSG_ADD_SERVER_ADMIN 0x1u
#define ROLE_MSG_ADD_DEV_OPS 0x2u
#define ROLE_MSG_ADD_YRDB_ADMIN 0x4u
#define ROLE_MSG_ADD_YRDB_OPERATOR 0x8u

/* ---- sizes ---- */
uint32_t get_intf_list_msg_size(const role_intf_list_t *list);
uint32_t get_vrf_list_msg_size(const role_vrf_list_t *list);
uint32_t get_attr_table_msg_size(const role_entry_t *role);
uint32_t get_role_entry_msg_size(const role_entry_t *role, uint32_t header_only);
uint32_t get_role_list_msg_size(const role_list_t *list);

/* ---- writers ----
 * The copy_* operations write at dst, which must hold the size the size operations
 * report. The convert_* operations take an in/out buffer: a null *buf on entry makes them
 * allocate exactly *size bytes (the caller frees it); otherwise they write into *buf. */
int copy_role_entry_to_msg_wrapper(void *dst, const role_entry_t *role);
int copy_rule_entry_to_msg_wrapper(void *dst, const rule_entry_t *rule);
uint32_t get_effective_intf_entry_count(const role_intf_list_t *list);
int copy_intf_list_to_msg_wrapper(void *dst, const role_intf_list_t *list);
int copy_vrf_list_to_msg_wrapper(void *dst, const role_vrf_list_t *list);
int copy_attr_table_to_msg_wrapper(void *dst, const role_attr_table_t *table, uint32_t size);
/* The three writers below: a new *buf (null on entry) is the caller's: free(). */
int convert_attr_table_to_msg(const role_entry_t *role, uint8_t **buf, uint32_t *size);
int convert_rule_list_to_msg(const role_entry_t *role, uint8_t **buf, uint32_t *size);
int convert_role_entry_to_msg(const role_entry_t *role, uint8_t **buf, uint32_t *size,
                              uint32_t header_only);
/* Always allocates a new buffer into *buf (whatever it held); flags: ROLE_MSG_ADD_*.
 * Caller owns *buf: free(); a buffer *buf held before is not freed. */
int convert_role_list_to_msg2(const role_list_t *list, uint8_t **buf, uint32_t *size,
                              uint32_t flags);
/* As convert_role_list_to_msg2 with no flags: caller owns the new *buf; free(). */
int convert_role_list_to_msg(const role_list_t *list, uint8_t **buf, uint32_t *size);
/* Without a name: the whole list (with the flags). With the name of a built-in role: that
 * role alone. Otherwise: the list's role of that name alone, or nothing (*buf stays null).
 * Always returns 0: an empty answer shows as *buf left as it was.
 * A non-null answer in *buf is the caller's: free() (see the writers above for a preset *buf). */
int get_msg_from_role_list2(const char *role_name, const role_list_t *list, uint8_t **buf,
                            uint32_t *size, uint32_t flags);
/* As get_msg_from_role_list2 with no flags; caller owns the answer in *buf: free(). */
int get_msg_from_role_list(const char *role_name, const role_list_t *list, uint8_t **buf,
                           uint32_t *size);

/* ---- readers ----
 * The readers that take no length read the fixed record sizes and the sizes the records
 * announce; build_role_entry_from_msg2 and build_role_list_from_msg2 check a message
 * against its length. Every reader refuses a slot number of 93 or more and a slot that is
 * already filled. Texts are cut at their field size and terminated. */
/* A new role from the header record, or null; caller owns it: cleanup_role_entry. */
role_entry_t *convert_msg_to_role_entry(const void *header);
/* A new rule from the record, or null; caller owns it: free(), or hand it to a role. */
rule_entry_t *convert_msg_to_role_rule_entry(const void *record);
/* The role takes ownership of the rules read (those read before a failure stay). */
int convert_msg_to_role_rule_list2(const void *first_record, role_entry_t *role, int32_t count,
                                   uint32_t *consumed, uint32_t flags);
/* As convert_msg_to_role_rule_list2 with no flags: the role owns the rules read. */
int convert_msg_to_role_rule_list(const void *first_record, role_entry_t *role, int32_t count,
                                  uint32_t *consumed);
/* The list's slot gets a new entry that the list owns. */
int convert_msg_to_intf_list_entry2(const void *record, role_intf_list_t *list,
                                    uint32_t *record_size, uint8_t swap);
/* As convert_msg_to_intf_list_entry2 unswapped: the list owns the new entry. */
int convert_msg_to_intf_list_entry(const void *record, role_intf_list_t *list,
                                   uint32_t *record_size);
/* The list's count is set before the call; the area holds count 40-byte slots.
 * The list gets a new array that it owns; its old array is freed. */
int convert_msg_to_vrf_list_entry(const void *area, role_vrf_list_t *list, uint32_t *area_size);
/* The role's scope lists get new entries and a new VRF array that the role owns. */
int convert_msg_to_role_attr_table(const void *block, role_entry_t *role, uint32_t *consumed);
/* Returns the bytes the record took, or -1 (a record reaching past length is refused).
 * *role gets a new role that the caller owns: cleanup_role_entry. */
int32_t build_role_entry_from_msg2(const void *record, uint32_t length, role_entry_t **role,
                                   uint32_t flags);
/* As build_role_entry_from_msg2 with no flags; caller owns *role: cleanup_role_entry. */
int32_t build_role_entry_from_msg(const void *record, uint32_t length, role_entry_t **role);
/* Decodes every record of msg[0, length) into list (ascending role id). On -1 the roles
 * inserted before the bad record stay in the list; the caller releases it.
 * The list takes ownership of every role read. */
int build_role_list_from_msg2(const void *msg, uint32_t length, role_list_t *list,
                              uint32_t flags);
/* As build_role_list_from_msg2 with no flags; the list owns the roles read. */
int build_role_list_from_msg(const void *msg, uint32_t length, role_list_t *list);

/* ======================================================================================
 * Built-in system roles: unrestricted scope, rules inserted in descending id order.
 *   100 "server-admin", 101 "dev-ops", 102 "yrdb-admin", 103 "yrdb-operator".
 * Each stores a new role in *role (released with cleanup_role_entry) and returns 0, or
 * returns -1 when the role cannot be created.
 * ====================================================================================== */
#define ROLE_SERVER_ADMIN_ID 100u
#define ROLE_DEV_OPS_ID 101u
#define ROLE_YRDB_ADMIN_ID 102u
#define ROLE_YRDB_OPERATOR_ID 103u

int role_populate_server_admin_role(role_entry_t **role);
int role_populate_linux_shell_user_role(role_entry_t **role); /* "dev-ops" */
int role_populate_yrdb_admin_role(role_entry_t **role);
int role_populate_yrdb_operator_role(role_entry_t **role);

/* ======================================================================================
 * Feature-group message: one record per group, no header.
 *   0  u32  last (1 in the last record, else 0; plain word, the reader tests for zero)
 *   4  33   group name, NUL-terminated, at most 32 characters
 *   37 3    zero
 *   40 u32 BE count
 *   44 33 x count feature names, NUL-terminated
 * ====================================================================================== */
uint32_t get_comp_group_entry_msg_size(const struct comp_group_entry *entry);
uint32_t get_comp_group_list_msg_size(const struct comp_group_list *list);
/* Writes one record (last = 1 when the entry ends its list); returns its length. */
uint32_t copy_comp_group_entry_to_msg(void *record, const struct comp_group_entry *entry);
/* A one-record message (its record marked last) in a new buffer; null entry: 0, nothing.
 * Caller owns *msg: free(). */
int convert_comp_group_entry_to_msg(const struct comp_group_entry *entry, uint8_t **msg,
                                    uint32_t *size);
/* Null list: 0, nothing written. A null *msg makes it allocate exactly *size bytes.
 * Caller owns a buffer so allocated: free(). */
int convert_comp_group_list_to_msg(const struct comp_group_list *list, uint8_t **msg,
                                   uint32_t *size);
/* A non-null record starts a walk and is returned; null moves the one process-wide walk on
 * and returns the next record, or null after the last. Trusts the records it walks. */
const void *get_next_comp_group_msg_entry(const void *record);
/* Reads one record of at least 44 + 33 x count bytes; null for a null record.
 * Caller owns the new entry: free() its names, then the entry. */
struct comp_group_entry *get_new_comp_group_entry_from_msg(const void *record);
/* Adds each record of msg[0, length) at the list's head; a record reaching past length
 * ends the walk unread. Null msg or list, or length below 1: 0, nothing changes. On an
 * allocation failure the whole list is released and -1 returned.
 * The list takes ownership of the entries read. */
int build_comp_group_list_from_msg(const void *msg, int32_t length, struct comp_group_list *list);

/* ======================================================================================
 * Locale message: 65-byte records, each a NUL-padded name of at most 63 characters.
 * ====================================================================================== */
uint32_t get_locale_entry_msg_size(const struct locale_entry *entry);
uint32_t get_locale_list_msg_size(const struct locale_list *list);
int copy_locale_entry_to_msg_wrapper(void *record, const struct locale_entry *entry);
/* *size = 65; a null *msg makes it allocate 65 bytes, otherwise it writes into *msg.
 * Caller owns a buffer so allocated: free(). */
int convert_locale_entry_to_msg(const struct locale_entry *entry, uint8_t **msg, uint32_t *size);
/* An empty list: *msg null, *size 0, result 0. Writes its progress lines on stderr.
 * Otherwise *msg gets a new buffer (whatever it held) that the caller owns: free(). */
int convert_locale_list_to_msg(const struct locale_list *list, uint8_t **msg, uint32_t *size);
/* A new entry from the record, or null; caller owns it: cleanup_locale_entry. */
struct locale_entry *convert_msg_to_locale_entry(const void *record);
/* Inserts one entry per whole 65-byte record of msg[0, length) at the list's head.
 * The list takes ownership of the entries read. */
int build_locale_list_from_msg(const void *msg, uint32_t length, struct locale_list *list);
/* One entry's record, or the whole list, as the two writers above; caller owns a new *msg: free(). */
int get_msg_from_locale_list(const char *locale_name, const struct locale_list *list,
                             uint8_t **msg, uint32_t *size);

CLI_VISIBILITY_POP
CLI_END_DECLS

#endif
