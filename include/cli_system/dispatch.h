/* Rule dispatch by rule type: one rule matched against the command being checked. */
#ifndef CLI_SYSTEM_DISPATCH_H
#define CLI_SYSTEM_DISPATCH_H

#include "cli_system/common.h"
#include "cli_system/match.h"
#include "cli_system/role.h"

CLI_BEGIN_DECLS
CLI_VISIBILITY_PUSH

/* Status 3 of rule dispatch: the command leads into the rule's mode path. */
#define CLI_MATCH_MODE_PATH CLI_MATCH_SUBMODE

/* Component entry of the feature catalogue (comp_entry_t). */
struct comp_entry;

/* Status of the rule for the command in cmd_line_info (CLI_MATCH_*): 0 no match, 1 match,
 * 2 partial match in online help, 3 the command leads into the rule's mode path. Never
 * changes the rule. */
int match_rule_entry(const rule_entry_t *rule);
/* An access-scope rule as a command-pattern rule, written into a library-owned entry that
 * the next call overwrites.
 * Not to be freed. */
rule_entry_t *role_convert_to_ruk_rule(const rule_entry_t *rule);
/* An access-scope rule as a feature rule, in a second library-owned entry.
 * Not to be freed. */
rule_entry_t *role_convert_to_component_rule(const rule_entry_t *rule);
/* Status of a feature rule by the feature its text names. */
int match_comp_rule(const rule_entry_t *rule);
/* Status of one feature, given by its component table, the table's entry count and the
 * position of the feature's first component entry. */
int match_comp_entries(const struct comp_entry *table, int32_t count, int32_t first_entry);
/* Status of a feature-group rule. */
int match_comp_group_rule(const rule_entry_t *rule);
/* Status of a command rule: its pattern, with a leading "no " kept. */
int match_cmd_rule(const rule_entry_t *rule);

CLI_VISIBILITY_POP
CLI_END_DECLS

#endif
