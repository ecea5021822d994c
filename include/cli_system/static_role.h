/* CLI static roles and mode-dependent checks. */
#ifndef CLI_SYSTEM_STATIC_ROLE_H
#define CLI_SYSTEM_STATIC_ROLE_H

#include "cli_system/common.h"
#include "cli_system/predefined.h"
#include "cli_system/role.h"

CLI_BEGIN_DECLS
CLI_VISIBILITY_PUSH

/* ---- static-role mask layout (the user's mask and a command's mask) ----
 * The user's mask is cli_user_static_role (cli_system/state.h). */
#define CLI_SR_ROLE_BITS 0x00000FFFu         /* role bits */
#define CLI_SR_GLOBAL 0x00000001u            /* command: global, only in the default VDC */
#define CLI_SR_ADMIN_ONLY 0x00000040u        /* command: network-admin / vdc-admin only */
#define CLI_SR_CONFIG_TERMINAL 0x00001000u   /* config-terminal mode */
#define CLI_SR_CONFIG_SESSION 0x00002000u    /* config-session mode */
#define CLI_SR_ACTIVE_SUP 0x00004000u        /* active supervisor */
#define CLI_SR_STANDBY_SUP 0x00008000u       /* standby supervisor */
#define CLI_SR_PORT_PROFILE 0x00010000u      /* port-profile mode */
#define CLI_SR_PORT_PROFILE_TEST 0x00020000u /* command takes part in the port-profile test */
#define CLI_SR_CONFIG_PROFILE 0x00040000u    /* further configuration mode (config-profile) */
#define CLI_SR_SESSION_SP 0x00080000u        /* config-session switch-profile mode */
#define CLI_SR_SESSION_IMPORT 0x00100000u    /* config-session import mode */
#define CLI_SR_QUIB 0x00200000u              /* quib state */
#define CLI_SR_QUIB_CLEAR 0x00400000u        /* cleared with the quib state */
#define CLI_SR_CONFIG_PROFILE2 0x00800000u   /* further configuration mode (config-profile) */
#define CLI_SR_NO_MODE_CHECK 0x20000000u     /* user: mode checks are off */
#define CLI_SR_CLI_TYPE 0xFF000000u          /* CLI type byte */
#define CLI_SR_CLI_TYPE_DEFAULT 0x03000000u  /* CLI types given when a mask has none */

/* Named groups. */
#define CLI_SR_MODE_BITS 0x209C3000u
#define CLI_SR_SUP_BITS 0x0000C000u
#define CLI_SR_PPM_BITS 0x00030000u
#define CLI_SR_ROLE_CMP 0x00600FFFu  /* role bits and the two quib bits */
#define CLI_SR_CMD_ROLE 0xDF600FFFu  /* a command's mask reduced for the role comparison */
#define CLI_SR_CMD_LOW 0x00FFFFFFu   /* a command's mask without its CLI type byte */

/* Role bits of the predefined static roles and of the special sessions. */
#define CLI_SR_NETWORK_ADMIN STATIC_ROLE_MASK_NETWORK_ADMIN       /* 0x2FF */
#define CLI_SR_VDC_ADMIN STATIC_ROLE_MASK_VDC_ADMIN               /* 0x2F6 */
#define CLI_SR_NETWORK_OPERATOR STATIC_ROLE_MASK_NETWORK_OPERATOR /* 0x02F */
#define CLI_SR_VDC_OPERATOR STATIC_ROLE_MASK_VDC_OPERATOR         /* 0x026 */
#define CLI_SR_EEM 0x1FFu

/* Supervisor state of cli_user_static_role_redundancy. */
#define CLI_SR_REDUNDANCY_STANDBY 2u

/* Results of check_state_dep_static_role. */
#define CLI_SR_STATE_OK 1
#define CLI_SR_STATE_MODE 2         /* not valid in this mode or on this supervisor */
#define CLI_SR_STATE_PORT_PROFILE 4 /* not valid in port-profile mode */

#define CLI_TYPE_DESCR_SIZE 20

/* The CLI type description, "yr-os" when the library is loaded. */
extern char cli_type_descr[CLI_TYPE_DESCR_SIZE];

/* ---- maintenance of cli_user_static_role ---- */
/* Sets the word to mask; a word without CLI type gets CLI_SR_CLI_TYPE_DEFAULT. */
void init_cli_user_static_role(uint32_t mask);
void cli_user_static_role_add(uint32_t bits);
void cli_user_static_role_rem(uint32_t bits);
/* State 2 marks the standby supervisor, any other the active one. */
void cli_user_static_role_redundancy(uint32_t state);
/* Non-zero state sets the quib state, zero clears it. */
void cli_user_static_role_quib(uint32_t state);
/* 1 in config-session mode, else 0. */
int cli_permission_config_session(void);
/* 1 in port-profile mode, else 0. */
int cli_permission_config_ppm(void);
/* Gives user_static_role_bitmask the network-admin role bits, keeping its CLI type byte. */
void set_cli_admin_user(void);
/* Points cli_role_list at the list.
 * The list stays the caller's: the library only refers to it. */
void init_cli_role_list(role_list_t *list);
/* Empties the list that cli_role_list points at, if any.
 * Frees its roles (cleanup_role_list); the list record stays the caller's. */
void cleanup_cli_role_list(void);
/* Copies at most 19 characters of text into cli_type_descr (null: empty). */
void set_cli_quela_cli_type_descr(const char *text);
/* The library's own cli_type_descr buffer: not to be freed. */
char *get_cli_quela_cli_type_descr(void);

/* ---- mode-dependent check ---- */
/* Whether a command of mask cmd_mask is valid in the shell's current mode and on this
 * supervisor: CLI_SR_STATE_OK, CLI_SR_STATE_MODE or CLI_SR_STATE_PORT_PROFILE. On a refusal
 * the reason is written into reason (reason_len bytes, terminated) when reason is not null
 * and reason_len is positive. */
int check_state_dep_static_role(uint32_t cmd_mask, char *reason, int reason_len);

/* The static-role shortcut and the terminal deny that the permission checks run next are
 * internal to the library (filter_cmd_static_role, check_static_role_permit,
 * check_static_role_terminal_deny). */

CLI_VISIBILITY_POP
CLI_END_DECLS

#endif
