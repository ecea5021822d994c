// The built-in system roles: built on request, never stored in the daemon's list.
#include "messages/builtin_roles.hpp"

#include "cli_system/messages.h"
#include "messages/builtin_role_table.hpp"

namespace cli::builtin {

// Makes a fresh role entry from a table row, or finds the row of a name. The role_populate
// functions pass their fixed index through populate to build_role, which creates the role first
// and then adds its rules. This check ties the table to kRoleCount, the bound that both build_role
// and find_role use on kRoles.
static_assert(std::size(kRoles) == kRoleCount);

role_entry_t *build_role(size_t index) noexcept
{
    if (index >= kRoleCount)
        return nullptr;
    const RoleRow &row = kRoles[index];
    role_entry_t *role = get_new_role_entry(row.id, row.name, row.description, nullptr);
    if (role == nullptr)
        return nullptr;
    // A rule that cannot be created is left out; the role is still usable.
    for (const RuleRow &r : row.rules)
        insert_role_rule_entry(role, get_new_rule_entry(r.id, r.perm, r.type, r.entity, r.text));
    return role;
}

// The whole name must match, case included. The result is a row index for build_role, not a role
// id.
int find_role(std::string_view name) noexcept
{
    for (size_t i = 0; i < kRoleCount; ++i)
        if (name == kRoles[i].name)
            return static_cast<int>(i);
    return -1;
}

}  // namespace cli::builtin

namespace {
// With a null out the role is built and released again, so the call only tells whether it can be
// built. On failure *out is left as it was.
int populate(size_t index, role_entry_t **out) noexcept
{
    role_entry_t *role = cli::builtin::build_role(index);
    if (role == nullptr)
        return -1;
    if (out != nullptr)
        *out = role;
    else
        cleanup_role_entry(role);
    return 0;
}
}  // namespace

int role_populate_server_admin_role(role_entry_t **role) { return populate(cli::builtin::kServerAdmin, role); }
// Despite the function's name, the role built here is the "dev-ops" row.
int role_populate_linux_shell_user_role(role_entry_t **role) { return populate(cli::builtin::kDevOps, role); }
int role_populate_yrdb_admin_role(role_entry_t **role) { return populate(cli::builtin::kYrdbAdmin, role); }
int role_populate_yrdb_operator_role(role_entry_t **role) { return populate(cli::builtin::kYrdbOperator, role); }
