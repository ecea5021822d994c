// Help entry filtering: the merged line of a help entry, judged as a command without scopes.
#include "decision_fixture.hpp"

namespace decision_test {
namespace {

TEST(DecisionMergeCmdLine, ReplacesTheLastWordWithTheEntry)
{
    struct Row {
        const char *line;
        const char *word;
        const char *merged;
    } rows[] = {
        {"show ver", "version", "show version"},
        {"show ", "version", "show version"},
        {"show\t \t", "version", "show version"},
        {"sh", "show", "show"},
        {"", "show", "show"},
        {"x ab", "abc", "abc"},
        {"ip  access-list  acl", "acl1", "ip  access-list acl1"},
        {"  show ver", "version", "  show version"},
        {"show ip", "", "show "},
    };
    for (const Row &row : rows) {
        char out[CLI_MERGED_CMD_LINE_SIZE];
        EXPECT_EQ(merge_cmd_line(out, row.line, row.word), 0) << row.line;
        EXPECT_STREQ(out, row.merged) << row.line;
    }
    char out[CLI_MERGED_CMD_LINE_SIZE];
    EXPECT_EQ(merge_cmd_line(out, nullptr, "show"), 0);
    EXPECT_STREQ(out, "show");
    EXPECT_EQ(merge_cmd_line(nullptr, "a", "b"), -1);
}

TEST(DecisionMergeCmdLine, RefusesWhatWouldNotFit)
{
    const std::string message = "\nExpanded command line too long in merge command line.\n";
    struct Row {
        size_t line_len;
        size_t word_len;
        bool fits;
    } rows[] = {
        {4000, 94, true},   // 4094 together, the merged line is shorter
        {4000, 95, false},  // 4095 together
        {10000, 2, false},  // the line alone is cut to 4093 characters first
        {0, 4093, true},
        {0, 4094, false},   // the entry alone would exceed 4093 characters
        {4093, 1, false},   // a line ending in a blank keeps all but one character
    };
    for (const Row &row : rows) {
        std::string line = "a " + std::string(row.line_len > 2 ? row.line_len - 2 : 0, 'b');
        if (row.line_len == 0)
            line.clear();
        if (row.line_len == 4093)
            line = std::string(4092, 'c') + " ";
        const std::string word(row.word_len, 'w');
        std::vector<char> out(CLI_MERGED_CMD_LINE_SIZE, 'z');
        out.back() = '\0';
        testing::internal::CaptureStdout();
        const int r = merge_cmd_line(out.data(), line.c_str(), word.c_str());
        const std::string printed = testing::internal::GetCapturedStdout();
        if (row.fits) {
            EXPECT_EQ(r, 0) << row.line_len << "+" << row.word_len;
            EXPECT_EQ(printed, "");
            EXPECT_LE(strlen(out.data()), CLI_MERGED_CMD_LINE_SIZE - 1u);
        } else {
            EXPECT_EQ(r, -1) << row.line_len << "+" << row.word_len;
            EXPECT_EQ(printed, message);
            EXPECT_EQ(out[0], 'z') << "output not written";
        }
    }
}

class DecisionHelpEntry : public DecisionTest {
protected:
    // A help entry word after the typed line, at exec level.
    static Cmd entry(const std::string &typed, const std::string &word, uint32_t mask = kExecCmd)
    {
        Cmd c(typed, std::string("\x19") + "ex" + "\x19", mask);
        c.type = 2;
        c.help = word;
        return c;
    }
    static int judge(Cmd &c)
    {
        cli_role_parse_info_t info = c.info();
        return check_help_entry_permission(&info);
    }
    static int judge(Cmd &&c) { return judge(c); }
};

TEST_F(DecisionHelpEntry, StagesOfACommandWithoutScopes)
{
    const uint32_t session_only = kCliType1 | kActiveSup | kConfigSession | kCmdRoleBits;
    struct Row {
        const char *label;
        uint32_t user;
        bool permit_role;
        Cmd cmd;
        int expected;
    } rows[] = {
        {"exit even when the mode refuses", kCustomUser, false, entry("ex", "exit", session_only), 1},
        {"end", kCustomUser, false, entry("e", "end", session_only), 1},
        {"refused in this mode", kCustomUser | kNetworkAdmin, true, entry("comm", "commit", session_only), 4},
        {"CLI type the user lacks", kCustomUser | kNetworkAdmin, true,
         entry("sh", "show", kCliType2 | kActiveSup | kCmdRoleBits), 2},
        {"network-admin without rules", kCustomUser | kNetworkAdmin, false, entry("cl", "clock", kExecCmd), 1},
        {"admin-only entry of a custom user", kCustomUser, true, entry("rel", "reload", kCliType1 | kActiveSup | kAdminOnly | 0x2u), 4},
        {"rules permit", kCustomUser, true, entry("cl", "clock", kExecCmd), 1},
        {"no rule permits", kCustomUser, false, entry("cl", "clock", kExecCmd), 4},
    };
    for (Row &row : rows) {
        cleanup_role_list(&roles_);
        if (row.permit_role)
            permit_all(add_role(1));
        cli_user_static_role = row.user;
        std::snprintf(row.cmd.err, sizeof row.cmd.err, "untouched");
        testing::internal::CaptureStdout();
        EXPECT_EQ(judge(row.cmd), row.expected) << row.label;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << row.label;
        EXPECT_EQ(row.cmd.reason(), "untouched") << row.label;
        // With the traces on the line is merged again between the mode check and the rest of
        // the stage: the same answer, the stage's traces written, nothing else printed.
        char *trace = nullptr;
        size_t trace_len = 0;
        g_cli_lib_debug_fp = open_memstream(&trace, &trace_len);
        ASSERT_NE(g_cli_lib_debug_fp, nullptr);
        g_cli_lib_debug_filter = CLI_TRACE_BIT_ROLE;
        testing::internal::CaptureStdout();
        const int traced = judge(row.cmd);
        const std::string printed = testing::internal::GetCapturedStdout();
        g_cli_lib_debug_filter = 0;
        std::fclose(g_cli_lib_debug_fp);
        g_cli_lib_debug_fp = nullptr;
        const std::string traces(trace != nullptr ? trace : "", trace_len);
        std::free(trace);
        EXPECT_EQ(traced, row.expected) << row.label << ", traced";
        EXPECT_EQ(printed, "") << row.label << ", traced";
        EXPECT_EQ(row.cmd.reason(), "untouched") << row.label << ", traced";
        const bool exits = row.cmd.help == "exit" || row.cmd.help == "end";  // decided before the stage
        EXPECT_EQ(traces.find("Raw user: ") != std::string::npos, !exits) << row.label << ": " << traces;
    }
}

TEST_F(DecisionHelpEntry, RulesJudgeTheMergedLine)
{
    permit_cmd(add_role(1), 1, "show version");
    EXPECT_EQ(judge(entry("show ver", "version")), 1);
    EXPECT_EQ(judge(entry("show ver", "vlan")), 4);
    // In help a rule pattern that the line only begins also shows the entry.
    EXPECT_EQ(judge(entry("sh", "show")), 1);
}

TEST_F(DecisionHelpEntry, ScopesAreNotChecked)
{
    role_entry_t *r = add_role(1);
    permit_all(r);
    restrict_intfs(r->attr, {{eth(1), eth(4)}});
    CmdScope s;
    s.intf(eth(9));
    Cmd c = entry("interface ethernet1/9 shut", "shutdown");
    c.scope(s);
    EXPECT_EQ(judge(c), 1);
    EXPECT_TRUE(is_empty_table(cmd_attr_info));
    EXPECT_TRUE(is_empty_table(user_attr_perm));
}

TEST_F(DecisionHelpEntry, LineTooLongIsJudgedAsEmptyAndMergedAgainAfterTheModeCheck)
{
    permit_all(add_role(1));
    const std::string typed = "show " + std::string(4088, 'a');
    const std::string message = "\nExpanded command line too long in merge command line.\n";
    testing::internal::CaptureStdout();
    int r = judge(entry(typed, "abc"));
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, 4);
    // Merged before and after the mode check; the empty line then reaches the rules.
    EXPECT_EQ(printed.rfind(message + message, 0), 0u) << printed;
    EXPECT_EQ(printed.find(message, 2 * message.size()), std::string::npos) << printed;

    // An entry refused by the mode check is merged once only.
    Cmd refused = entry(typed, "abc");
    refused.mask = kCliType1 | kActiveSup | kConfigSession | kCmdRoleBits;
    testing::internal::CaptureStdout();
    r = judge(refused);
    printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, 4);
    EXPECT_EQ(printed, message);
}

TEST_F(DecisionHelpEntry, TypedLineInTheMergedLineBufferIsMergedTwiceAsTheBufferChanges)
{
    // After a help check cmd_line_info.cmd_str names the library's merged line. A caller that
    // passes a text from there as the next typed line has it rewritten by the first merge,
    // and the second merge reads the rewritten text.
    permit_cmd(add_role(1), 1, "show ip route");
    EXPECT_EQ(judge(entry("show ip ro", "route")), 1);
    ASSERT_STREQ(cmd_line_info.cmd_str, "show ip route");
    for (size_t offset : {0, 2, 5}) {
        SCOPED_TRACE(offset);
        std::vector<char> expected(CLI_MERGED_CMD_LINE_SIZE, '\0');
        std::memcpy(expected.data(), cmd_line_info.cmd_str, std::strlen(cmd_line_info.cmd_str) + 1);
        for (int merge = 0; merge < 2; ++merge) {
            expected[0] = '\0';
            ASSERT_EQ(merge_cmd_line(expected.data(), expected.data() + offset, "x"), 0);
        }
        Cmd next = entry("", "x");
        cli_role_parse_info_t info = next.info();
        info.cmd_str = cmd_line_info.cmd_str + offset;
        check_help_entry_permission(&info);
        EXPECT_STREQ(cmd_line_info.cmd_str, expected.data());
        // Back to the line the next offset starts from.
        EXPECT_EQ(judge(entry("show ip ro", "route")), 1);
    }
}

TEST_F(DecisionHelpEntry, NullRecordIsRefused)
{
    EXPECT_EQ(check_help_entry_permission(nullptr), 4);
}

}  // namespace
}  // namespace decision_test
