/* Process-wide session and permission state, and the trace operation. */
#ifndef CLI_SYSTEM_STATE_H
#define CLI_SYSTEM_STATE_H

#include "cli_system/common.h"
#include "cli_system/role.h"

CLI_BEGIN_DECLS
CLI_VISIBILITY_PUSH

/* Trace filter bits. */
#define CLI_TRACE_BIT_ROLE 0x00200000u      /* set-up, static roles, evaluation, matching */
#define CLI_TRACE_BIT_PRE_VERIFY 0x00000008u /* interface pre-verification */

#define USH_MAX_ROLES 64
#define USH_ROLE_NAME_SIZE 65

/* The user's role names. */
typedef struct ush_role_names {
    int32_t count;
    char names[USH_MAX_ROLES][USH_ROLE_NAME_SIZE];
} ush_role_names_t;

extern uint32_t g_cli_lib_debug_filter;
extern FILE *g_cli_lib_debug_fp;
extern const char *g_cli_lib_debug_file;
extern int g_cli_role_security_mode;
extern int g_cli_forced_mode;
extern int g_cli_forced_mode_bash;
extern int g_cli_feature_privilege;
extern int g_cli_max_privilege_level;
extern int g_cli_eem_user;
extern char *g_cli_role_username;
extern int g_cli_am_i_admin;
extern int g_cli_role_bypass_global;
extern uint8_t g_cli_ignore_ssn;
extern int g_cli_role_master_key_mode;
extern uint8_t g_cli_switch_profile;
extern uint32_t user_static_role_bitmask;
extern uint32_t cli_user_static_role;
extern char effective_user[128];
extern ush_role_names_t ush_user_roles;
extern role_list_t complete_role_list;
extern role_list_t user_role_list;
extern role_list_t *cli_role_list;
extern role_attr_table_t cmd_attr_info;
extern role_attr_table_t user_attr_perm;

/* Writes one trace when bit is set in g_cli_lib_debug_filter: onto g_cli_lib_debug_fp when
 * set, otherwise onto standard output followed by " @ file:line". Inside the library every
 * trace goes through the CLI_TRACE macro, which tests the bit before anything is formatted. */
void cli_lib_trace(uint32_t bit, const char *file, int line, const char *fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 4, 5)))
#endif
    ;

CLI_VISIBILITY_POP
CLI_END_DECLS

#endif
