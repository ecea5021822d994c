// Out-of-memory sweep of the session set-up: ush_init_user_role_info for a user of the role
// daemon, with every allocation of decoding the complete role list, copying the user's
// roles, adding the default role, decoding the feature groups and building the CLI
// feature-group list made to fail in turn. Forced mode is taken beforehand, so a failing
// step goes on with role security off instead of prompting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/cli_comp_group.hpp"
#include "oom_fixture.hpp"
#include "oom_sweep_fixture.hpp"
#include "session_fixture.hpp"

using oom::Operation;
using oom::Point;
namespace msg = oom::msg;

namespace {

using namespace sessiontest;

constexpr uint32_t kHandle = 0x77;

RuleDef permit(uint32_t id, const char *text)
{
    return {id, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, text};
}

// Allocations of the set-up, in order (see the role store below).
constexpr uint64_t kDecodeEnd = 7;   // roles 10 (2 rules), 12 and 13 (1 rule each)
constexpr uint64_t kCopyEnd = 14;    // copies of 10, 12 and 13
constexpr uint64_t kDefaultEnd = 18; // the default role and its 3 rules
constexpr uint64_t kGroupsEnd = 22;  // two feature groups: entry and names array each
constexpr uint64_t kTotal = 25;      // the system group, then the two daemon groups

const std::string kDecodeFailed = "Error setting roles for user: oomuser\n"
                                  "User role list initialization failed\n";
const std::string kGroupsFailed = "Error building component group list.\n"
                                  "Component group list initialization failed\n";

struct SessionState {
    int unused = 0;
};

std::string roles_of_user()
{
    return role_ids_and_names(user_role_list);
}

// What set-up prints and leaves when only allocation n fails.
struct Outcome {
    std::string out;
    std::string roles;
    bool security_off = false;
    std::string groups;
};

Outcome single_failure(uint64_t n)
{
    Outcome o;
    o.roles = "1 Default role, 10 role-a, 12 dup, 13 dup";
    o.groups = "grpB,grpA,L3";
    if (n == 0)
        return o;
    if (n <= kDecodeEnd) {
        // Role 10 is requests 1-3, role 12 requests 4-5, role 13 requests 6-7.
        const bool role = n == 1 || n == 4 || n == 6;
        const uint32_t id = n <= 3 ? 10 : n <= 5 ? 12 : 13;
        o.out = role ? msg::kRole
                     : msg::kRule + "Failure in insert rule entry, role id: " + std::to_string(id) + "\n";
        o.out += kDecodeFailed;
        o.roles = "";
        o.security_off = true;
        return o;
    }
    if (n <= kCopyEnd) {
        // Copies: role 10 is requests 8-10, role 12 11-12, role 13 13-14. A failed copy
        // empties the user's list; the copies after it go on.
        const bool role = n == 8 || n == 11 || n == 13;
        o.out = role ? msg::kRole + "Failure in role insert while copying role to user list.\n"
                     : msg::kRule + "Failure in rule insert to a new role.\n";
        o.roles = n <= 10 ? "1 Default role, 12 dup, 13 dup" : n <= 12 ? "1 Default role, 13 dup" : "1 Default role";
        return o;
    }
    if (n <= kDefaultEnd) {
        o.out = n == kCopyEnd + 1 ? msg::kRole + "Failure in default role insert.\n"
                                  : msg::kRule + "Failure in rule insert to default role.\n";
        o.roles = "";
        return o;
    }
    if (n <= kGroupsEnd) {
        o.out = ((n - kDefaultEnd) % 2 == 1 ? msg::kGroupEntry : msg::kGroupNames) + kGroupsFailed;
        o.security_off = true;
        o.groups = "";
        return o;
    }
    o.out = msg::kCliGroup;
    // The decoded list holds grpA then grpB; each is added at the head, after the system
    // group, and a failure stops the groups after it.
    o.groups = n == kGroupsEnd + 1 ? "grpB,grpA" : n == kGroupsEnd + 2 ? "L3" : "grpA,L3";
    return o;
}

// Every line set-up may print when allocations fail.
bool known_lines_only(const std::string &out)
{
    static const std::vector<std::string> known = {
        msg::kRole,
        msg::kRule,
        msg::kIntf,
        msg::kVrf,
        msg::kGroupEntry,
        msg::kGroupNames,
        msg::kCliGroup,
        "Failure in role insert while copying role to user list.\n",
        "Failure in rule insert to a new role.\n",
        "Failure in default role insert.\n",
        "Failure in rule insert to default role.\n",
        "Error setting roles for user: oomuser\n",
        "User role list initialization failed\n",
        "Error building component group list.\n",
        "Component group list initialization failed\n",
        "Failure in insert rule entry, role id: 10\n",
        "Failure in insert rule entry, role id: 12\n",
        "Failure in insert rule entry, role id: 13\n",
    };
    size_t at = 0;
    while (at < out.size()) {
        bool matched = false;
        for (const std::string &k : known) {
            if (out.compare(at, k.size(), k) == 0) {
                at += k.size();
                matched = true;
                break;
            }
        }
        if (!matched)
            return false;
    }
    return true;
}

class OomSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        store_.roles({{10, "role-a", "Role A", {permit(1, "show a"), permit(2, "show b")}, 5},
                      {12, "dup", "Dup one", {permit(1, "show dup")}},
                      {13, "dup", "Dup two", {permit(1, "show dup two")}}});
        store_.groups({{"grpA", {"aaa", "snmp"}}, {"grpB", {}}});
        store_.users("oomuser role-a dup ghost network-operator\n");
        unsetenv("CURR_PRIV_LEVEL");
        unsetenv("SYSMGR_VDC_ID");
        saved_platform_ = role_platform_info_bitmask;
        saved_static_ = cli_user_static_role;
        saved_list_ = cli_role_list;
        role_platform_info_bitmask = 0;
        g_cli_lib_debug_filter = 0;
    }
    void TearDown() override
    {
        reset_session();
        role_platform_info_bitmask = saved_platform_;
        cli_user_static_role = saved_static_;
        cli_role_list = saved_list_;
        g_cli_forced_mode = 0;
    }
    // Before and after every run: what one set-up reads and writes.
    static void reset_session()
    {
        ush_cleanup_user_role_list();
        cleanup_role_list(&complete_role_list);
        cleanup_comp_group_list(&role_comp_group_list);
        cli::release_cli_comp_group_list(cli_comp_group_list);
        g_cli_role_security_mode = 1;
        g_cli_forced_mode = 1;
        g_cli_feature_privilege = 0;
        g_cli_eem_user = 0;
        g_cli_role_username = nullptr;
        user_static_role_bitmask = 0;
        effective_user[0] = '\0';
    }

    RoleStore store_;
    uint32_t saved_platform_ = 0;
    uint32_t saved_static_ = 0;
    role_list_t *saved_list_ = nullptr;
};

}  // namespace

TEST_F(OomSession, SetUpGoesOnAfterEveryAllocationFailure)
{
    const Operation<SessionState> op{
        "ush_init_user_role_info",
        [](SessionState &) { reset_session(); },
        [](SessionState &) { ush_init_user_role_info(kHandle, "oomuser"); },
        [](SessionState &, const Point &p) {
            // Nothing of the daemon's data outlives set-up, whatever failed.
            EXPECT_EQ(complete_role_list.head, nullptr);
            EXPECT_EQ(complete_role_list.count, 0u);
            EXPECT_EQ(role_comp_group_list.head, nullptr);
            EXPECT_STREQ(effective_user, "oomuser");
            EXPECT_TRUE(known_lines_only(p.out)) << p.out;
            EXPECT_EQ(static_cast<uint32_t>(get_num_roles(&user_role_list)), user_role_list.count);
            if (!p.failed()) {
                EXPECT_EQ(p.requests, kTotal);
            }
            if (p.every_after) {
                // Role security goes off when the feature groups cannot be decoded: with
                // every allocation from n on failing, that is whenever n comes before their
                // end (a failed role-list decode turns it off as well, earlier).
                const bool off = p.n <= kGroupsEnd;
                EXPECT_EQ(g_cli_role_security_mode == 0, off);
                if (g_cli_role_security_mode == 0) {
                    EXPECT_EQ(user_static_role_bitmask & CLI_SR_NETWORK_ADMIN, CLI_SR_NETWORK_ADMIN);
                }
                return;
            }
            const Outcome want = single_failure(p.n);
            EXPECT_EQ(p.out, want.out);
            EXPECT_EQ(roles_of_user(), want.roles);
            EXPECT_EQ(cli_group_names(), want.groups);
            EXPECT_EQ(g_cli_role_security_mode, want.security_off ? 0 : 1);
            EXPECT_EQ(user_static_role_bitmask & 0x3FFu, want.security_off ? CLI_SR_NETWORK_ADMIN : 0x2Fu);
            EXPECT_EQ(cli_role_list, &user_role_list);
        },
        [](SessionState &) { reset_session(); },
    };
    oom::sweep_all("session set-up", std::vector<Operation<SessionState>>{op});
}

// A role of the user with an interface and a VRF scope: a scope list that cannot be copied
// into the user's list leaves the role with that list empty but still restricted, so the
// session never gains interfaces or VRFs for want of memory.
TEST_F(OomSession, AScopeThatCannotBeCopiedStaysRestricted)
{
    const Operation<SessionState> op{
        "ush_init_user_role_info with a scoped role",
        [this](SessionState &) {
            reset_session();
            role_list_t list;
            init_role_list(&list);
            role_attr_table_t scope;
            init_role_attribute_table(&scope);
            init_role_attribute_bitset(&scope);
            oom::restrict_scope_one_each(scope);
            insert_role_entry(oom::role_with_rules(10, "role-a", {1}, &scope), &list);
            cleanup_role_attribute_table(&scope);
            uint8_t *buf = nullptr;
            uint32_t size = 0;
            convert_role_list_to_msg(&list, &buf, &size);
            store_.write("roles.msg", std::string(reinterpret_cast<char *>(buf), size));
            std::free(buf);
            cleanup_role_list(&list);
        },
        [](SessionState &) { ush_init_user_role_info(kHandle, "oomuser"); },
        [](SessionState &, const Point &p) {
            EXPECT_EQ(complete_role_list.head, nullptr);
            EXPECT_TRUE(known_lines_only(p.out)) << p.out;
            // Allocations: decoding role 10 (role, interface entry, VRF array, rule), then
            // its copy in the same order, then the default role and the feature groups.
            if (p.every_after || !(p.n == 2 || p.n == 3 || p.n == 6 || p.n == 7))
                return;
            if (p.n <= 3) {
                EXPECT_EQ(p.out, (p.n == 2 ? msg::kIntf : msg::kVrf) + kDecodeFailed);
                EXPECT_EQ(user_role_list.head, nullptr);
                EXPECT_EQ(g_cli_role_security_mode, 0);
                return;
            }
            EXPECT_EQ(p.out, p.n == 6 ? msg::kIntf : msg::kVrf);
            role_entry_t *role = nullptr;
            find_role_entry_by_id(&user_role_list, 10, &role);
            ASSERT_NE(role, nullptr);
            const role_attr_table_t &a = role->attr;
            EXPECT_EQ(a.intf_list.policy, 1u);
            EXPECT_EQ(a.vrf_list.policy, 1u);
            EXPECT_EQ(oom::slots_of(a.intf_list).size(), p.n == 6 ? 0u : 1u);
            EXPECT_EQ(oom::vrf_names(a.vrf_list), p.n == 7 ? std::vector<std::string>{}
                                                           : std::vector<std::string>{"green"});
            EXPECT_EQ(g_cli_role_security_mode, 1);
        },
        [](SessionState &) { reset_session(); },
    };
    oom::sweep_all("session set-up with a scoped role", std::vector<Operation<SessionState>>{op});
}
