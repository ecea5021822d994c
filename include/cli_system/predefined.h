/* Predefined role catalogue and role predicates. */
#ifndef CLI_SYSTEM_PREDEFINED_H
#define CLI_SYSTEM_PREDEFINED_H

#include "cli_system/common.h"
#include "cli_system/role.h"

CLI_BEGIN_DECLS
CLI_VISIBILITY_PUSH

#define STATIC_ROLE_ROW_RULES 16
#define STATIC_ROLE_TABLE_ROWS 10
#define PRIV_STATIC_ROLE_TABLE_ROWS 16
#define PRIV_RULE_LIST_ROWS 10
#define RUK_ADMIN_PRIV_RULE_LIST_ROWS 5

/* Static-role masks of the predefined roles. */
#define STATIC_ROLE_MASK_NETWORK_ADMIN 0x2FFu
#define STATIC_ROLE_MASK_NETWORK_OPERATOR 0x02Fu
#define STATIC_ROLE_MASK_VDC_ADMIN 0x2F6u
#define STATIC_ROLE_MASK_VDC_OPERATOR 0x026u

/* One row of the compiled role tables. A rule slot whose id is 0 is empty; the rules in use
 * start at the first slot and their next pointers are null. */
typedef struct static_role_row {
    char name[ROLE_NAME_SIZE];
    char description[ROLE_DESCR_SIZE];
    uint32_t static_role_mask;
    rule_entry_t row_rules[STATIC_ROLE_ROW_RULES];
} static_role_row_t;

/* The predefined roles (network-admin, network-operator, vdc-admin, ...). */
extern const static_role_row_t static_role_table[STATIC_ROLE_TABLE_ROWS];
extern const int32_t static_role_table_size;
/* The privilege roles, priv-15 in row 0 down to priv-0 in row 15. */
extern const static_role_row_t priv_static_role_table[PRIV_STATIC_ROLE_TABLE_ROWS];
extern const int32_t priv_static_role_table_size;
/* Fixed rule sets. */
extern const rule_entry_t priv_rule_list[PRIV_RULE_LIST_ROWS];
extern const int32_t priv_rule_list_size;
extern const rule_entry_t ruk_admin_priv_rule_list[RUK_ADMIN_PRIV_RULE_LIST_ROWS];
extern const int32_t ruk_admin_priv_rule_list_size;

/* The platform build word: 11. Bit value 4 and the pair of bit values 4 and 8 (mask 12) are
 * the ones the library tests. */
extern uint32_t role_platform_info_bitmask;

/* Names are compared exactly, case-sensitive; a null name matches no row. */

/* The name's mask in static_role_table when its row there has a non-zero mask, otherwise its
 * mask in priv_static_role_table, otherwise 0. */
int32_t role_get_static_role_bitmask(const char *name);
/* 1 if static_role_table has a row of that name, else 0. */
int32_t role_is_static_role(const char *name);
/* 1 if priv_static_role_table has a row of that name, else 0. */
int32_t role_is_priv_role(const char *name);
/* 1 for priv-15 down to priv-1 (not priv-0), else 0. */
int32_t role_is_priv_static_role(const char *name);
/* 1 for priv-15 and priv-14, else 0. */
int32_t role_is_priv_admin_role(const char *name);
/* Row position in priv_static_role_table (0 for priv-15 ... 15 for priv-0), or -1. */
int32_t get_privilege_level(const char *name);

CLI_VISIBILITY_POP
CLI_END_DECLS

#endif
