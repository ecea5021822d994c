/* Session set-up: user role initialization, privilege levels, environment, forced mode. */
#ifndef CLI_SYSTEM_SESSION_H
#define CLI_SYSTEM_SESSION_H

#include "cli_system/common.h"
#include "cli_system/role.h"
#include "cli_system/state.h"

CLI_BEGIN_DECLS
CLI_VISIBILITY_PUSH

/* Environment variables of the session. */
#define USH_ENV_PRIVILEGE_LEVEL "PRIVILEGE_LEVEL"
#define USH_ENV_CURR_PRIV_LEVEL "CURR_PRIV_LEVEL"
#define USH_ENV_ROLES "USH_ROLES"
#define USH_ENV_IS_SWITCHTO "USH_IS_SWITCHTO"
#define USH_ENV_PYTHON_ROLES "YRPYTHONROLES"
#define USH_ENV_VDC_ID "SYSMGR_VDC_ID"

/* The default role that every user whose roles are built from the daemon receives. */
#define USH_DEFAULT_ROLE_ID 1u
#define USH_DEFAULT_ROLE_NAME "Default role"
#define USH_DEFAULT_ROLE_DESCR "Default rule set for all users"
#define USH_DEFAULT_ROLE_RULE_ID_BASE 40000u

/* Seconds that the forced-mode prompt waits for a key. */
#define USH_FORCED_MODE_WAIT_SECONDS 5

/* ---- user role initialization ---- */

/* The shell's first call, once per process: builds the component index tables, the user's
 * roles and static-role mask, the feature groups, and sets cli_user_static_role. When role
 * set-up fails the forced-mode prompt is offered; if it is not taken the process ends with
 * exit status 0, otherwise the session goes on with role security off (network-admin).
 * A user id that cannot be changed to the session user's ends the process with status 1.
 * user may be null; g_cli_role_username, when set and non-empty, takes precedence. */
void ush_init_user_role_info(uint32_t handle, const char *user);

/* Settles the user and builds user_role_list from the daemon's role list. 0 or -1.
 * The library owns user_role_list; the roles it held before are freed. */
int ush_init_user_roles(uint32_t handle, const char *user);

/* Fetches the feature groups from the daemon and builds cli_comp_group_list. 0 or -1.
 * The library owns the list; the groups it held before are freed. */
int ush_init_comp_grp_list(uint32_t handle);

/* Empties user_role_list. Returns 0.
 * Frees every role it held. */
int ush_cleanup_user_role_list(void);

/* ---- privilege levels ---- */

/* The highest privilege level (0..15) among the names of roles, or -1 when none is a
 * privilege role; also stored in g_cli_max_privilege_level. A null record gives -1. */
int get_max_privilege_level(ush_role_names_t *roles);

/* ---- session environment ---- */

/* In a VDC other than the default one (SYSMGR_VDC_ID, 1 when unset), gives
 * user_static_role_bitmask the role bits that USH_ROLES passes on (NETWORK_ADMIN 0x2FF,
 * NETWORK_OPERATOR 0x2F) and returns 1; otherwise changes nothing and returns 0. */
int ush_init_switchto_network_scope_roles(void);

/* Gives user_static_role_bitmask the eem role bits 0x1FF, keeping its CLI type. Returns 0. */
int ush_init_eem_user_role(void);

/* Marks the session as an eem session of the given user (at most 127 characters kept);
 * takes effect on a later ush_init_user_role_info. */
void ush_set_eem_role(const char *user);

/* The session's user name (effective_user).
 * Points at the library's own buffer: not to be freed. */
char *ush_get_username(void);

/* Publishes the user's standing: g_cli_am_i_admin, YRPYTHONROLES and USH_ROLES. */
void ush_set_user_session_permission(void);

/* Prepares USH_ROLES and USH_IS_SWITCHTO for a shell started in another VDC; 1 when an
 * administrator or operator role was passed on, else 0. */
int ush_set_vdc_environment(void);

/* ---- forced-mode prompt ---- */

/* Offers forced mode and waits up to USH_FORCED_MODE_WAIT_SECONDS for one key on
 * descriptor 0, consuming exactly one byte: f/F chooses forced mode, s/S forced mode with
 * the system shell. A wait that fails or is interrupted counts as no answer. Returns
 * g_cli_forced_mode. */
int ush_forced_mode_check(void);

CLI_VISIBILITY_POP
CLI_END_DECLS

#endif
