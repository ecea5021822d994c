/* The permission decision: scopes, rules, commands, help entries and feature queries. */
#ifndef CLI_SYSTEM_DECISION_H
#define CLI_SYSTEM_DECISION_H

#include "cli_system/common.h"
#include "cli_system/role.h"

CLI_BEGIN_DECLS
CLI_VISIBILITY_PUSH

/* The shell's argument record (cli_role_parse_info_t, declared with the command-line record). */
struct cli_role_parse_info;

/* Results of the command checks. */
#define CLI_PERM_PERMIT 1  /* permitted */
#define CLI_PERM_INVALID 2 /* the command's CLI type is not the user's */
#define CLI_PERM_DENY 4    /* refused: mode, admin-only or global command, or the rules */
#define CLI_PERM_VSAN 8    /* a named VSAN is outside the user's VSAN scope */
#define CLI_PERM_VLAN 16   /* a named VLAN is outside the user's VLAN scope */
#define CLI_PERM_INTF 32   /* a named interface is outside the user's interface scope */
#define CLI_PERM_VRF 64    /* a named VRF is outside the user's VRF scope */

/* Size of the caller's reason buffer (err_str), terminating zero included. */
#define CLI_PERM_REASON_SIZE 256
/* Size of the line that a help entry would complete (merge_cmd_line's output). */
#define CLI_MERGED_CMD_LINE_SIZE 4094

/* Grades of role_has_feature_perm. */
#define ROLE_FEATURE_PERM_NONE 1
#define ROLE_FEATURE_PERM_READ 2
#define ROLE_FEATURE_PERM_READ_WRITE 3

/* ---- scope permissions ---- */

/* Copies the kind mask of src into dst and, for each kind in it, that part of src (VSAN set,
 * VLAN mask, interface list, VRF list). dst is an empty, initialised table. Returns 0, or -1
 * when an argument is null or a list could not be copied for want of memory. */
int set_cmd_attr_info(role_attr_table_t *dst, const role_attr_table_t *src);

/* Adds the role's scopes, for the kinds that cmd_attr_info names, to user_attr_perm (the
 * union may compact the role's interface ranges in place). Returns 0, or -1 for a null role. */
int set_user_attr_perm(role_entry_t *role);

/* Compares cmd_attr_info with user_attr_perm: 1 within scope, otherwise the code of the last
 * failing kind in the order VSAN (8), VLAN (16), interface (32), VRF (64). */
int check_attr_permission(void);

/* ---- command permission check ---- */

/* Whether the session user may run the command of the record: 1, 2, 4, 8, 16, 32 or 64.
 * On a refusal the reason text goes into err_str (at most CLI_PERM_REASON_SIZE bytes, always
 * terminated); on a permit err_str is left as it was. A null attr_info names no scope. */
int check_user_permission(const struct cli_role_parse_info *info);

/* Whether the interfaces that the command names lie within the user's interface scopes,
 * before the command is parsed: 1, or 32 with "Interface permission denied" in err_str. */
int check_user_permission_pre_verify(const struct cli_role_parse_info *info);

/* ---- help entry filtering ---- */

/* Forms in out (CLI_MERGED_CMD_LINE_SIZE bytes) the line that word would complete: the line
 * without its last word, a blank and the word. Returns 0, or -1 (out not written) with a
 * message when the result would not fit. */
int merge_cmd_line(char *out, const char *line, const char *word);

/* Whether the user may see the help entry help_str after the line cmd_str: 1 shown, 2 of a CLI
 * type the user lacks, 4 refused. No scope check, no reason text. */
int check_help_entry_permission(const struct cli_role_parse_info *info);

/* ---- feature permission queries ---- */

/* How far the user's roles grant the named feature: ROLE_FEATURE_PERM_NONE, _READ or
 * _READ_WRITE. */
int role_has_feature_perm(const char *feature_name);

/* 1 when the user holds any write right (an admin static role, a role named "dev-ops" or any
 * read-write rule, permit or deny), else 0. */
int role_user_has_write_perm(void);

CLI_VISIBILITY_POP
CLI_END_DECLS

#endif
