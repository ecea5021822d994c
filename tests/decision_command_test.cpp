// End-to-end decisions of check_user_permission: the static-role stage, the rules of the
// user's roles, and the scopes of the roles against those the command names.
#include <functional>

#include "common/alloc_testing.hpp"
#include "decision_fixture.hpp"

namespace decision_test {
namespace {

// Any text that differs from the expected reasons would do. It makes a write on the permit path
// visible, even a write of an empty string.
constexpr const char *kUntouched = "untouched";

// Shared expectation for one call of the check: code, reason text and leftover state are compared
// together, and the label is attached to every comparison so a failing table row can be found.
class CommandCheck : public DecisionTest {
protected:
    // Runs the check with a marked reason buffer: a permit must leave the mark.
    void expect_decision(Cmd cmd, int code, const std::string &reason, const std::string &label)
    {
        // The command arrives by value, so the mark goes into this copy's buffer. It has to be
        // written before check() runs, since the reason is read back from the same buffer
        // afterwards.
        std::snprintf(cmd.err, sizeof cmd.err, "%s", kUntouched);
        EXPECT_EQ(cmd.check(), code) << label;
        // For a permit the reason argument is ignored and the mark is expected instead, which is
        // why permitting cases may pass an empty reason. For other codes the text must be equal in
        // full, not merely contained.
        EXPECT_EQ(cmd.reason(), code == CLI_PERM_PERMIT ? std::string(kUntouched) : reason) << label;
        // Both tables are looked at after permits and refusals alike, so an early return that
        // leaves entries behind shows up on the call that caused it and not in a later decision.
        EXPECT_TRUE(is_empty_table(cmd_attr_info)) << label;
        EXPECT_TRUE(is_empty_table(user_attr_perm)) << label;
    }
};

// Case names this class in a function signature while the class itself has a method taking a Case;
// the forward declaration breaks that circle.
class DecisionCommand;

// One row of a decision table. Roles and command are held as functions, so nothing is built until
// run() has cleared the previous row and set the user.
struct Case {
    const char *label;
    uint32_t user;                       // cli_user_static_role
    std::function<void(DecisionCommand &)> roles;  // builds the user's roles
    std::function<Cmd()> cmd;
    int code;
    // Null in permitting rows; run() turns it into an empty string.
    const char *reason;
};

// Runs decision tables; the role builders of the fixture are public for the tables' lambdas.
class DecisionCommand : public CommandCheck {
public:
    using DecisionTest::add_role;
    using DecisionTest::add_rule;
    using DecisionTest::deny_all;
    using DecisionTest::deny_cmd;
    using DecisionTest::permit_all;
    using DecisionTest::permit_cmd;
    // Runs one row from a clean role list. The order matters: old roles go first, then the user
    // word and the new roles are set, and the command is built and checked last.
    void run(const Case &c)
    {
        // Rows of a table share one fixture and many of them add role 1. Without this, the
        // permit-all role of one row would still be there when the next row expects a refusal.
        cleanup_role_list(&roles_);
        cli_user_static_role = c.user;
        // Calling an empty std::function throws, so a row may leave its builder unset to mean no
        // roles.
        if (c.roles)
            c.roles(*this);
        // Building a std::string from a null pointer is undefined behaviour, hence the replacement
        // by an empty text.
        expect_decision(c.cmd(), c.code, c.reason ? c.reason : "", c.label);
    }
};

// Named no-op for rows whose user has no roles, so a permit in such a row cannot come from a rule.
const auto none = [](DecisionCommand &) {};

TEST_F(DecisionCommand, StaticStageDecidesBeforeTheRules)
{
    // A command mask that carries the session mode but not kConfigTerminal. Used against
    // kCustomUser it gives the mode refusal, which lets the exit row show that exit is let through
    // where commit is refused.
    const uint32_t session_only = kCliType1 | kActiveSup | kConfigSession | kCmdRoleBits;
    // Role 1 would permit whatever reaches the rules. A refusal in a row using it therefore proves
    // that the static stage decided first.
    auto permit_everything = [](DecisionCommand &r) { DecisionCommand::permit_all(r.add_role(1)); };
    // Some rows break two conditions at once to fix their precedence. The command "x" has both a
    // foreign CLI type and a foreign mode: the expected result is 4 with the mode text, not 2 with
    // "Invalid command".
    const Case cases[] = {
        {"exit passes a mode refusal", kCustomUser, none, [&] { return exec_cmd("exit", session_only); }, 1, nullptr},
        {"end passes a CLI type refusal", kCustomUser, none,
         [] { return exec_cmd("end", kCliType2 | kActiveSup | kCmdRoleBits); }, 1, nullptr},
        {"a longer line beginning with exit is a command", kCustomUser, none, [] { return exec_cmd("exit now"); }, 4,
         "Permission denied for the role"},
        {"mode refusal wins for network-admin", kCustomUser | kNetworkAdmin, permit_everything,
         [&] { return exec_cmd("commit", session_only); }, 4, "command not valid in config-terminal mode"},
        {"mode refusal before the CLI type", kCustomUser, none,
         [] { return exec_cmd("x", kCliType2 | kActiveSup | kConfigSession | kCmdRoleBits); }, 4,
         "command not valid in config-terminal mode"},
        {"standby supervisor", kCliType1 | kConfigTerminal, permit_everything, [] { return exec_cmd("show clock"); }, 4,
         "command not valid on standby supervisor"},
        {"CLI type of another kind, network-admin", kCustomUser | kNetworkAdmin, permit_everything,
         [] { return exec_cmd("show clock", kCliType2 | kActiveSup | kCmdRoleBits); }, 2, "Invalid command"},
        {"network-admin by static role, no roles", kCustomUser | kNetworkAdmin, none,
         [] { return exec_cmd("clock set 10:00:00"); }, 1, nullptr},
        {"vdc-admin by static role", kCustomUser | kVdcAdmin, none, [] { return exec_cmd("clock set 10:00:00"); }, 1,
         nullptr},
        {"admin-only command of a custom user, rules not asked", kCustomUser, permit_everything,
         [] { return exec_cmd("reload", kExecCmd | kAdminOnly); }, 4, "Permission denied for the role"},
        {"global command of a custom user", kCustomUser, permit_everything,
         [] { return exec_cmd("clock set 10:00:00", kExecCmd | 0x1u); }, 4, "Permission denied for the role"},
    };
    for (const Case &c : cases)
        run(c);
}

TEST_F(DecisionCommand, GlobalCommandOfNetworkOperatorOutsideVdcOneGoesToTheRules)
{
    // Has to be set before the rows run, because the environment is what tells the check which VDC
    // it is in. The last argument replaces a value that may already be there.
    setenv("SYSMGR_VDC_ID", "2", 1);
    // User and command are the same in both rows and just the role differs, so the change from 4
    // to 1 can only come from the rules. A plain custom user gets 4 for this command even with a
    // permit-all role.
    const Case cases[] = {
        {"no rule", kCustomUser | kNetworkOperator, none,
         [] { return exec_cmd("clock set 10:00:00", kExecCmd | 0x1u); }, 4, "Permission denied for the role"},
        {"a rule permits", kCustomUser | kNetworkOperator,
         [](DecisionCommand &r) { DecisionCommand::permit_all(r.add_role(1)); },
         [] { return exec_cmd("clock set 10:00:00", kExecCmd | 0x1u); }, 1, nullptr},
    };
    for (const Case &c : cases)
        run(c);
    // The environment belongs to the whole process and would leak into later tests. The
    // expectations inside run() are non-fatal, so a failed row still gets here.
    unsetenv("SYSMGR_VDC_ID");
}

TEST_F(DecisionCommand, RulesDecideInDescendingIdWithinARole)
{
    // Three levels separated by semicolons. "interface ethernet1/1" satisfies the first two and is
    // a partial match; "ip access-group acl1 in" below that interface satisfies all three;
    // "shutdown" below it fails at the third.
    const char *intf_acl = "config t ; interface * ; ip access-group *";
    // Entering the interface sub-mode leads into the pattern: a partial match.
    auto enter_intf = [] { return config_cmd({}, "interface ethernet1/1").enters_mode(); };
    // Adapts a builder that fills one role to the signature Case expects, creating role 1 for it
    // when the row runs.
    auto with = [](std::function<void(DecisionCommand &, role_entry_t *)> rules) {
        // The rules are captured by copy because the returned function outlives this call; a
        // reference to the parameter would dangle by the time run() uses it.
        return [rules](DecisionCommand &r) { rules(r, r.add_role(1)); };
    };
    const Case cases[] = {
        {"no roles", kCustomUser, none, [] { return exec_cmd("clock set 10:00:00"); }, 4,
         "Permission denied for the role"},
        {"permit all", kCustomUser, with([](DecisionCommand &, role_entry_t *r) { DecisionCommand::permit_all(r); }),
         [] { return exec_cmd("clock set 10:00:00"); }, 1, nullptr},
        {"deny all", kCustomUser, with([](DecisionCommand &, role_entry_t *r) { DecisionCommand::deny_all(r); }),
         [] { return exec_cmd("clock set 10:00:00"); }, 4, "Permission denied for the role"},
        {"deny 20 over permit 10", kCustomUser,
         with([](DecisionCommand &, role_entry_t *r) {
             DecisionCommand::permit_all(r, 10);
             DecisionCommand::deny_all(r, 20);
         }),
         [] { return exec_cmd("clock set 10:00:00"); }, 4, "Permission denied for the role"},
        {"permit 20 over deny 10", kCustomUser,
         with([](DecisionCommand &, role_entry_t *r) {
             DecisionCommand::deny_all(r, 10);
             DecisionCommand::permit_all(r, 20);
         }),
         [] { return exec_cmd("clock set 10:00:00"); }, 1, nullptr},
        {"partial permit 20 over full deny 10", kCustomUser,
         with([&](DecisionCommand &, role_entry_t *r) {
             // Rule 20 is asked before rule 10. For a permit a partial match is enough, otherwise
             // the user could not enter the sub-mode that holds the permitted command; the full
             // deny below is not reached and the result is 1.
             DecisionCommand::deny_all(r, 10);
             DecisionCommand::permit_cmd(r, 20, intf_acl);
         }),
         enter_intf, 1, nullptr},
        {"partial deny 20 passed over, permit 10 decides", kCustomUser,
         with([&](DecisionCommand &, role_entry_t *r) {
             // The deny aims at a command inside the sub-mode, so it must not block entering it.
             // Rule 20 matches in part and is skipped, then rule 10 permits.
             DecisionCommand::permit_all(r, 10);
             DecisionCommand::deny_cmd(r, 20, intf_acl);
         }),
         enter_intf, 1, nullptr},
        {"partial deny alone does not permit", kCustomUser,
         with([&](DecisionCommand &, role_entry_t *r) { DecisionCommand::deny_cmd(r, 20, intf_acl); }), enter_intf, 4,
         "Permission denied for the role"},
        {"full command match inside the sub-mode", kCustomUser,
         with([&](DecisionCommand &, role_entry_t *r) {
             DecisionCommand::deny_all(r, 10);
             DecisionCommand::permit_cmd(r, 20, intf_acl);
         }),
         [] { return config_cmd({"interface ethernet1/1"}, "ip access-group acl1 in"); }, 1, nullptr},
        {"the pattern does not cover another sub-mode command", kCustomUser,
         with([&](DecisionCommand &, role_entry_t *r) { DecisionCommand::permit_cmd(r, 20, intf_acl); }),
         [] { return config_cmd({"interface ethernet1/1"}, "shutdown"); }, 4, "Permission denied for the role"},
        {"read rule covers show commands", kCustomUser,
         with([](DecisionCommand &, role_entry_t *r) {
             DecisionCommand::add_rule(r, 1, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ, ROLE_RULE_ENTITY_ALL);
         }),
         [] { return exec_cmd("show clock"); }, 1, nullptr},
        {"read rule does not cover others", kCustomUser,
         with([](DecisionCommand &, role_entry_t *r) {
             // Same rule as in the row before, but the command is not a show command, so the rule
             // does not apply and the default refusal remains.
             DecisionCommand::add_rule(r, 1, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ, ROLE_RULE_ENTITY_ALL);
         }),
         [] { return exec_cmd("clock set 10:00:00"); }, 4, "Permission denied for the role"},
    };
    for (const Case &c : cases)
        run(c);
}

TEST_F(DecisionCommand, DenyRuleWithoutNulInItsTextStillDenies)
{
    // A deny "show *" above a permit "show *": the deny's 129-byte field holds no NUL (blanks
    // after the pattern), and is read as its first 128 characters, as if terminated there.
    for (const bool terminated : {false, true}) {
        role_entry_t *role = add_role(1);
        permit_cmd(role, 1, "show *");
        deny_cmd(role, 2, "show *");
        rule_entry_t *deny = role->rules;
        // Rule 2 was added last and must be at the head, since the list runs by descending id. The
        // test stops here if it is not, because the bytes overwritten next would belong to the
        // wrong rule.
        ASSERT_EQ(deny->id, 2u);
        // "show *" takes six characters, so filling starts on its terminator and runs to the end
        // of the field: 129 - 6 = 123 blanks and no NUL left.
        std::memset(deny->rule_str + 6, ' ', sizeof deny->rule_str - 6);
        // Index 128 is the last byte of the field. Both passes thus share the same first 128
        // characters and must decide alike.
        if (terminated)
            deny->rule_str[128] = '\0';
        // If the unterminated deny failed to match, the permit in rule 1 would cover "show
        // version" and the result would be 1.
        expect_decision(exec_cmd("show version"), 4, "Permission denied for the role",
                        terminated ? "terminated at byte 128" : "no NUL");
        // The next pass adds role 1 again and needs an empty list.
        cleanup_role_list(&roles_);
    }
}

TEST_F(DecisionCommand, AnyRolePermitsAcrossRoles)
{
    // A deny ends the evaluation of its own role and is no veto over the others: one permitting
    // role is enough, whether it was added before or after the denying one.
    const Case cases[] = {
        {"role 1 denies, role 2 permits", kCustomUser,
         [](DecisionCommand &r) {
             DecisionCommand::deny_all(r.add_role(1));
             DecisionCommand::permit_all(r.add_role(2));
         },
         [] { return exec_cmd("clock set 10:00:00"); }, 1, nullptr},
        {"inserted out of order", kCustomUser,
         [](DecisionCommand &r) {
             DecisionCommand::permit_cmd(r.add_role(9), 1, "show version");
             DecisionCommand::deny_all(r.add_role(3));
         },
         [] { return exec_cmd("show version"); }, 1, nullptr},
        {"every role denies", kCustomUser,
         [](DecisionCommand &r) {
             DecisionCommand::deny_all(r.add_role(1));
             // Role 2 has no deny at all. Its single rule covers "show version", so "clock set"
             // matches nothing in it and the role simply does not permit.
             DecisionCommand::permit_cmd(r.add_role(2), 1, "show version");
         },
         [] { return exec_cmd("clock set 10:00:00"); }, 4, "Permission denied for the role"},
    };
    for (const Case &c : cases)
        run(c);
}

TEST_F(DecisionCommand, NullRoleListDeniesAllButTheAlwaysPermittedCommands)
{
    const uint32_t session_user = kCliType1 | kActiveSup | kConfigSession;
    const uint32_t session_cmd = kCliType1 | kActiveSup | kConfigSession | kCmdRoleBits;
    // The list pointer itself is null here, unlike the rows without roles elsewhere, where the
    // list is merely empty.
    cli_role_list = nullptr;
    struct Row {
        const char *cmd;
        // A blank or a tab ends the command word, so "commit now" passes with either. "commitx" is
        // a different word and is refused, so a plain prefix comparison would be wrong.
        int code;
    } rows[] = {{"commit", 1}, {"verify", 1}, {"commit now", 1}, {"commit\tnow", 1}, {"commitx", 4}, {"show", 4}};
    cli_user_static_role = session_user;
    for (const Row &row : rows) {
        Cmd c = config_cmd({}, row.cmd, session_cmd);
        EXPECT_EQ(c.check(), row.code) << row.cmd;
    }
    // Outside a configuration session commit is an ordinary command.
    cli_user_static_role = kCustomUser;
    EXPECT_EQ(config_cmd({}, "commit").check(), 4);
}

// ---- scopes ----

class DecisionScopeCheck : public DecisionCommand {
protected:
    // A role permitting everything, with the scope the caller then restricts.
    role_entry_t *scoped_role(uint32_t id)
    {
        // With the rules permitting everything, a refusal of this role can only come from its
        // scope.
        role_entry_t *r = add_role(id);
        permit_all(r);
        return r;
    }
    // The line text is fixed while the interfaces judged come from the scope. A role limited to
    // ports 1 to 4 permits this command when the scope names 2 to 4, although the text says 1/5.
    static Cmd intf_cmd(CmdScope &s) { return config_cmd({"interface ethernet1/5"}, "shutdown").scope(s); }
};

TEST_F(DecisionScopeCheck, EachKindRefusesWithItsCode)
{
    // Codes are 8 for VSAN, 16 for VLAN, 32 for interface and 64 for VRF. When a role fails two
    // kinds the higher one is reported: VSAN 20 and VLAN 20 against ranges 1 to 10 give 16, not 8.
    struct Row {
        const char *label;
        std::function<void(role_attr_table_t &)> restrict_role;
        std::function<void(CmdScope &)> name;
        int code;
        const char *reason;
    } rows[] = {
        {"VLAN inside", [](auto &t) { restrict_vlans(t, 1, 10); }, [](CmdScope &s) { s.vlan(5); }, 1, nullptr},
        {"VLAN outside", [](auto &t) { restrict_vlans(t, 1, 10); }, [](CmdScope &s) { s.vlan(5).vlan(11); }, 16,
         "VLAN permission denied"},
        {"no VLAN scope passes any VLAN", [](auto &) {}, [](CmdScope &s) { s.vlan(4095); }, 1, nullptr},
        {"VSAN outside", [](auto &t) { restrict_vsans(t, 1, 10); }, [](CmdScope &s) { s.vsan(20); }, 8,
         "VSAN permission denied"},
        {"VSAN inside", [](auto &t) { restrict_vsans(t, 1, 10); }, [](CmdScope &s) { s.vsan(10); }, 1, nullptr},
        {"interface outside", [](auto &t) { restrict_intfs(t, {{eth(1), eth(4)}}); },
         [](CmdScope &s) { s.intf(eth(5)); }, 32, "Interface permission denied"},
        {"interface inside", [](auto &t) { restrict_intfs(t, {{eth(1), eth(4)}}); },
         [](CmdScope &s) { s.intf(eth(2), eth(4)); }, 1, nullptr},
        {"interface policy off passes any interface",
         [](auto &t) {
             // The range stays in the list and just its policy is cleared. Port 9 lies outside 1
             // to 4 and still passes, so the policy decides whether the list counts.
             restrict_intfs(t, {{eth(1), eth(4)}});
             t.intf_list.policy = 0;
         },
         [](CmdScope &s) { s.intf(eth(9)); }, 1, nullptr},
        {"VRF outside", [](auto &t) { restrict_vrfs(t, {"red"}); }, [](CmdScope &s) { s.vrf("blue"); }, 64,
         "VRF permission denied"},
        {"VRF inside", [](auto &t) { restrict_vrfs(t, {"red", "blue"}); }, [](CmdScope &s) { s.vrf("blue"); }, 1,
         nullptr},
        {"VLAN over VSAN",
         [](auto &t) {
             restrict_vsans(t, 1, 10);
             restrict_vlans(t, 1, 10);
         },
         [](CmdScope &s) { s.vsan(20).vlan(20); }, 16, "VLAN permission denied"},
        {"interface over VLAN",
         [](auto &t) {
             restrict_vlans(t, 1, 10);
             restrict_intfs(t, {{eth(1), eth(4)}});
         },
         [](CmdScope &s) { s.vlan(20).intf(eth(7)); }, 32, "Interface permission denied"},
        {"VRF over interface",
         [](auto &t) {
             restrict_intfs(t, {{eth(1), eth(4)}});
             restrict_vrfs(t, {"red"});
         },
         [](CmdScope &s) { s.intf(eth(7)).vrf("blue"); }, 64, "VRF permission denied"},
    };
    // Judged on a platform without the Fibre Channel interface-type rule.
    role_platform_info_bitmask = 3;
    for (const Row &row : rows) {
        // Drops the restrictions of the previous row together with its role; otherwise a role
        // without limits could permit what the next row expects to be refused.
        cleanup_role_list(&roles_);
        row.restrict_role(scoped_role(1)->attr);
        CmdScope s;
        row.name(s);
        expect_decision(intf_cmd(s), row.code, row.reason ? row.reason : "", row.label);
    }
}

TEST_F(DecisionScopeCheck, ShowCommandsAreNeverRefusedForScope)
{
    restrict_intfs(scoped_role(1)->attr, {{eth(1), eth(4)}});
    CmdScope s;
    // Port 9 lies outside the role's range for both commands below. Their different results depend
    // on the command word alone.
    s.intf(eth(9));
    expect_decision(exec_cmd("show interface ethernet1/9").scope(s), 1, "", "show");
    expect_decision(exec_cmd("clear counters interface ethernet1/9").scope(s), 32, "Interface permission denied",
                    "clear");
}

TEST_F(DecisionScopeCheck, ScopesAreJudgedPerRole)
{
    role_platform_info_bitmask = 3;
    restrict_vlans(scoped_role(1)->attr, 1, 10);
    role_entry_t *second = add_role(2);
    deny_all(second);
    restrict_vlans(second->attr, 11, 20);
    CmdScope one;
    one.vlan(15);
    // Role 1 permits by its rules and fails its scope; role 2 has no permitting rule.
    expect_decision(intf_cmd(one), 16, "VLAN permission denied", "role 2 denies");

    // Removes the rules but keeps the VLAN range 11 to 20. The last expectation depends on that:
    // without the range, role 2 would be unrestricted and permit VLANs 5 and 15 together.
    role_cleanup_rule_list(second);
    permit_all(second);
    expect_decision(intf_cmd(one), 1, "", "role 2 permits and covers");

    // Two roles covering one VLAN each are never combined for one command.
    CmdScope both;
    // Role 1 covers 5 but not 15, role 2 covers 15 but not 5. Each fails on one of them, and a
    // command needs a single role that covers its whole scope.
    both.vlan(5).vlan(15);
    expect_decision(intf_cmd(both), 16, "VLAN permission denied", "split across roles");
}

TEST_F(DecisionScopeCheck, LastFailingRoleGivesTheCode)
{
    role_platform_info_bitmask = 3;
    restrict_vlans(scoped_role(1)->attr, 1, 10);
    restrict_vrfs(scoped_role(2)->attr, {"red"});
    CmdScope s;
    // Role 1 fails on VLAN 20 with 16. Role 2 has no VLAN limit and fails on the VRF with 64,
    // which is the code returned.
    s.vlan(20).vrf("blue");
    expect_decision(intf_cmd(s), 64, "VRF permission denied", "role 2 fails last");
}

TEST_F(DecisionScopeCheck, VsanRestrictedUserConfiguresOnlyFibreChannelInterfaces)
{
    // Either of the two bits in 12 is enough. The value 3 used by other tests has neither, as 3 &
    // 12 is 0. Without such a bit the refusal in the first row could not occur, so the test stops.
    ASSERT_NE(role_platform_info_bitmask & 12u, 0u) << "Fibre Channel platform expected by default";
    restrict_vsans(scoped_role(1)->attr, 1, 10);
    // A role limited in VSANs may configure when at least one named interface is a Fibre Channel
    // port or a VSAN interface, or when none is named. Ethernet alone gives 32, even though the
    // role has no interface range.
    struct Row {
        const char *label;
        std::function<void(CmdScope &)> name;
        bool show;
        int code;
    } rows[] = {
        {"ethernet only", [](CmdScope &s) { s.intf(eth(1)); }, false, 32},
        {"fibre channel port as well", [](CmdScope &s) { s.intf(eth(1)).intf(fc(1)); }, false, 1},
        {"vsan interface", [](CmdScope &s) { s.intf(vsan_intf(5)); }, false, 1},
        {"show command", [](CmdScope &s) { s.intf(eth(1)); }, true, 1},
        {"no interface named", [](CmdScope &s) { s.vlan(3); }, false, 1},
    };
    for (const Row &row : rows) {
        CmdScope s;
        row.name(s);
        Cmd c = row.show ? exec_cmd("show interface ethernet1/1").scope(s) : intf_cmd(s);
        expect_decision(c, row.code, row.code == 32 ? "Interface permission denied" : "", row.label);
    }
    // The rule belongs to the Fibre Channel platforms only.
    role_platform_info_bitmask = 3;
    CmdScope s;
    // Same role and same ethernet port as in the first row; the platform mask alone turns 32 into
    // 1.
    s.intf(eth(1));
    expect_decision(intf_cmd(s), 1, "", "other platform");
}

TEST_F(DecisionScopeCheck, UnrestrictedVsansOnFibreChannelPlatformPass)
{
    // The role stays without a VSAN limit and the platform mask is left at its default. The
    // ethernet command refused for a restricted role therefore passes.
    scoped_role(1);
    CmdScope s;
    s.intf(eth(1));
    expect_decision(intf_cmd(s), 1, "", "every VSAN");
}

TEST_F(DecisionScopeCheck, NullAttrInfoNamesNoScope)
{
    restrict_vlans(scoped_role(1)->attr, 1, 10);
    Cmd c = config_cmd({"interface ethernet1/5"}, "shutdown");  // the record carries no table
    expect_decision(c, 1, "", "null table");
}

TEST_F(DecisionScopeCheck, ScratchTablesStayEmptyOverManyChecks)
{
    restrict_intfs(scoped_role(1)->attr, {{eth(1), eth(4)}});
    // The head is the one role added above, so both limits fall on the same role.
    restrict_vrfs(roles_.head->attr, {"red"});
    for (int i = 0; i < 2000; ++i) {
        CmdScope s;
        // Ports cycle through 1 to 8 and the VRF alternates, which reaches every outcome: i = 0
        // gives port 1 with blue, 64; i = 1 gives port 2 with red, 1; i = 5 gives port 6 with red,
        // 32. The VLAN is unrestricted and just adds entries to copy.
        s.intf(eth(static_cast<uint16_t>(1 + i % 8))).vrf(i % 2 ? "red" : "blue").vlan(static_cast<uint32_t>(i));
        Cmd c = intf_cmd(s);
        const int r = c.check();
        // Fatal assertions, so the loop ends at the first wrong code or leftover entry and does
        // not repeat the failure up to 2000 times.
        ASSERT_TRUE(r == 1 || r == 32 || r == 64) << r;
        ASSERT_TRUE(is_empty_table(cmd_attr_info));
        ASSERT_TRUE(is_empty_table(user_attr_perm));
    }
}

TEST_F(DecisionScopeCheck, CommandScopeThatCannotBeCopiedIsRefused)
{
    role_platform_info_bitmask = 3;
    restrict_intfs(scoped_role(1)->attr, {{eth(1), eth(4)}});
    CmdScope s;
    s.intf(eth(9));
    {
        // The first allocation of the check is the copy of the command's interface entry.
        cli::testing::AllocFailure fail(1);
        // Keeps whatever is printed during the failed allocation out of the test output; the
        // captured text is dropped, not compared.
        testing::internal::CaptureStdout();
        Cmd c = intf_cmd(s);
        EXPECT_EQ(c.check(), 32);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.reason(), "Interface permission denied");
    }
    // A copy abandoned halfway must not leave entries for the next check.
    EXPECT_TRUE(is_empty_table(cmd_attr_info));
    EXPECT_TRUE(is_empty_table(user_attr_perm));

    CmdScope v;
    // The role has no VRF limit, so this command is normally permitted. The 64 below can only come
    // from the failed copy: a scope that could not be read is refused, not treated as empty.
    v.vrf("red");
    {
        cli::testing::AllocFailure fail(1);
        testing::internal::CaptureStdout();
        Cmd c = intf_cmd(v);
        EXPECT_EQ(c.check(), 64);
        testing::internal::GetCapturedStdout();
    }
    // The failure guard has gone out of scope, and the same command is permitted again, so the
    // failed check left no lasting state.
    EXPECT_EQ(intf_cmd(v).check(), 1);
}

// ---- reason buffer, traces ----

TEST_F(DecisionCommand, ReasonIsBoundedAndTerminated)
{
    Cmd c = exec_cmd("clock set 10:00:00");
    // Leaves no NUL anywhere in the buffer, so the string comparison below holds only if the check
    // writes its own terminator.
    std::memset(c.err, 'x', sizeof c.err);
    EXPECT_EQ(c.check(), 4);
    EXPECT_STREQ(c.err, "Permission denied for the role");
    // A null reason buffer is not written.
    cli_role_parse_info_t info = c.info();
    // Changes a local copy of the record. The decision must still be 4 without a place for the
    // reason, and a null record is refused with the same code.
    info.err_str = nullptr;
    EXPECT_EQ(check_user_permission(&info), 4);
    EXPECT_EQ(check_user_permission(nullptr), 4);
}

TEST_F(DecisionScopeCheck, NothingIsWrittenWithTracingOff)
{
    restrict_intfs(scoped_role(1)->attr, {{eth(1), eth(4)}});
    CmdScope inside, outside;
    inside.intf(eth(2));
    outside.intf(eth(9));
    // Capturing starts after the roles and scopes are built, so output of the setup is not
    // counted. The calls below cover a permit, a scope refusal, a static-stage refusal and the
    // pre-verify path.
    testing::internal::CaptureStdout();
    EXPECT_EQ(intf_cmd(inside).check(), 1);
    EXPECT_EQ(intf_cmd(outside).check(), 32);
    EXPECT_EQ(exec_cmd("clock set 10:00:00", kExecCmd | kAdminOnly).check(), 4);
    EXPECT_EQ(intf_cmd(outside).pre_verify(), 32);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(DecisionScopeCheck, TracesGoToTheTraceStream)
{
    role_platform_info_bitmask = 3;
    role_entry_t *r = add_role(1);
    deny_all(r, 7);
    FILE *fp = std::tmpfile();
    ASSERT_NE(fp, nullptr);
    // The stream is set before the filter bit is switched on, so the first trace already goes to
    // the temporary file.
    g_cli_lib_debug_fp = fp;
    g_cli_lib_debug_filter = CLI_TRACE_BIT_ROLE;
    Cmd c = exec_cmd("clock set 10:00:00");
    EXPECT_EQ(c.check(), 4);
    // Tracing ends before the file is read back. The rewind that follows is also required by C,
    // which wants a reposition between writing and reading the same stream.
    g_cli_lib_debug_filter = 0;
    std::rewind(fp);
    std::string text;
    char buf[512];
    // A line longer than the buffer comes in several pieces, and appending them restores it whole.
    while (std::fgets(buf, sizeof buf, fp))
        text += buf;
    std::fclose(fp);
    // The file is closed, so the global pointer must not keep referring to it for later tests.
    g_cli_lib_debug_fp = nullptr;
    // The expected lines are searched for within the text, so other trace lines may stand around
    // them. The rule line below carries id 7, the one given to deny_all above.
    EXPECT_NE(text.find("Check permissions for fq cmd: " + exec_fq("clock set 10:00:00") + ", attr type: 0\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("rule: rule 7 deny read-write  \n match: 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("User perm no  permit 0x4\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace decision_test
