// The rule pattern matcher against commands in cmd_line_info: every rule of step matching,
// the wildcard, the mode-path filter, the configuration kinds and the limits of the lists.
#include <string>
#include <vector>

#include "match_fixture.hpp"

namespace {

using match_test::config_fq;
using match_test::exec_fq;
using match_test::MatchTest;
using match_test::TraceCapture;

// The mode strings are built piece by piece because a hex escape takes as many hex digits as
// follow it: "\x19ex" would swallow the "e". Each string ends in 0x19, so appending a command to
// it gives a complete fully qualified command whose last step is that command.
const std::string kExec = std::string("\x19") + "ex" + "\x19";
const std::string kConf = std::string("\x19") + "ex" + "\x19" + "conf" + "\x19";
const std::string kIntf = kConf + "interface ethernet1/1" + "\x19";

constexpr uint32_t kRun = CLI_CMD_TYPE_EXEC;
constexpr uint32_t kHelp = CLI_CMD_TYPE_HELP;

// One row of the tables below. The name shows up only in failure output, through PrintTo; no name
// generator is passed to the suites, so gtest numbers the tests.
struct Case {
    const char *name;
    const char *pattern;
    std::string mode;  // the mode part of the fully qualified command, ending in 0x19
    const char *cmd;   // the command, last step
    uint32_t kind;
    // 1 marks a command that enters a sub-mode. It changes the answer for the same text: "config t
    // ; interface * ;" against "interface ethernet1/1" gives 0 with 1 here and 1 with 0, because a
    // pattern confined by its last ";" covers the step itself but not the entry into the mode.
    uint32_t chmode;
    // 1 drops a leading "no " from the last step before comparing; earlier steps keep theirs, and
    // a last step without "no " is left as it is.
    int strip_no;
    // 0 is no match and 1 a match. 2 means an online-help line stopped partway through a pattern
    // step, and 3 that the command leads into the mode path of a longer pattern.
    int expected;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failure would dump the raw bytes of the struct.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

// Deriving from MatchTest resets the process-wide state around each row, so no row depends on the
// ones before it.
class PatternTable : public MatchTest, public ::testing::WithParamInterface<Case> {};

TEST_P(PatternTable, Status)
{
    const Case &c = GetParam();
    // A help request hands over only the mode part; set_cmd_line_info joins the command.
    prepare(c.cmd, c.kind == kHelp ? c.mode : c.mode + c.cmd, c.kind, c.chmode);
    // The command is not an argument: match_rule_pattern reads it from cmd_line_info, so prepare
    // has to run first. The fixture keeps its own copies of both strings, which keeps the pointers
    // handed over there valid during the match.
    EXPECT_EQ(match_rule_pattern(c.pattern, c.strip_no), c.expected)
        << "pattern '" << c.pattern << "' command '" << c.cmd << "'";
}

const char *const kAclRule = "config t ; interface * ; ip access-group *";

// Matching inside a single exec step. A pattern word fits a command word that begins with it, so
// "ip" fits "ipv6" but "version" does not fit "ver". Words left over on either side fail unless a
// wildcard takes them. In the no-backtrack row the wildcard settles on the last "a" of "show a b
// a", which leaves nothing for "b", although the first "a" would have fitted.
INSTANTIATE_TEST_SUITE_P(
    Words, PatternTable,
    ::testing::Values(
        Case{"WildcardAtEndMatchesZeroWords", "show vrf *", kExec, "show vrf", kRun, 0, 0, 1},
        Case{"WildcardAtEndMatchesMany", "show vrf *", kExec, "show vrf management detail", kRun, 0, 0, 1},
        Case{"PatternWordCoversLongerWord", "show ip", kExec, "show ipv6", kRun, 0, 0, 1},
        Case{"PatternEndsBeforeCommand", "show ip", kExec, "show ip route", kRun, 0, 0, 0},
        Case{"CommandWordShorterThanPattern", "show version", kExec, "show ver", kRun, 0, 0, 0},
        Case{"CommandEndsBeforePattern", "show ip route", kExec, "show ip", kRun, 0, 0, 0},
        Case{"DifferentWord", "show ip *", kExec, "show clock", kRun, 0, 0, 0},
        Case{"WordThenWildcardWithoutBlank", "show ip*", kExec, "show ipv6 route", kRun, 0, 0, 1},
        Case{"MiddleWildcardZeroWords", "show * detail", kExec, "show detail", kRun, 0, 0, 1},
        Case{"MiddleWildcardOneWord", "show * detail", kExec, "show vrf detail", kRun, 0, 0, 1},
        Case{"MiddleWildcardWordMissing", "show * detail", kExec, "show vrf brief", kRun, 0, 0, 0},
        Case{"MiddleWildcardPrefixWord", "show * det", kExec, "show vrf detail", kRun, 0, 0, 1},
        Case{"MiddleWildcardTakesLastFit", "show * a", kExec, "show a x a", kRun, 0, 0, 1},
        // The wildcard commits to the last fitting word and never backtracks.
        Case{"MiddleWildcardNoBacktrack", "show * a b *", kExec, "show a b a", kRun, 0, 0, 0},
        Case{"MiddleWildcardWordAfterMatch", "show * detail", kExec, "show vrf detail x", kRun, 0, 0, 0},
        Case{"TwoWildcards", "show * * x", kExec, "show a b x", kRun, 0, 0, 1},
        Case{"PipeEndsCommand", "show running-config", kExec, "show running-config | include x", kRun, 0, 0, 1},
        Case{"RedirectEndsCommand", "show running-config", kExec, "show running-config > file", kRun, 0, 0, 1},
        Case{"AppendEndsCommand", "show running-config", kExec, "show running-config >> file", kRun, 0, 0, 1},
        Case{"CrMarkerEndsCommand", "show version", kExec, "show version <CR>", kRun, 0, 0, 1},
        Case{"UnreadableCharacterNoWord", "show x", kExec, "show \"x\"", kRun, 0, 0, 0},
        Case{"UnreadableCharacterUnderWildcard", "show *", kExec, "show \"x\"", kRun, 0, 0, 1},
        Case{"EmptyPattern", "", kExec, "show version", kRun, 0, 0, 0}));

// Steps are compared in pairs from the configuration step on. When the pattern runs out first, it
// covers the deeper command: "config t ; interface *" gives 1 for "shutdown" inside the interface.
// A last ";" turns that off, and a lone "config t" covers nothing below it. When the command runs
// out first and changes mode, the answer is 3.
INSTANTIATE_TEST_SUITE_P(
    ModePath, PatternTable,
    ::testing::Values(
        Case{"CommandInSubMode", kAclRule, kIntf, "ip access-group acl1 in", kRun, 0, 0, 1},
        Case{"NegatedStripped", kAclRule, kIntf, "no ip access-group acl1 in", kRun, 0, 1, 1},
        Case{"NegatedNotStripped", kAclRule, kIntf, "no ip access-group acl1 in", kRun, 0, 0, 0},
        Case{"OtherCommandInSubMode", kAclRule, kIntf, "shutdown", kRun, 0, 0, 0},
        Case{"EnteringLeadsIntoPattern", kAclRule, kConf, "interface ethernet1/1", kRun, 1, 0, 3},
        Case{"EnteringMatchesSubModePattern", "config t ; interface *", kConf, "interface ethernet1/1", kRun, 1, 0,
             1},
        Case{"SubModePatternCoversInside", "config t ; interface *", kIntf, "shutdown", kRun, 0, 0, 1},
        Case{"SubModePatternCoversDeeper", "config t ; interface *", kIntf + "sub\x19", "x", kRun, 0, 0, 1},
        Case{"ConfinedPatternNotInside", "config t ; interface * ;", kIntf, "shutdown", kRun, 0, 0, 0},
        Case{"ConfinedPatternTrailingBlanks", "config t ; interface * ;  ", kIntf, "shutdown", kRun, 0, 0, 0},
        Case{"ConfinedPatternNotEntering", "config t ; interface * ;", kConf, "interface ethernet1/1", kRun, 1, 0,
             0},
        Case{"ConfinedPatternSameStepNoChmode", "config t ; interface * ;", kConf, "interface ethernet1/1", kRun, 0,
             0, 1},
        Case{"ConfigStepAloneCoversNothing", "config t", kIntf, "shutdown", kRun, 0, 0, 0},
        Case{"ConfigStepAloneNotConfigCommand", "config t", kConf, "hostname x", kRun, 0, 0, 0},
        Case{"ConfigStepLeadsIntoConfig", "config t ; hostname *", kExec, "configure terminal", kRun, 1, 0, 3},
        Case{"ConfigCommand", "conf t ; hostname *", kConf, "hostname sw1", kRun, 0, 0, 1},
        Case{"NoBlankBeforeSemicolonNotConfig", "config t; ip arp *", kConf, "ip arp x", kRun, 0, 0, 0},
        Case{"ExecPatternNotConfigCommand", "hostname *", kConf, "hostname sw1", kRun, 0, 0, 0},
        Case{"StripOnlyTheLastStep", "config t ; interface * ; shutdown", kConf + "no interface e1\x19", "shutdown",
             kRun, 0, 1, 0},
        Case{"StripWithoutNo", "config t ; interface * ; shutdown", kIntf, "shutdown", kRun, 0, 1, 1}));

// For online help the last typed word may be shorter than the pattern word, the reverse of a full
// match: "acc" fits "access-group", while "show ipv6" no longer fits "show ip" without a wildcard.
// Text that ends inside a step gives 2, and a whole step that leads into a longer pattern gives 3
// even with chmode 0.
INSTANTIATE_TEST_SUITE_P(
    OnlineHelp, PatternTable,
    ::testing::Values(
        Case{"StopsInsidePatternStep", kAclRule, kIntf, "ip", kHelp, 0, 0, 2},
        Case{"StopsInsideWord", "config t ; interface * ; ip access-group * in", kIntf, "ip acc", kHelp, 0, 0, 2},
        // After a partly typed word the wildcard that ends the step takes the empty rest.
        Case{"PartWordThenEndWildcard", kAclRule, kIntf, "ip acc", kHelp, 0, 0, 1},
        Case{"WrongWord", kAclRule, kIntf, "ip foo", kHelp, 0, 0, 0},
        Case{"WholeStepTyped", kAclRule, kIntf, "ip access-group acl1", kHelp, 0, 0, 1},
        Case{"StopsBeforeWildcardWord", "show * detail", kExec, "show vrf", kHelp, 0, 0, 2},
        Case{"WordLongerThanPatternNeedsWildcard", "show ip", kExec, "show ipv6", kHelp, 0, 0, 0},
        Case{"WordLongerThanPatternThenWildcard", "show ip*", kExec, "show ipv6", kHelp, 0, 0, 1},
        Case{"HelpIntoSubMode", kAclRule, kConf, "interface ethernet1/1", kHelp, 0, 0, 3}));

// The configuration step of a configuration-mode command depends on the session.
class ConfigKind : public MatchTest {
protected:
    // Prepares the command afresh on each call, so a test can change the role or the session
    // between two calls and see the effect. The fully qualified text stays the same throughout;
    // only the process-wide state decides which configuration step it gets.
    int match(const char *pattern)
    {
        prepare("shutdown", config_fq({"interface ethernet1/1", "shutdown"}), kRun, 0);
        return match_rule_pattern(pattern, 0);
    }
    // Reads what the latest match left in the element list, so it is meaningful only after a call
    // of match().
    std::string first_element() const { return cmd_line_info.cmd_elems.elems[0]; }
};

TEST_F(ConfigKind, TerminalModeIsConfigT)
{
    EXPECT_EQ(match("config t ; interface *"), 1);
    EXPECT_EQ(first_element(), "config t");
    EXPECT_EQ(match("config s ; interface *"), 0);
}

TEST_F(ConfigKind, SessionModeIsConfigS)
{
    // The terminal bit has to be cleared, not just the session bit added, because the terminal bit
    // wins when both are set.
    cli_user_static_role = (cli_user_static_role & ~match_test::kConfigTerminal) | match_test::kConfigSession;
    EXPECT_EQ(match("config t ; interface *"), 0);
    EXPECT_EQ(first_element(), "config s");
    EXPECT_EQ(match("config s ; interface *"), 1);
    // Comparing words by prefix alone would fail here, since "configure" is longer than the
    // "config" of the command's step "config s". Configure commands in a pattern are recognised by
    // their form, which is also why the extra "name" in the next pattern does no harm.
    EXPECT_EQ(match("configure session ; interface *"), 1);
    EXPECT_EQ(match("conf s name ; interface *"), 1);
}

TEST_F(ConfigKind, TerminalBitWinsOverSessionBit)
{
    cli_user_static_role |= match_test::kConfigSession;
    EXPECT_EQ(match("config t ; interface *"), 1);
}

TEST_F(ConfigKind, NoModeBitIsConfigT)
{
    cli_user_static_role &= ~(match_test::kConfigTerminal | match_test::kConfigSession);
    EXPECT_EQ(match("config t ; interface *"), 1);
}

TEST_F(ConfigKind, SyncSessionsAndIgnoreFlagAreConfigSync)
{
    // With no sync session this role yields "config s", as the session test above shows, so
    // "config sync" below can come only from the session kind or the ignore flag.
    cli_user_static_role = (cli_user_static_role & ~match_test::kConfigTerminal) | match_test::kConfigSession;
    for (cli_platform_config_session_t kind :
         {CLI_PLATFORM_SESSION_CONFIG_SYNC, CLI_PLATFORM_SESSION_SWITCH_PROFILE,
          CLI_PLATFORM_SESSION_SWITCH_PROFILE_IMPORT}) {
        // Clears the session set by the previous round, so that each kind is tested alone.
        cli_platform_reset();
        ASSERT_EQ(cli_platform_set_config_session(kind, 1), 0);
        EXPECT_EQ(match("config sync ; interface *"), 1) << kind;
        EXPECT_EQ(first_element(), "config sync");
        EXPECT_EQ(match("config t ; interface *"), 0) << kind;
        // Words match by prefix: a "config s" step covers the "config sync" step too.
        EXPECT_EQ(match("config s ; interface *"), 1) << kind;
    }
    // Removes the last session, leaving g_cli_ignore_ssn as the only cause of the "config sync"
    // step. The fixture sets the flag back to 0 after the test.
    cli_platform_reset();
    g_cli_ignore_ssn = 1;
    EXPECT_EQ(match("config sync ; interface *"), 1);
    EXPECT_EQ(match("config t ; interface *"), 0);
}

TEST_F(ConfigKind, ConfigureTypedAtExecLevel)
{
    // At exec level the typed configure command is itself the first step, so here a lone "config
    // t" matches, and the list holds one element.
    prepare("config terminal", exec_fq("config terminal"), kRun, 0);
    EXPECT_EQ(match_rule_pattern("config t", 0), 1);
    EXPECT_EQ(cmd_line_info.cmd_elems.count, 1u);
    // A ";" inside the typed line separates steps as it does in a pattern: "fspf enable" becomes
    // the second step and is compared with "fspf *".
    prepare("configure terminal ; fspf enable", exec_fq("configure terminal ; fspf enable"), kRun, 0);
    EXPECT_EQ(match_rule_pattern("conf t ; fspf *", 0), 1);
    // The typed words decide the kind of configuration, not the role: the role still has its
    // terminal bit, yet "config t" fails.
    prepare("config sync", exec_fq("config sync"), kRun, 0);
    EXPECT_EQ(match_rule_pattern("config sync", 0), 1);
    EXPECT_EQ(match_rule_pattern("config t", 0), 0);
}

using RuleMatch = MatchTest;

TEST_F(RuleMatch, ElementListHoldsTheCommandAfterAMatch)
{
    prepare("no ip access-group acl1 in", config_fq({"interface ethernet1/1", "no ip access-group acl1 in"}), kRun,
            0);
    ASSERT_EQ(match_rule_pattern(kAclRule, 1), 1);
    // A reference, not a copy: the checks after the second match read the list as that match
    // rewrote it.
    const cmd_elem_list_t &e = cmd_line_info.cmd_elems;
    ASSERT_EQ(e.count, 3u);
    EXPECT_STREQ(e.elems[0], "config t");
    EXPECT_STREQ(e.elems[1], "interface ethernet1/1");
    EXPECT_STREQ(e.elems[2], "ip access-group acl1 in");
    EXPECT_STREQ(e.elems[3], "");
    // Every match cuts the command again, with its own strip_no.
    ASSERT_EQ(match_rule_pattern(kAclRule, 0), 0);
    EXPECT_STREQ(e.elems[2], "no ip access-group acl1 in");
    // The caller's text is only read.
    EXPECT_EQ(std::string(cmd_line_info.fq_cmd), config_fq({"interface ethernet1/1", "no ip access-group acl1 in"}));
}

TEST_F(RuleMatch, CommandWithoutStepsMatchesNothing)
{
    // No step to compare: the command leads into no pattern's mode path.
    for (const char *fq : {"", "\x19", "\x19" "ex" "\x19"}) {
        // The three texts are empty, a lone separator, and a mode path with nothing after it. The
        // separate command argument does not fill the gap, since it is joined to the path only for
        // online help.
        prepare("show version", fq, kRun, 0);
        EXPECT_EQ(match_rule_pattern("show *", 0), 0) << "fq of " << std::strlen(fq) << " bytes";
        EXPECT_EQ(match_rule_pattern(kAclRule, 0), 0);
    }
    reset_cmd_line_info();
    EXPECT_EQ(match_rule_pattern("show *", 0), 0);
    EXPECT_EQ(match_rule_pattern(nullptr, 0), 0);
}

TEST_F(RuleMatch, TracesOfOneMatch)
{
    prepare("show x", exec_fq("show x"), kRun, 0);
    // Created after prepare, so only output of the match itself is collected.
    TraceCapture trace;
    EXPECT_EQ(match_rule_pattern("show *", 0), 1);
    // text() closes the stream first, which flushes it and makes the buffer and its length valid;
    // traces after this point are lost. The whole text is compared, so the token codes are pinned
    // too: 1 for the end of a line, 2 for a word and 3 for a wildcard.
    EXPECT_EQ(trace.text(),
              "remainder: 'show x'\n"
              "Comparing regex: show *, command: show x\n"
              "Comparing, regex=show, command=show, match_type=1, regex_token_info.type=2, cmd_token_info.type=2\n"
              "Comparing, regex=*, command=x, match_type=1, regex_token_info.type=3, cmd_token_info.type=2\n"
              "Comparing, regex=<eol>, command=<eol>, match_type=1, regex_token_info.type=1, "
              "cmd_token_info.type=1\n"
              "Regex command line match regex: show *, command: show x\n"
              "last idx:1 match status:1 online help match:no cmd line count:1 regex count:1 is chmode:0\n"
              "filtered match status:1\n");
}

TEST_F(RuleMatch, TracesOfWildcardAndHelp)
{
    TraceCapture trace;
    // Compares one step directly, pattern first, without cmd_line_info. The wildcard takes "vrf",
    // the search for "detail" finds no further word, and under help rules that is a partial match.
    EXPECT_EQ(match_cmd_elem("show * detail", "show vrf", CLI_MATCH_TYPE_HELP), 2);
    EXPECT_EQ(trace.text(),
              "Comparing regex: show * detail, command: show vrf\n"
              "Comparing, regex=show, command=show, match_type=2, regex_token_info.type=2, cmd_token_info.type=2\n"
              "Comparing, regex=*, command=vrf, match_type=2, regex_token_info.type=3, cmd_token_info.type=2\n"
              "regex=detail cmd=vrf match_type=2\n"
              "Regex command line partial match regex: show * detail, command: show vrf\n");
}

TEST_F(RuleMatch, NoMatchTrace)
{
    TraceCapture trace;
    EXPECT_EQ(match_cmd_elem("show ip", "show clock", CLI_MATCH_TYPE_FULL), 0);
    // Only the closing line is looked for, so the token lines before it may change without failing
    // this test.
    const std::string t = trace.text();
    EXPECT_NE(t.find("Regex command line no match regex: show ip, command: show clock\n"), std::string::npos) << t;
}

TEST_F(RuleMatch, NoTraceWithoutBit)
{
    // A filter with a different bit set shows that the role bit is tested by itself, not merely
    // that the filter is nonzero. No trace stream is set here, so stdout is watched instead.
    g_cli_lib_debug_filter = CLI_TRACE_BIT_PRE_VERIFY;
    prepare("show x", exec_fq("show x"), kRun, 0);
    testing::internal::CaptureStdout();
    // EXPECT rather than ASSERT matters here: leaving the test early would skip GetCapturedStdout,
    // and stdout would stay redirected for later tests.
    EXPECT_EQ(match_rule_pattern("show *", 0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// ---- cli_regex_match ----

struct RegexCase {
    const char *pattern;
    std::string fq;
    int expected;
};

class RegexMatch : public MatchTest, public ::testing::WithParamInterface<RegexCase> {};

TEST_P(RegexMatch, Exact)
{
    const RegexCase &c = GetParam();
    // Help is planted to show that full-match rules still apply: "show ip" against "show i" must
    // give 0, although a typed "i" would fit "ip" in online help.
    cmd_line_info.cmd_type = kHelp;  // cli_regex_match ignores cmd_line_info
    EXPECT_EQ(cli_regex_match(c.pattern, c.fq.c_str()), c.expected) << c.pattern;
}

// Here both sides need the same number of steps. "config t ; interface *" does not cover
// "shutdown" inside the interface, as it would in match_rule_pattern, and a "no " is never
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegexMatch,
    ::testing::Values(RegexCase{"config t ; interface *", config_fq({"interface ethernet1/1"}), 1},
                      RegexCase{"config t ; interface *", config_fq({"interface ethernet1/1", "shutdown"}), 0},
                      RegexCase{"config t ; interface * ; shutdown", config_fq({"interface e1", "shutdown"}), 1},
                      RegexCase{"config t ; interface * ; shutdown", config_fq({"interface e1", "no shutdown"}), 0},
                      RegexCase{"show ip *", exec_fq("show ip route"), 1},
                      RegexCase{"show ip", exec_fq("show i"), 0},
                      RegexCase{"", "", 0}));

TEST_F(RuleMatch, RegexMatchLeavesCmdLineInfo)
{
    // The match fills the element list first, so the byte comparison at the end would notice if
    // cli_regex_match cut its command into that shared list. The two calls also differ in their
    // answer for the same texts: 1 for the rule match, which covers the sub-mode, and 0 for the
    // exact one.
    prepare("shutdown", config_fq({"interface ethernet1/1", "shutdown"}), kRun, 0);
    ASSERT_EQ(match_rule_pattern("config t ; interface *", 0), 1);
    const cmd_line_info_t before = cmd_line_info;
    EXPECT_EQ(cli_regex_match("config t ; interface *", cmd_line_info.fq_cmd), 0);
    EXPECT_EQ(std::memcmp(&before, &cmd_line_info, sizeof before), 0);
}

// ---- limits: more than 16 steps, long steps, long words ----

std::string many_steps(int n)
{
    // The separator goes before each step, so the last one ends the text like a typed command. The
    // configuration step counts as well: n gives n + 1 steps once cut.
    std::string fq = std::string("\x19") + "ex" + "\x19" + "conf";
    for (int i = 0; i < n; ++i)
        fq += "\x19step" + std::to_string(i);
    return fq;
}

// The matching pattern for many_steps(n), also n + 1 steps long, with blanks around each ";"
// because "config t;" is not recognised as a configuration step.
std::string pattern_of_steps(int n)
{
    std::string p = "config t";
    for (int i = 0; i < n; ++i)
        p += " ; step" + std::to_string(i);
    return p;
}

TEST_F(RuleMatch, DeepCommandKeepsSixteenSteps)
{
    // 31 steps with the configuration step. The list keeps "config t" at index 0 and step0 to
    // step14 at 1 to 15, so the rest, including the typed "step29", is not in it.
    prepare("step29", many_steps(30), kRun, 0);
    // A pattern of a sub-mode still covers the commands below it.
    EXPECT_EQ(match_rule_pattern("config t ; step0 *", 0), 1);
    const cmd_elem_list_t &e = cmd_line_info.cmd_elems;
    EXPECT_EQ(e.count, static_cast<uint32_t>(CMD_ELEM_MAX));
    EXPECT_STREQ(e.elems[CMD_ELEM_MAX - 1], "step14");
    // A pattern that confines itself does not.
    EXPECT_EQ(match_rule_pattern("config t ; step0 * ;", 0), 0);
}

TEST_F(RuleMatch, StepsBeyondSixteenOnBothSidesNoMatch)
{
    // Both sides have 21 steps with identical text, yet the answer is 0: steps past the sixteenth
    // cannot be compared, so they are not taken as equal. With 15 numbered steps both sides have
    // exactly sixteen, and the match succeeds.
    prepare("step19", many_steps(20), kRun, 0);
    EXPECT_EQ(match_rule_pattern(pattern_of_steps(20).c_str(), 0), 0);
    EXPECT_EQ(cli_regex_match(pattern_of_steps(20).c_str(), many_steps(20).c_str()), 0);
    // Up to sixteen steps on each side are compared in full.
    EXPECT_EQ(cli_regex_match(pattern_of_steps(15).c_str(), many_steps(15).c_str()), 1);
}

TEST_F(RuleMatch, LongPatternLeadsShallowCommandIntoItsPath)
{
    // Three steps against a pattern of 21. The three agree and the command changes mode, so the
    // answer is 3: the pattern's excess length does not prevent it, because the command ends well
    // before the limit.
    prepare("step1", many_steps(2), kRun, 1);
    EXPECT_EQ(match_rule_pattern(pattern_of_steps(20).c_str(), 0), 3);
}

TEST_F(RuleMatch, LongStepIsMatchedWhole)
{
    // Long enough to push "end" far past what the element list keeps, so telling "end" from
    // "other" requires the full text of the step.
    const std::string text(300, 'x');
    const std::string cmd = "description " + text + " end";
    prepare(cmd, config_fq({"interface ethernet1/1", cmd}), kRun, 0);
    // Words past the 128th character still count.
    EXPECT_EQ(match_rule_pattern("config t ; interface * ; description * end", 0), 1);
    EXPECT_EQ(match_rule_pattern("config t ; interface * ; description * other", 0), 0);
    // The element list keeps 128 characters of the step.
    const char *elem = cmd_line_info.cmd_elems.elems[2];
    // One less than the array size, as the last byte is the terminator. The cut falls among the
    // x's, so " end" is missing from the list although the match saw it.
    EXPECT_EQ(std::strlen(elem), static_cast<size_t>(CMD_ELEM_SIZE - 1));
    EXPECT_EQ(std::string(elem), cmd.substr(0, CMD_ELEM_SIZE - 1));
}

TEST_F(RuleMatch, LongWordsAreComparedWhole)
{
    // The two words differ only in their 201st character. If words were cut to a shorter length
    // before comparing, both would look alike and the second check would give 1 instead of 0. The
    // third gives 1 because the shorter pattern word is a prefix of the command word.
    const std::string word(200, 'a');
    const std::string other = word + "b";
    EXPECT_EQ(match_cmd_elem(("show " + word).c_str(), ("show " + word).c_str(), CLI_MATCH_TYPE_FULL), 1);
    EXPECT_EQ(match_cmd_elem(("show " + other).c_str(), ("show " + word).c_str(), CLI_MATCH_TYPE_FULL), 0);
    EXPECT_EQ(match_cmd_elem(("show " + word).c_str(), ("show " + other).c_str(), CLI_MATCH_TYPE_FULL), 1);
}

TEST_F(RuleMatch, NullSteps)
{
    // A null step behaves as an empty one: two empty steps match, and "show" against nothing fails
    // in a full match but is partial in online help. cli_regex_match differs, giving 0 for two
    // nulls just as it does for two empty texts.
    EXPECT_EQ(match_cmd_elem(nullptr, nullptr, CLI_MATCH_TYPE_FULL), 1);
    EXPECT_EQ(match_cmd_elem("show", nullptr, CLI_MATCH_TYPE_FULL), 0);
    EXPECT_EQ(match_cmd_elem("show", nullptr, CLI_MATCH_TYPE_HELP), 2);
    EXPECT_EQ(cli_regex_match(nullptr, nullptr), 0);
}

}  // namespace
