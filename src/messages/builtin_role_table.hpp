// The built-in system roles: their ids, names, descriptions and rules, as data.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "cli_system/messages.h"

namespace cli::builtin {

// Describes each built-in role as one constant row that points at its array of rule rows, so a
// role can be built by a plain loop over data. The two yrdb rows share one rule array. Builders
// reach a role by its position in kRoles, through the index constants at the end, and copy the
// row's fields into a new role entry.
struct RuleRow {
    uint32_t id;
    uint32_t perm;
    uint32_t type;
    uint32_t entity;
    const char *text;
};

// The strings and the rules are borrowed from static data. The span takes its length from the
// array, so a new rule row needs no count changed elsewhere.
struct RoleRow {
    uint32_t id;
    const char *name;
    const char *description;
    uint32_t flag;  // writer flag that appends the role to a role-list message
    std::span<const RuleRow> rules;
};

// Rule ids start again at 1 in each role's array, so an id names a rule only together with its
// role.
inline constexpr RuleRow kServerAdminRules[] = {
    {1, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_ACCESS_SCOPE, ROLE_RULE_ENTITY_SCOPE_SHOW, "*"},
    {2, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_ACCESS_SCOPE, ROLE_RULE_ENTITY_SCOPE_EXEC, "install"},
};

// The blank before ";" in "conf t ; username *" matters: a pattern is cut only at a ";" that
// follows a blank. Without it, "t;" would be read as one word, because ";" is also a word
// character.
inline constexpr RuleRow kDevOpsRules[] = {
    {1, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, "python *"},
    {2, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, "run bash *"},
    {3, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, "bcm module *"},
    {4, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, "slot *"},
    {5, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, "attach module *"},
    {6, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, "conf t ; username *"},
};

// An empty pattern matches no command: these roles grant nothing.
inline constexpr RuleRow kYrdbRules[] = {
    {1, ROLE_RULE_DENY, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, ""},
};

// In the order the writer appends them.
inline constexpr RoleRow kRoles[] = {
    {ROLE_SERVER_ADMIN_ID, "server-admin",
     "Predefined system role for server administrators. This role\n  cannot be modified.",
     ROLE_MSG_ADD_SERVER_ADMIN, kServerAdminRules},
    {ROLE_DEV_OPS_ID, "dev-ops",
     "Predefined system role for devops access. This role\n  cannot be modified.",
     ROLE_MSG_ADD_DEV_OPS, kDevOpsRules},
    {ROLE_YRDB_ADMIN_ID, "yrdb-admin",
     "Predefined system role for yrdb admins. This role\n  cannot be modified.",
     ROLE_MSG_ADD_YRDB_ADMIN, kYrdbRules},
    {ROLE_YRDB_OPERATOR_ID, "yrdb-operator",
     "Predefined system role for yrdb operators. This role\n  cannot be modified.",
     ROLE_MSG_ADD_YRDB_OPERATOR, kYrdbRules},
};

// Positions in kRoles, which must move together with the rows: build_role(kYrdbAdmin) takes
// kRoles[2].
inline constexpr size_t kServerAdmin = 0;
inline constexpr size_t kDevOps = 1;
inline constexpr size_t kYrdbAdmin = 2;
inline constexpr size_t kYrdbOperator = 3;

}  // namespace cli::builtin
