// The default role that every user whose roles come from the role daemon receives, and the
// platform's "default-role" roles copied alongside it.
#include <cstdio>

#include "cli_system/predefined.h"
#include "cli_system/role.h"
#include "cli_system/session.h"
#include "cli_system/state.h"
#include "session/session.hpp"

namespace {

struct DefaultRule {
    uint32_t perm;
    uint32_t type;
    uint32_t entity;
    const char *text;
};

// Rule k gets the id USH_DEFAULT_ROLE_RULE_ID_BASE + k.
constexpr DefaultRule kDefaultRules[] = {
    {ROLE_RULE_PERMIT, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, "configure terminal"},
    {ROLE_RULE_PERMIT, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, "configure"},
    {ROLE_RULE_PERMIT, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, "sync-snmp-password *"},
};

// Platforms with this bit in role_platform_info_bitmask define a role "default-role" of
// their own that every user holds as well.
constexpr uint32_t kPlatformDefaultRoleBit = 4;
constexpr const char *kPlatformDefaultRole = "default-role";

int fail(const char *message) noexcept
{
    std::fputs(message, stdout);
    cleanup_role_list(&user_role_list);
    return -1;
}

}  // namespace

namespace cli {

int add_default_role(void) noexcept
{
    role_entry_t *role = get_new_role_entry(USH_DEFAULT_ROLE_ID, USH_DEFAULT_ROLE_NAME, USH_DEFAULT_ROLE_DESCR, nullptr);
    if (role == nullptr)
        return fail("Failure in default role insert.\n");
    if (insert_role_entry(role, &user_role_list) != 0) {
        cleanup_role_entry(role);
        return fail("Failure in default role insert.\n");
    }
    uint32_t id = USH_DEFAULT_ROLE_RULE_ID_BASE;
    for (const DefaultRule &r : kDefaultRules) {
        rule_entry_t *rule = get_new_rule_entry(id++, r.perm, r.type, r.entity, r.text);
        if (rule == nullptr)
            return fail("Failure in rule insert to default role.\n");
        insert_role_rule_entry(role, rule);  // both are set: cannot fail
    }
    if ((role_platform_info_bitmask & kPlatformDefaultRoleBit) != 0)
        add_user_role_by_name(kPlatformDefaultRole);
    return 0;
}

}  // namespace cli
