/* Rule rendering: rule words and one-line rule text. */
#ifndef CLI_SYSTEM_DISPLAY_RULE_H
#define CLI_SYSTEM_DISPLAY_RULE_H

#include "cli_system/common.h"
#include "cli_system/role.h"

CLI_BEGIN_DECLS
CLI_VISIBILITY_PUSH

#define ROLE_RULE_WORD_SIZE 64      /* a permission, type or entity word */
#define ROLE_RULE_SCOPE_WORD_MAX 63 /* limit of an access-scope word */
#define ROLE_RULE_LINE_SIZE 256     /* one rendered rule line */
#define ROLE_RULE_PATTERN_SIZE 128  /* the command pattern of an access-scope rule */
#define ROLE_OID_TEXT_SIZE 1024     /* a dotted object identifier */
#define ROLE_OID_MAX_SUBIDS 32      /* sub-identifiers that fit in rule_str */

/* Command-type numbers of the ruk format. */
#define ROLE_RUK_CMD_CLEAR 1u
#define ROLE_RUK_CMD_CONFIG 2u
#define ROLE_RUK_CMD_DEBUG 3u
#define ROLE_RUK_CMD_SHOW 4u
#define ROLE_RUK_CMD_EXEC 5u

/* Writes the one-line form ("rule ID ...\n") into out (256 bytes); returns the length the
 * formatting reports. Does nothing for a null buffer or rule. */
int role_rule_entry_snprintf(char *out, const rule_entry_t *rule);
/* Writes the access-scope word of entity into out (at least 63 bytes). */
int role_get_ruk_access_scope_str(uint32_t entity, char *out);
/* Builds the command pattern of an access-scope rule into out (128 bytes); keyword may be
 * null. An entity outside 11..15 leaves out untouched and returns 0. */
int role_ruk_keyword_to_regex(uint32_t entity, const char *keyword, char *out);
/* The reverse: the entity and feature word of a rule's command pattern. keyword must hold
 * ROLE_RULE_STR_SIZE bytes; it is left untouched when the pattern names every feature. */
void role_get_ruk_rule_info(const rule_entry_t *rule, uint32_t *entity, char *keyword);
uint32_t role_get_ruk_rule_type(const rule_entry_t *rule);
uint32_t role_get_pz4_rule_perm(uint32_t value);
uint32_t role_get_ruk_command_type(const rule_entry_t *rule);
uint32_t role_get_pz4_access_scope(uint32_t cmd_type);

CLI_VISIBILITY_POP
CLI_END_DECLS

#endif
