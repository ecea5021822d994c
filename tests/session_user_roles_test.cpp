// Building the user's role list: copies of the daemon's roles, the default role, and what
// is left when an allocation fails on the way.
#include <gtest/gtest.h>

#include <string>

#include "cli_system.h"
#include "common/alloc_testing.hpp"
#include "session/session.hpp"
#include "session_fixture.hpp"

namespace {

using namespace sessiontest;

// Exercises cli::copy_role_to_user_list, cli::add_user_role_by_name and cli::add_default_role
// through the two global lists they work on: roles are looked up in complete_role_list and copies
// end up in user_role_list, which the tests read directly. Both lists, the allocation counter and
// role_platform_info_bitmask outlive a single test, so the fixture clears or restores them around
// each one. A role that a test builds without inserting it into a list stays the test's own and
// has to be released with cleanup_role_entry.
class SessionUserRoles : public ::testing::Test {
protected:
    void SetUp() override
    {
        cleanup_role_list(&complete_role_list);
        cleanup_role_list(&user_role_list);
    }
    void TearDown() override
    {
        cli_alloc_reset();
        cleanup_role_list(&complete_role_list);
        cleanup_role_list(&user_role_list);
        role_platform_info_bitmask = saved_platform_;
    }
    // A role with a VRF and an interface scope and three rules.
    static role_entry_t *scoped_role(uint32_t id, const char *name)
    {
        // The rule ids come as 1, 7, 3, so the order 7, 3, 1 found in a copy cannot be the order
        // given here.
        role_entry_t *role = make_role({id,
                                        name,
                                        "Scoped",
                                        {{1, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, "show a"},
                                         {7, ROLE_RULE_DENY, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, "show a b"},
                                         {3, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ, ROLE_RULE_ENTITY_ALL, ""}}});
        role->attr.attr_type = ATTR_INTF | ATTR_VRF;
        role->attr.intf_list.policy = 1;
        role_intf_range_entry_t *e = get_new_intf_list_entry(32);
        e->pairs[0] = {0x02000000u, 0x02000010u};
        e->count = 1;
        role->attr.intf_list.slots[IF_INDEX_TYPE_ETH] = e;
        role->attr.vrf_list.policy = 1;
        role->attr.vrf_list.entries = get_new_vrf_list_entry(16);
        // Has to repeat the 16 entries allocated above, while count is 1 because only entries[0]
        // is filled.
        role->attr.vrf_list.capacity = 16;
        role->attr.vrf_list.count = 1;
        role->attr.vrf_list.entries[0].in_use = 1;
        std::snprintf(role->attr.vrf_list.entries[0].name, ROLE_VRF_NAME_SIZE, "%s", "red");
        return role;
    }
    // The list owns the role from here on and TearDown releases it, so callers must not clean it
    // up themselves.
    static void add_to_complete(role_entry_t *role) { insert_role_entry(role, &complete_role_list); }

    // Initialised when the fixture object is built, which is before SetUp and the test body, so it
    // holds the value from before the test changed it.
    uint32_t saved_platform_ = role_platform_info_bitmask;
};

TEST_F(SessionUserRoles, CopyKeepsScopesAndRulesInDescendingOrder)
{
    role_entry_t *src = scoped_role(10, "role-a");
    ASSERT_EQ(cli::copy_role_to_user_list(src), 0);
    ASSERT_EQ(user_role_list.count, 1u);
    const role_entry_t *copy = user_role_list.head;
    EXPECT_NE(copy, src);
    EXPECT_EQ(copy->id, 10u);
    EXPECT_STREQ(copy->name, "role-a");
    EXPECT_STREQ(copy->description, "Scoped");
    // Each rule reads as id, permission/type/entity, pattern. The read rule has an empty pattern,
    // which leaves the blank before its semicolon.
    EXPECT_EQ(rules_of(copy), "7 2/3/4 show a b; 3 1/1/5 ; 1 1/3/4 show a");
    EXPECT_EQ(copy->rule_count, 3u);
    EXPECT_EQ(copy->attr.attr_type, ATTR_INTF | ATTR_VRF);
    // These comparisons answer 1 for equal lists, unlike strcmp.
    EXPECT_EQ(role_cmp_intf_list(&copy->attr.intf_list, &src->attr.intf_list), 1);
    EXPECT_EQ(role_cmp_vrf_list(&copy->attr.vrf_list, &src->attr.vrf_list), 1);
    EXPECT_NE(copy->attr.vrf_list.entries, src->attr.vrf_list.entries);  // a copy, not a share
    cleanup_role_entry(src);
}

TEST_F(SessionUserRoles, FailedCopyEmptiesTheWholeUserList)
{
    role_entry_t *src = scoped_role(10, "role-a");
    // Count the allocations of one copy, then make each of them fail in turn.
    cli_alloc_reset();
    ASSERT_EQ(cli::copy_role_to_user_list(src), 0);
    const uint64_t allocations = cli_alloc_count();
    // With a count of zero the loop below would pass without running once.
    ASSERT_GT(allocations, 3u);

    for (uint64_t n = 1; n <= allocations; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        cleanup_role_list(&user_role_list);
        // Without this earlier role, a count of 0 after a failure could not tell an emptied list
        // from one where only the new role was left out.
        ASSERT_EQ(cli::copy_role_to_user_list(src), 0);  // a role copied before
        testing::internal::CaptureStdout();
        int rc;
        {
            // The block limits the failure to this one call, so the string work of the checks
            // below runs with normal allocation.
            cli::testing::AllocFailure fail(n);
            rc = cli::copy_role_to_user_list(src);
        }
        const std::string out = testing::internal::GetCapturedStdout();
        if (rc == 0) {
            // Only a scope list failed: the copy is kept with that scope closed, not opened.
            EXPECT_EQ(user_role_list.count, 2u);
            // Walks both the earlier copy and the new one; the source has policy 1 in both scopes,
            // and a failed scope list must not change that.
            for (const role_entry_t *r = user_role_list.head; r; r = r->next) {
                EXPECT_EQ(r->attr.intf_list.policy, 1u);
                EXPECT_EQ(r->attr.vrf_list.policy, 1u);
            }
            continue;
        }
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(user_role_list.count, 0u);
        EXPECT_EQ(user_role_list.head, nullptr);
        const bool role_failed = out.find("Failure in role insert while copying role to user list.\n") != std::string::npos;
        const bool rule_failed = out.find("Failure in rule insert to a new role.\n") != std::string::npos;
        // Two unequal flags mean that exactly one of the messages was printed, so a single failure
        // is not reported twice.
        EXPECT_NE(role_failed, rule_failed) << out;
    }
    cleanup_role_entry(src);
}

TEST_F(SessionUserRoles, EveryRoleOfTheNameIsCopied)
{
    add_to_complete(make_role({12, "dup", "one", {}}));
    add_to_complete(make_role({11, "other", "", {}}));
    add_to_complete(make_role({13, "dup", "two", {}}));
    cli::add_user_role_by_name("dup");
    cli::add_user_role_by_name("missing");
    cli::add_user_role_by_name("Dup");
    cli::add_user_role_by_name(nullptr);
    // Both roles named "dup" arrive, in id order. The unknown name, the name in other case and the
    // null pointer add nothing.
    EXPECT_EQ(role_ids_and_names(user_role_list), "12 dup, 13 dup");
    // Copying leaves the source list as it was.
    EXPECT_EQ(complete_role_list.count, 3u);
}

TEST_F(SessionUserRoles, DefaultRoleHasItsThreeRules)
{
    // 11 is 8 + 2 + 1, so the bit of value 4 is clear and the "default-role" added below must stay
    // out of the user's list.
    role_platform_info_bitmask = 11;
    add_to_complete(make_role({30, "default-role", "", {}}));
    ASSERT_EQ(cli::add_default_role(), 0);
    ASSERT_EQ(user_role_list.count, 1u);
    const role_entry_t *d = user_role_list.head;
    EXPECT_EQ(d->id, USH_DEFAULT_ROLE_ID);
    EXPECT_STREQ(d->name, "Default role");
    EXPECT_STREQ(d->description, "Default rule set for all users");
    EXPECT_EQ(d->attr.attr_type, ATTR_NONE);
    EXPECT_EQ(vsan_bitset_is_full(&d->attr.vsan_set), 1);
    EXPECT_EQ(rules_of(d), "40002 1/3/4 sync-snmp-password *; 40001 1/3/4 configure; 40000 1/3/4 configure terminal");
}

TEST_F(SessionUserRoles, DefaultRoleBringsThePlatformDefaultRolesWithBit4)
{
    // 11 | 4 is 15: the same mask as in the test before, now with the bit set.
    role_platform_info_bitmask = 11 | 4;
    add_to_complete(make_role({30, "default-role", "a", {{1, 1, 3, 4, "show clock"}}}));
    add_to_complete(make_role({31, "default-role", "b", {}}));
    add_to_complete(make_role({32, "default-roles", "", {}}));
    ASSERT_EQ(cli::add_default_role(), 0);
    // Both roles named exactly "default-role" follow the built-in one; "default-roles" differs by
    // one letter and is not taken.
    EXPECT_EQ(role_ids_and_names(user_role_list), "1 Default role, 30 default-role, 31 default-role");
    EXPECT_EQ(rules_of(user_role_list.head->next), "1 1/3/4 show clock");
}

TEST_F(SessionUserRoles, FailedDefaultRoleEmptiesTheUserList)
{
    struct Case {
        uint64_t failing;
        const char *message;
    };
    // Allocation 1 is the role, 2 to 4 its rules.
    const Case cases[] = {{1, "Failure in default role insert.\n"},
                          {2, "Failure in rule insert to default role.\n"},
                          {4, "Failure in rule insert to default role.\n"}};
    // Never inserted into a list, so the same role can be copied in each case and is released once
    // at the end.
    role_entry_t *other = make_role({10, "role-a", "", {}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failing);
        cleanup_role_list(&user_role_list);
        ASSERT_EQ(cli::copy_role_to_user_list(other), 0);
        testing::internal::CaptureStdout();
        int rc;
        {
            cli::testing::AllocFailure fail(c.failing);
            rc = cli::add_default_role();
        }
        // The constructor's own out-of-memory line comes first.
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string message = c.message;
        // Compares only the end of the output, and the strict size check demands that other text
        // comes before the message.
        EXPECT_TRUE(out.size() > message.size() && out.compare(out.size() - message.size(), message.size(), message) == 0)
            << out;
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(user_role_list.head, nullptr);
        EXPECT_EQ(user_role_list.count, 0u);
    }
    cleanup_role_entry(other);
}

TEST_F(SessionUserRoles, CleanupEmptiesTheUserList)
{
    ASSERT_EQ(cli::add_default_role(), 0);
    EXPECT_EQ(ush_cleanup_user_role_list(), 0);
    EXPECT_EQ(user_role_list.head, nullptr);
    EXPECT_EQ(user_role_list.count, 0u);
    // Cleaning a list that is already empty succeeds as well.
    EXPECT_EQ(ush_cleanup_user_role_list(), 0);
}

}  // namespace
