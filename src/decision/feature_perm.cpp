// Feature permission queries: what the user's roles grant without a command line.
#include <algorithm>

#include "cli_system/comp_group.h"
#include "cli_system/state.h"
#include "common/util.hpp"
#include "decision/decision.hpp"
#include "decision/static_role.hpp"
#include "role/role_records.hpp"

namespace cli {
namespace {

// Either mask alone is enough. Both public queries below take a hit as full access and return
// before reading any rule.
bool holds_admin(uint32_t mask) noexcept
{
    return holds_all(mask, CLI_SR_NETWORK_ADMIN) || holds_all(mask, CLI_SR_VDC_ADMIN);
}

// The grade that a read or read-write rule gives.
int grade_of_access(uint32_t type) noexcept
{
    switch (type) {
    case ROLE_RULE_TYPE_READ: return ROLE_FEATURE_PERM_READ;
    case ROLE_RULE_TYPE_READ_WRITE: return ROLE_FEATURE_PERM_READ_WRITE;
    default: return ROLE_FEATURE_PERM_NONE;
    }
}

// The rule's text must equal the feature name in full; a prefix or a different case gives no
// grade.
int rule_feature_perm(const rule_entry_t *rule, std::string_view feature) noexcept
{
    if (rule == nullptr || rule_text(*rule) != feature)
        return ROLE_FEATURE_PERM_NONE;
    return grade_of_access(rule->type);
}

// Here the rule's text names a group, and the rule's access applies to each feature listed in it.
// An unknown group grants nothing.
int rule_feature_group_perm(const rule_entry_t *rule, std::string_view feature) noexcept
{
    if (rule == nullptr)
        return ROLE_FEATURE_PERM_NONE;
    // A view does not promise a terminator, so the name is copied into a local buffer that
    // copy_bounded terminates before the lookup.
    char group_name[ROLE_RULE_STR_SIZE];
    copy_bounded(group_name, rule_text(*rule));
    const cli_comp_group_entry_t *group = find_comp_group_entry(group_name);
    if (group == nullptr)
        return ROLE_FEATURE_PERM_NONE;
    for (uint32_t k = 0; k < group->count; ++k)
        if (bounded_view(group->features[k].name) == feature)
            return grade_of_access(rule->type);
    return ROLE_FEATURE_PERM_NONE;
}

// The grade comes from the rule's entity, because grade_of_access gives none for the access-scope
// type.
int rule_access_scope_feature_perm(const rule_entry_t *rule, std::string_view feature) noexcept
{
    if (rule == nullptr || rule_text(*rule) != feature)
        return ROLE_FEATURE_PERM_NONE;
    if (rule->entity == ROLE_RULE_ENTITY_SCOPE_SHOW)
        return ROLE_FEATURE_PERM_READ;
    // This range test relies on the numeric order of the entity constants from config to exec.
    if (rule->entity >= ROLE_RULE_ENTITY_SCOPE_CONFIG && rule->entity <= ROLE_RULE_ENTITY_SCOPE_EXEC)
        return ROLE_FEATURE_PERM_READ_WRITE;
    return ROLE_FEATURE_PERM_NONE;
}

// The entity is tested before the type, so a feature or feature-group rule never reaches the
// access-scope branch.
int grade_of_permit_rule(const rule_entry_t &rule, std::string_view feature) noexcept
{
    if (rule.entity == ROLE_RULE_ENTITY_FEATURE)
        return rule_feature_perm(&rule, feature);
    if (rule.entity == ROLE_RULE_ENTITY_FEATURE_GROUP)
        return rule_feature_group_perm(&rule, feature);
    if (rule.type == ROLE_RULE_TYPE_ACCESS_SCOPE)
        return rule_access_scope_feature_perm(&rule, feature);
    return ROLE_FEATURE_PERM_NONE;
}

}  // namespace
}  // namespace cli

using namespace cli;

// The grade starts from the static role and can only rise. An operator starts at read: a matching
// read rule leaves it there, a matching read-write rule lifts it and ends the walk.
int role_has_feature_perm(const char *feature_name)
{
    const uint32_t user = cli_user_static_role;
    int grade = (holds_all(user, CLI_SR_NETWORK_OPERATOR) || holds_all(user, CLI_SR_VDC_OPERATOR))
                    ? ROLE_FEATURE_PERM_READ
                    : ROLE_FEATURE_PERM_NONE;
    if (holds_admin(user))
        return ROLE_FEATURE_PERM_READ_WRITE;
    // Without a feature name or a role list, the static role's grade still stands.
    if (feature_name == nullptr || cli_role_list == nullptr)
        return grade;
    const std::string_view feature(feature_name);
    // Only permit rules are looked at: the query reports what the roles grant.
    for (const role_entry_t *role : nodes(cli_role_list->head)) {
        for (const rule_entry_t *rule : nodes(role->rules)) {
            if (rule->perm != ROLE_RULE_PERMIT)
                continue;
            // Taking the maximum needs the grade constants to ascend from none through read to
            // read-write.
            grade = std::max(grade, grade_of_permit_rule(*rule, feature));
            if (grade == ROLE_FEATURE_PERM_READ_WRITE)
                return grade;
        }
    }
    return grade;
}

int role_user_has_write_perm(void)
{
    if (holds_admin(cli_user_static_role))
        return 1;
    if (cli_role_list == nullptr)
        return 0;
    for (const role_entry_t *role : nodes(cli_role_list->head)) {
        // This role name is sufficient by itself, whatever rules the role holds.
        if (bounded_view(role->name) == "dev-ops")
            return 1;
        // A read-write rule counts whether it permits or denies.
        for (const rule_entry_t *rule : nodes(role->rules))
            if (rule->type == ROLE_RULE_TYPE_READ_WRITE)
                return 1;
    }
    return 0;
}
