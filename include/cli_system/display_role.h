/* Role listings in the ruk and pz4 layouts, and the full listing of a role list. */
#ifndef CLI_SYSTEM_DISPLAY_ROLE_H
#define CLI_SYSTEM_DISPLAY_ROLE_H

#include "cli_system/common.h"
#include "cli_system/role.h"

CLI_BEGIN_DECLS
CLI_VISIBILITY_PUSH

/* A null print function means printf. With id_range non-zero only roles with ids 10000 to
 * 20000 are listed; with a role name only the roles of exactly that name. */

/* Role, description, VSAN policy and (unless no_rules) the access-scope rule table. */
void role_print_role_list_ruk_format(const role_list_t *list, role_print_fn print,
                                     uint8_t id_range, const char *role_name, uint32_t no_rules);
/* Role, description, VLAN, interface and VRF policies and the rule table. */
void role_print_role_list_pz4_format(const role_list_t *list, role_print_fn print,
                                     uint8_t id_range, const char *role_name);
/* Everything about every role, on standard output. Returns 0. */
int print_role_list(const role_list_t *list);

/* Column headers: dashed line, titles, dashed line. */
void role_print_ruk_rule_list_header(role_print_fn print);
void role_print_rule_list_header(role_print_fn print); /* pz4 layout */
/* One rule line; the pz4 line prints nothing for a null rule. */
void role_print_ruk_rule_entry(const rule_entry_t *rule, role_print_fn print);
void role_print_pz4_rule_entry(const rule_entry_t *rule, role_print_fn print);

CLI_VISIBILITY_POP
CLI_END_DECLS

#endif
