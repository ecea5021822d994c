// The shell's argument record and the library's command-line record: classification,
// keyword, the help buffer and the predicates that rule dispatch asks of the record.
#include <string>

#include "match_fixture.hpp"

namespace {

using match_test::config_fq;
using match_test::exec_fq;
using match_test::MatchTest;
using match_test::TraceCapture;

// Checks how a command is recorded before rules are matched against it. The first test takes the
// shell's cli_role_parse_info_t through init, set and the mode-change setter. The others fill the
// library's shared cmd_line_info, through prepare or through reset_cmd_line_info and
// set_cmd_line_info, and setting it also classifies the command. They then read its fields or call
// the access and keyword predicates, which take no record and answer for the one set last.
TEST(ParseInfo, SettersInCallingOrder)
{
    cli_role_parse_info_t rec;
    // Starts from non-zero bytes, so a field that init left alone would fail the checks below
    // instead of passing as zero by luck.
    std::memset(&rec, 0x55, sizeof rec);
    ASSERT_EQ(init_cli_role_parse_info(&rec), 0);
    EXPECT_EQ(rec.cmd_type, 0u);
    EXPECT_EQ(rec.cmd_str, nullptr);
    EXPECT_EQ(rec.fq_cmd, nullptr);
    EXPECT_EQ(rec.help_str, nullptr);
    EXPECT_EQ(rec.attr_info, nullptr);
    EXPECT_EQ(rec.static_role, 0u);
    EXPECT_EQ(rec.err_str, nullptr);
    EXPECT_EQ(rec.is_chmode, 1u);

    role_attr_table_t attr{};
    char err[256];
    ASSERT_EQ(set_cli_role_parse_info(&rec, 2, "cmd", "fq", "help", &attr, 0x1234, err), 0);
    EXPECT_EQ(rec.cmd_type, 2u);
    EXPECT_STREQ(rec.cmd_str, "cmd");
    EXPECT_STREQ(rec.fq_cmd, "fq");
    EXPECT_STREQ(rec.help_str, "help");
    EXPECT_EQ(rec.attr_info, &attr);
    EXPECT_EQ(rec.static_role, 0x1234u);
    EXPECT_EQ(rec.err_str, err);
    EXPECT_EQ(rec.is_chmode, 1u);

    // The text decides the flag: non-empty gives 1, empty or null gives 0.
    ASSERT_EQ(set_cli_role_chmode_info(&rec, "if"), 0);
    EXPECT_EQ(rec.is_chmode, 1u);
    ASSERT_EQ(set_cli_role_chmode_info(&rec, ""), 0);
    EXPECT_EQ(rec.is_chmode, 0u);
    // Put back to 1 so that the null call below has something to change.
    rec.is_chmode = 1;
    set_cli_role_chmode_info(&rec, nullptr);
    EXPECT_EQ(rec.is_chmode, 0u);
    // A new set keeps is_chmode.
    set_cli_role_parse_info(&rec, 1, "x", "y", nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(rec.is_chmode, 0u);

    EXPECT_EQ(init_cli_role_parse_info(nullptr), -1);
    EXPECT_EQ(set_cli_role_parse_info(nullptr, 1, "x", "y", nullptr, nullptr, 0, nullptr), -1);
    EXPECT_EQ(set_cli_role_chmode_info(nullptr, nullptr), -1);
}

// One command as typed and in its fully qualified form, with the class, access and keyword
// expected from them. The two texts need not agree: some cases pair a command with a cut or empty
// path.
struct ClassCase {
    const char *cmd;
    std::string fq;
    uint32_t cmd_class;
    uint32_t access;
    const char *keyword;
};

// Joins the fixture with the parameter, so each case runs as a test of its own with a newly built
// fixture.
class Classify : public MatchTest, public ::testing::WithParamInterface<ClassCase> {};

TEST_P(Classify, ClassAccessKeyword)
{
    const ClassCase &c = GetParam();
    prepare(c.cmd, c.fq, CLI_CMD_TYPE_EXEC, 0);
    EXPECT_EQ(cmd_line_info.cmd_class, c.cmd_class) << c.cmd;
    EXPECT_EQ(cmd_line_info.cmd_access, c.access) << c.cmd;
    EXPECT_STREQ(cmd_line_info.keyword, c.keyword) << c.cmd;
}

// The start of the first word is enough for the class: showx counts as show, debug-filter as
// debug. Show, debug and clear take the following word as keyword, other exec commands their
// first. For other commands in configuration mode the keyword comes from the first step after the
// prefix, not from the typed line, so "no shutdown" under an interface yields "interface". A
// leading "no" is skipped when a word follows, as in "no debug all", but a bare "no" is itself the
// keyword.
INSTANTIATE_TEST_SUITE_P(
    Cases, Classify,
    ::testing::Values(
        ClassCase{"no shutdown", config_fq({"interface ethernet1/1", "no shutdown"}), CMD_CLASS_CONFIG,
                  CMD_ACCESS_READ_WRITE, "interface"},
        ClassCase{"no hostname", config_fq({"no hostname"}), CMD_CLASS_CONFIG, CMD_ACCESS_READ_WRITE, "hostname"},
        ClassCase{"no", exec_fq("no"), CMD_CLASS_EXEC, CMD_ACCESS_READ_WRITE, "no"},
        ClassCase{"show", exec_fq("show"), CMD_CLASS_SHOW, CMD_ACCESS_READ, ""},
        ClassCase{"show ip route", exec_fq("show ip route"), CMD_CLASS_SHOW, CMD_ACCESS_READ, "ip"},
        ClassCase{"showx y", exec_fq("showx y"), CMD_CLASS_SHOW, CMD_ACCESS_READ, "y"},
        ClassCase{"debug-filter ip arp", exec_fq("debug-filter ip arp"), CMD_CLASS_DEBUG, CMD_ACCESS_READ_WRITE,
                  "ip"},
        ClassCase{"no debug all", exec_fq("no debug all"), CMD_CLASS_DEBUG, CMD_ACCESS_READ_WRITE, "all"},
        ClassCase{"clear counters", exec_fq("clear counters"), CMD_CLASS_CLEAR, CMD_ACCESS_READ_WRITE, "counters"},
        // Show, debug and clear keep their class in configuration mode.
        ClassCase{"show run", config_fq({"interface e1", "show run"}), CMD_CLASS_SHOW, CMD_ACCESS_READ, "run"},
        ClassCase{"\t ping  \n 10.1.1.1", exec_fq("ping"), CMD_CLASS_EXEC, CMD_ACCESS_READ_WRITE, "ping"},
        ClassCase{"ping", "", CMD_CLASS_EXEC, CMD_ACCESS_READ_WRITE, "ping"},
        // The configuration prefix must be there in full; the first step may be empty, or a
        // "no" that the next word follows.
        ClassCase{"vlan 5", "\x19" "ex" "\x19" "conf", CMD_CLASS_EXEC, CMD_ACCESS_READ_WRITE, "vlan"},
        ClassCase{"vlan 5", CLI_FQ_CONFIG_PREFIX, CMD_CLASS_CONFIG, CMD_ACCESS_READ_WRITE, ""},
        ClassCase{"vlan 5", config_fq({"no", "vlan 5"}), CMD_CLASS_CONFIG, CMD_ACCESS_READ_WRITE, "vlan"}));

TEST_F(MatchTest, KeywordIsCutAt127)
{
    const std::string word(300, 'k');
    const std::string cmd = "show " + word;
    prepare(cmd, exec_fq(cmd), CLI_CMD_TYPE_EXEC, 0);
    EXPECT_EQ(std::string(cmd_line_info.keyword), word.substr(0, CMD_KEYWORD_SIZE - 1));
}

TEST_F(MatchTest, WordsBeyondTheWorkingCopyAreNotSeen)
{
    // The blanks alone overfill the working copy, so "show x" falls outside it and the line counts
    // as having no word, although the fully qualified text does hold one.
    const std::string cmd = std::string(CLI_CMD_WORK_SIZE + 10, ' ') + "show x";
    testing::internal::CaptureStdout();
    prepare(cmd, exec_fq("show x"), CLI_CMD_TYPE_EXEC, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Null token for permission check\n");
    EXPECT_EQ(cmd_line_info.cmd_class, CMD_CLASS_NONE);
}

TEST_F(MatchTest, CommandWithoutWord)
{
    // The blank after "no" matters: "no " is a prefix with nothing behind it and fails, while a
    // bare "no" is classified as an exec command. The list type is spelled out because it cannot
    // be deduced from string literals mixed with nullptr.
    for (const char *cmd : std::initializer_list<const char *>{"   \t", "", "no ", nullptr}) {
        testing::internal::CaptureStdout();
        reset_cmd_line_info();
        EXPECT_EQ(classify_cmd_line(cmd, "x"), -1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Null token for permission check\n");
        // Null becomes an empty string here, so the direct classify_cmd_line call above is the one
        // that sees a null command.
        prepare(cmd ? cmd : "", exec_fq(cmd ? cmd : ""), CLI_CMD_TYPE_EXEC, 0);
        EXPECT_EQ(cmd_line_info.cmd_class, CMD_CLASS_NONE);
        EXPECT_EQ(cmd_line_info.cmd_access, CMD_ACCESS_NONE);
        // Covers the four rule types and the values 0 and 5 on either side; without a class, none
        // of them gives access.
        for (uint32_t rule_type = 0; rule_type <= 5; ++rule_type)
            EXPECT_EQ(cmd_access_allows(rule_type), 0);
    }
}

TEST_F(MatchTest, SetRecordsTheCheck)
{
    // Kept in a named variable because the record stores a pointer to this text, which has to stay
    // alive while fq_cmd is read.
    const std::string fq = config_fq({"interface e1", "shutdown"});
    reset_cmd_line_info();
    set_cmd_line_info("shutdown", fq.c_str(), CLI_CMD_TYPE_EXEC, 1, 0x2000u);
    EXPECT_EQ(cmd_line_info.fq_cmd, fq.c_str());  // the caller's text, not a copy
    EXPECT_STREQ(cmd_line_info.cmd_str, "shutdown");
    EXPECT_EQ(cmd_line_info.cmd_type, CLI_CMD_TYPE_EXEC);
    EXPECT_EQ(cmd_line_info.is_chmode, 1u);
    EXPECT_EQ(cmd_line_info.static_role, 0x2000u);

    // Matching a pattern fills the element list as a side effect, which gives the reset below
    // something to clear.
    match_rule_pattern("x", 0);
    ASSERT_NE(cmd_line_info.cmd_elems.count, 0u);
    reset_cmd_line_info();
    EXPECT_EQ(cmd_line_info.fq_cmd, nullptr);
    EXPECT_EQ(cmd_line_info.cmd_str, nullptr);
    EXPECT_EQ(cmd_line_info.keyword[0], '\0');
    EXPECT_EQ(cmd_line_info.cmd_class, 0u);
    EXPECT_EQ(cmd_line_info.cmd_access, 0u);
    const cmd_elem_list_t zero{};
    EXPECT_EQ(std::memcmp(&cmd_line_info.cmd_elems, &zero, sizeof zero), 0);
    // Left for the next set.
    EXPECT_EQ(cmd_line_info.cmd_type, CLI_CMD_TYPE_EXEC);
    EXPECT_EQ(cmd_line_info.is_chmode, 1u);
    EXPECT_EQ(cmd_line_info.static_role, 0x2000u);
}

TEST_F(MatchTest, ResetClearsEveryByteOfItsFieldsWhateverTheCallerWrote)
{
    // A caller may have written any byte of the record: reset clears the keyword field and
    // the element list to their last byte and leaves the fields the next set writes.
    std::memset(&cmd_line_info, 0xA5, sizeof cmd_line_info);
    reset_cmd_line_info();
    const cmd_elem_list_t zero_elems{};
    const char zero_keyword[CMD_KEYWORD_SIZE] = {};
    EXPECT_EQ(std::memcmp(&cmd_line_info.cmd_elems, &zero_elems, sizeof zero_elems), 0);
    EXPECT_EQ(std::memcmp(cmd_line_info.keyword, zero_keyword, sizeof zero_keyword), 0);
    EXPECT_EQ(cmd_line_info.cmd_class, 0u);
    EXPECT_EQ(cmd_line_info.cmd_access, 0u);
    EXPECT_EQ(cmd_line_info.cmd_str, nullptr);
    EXPECT_EQ(cmd_line_info.fq_cmd, nullptr);
    EXPECT_EQ(cmd_line_info.cmd_type, 0xA5A5A5A5u);
    EXPECT_EQ(cmd_line_info.is_chmode, 0xA5A5A5A5u);
    EXPECT_EQ(cmd_line_info.static_role, 0xA5A5A5A5u);
    // Set writes the keyword into the cleared field: nothing of the old bytes is left after it.
    set_cmd_line_info("show vlan", "show vlan", CLI_CMD_TYPE_EXEC, 0, 0);
    // The rest of the array is zero, so comparing its full size also checks the bytes after the
    // NUL, which a string comparison would skip.
    char expected[CMD_KEYWORD_SIZE] = "vlan";
    EXPECT_EQ(std::memcmp(cmd_line_info.keyword, expected, sizeof expected), 0);
}

TEST_F(MatchTest, HelpJoinsModeAndCommand)
{
    const std::string mode = std::string(CLI_FQ_CONFIG_PREFIX);
    reset_cmd_line_info();
    // For help the second argument is the mode path. The command is appended to it with no
    // separator added, and the result lives in the library's own buffer, not in the caller's text
    // as for an exec command.
    set_cmd_line_info("interface", mode.c_str(), CLI_CMD_TYPE_HELP, 0, 0);
    EXPECT_EQ(std::string(cmd_line_info.fq_cmd), mode + "interface");
    EXPECT_NE(cmd_line_info.fq_cmd, mode.c_str());
    EXPECT_EQ(cmd_line_info.cmd_type, CLI_CMD_TYPE_HELP);
    EXPECT_EQ(cmd_line_info.is_chmode, 0u);
    EXPECT_EQ(cmd_line_info.cmd_class, CMD_CLASS_CONFIG);
    EXPECT_STREQ(cmd_line_info.keyword, "interface");

    // The joined text keeps 1023 characters.
    const std::string long_cmd(2000, 'c');
    // The mode path uses up part of the 1023 characters, so it is the end of the command that gets
    // cut.
    set_cmd_line_info(long_cmd.c_str(), mode.c_str(), CLI_CMD_TYPE_HELP, 0, 0);
    EXPECT_EQ(std::string(cmd_line_info.fq_cmd), (mode + long_cmd).substr(0, CLI_HELP_FQ_CMD_SIZE - 1));

    // The help buffer may be handed back in: the next check still sees the right text.
    const std::string previous = cmd_line_info.fq_cmd;
    set_cmd_line_info("x", cmd_line_info.fq_cmd, CLI_CMD_TYPE_HELP, 0, 0);
    EXPECT_EQ(std::string(cmd_line_info.fq_cmd), (previous + "x").substr(0, CLI_HELP_FQ_CMD_SIZE - 1));
    // Now the buffer is the command, and its text has to move one place to the right; writing the
    // "a" first would destroy the character still to be read.
    set_cmd_line_info(cmd_line_info.fq_cmd, "a", CLI_CMD_TYPE_HELP, 0, 0);
    EXPECT_EQ(std::string(cmd_line_info.fq_cmd), ("a" + previous + "x").substr(0, CLI_HELP_FQ_CMD_SIZE - 1));
    // A text from inside the buffer, not at its start, is read before the buffer is written.
    set_cmd_line_info("s ip", mode.c_str(), CLI_CMD_TYPE_HELP, 0, 0);
    // The buffer holds the mode path and "s ip". The command points at that "s ip" and the mode at
    // the second character of the buffer, so the result is the path without its first character,
    // then "s ip" twice.
    set_cmd_line_info(cmd_line_info.fq_cmd + mode.size(), cmd_line_info.fq_cmd + 1, CLI_CMD_TYPE_HELP, 0, 0);
    EXPECT_EQ(std::string(cmd_line_info.fq_cmd), mode.substr(1) + "s ip" + "s ip");

    set_cmd_line_info("show", nullptr, CLI_CMD_TYPE_HELP, 0, 0);
    EXPECT_STREQ(cmd_line_info.fq_cmd, "show");
}

TEST_F(MatchTest, ClassificationTraces)
{
    const std::string fq = config_fq({"interface e1", "no shutdown"});
    TraceCapture trace;
    reset_cmd_line_info();
    set_cmd_line_info("no shutdown", fq.c_str(), CLI_CMD_TYPE_EXEC, 0, 0);
    // Three lines in order: the text as given, the same text with the part left after the
    // configuration prefix, and the word taken as token. That word is "interface" from the first
    // step, not the "shutdown" that was typed.
    EXPECT_EQ(trace.text(), "fq_cmd: '" + fq + "'\n" + "fq_cmd: '" + fq + "' cmd_line_str: 'interface e1" + "\x19" +
                                "no shutdown'\n" + "token: 'interface'\n");
}

TEST_F(MatchTest, AccessPredicates)
{
    prepare("show x", exec_fq("show x"), CLI_CMD_TYPE_EXEC, 0);
    // A show command needs read access, which a read rule and a read-write rule both cover.
    EXPECT_EQ(cmd_access_allows(ROLE_RULE_TYPE_READ), 1);
    EXPECT_EQ(cmd_access_allows(ROLE_RULE_TYPE_READ_WRITE), 1);
    EXPECT_EQ(cmd_access_allows(ROLE_RULE_TYPE_COMMAND), 1);
    EXPECT_EQ(cmd_access_allows(ROLE_RULE_TYPE_ACCESS_SCOPE), 1);
    EXPECT_EQ(cmd_access_allows(0), 0);
    // Ping, debug and clear count as read-write access, so a read rule does not cover them even
    // though they configure nothing.
    for (const char *cmd : {"ping x", "debug x", "clear x"}) {
        prepare(cmd, exec_fq(cmd), CLI_CMD_TYPE_EXEC, 0);
        EXPECT_EQ(cmd_access_allows(ROLE_RULE_TYPE_READ), 0) << cmd;
        EXPECT_EQ(cmd_access_allows(ROLE_RULE_TYPE_READ_WRITE), 1) << cmd;
        EXPECT_EQ(cmd_access_allows(ROLE_RULE_TYPE_COMMAND), 1) << cmd;
        EXPECT_EQ(cmd_access_allows(ROLE_RULE_TYPE_ACCESS_SCOPE), 1) << cmd;
    }
    EXPECT_EQ(cmd_access_kind(1), 1);
    EXPECT_EQ(cmd_access_kind(2), 2);
    EXPECT_EQ(cmd_access_kind(0), 0);
    EXPECT_EQ(cmd_access_kind(3), 0);
}

TEST_F(MatchTest, KeywordAndHelpVerb)
{
    // In help, a line that is just show, debug or clear gives 2, a partial match, because the
    // keyword can still follow; keyword_match gives 2 as well while none is typed. The same line
    // as an exec command gives 0, and so does help_verb_match once a second word is there.
    prepare("show", exec_fq(""), CLI_CMD_TYPE_HELP, 0);
    EXPECT_EQ(help_verb_match(), 2);
    EXPECT_EQ(keyword_match("bgp"), 2);
    prepare("show", exec_fq("show"), CLI_CMD_TYPE_EXEC, 0);
    EXPECT_EQ(help_verb_match(), 0);
    EXPECT_EQ(keyword_match("bgp"), 0);
    for (const char *verb : {"debug", "clear"}) {
        prepare(verb, exec_fq(""), CLI_CMD_TYPE_HELP, 0);
        EXPECT_EQ(help_verb_match(), 2) << verb;
    }
    prepare("show ip", exec_fq(""), CLI_CMD_TYPE_HELP, 0);
    EXPECT_EQ(help_verb_match(), 0);

    prepare("show ip bgp", exec_fq("show ip bgp"), CLI_CMD_TYPE_EXEC, 0);
    // The keyword is compared as a whole word: "i" is too short and "ipv6" too long for "ip".
    EXPECT_EQ(keyword_match("ip"), 1);
    EXPECT_EQ(keyword_match("i"), 0);
    EXPECT_EQ(keyword_match("ipv6"), 0);
    EXPECT_EQ(keyword_match(nullptr), 0);
}

}  // namespace
