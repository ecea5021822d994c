// --explain of cli-policy: the stage, role and rule that decided, read from the library's
// trace of real checks made in this process.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "explain.hpp"
#include "scope_table.hpp"
#include "session.hpp"

namespace policy {
namespace {

// Parses an interface range for a role's scope. A parse failure is recorded without stopping the
// test, because a function with a return value cannot use ASSERT; the zeroed struct is then what
// the caller gets.
role_intf_range_t range(const char *text)
{
    role_intf_range_t r{};
    EXPECT_EQ(if_index_parse_range(text, &r), 0) << text;
    return r;
}

// Builds a rule and inserts it into the role. A failed ASSERT returns from this helper only, so
// the calling SetUp carries on with the test already marked as failed.
void add_rule(role_entry_t *role, uint32_t id, uint32_t perm, uint32_t type, uint32_t entity, const char *text)
{
    ASSERT_EQ(insert_role_rule_entry(role, get_new_rule_entry(id, perm, type, entity, text)), 0);
}

// The decision code of one check together with the explanation derived from its trace, so tests
// can compare the two.
struct Checked {
    int code = 0;
    Explanation ex;
};

// Two roles: "access" (id 10) for ethernet1/1-8 that denies shutdown and otherwise permits
// the interface feature, and "uplink" (id 20) for ethernet1/20-30 that permits every
// interface configuration.
class ToolExplain : public testing::Test {
protected:
    void SetUp() override
    {
        set_component_index_tables();
        init_role_list(&roles_);
        role_entry_t *access = get_new_role_entry(10, "access", "", nullptr);
        // Rule 20 is considered before rule 10, so shutdown is denied although the interface
        // feature would permit it.
        add_rule(access, 20, ROLE_RULE_DENY, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND,
                 "config t ; interface * ; shutdown");
        add_rule(access, 10, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ_WRITE, ROLE_RULE_ENTITY_FEATURE, "interface");
        ScopeSet a;
        a.interfaces = {range("ethernet1/1-8")};
        ASSERT_TRUE(restrict_role_table(access->attr, ATTR_INTF, a));
        insert_role_entry(access, &roles_);
        role_entry_t *uplink = get_new_role_entry(20, "uplink", "", nullptr);
        add_rule(uplink, 5, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_ACCESS_SCOPE, ROLE_RULE_ENTITY_SCOPE_CONFIG, "interface");
        ScopeSet u;
        u.interfaces = {range("ethernet1/20-30")};
        ASSERT_TRUE(restrict_role_table(uplink->attr, ATTR_INTF, u));
        insert_role_entry(uplink, &roles_);
        // The library reads its roles through a process-wide pointer, which now refers to this
        // fixture's own list.
        init_cli_role_list(&roles_);
        // The static role is process-wide too, so its value is kept for TearDown to put back.
        saved_static_role_ = cli_user_static_role;
        // Starting from zero keeps static role bits left by other tests from deciding a check
        // before the rules are reached.
        init_cli_user_static_role(0);
        cli_user_static_role_redundancy(1);
        cli_user_static_role_add(CLI_SR_CONFIG_TERMINAL);
    }
    void TearDown() override
    {
        g_cli_lib_debug_filter = 0;
        g_cli_lib_debug_fp = nullptr;
        // The global list is detached before the roles are freed, so it never points at released
        // entries.
        init_cli_role_list(nullptr);
        cleanup_role_list(&roles_);
        cli_user_static_role = saved_static_role_;
    }

    // Checks the command as the tool does, with the trace on, and explains it.
    Checked check(const char *mode_text, const char *command)
    {
        TextError err;
        // value() throws on a mode path that does not parse, which ends the test at once.
        const ModePath mode = parse_mode_path(mode_text, err).value();
        const Request req = command_request(mode, command, std::nullopt, std::nullopt, true);
        AttrTable table;
        // The interfaces or VLANs named by the command reach the check through this table; without
        // it there would be nothing to compare with the roles' ranges.
        EXPECT_TRUE(fill_command_table(*table.get(), req.scope));
        // The parse info receives raw pointers to this string, the reason buffer and the table, so
        // all of them are locals that live past the check.
        const std::string fq = fq_command(mode, command);
        char reason[CLI_PERM_REASON_SIZE] = "";
        cli_role_parse_info_t info;
        init_cli_role_parse_info(&info);
        set_cli_role_parse_info(&info, CLI_CMD_TYPE_EXEC, command, fq.c_str(), nullptr, table.get(), req.mask, reason);
        // A non-null mode name marks a command that enters a sub-mode; null marks an ordinary one.
        set_cli_role_chmode_info(&info, req.chmode ? "sub-mode" : nullptr);

        char *buf = nullptr;
        size_t len = 0;
        // The stream writes into memory that it allocates itself. buf and len are reliable only
        // after a flush or close, so the trace is copied after fclose, and the buffer must then be
        // released with free.
        FILE *trace = open_memstream(&buf, &len);
        g_cli_lib_debug_fp = trace;
        g_cli_lib_debug_filter = CLI_TRACE_BIT_ROLE;
        testing::internal::CaptureStdout(); // the scope dumps of the trace go to standard output
        Checked out;
        out.code = check_user_permission(&info);
        testing::internal::GetCapturedStdout();
        // Tracing is switched off and the pointer cleared before the stream is closed, so the
        // library cannot write to a closed file.
        g_cli_lib_debug_filter = 0;
        g_cli_lib_debug_fp = nullptr;
        std::fclose(trace);
        trace_ = std::string(buf, len);
        std::free(buf);
        // The explanation is built from the trace text, the same role list and the same static
        // role that the check used, plus the code it returned. A different list would not match
        // the rules in the trace.
        out.ex = explain_check(parse_trace(trace_), cli_role_list, out.code, command, cli_user_static_role);
        return out;
    }

    role_list_t roles_;
    uint32_t saved_static_role_ = 0;
    // The trace of the latest check, kept so that failures can print it and a test can parse it
    // again.
    std::string trace_;
};

// Interface 1/2 lies in the access role's range 1/1-8. Rule 20 wants shutdown and does not match,
// so rule 10 permits, and the uplink role after it is not reached.
TEST_F(ToolExplain, PermitNamesTheRoleAndRule)
{
    const Checked c = check("config t ; interface ethernet1/2", "description x");
    ASSERT_EQ(c.code, CLI_PERM_PERMIT);
    ASSERT_TRUE(c.ex.available) << c.ex.summary << "\n" << trace_;
    EXPECT_EQ(c.ex.stage, "rules");
    ASSERT_EQ(c.ex.decided, 0);
    const RoleOutcome &o = c.ex.roles[0];
    EXPECT_EQ(o.role, "access");
    EXPECT_EQ(o.rule_id, 10u);
    EXPECT_EQ(o.rule, "rule 10 permit read-write feature interface");
    EXPECT_FALSE(o.scope_refused);
    EXPECT_EQ(c.ex.roles[1].verdict, "not reached");
    EXPECT_EQ(c.ex.summary, "permitted by role access (id 10), rule 10 [rule 10 permit read-write feature interface]");
}

TEST_F(ToolExplain, ALaterRolePermitsWhenTheFirstIsOutOfScope)
{
    const Checked c = check("config t ; interface ethernet1/25", "description x");
    ASSERT_EQ(c.code, CLI_PERM_PERMIT);
    ASSERT_TRUE(c.ex.available) << c.ex.summary << "\n" << trace_;
    ASSERT_EQ(c.ex.decided, 1);
    EXPECT_EQ(c.ex.roles[1].role, "uplink");
    EXPECT_EQ(c.ex.roles[1].rule_id, 5u);
    // The verdict records what the role's rules said, apart from its scope: rule 10 permits, but
    // 1/25 is outside 1/1-8, so both fields are set and the next role is tried.
    EXPECT_EQ(c.ex.roles[0].verdict, "permit");
    EXPECT_TRUE(c.ex.roles[0].scope_refused);
}

TEST_F(ToolExplain, ADenyRuleDecidesForItsRoleOnly)
{
    // Rule 20 of access denies, yet uplink permits interface configuration and 1/25 lies in its
    // range 1/20-30, so the final answer is a permit by the role at index 1.
    Checked c = check("config t ; interface ethernet1/25", "shutdown");
    ASSERT_EQ(c.code, CLI_PERM_PERMIT);
    ASSERT_TRUE(c.ex.available) << trace_;
    EXPECT_EQ(c.ex.roles[0].verdict, "deny");
    EXPECT_EQ(c.ex.roles[0].rule_id, 20u);
    EXPECT_EQ(c.ex.decided, 1);

    // Now access denies by rule while uplink permits by rule but not by scope, as 1/2 is outside
    // 1/20-30. The result is the interface code and not a plain deny, and the decided index names
    // the role whose scope refused.
    c = check("config t ; interface ethernet1/2", "shutdown");
    ASSERT_EQ(c.code, CLI_PERM_INTF);
    ASSERT_TRUE(c.ex.available) << trace_;
    EXPECT_EQ(c.ex.decided, 1);
    EXPECT_TRUE(c.ex.roles[1].scope_refused);
    EXPECT_NE(c.ex.summary.find("interface is outside that role's scope"), std::string::npos) << c.ex.summary;
}

TEST_F(ToolExplain, NoRolePermitsListsEveryRole)
{
    // Both roles cover interface configuration only, so neither has a rule for hostname. With no
    // deciding role the index is -1 and the summary goes through the roles in turn.
    const Checked c = check("config t", "hostname x");
    ASSERT_EQ(c.code, CLI_PERM_DENY);
    ASSERT_TRUE(c.ex.available) << trace_;
    EXPECT_EQ(c.ex.decided, -1);
    ASSERT_EQ(c.ex.roles.size(), 2u);
    EXPECT_EQ(c.ex.roles[0].verdict, "no rule matched");
    EXPECT_EQ(c.ex.roles[1].verdict, "no rule matched");
    EXPECT_EQ(c.ex.summary, "no role permits it: role access (id 10) has no matching rule; role uplink (id 20) has "
                            "no matching rule");
}

TEST_F(ToolExplain, StaticStagesAreNamed)
{
    Checked c = check("", "reload");
    EXPECT_EQ(c.code, CLI_PERM_DENY);
    EXPECT_EQ(c.ex.stage, "terminal-deny");
    EXPECT_NE(c.ex.summary.find("admin-only"), std::string::npos);

    // The added bit stays set for the rest of this test. No rule of either role covers show
    // version, so this permit can come only from the static role.
    cli_user_static_role_add(CLI_SR_NETWORK_OPERATOR);
    c = check("", "show version");
    EXPECT_EQ(c.code, CLI_PERM_PERMIT);
    EXPECT_EQ(c.ex.stage, "static-role");

    // Leaving a mode has a stage of its own, reported even though the user also holds the static
    // role added above.
    c = check("config t ; interface ethernet1/1", "exit");
    EXPECT_EQ(c.code, CLI_PERM_PERMIT);
    EXPECT_EQ(c.ex.stage, "exit");
}

TEST_F(ToolExplain, ATraceThatDoesNotFitTheRolesIsNotExplained)
{
    // Run just for its trace, which is altered below; the returned explanation is not needed.
    check("config t ; interface ethernet1/2", "description x");
    ParsedTrace t = parse_trace(trace_);
    ASSERT_FALSE(t.rules.empty());
    // Neither role has this rule text. The explanation must be withheld, since attributing the
    // decision to a rule by position alone could name the wrong one.
    t.rules[0].text = "rule 99 permit read";
    const Explanation ex = explain_check(t, cli_role_list, CLI_PERM_PERMIT, "description x", 0);
    EXPECT_FALSE(ex.available);
    EXPECT_EQ(ex.decided, -1);
    EXPECT_NE(ex.summary.find("does not fit"), std::string::npos);
}

TEST(ToolExplainTrace, ReadsTheTraceLines)
{
    // A rule's text and its match result may be split over two lines and still form one entry,
    // while a line with no rule text gives an entry with an empty string.
    const ParsedTrace t = parse_trace("Check permissions for fq cmd: x, attr type: 0\n"
                                      "rule: rule 20 deny command show *\n match: 0\n"
                                      "rule:  match: 1\n"
                                      "cmd attr info: 0x0\n"
                                      "User perm  permit 0x1\n");
    ASSERT_EQ(t.rules.size(), 2u);
    EXPECT_EQ(t.rules[0].text, "rule 20 deny command show *");
    EXPECT_EQ(t.rules[0].match, 0);
    EXPECT_EQ(t.rules[1].text, "");
    EXPECT_EQ(t.rules[1].match, 1);
    EXPECT_EQ(t.permitting_roles, 1);
    EXPECT_TRUE(t.rule_stage_done);
    EXPECT_EQ(t.rule_stage_result, 1);
    // The result is read as hexadecimal, so 0x20 becomes 32, and the "no  permit" wording is
    // accepted as well.
    EXPECT_EQ(parse_trace("User perm no  permit 0x20\n").rule_stage_result, 32);
}

TEST(ToolExplainTrace, DecisionNames)
{
    EXPECT_EQ(decision_code("interface"), CLI_PERM_INTF);
    EXPECT_EQ(decision_code("64"), CLI_PERM_VRF);
    // A word that is no decision gives 0, so callers can tell it from a valid name or number.
    EXPECT_EQ(decision_code("allow"), 0);
    EXPECT_STREQ(decision_name(CLI_PERM_VSAN), "vsan");
}

} // namespace
} // namespace policy
