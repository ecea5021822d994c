// The built-in system roles: contents, rule order and unrestricted scope.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/alloc_testing.hpp"
#include "messages_fixture.hpp"

using namespace msgtest;

namespace {

// One built-in role: the function that creates it and the contents it must have.
struct Expected {
    int (*populate)(role_entry_t **);
    uint32_t id;
    const char *name;
    const char *description;
    std::vector<RuleDef> rules;  // in the order the role holds them
};

// Rules are listed from the head of the role's list, which puts the highest id first: 6 down to 1
// for "dev-ops".
const Expected kRoles[] = {
    {role_populate_server_admin_role, 100, "server-admin",
     "Predefined system role for server administrators. This role\n  cannot be modified.",
     {{2, 1, 4, 15, "install"}, {1, 1, 4, 11, "*"}}},
    {role_populate_linux_shell_user_role, 101, "dev-ops",
     "Predefined system role for devops access. This role\n  cannot be modified.",
     {{6, 1, 3, 4, "conf t ; username *"},
      {5, 1, 3, 4, "attach module *"},
      {4, 1, 3, 4, "slot *"},
      {3, 1, 3, 4, "bcm module *"},
      {2, 1, 3, 4, "run bash *"},
      {1, 1, 3, 4, "python *"}}},
    {role_populate_yrdb_admin_role, 102, "yrdb-admin",
     "Predefined system role for yrdb admins. This role\n  cannot be modified.", {{1, 2, 3, 4, ""}}},
    {role_populate_yrdb_operator_role, 103, "yrdb-operator",
     "Predefined system role for yrdb operators. This role\n  cannot be modified.", {{1, 2, 3, 4, ""}}},
};

TEST(BuiltInRoles, ContentsAndRuleOrder)
{
    for (const Expected &e : kRoles) {
        SCOPED_TRACE(e.name);
        role_entry_t *raw = nullptr;
        ASSERT_EQ(0, e.populate(&raw));
        // The holder takes the role over at once, so a failed assertion further down does not leak
        // it.
        RolePtr role(raw);
        EXPECT_EQ(role->id, e.id);
        EXPECT_STREQ(role->name, e.name);
        EXPECT_STREQ(role->description, e.description);
        // The stored count and the linked list are checked separately, since either could be wrong
        // on its own.
        EXPECT_EQ(role->rule_count, e.rules.size());
        const rule_entry_t *r = role->rules;
        for (const RuleDef &want : e.rules) {
            // A list that is too short stops the test here instead of dereferencing null; one that
            // is too long is caught by the null check after the loop.
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->id, want.id);
            EXPECT_EQ(r->perm, want.perm);
            EXPECT_EQ(r->type, want.type);
            EXPECT_EQ(r->entity, want.entity);
            EXPECT_EQ(std::string(r->rule_str), want.text);
            r = r->next;
        }
        EXPECT_EQ(r, nullptr);
        // Unrestricted scope: nothing travels but the header and the rules.
        EXPECT_EQ(role->attr.attr_type, 0u);
        EXPECT_TRUE(vsan_bitset_is_full(&role->attr.vsan_set));
        // The mask has one bit per VLAN, 512 * 8 = 4096 of them, and all must be set.
        EXPECT_EQ(std::vector<uint8_t>(role->attr.vlan_mask, role->attr.vlan_mask + 512),
                  std::vector<uint8_t>(512, 0xFF));
        EXPECT_EQ(role->attr.intf_list.policy, 0u);
        EXPECT_EQ(role->attr.vrf_list.policy, 0u);
        // The message takes 176 bytes plus 148 per rule, so "server-admin" with two rules needs
        // 472 and "dev-ops" with six needs 1064.
        EXPECT_EQ(get_role_entry_msg_size(role.get(), 0), 176u + 148u * e.rules.size());
    }
}

TEST(BuiltInRoles, RoleThatCannotBeCreatedIsReported)
{
    role_entry_t *role = nullptr;
    testing::internal::CaptureStdout();
    {
        // The first allocation is the role itself, so nothing can be built: the call returns -1
        // and leaves the caller's pointer null.
        cli::testing::AllocFailure fail(1);
        EXPECT_EQ(-1, role_populate_server_admin_role(&role));
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Out of memory. Cannot create new role entry.\n");
    EXPECT_EQ(role, nullptr);
}

TEST(BuiltInRoles, RuleThatCannotBeCreatedIsLeftOut)
{
    role_entry_t *raw = nullptr;
    testing::internal::CaptureStdout();
    {
        cli::testing::AllocFailure fail(3);  // the role, rule 1, then rule 2
        // Losing a rule is not an error for the caller, as the function still returns 0 and goes
        // on with rules 3 to 6.
        ASSERT_EQ(0, role_populate_linux_shell_user_role(&raw));
    }
    // Ends the capture and drops the output, which this test does not check.
    testing::internal::GetCapturedStdout();
    RolePtr role(raw);
    EXPECT_EQ(rule_ids(role.get()), (std::vector<uint32_t>{6, 5, 4, 3, 1}));
    // The count follows the rules really held, five and not six, so it still matches the list.
    EXPECT_EQ(role->rule_count, 5u);
}

}  // namespace
