// The early refusals and the memos of the matcher, each on cases where it must refuse (or
// hit) and on cases next to them where it must decide nothing (or miss): a refusal that
// refuses one case too few fails the first kind, one that refuses one case too many the
// second. Whole checks on the same edges are in match_fast_road_edges_test.cpp; the
// random differential tests of match_eval_scope_test.cpp compare both roads.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "match/cut_command.hpp"
#include "match/eval_scope.hpp"
#include "match/feature_memo.hpp"
#include "match/feature_refusal.hpp"
#include "match/refusals.hpp"
#include "match_fixture.hpp"

namespace {

using match_test::config_fq;
using match_test::exec_fq;

constexpr uint32_t kFull = CLI_CMD_TYPE_EXEC;
constexpr uint32_t kHelp = CLI_CMD_TYPE_HELP;

// A rule text field holding the pattern, zero-filled past it as rules are.
struct Field {
    char text[ROLE_RULE_STR_SIZE] = {};
    explicit Field(const std::string &pattern) { std::snprintf(text, sizeof text, "%s", pattern.c_str()); }
    std::string_view view() const { return cli::bounded_view(text); }
};

class Refusals : public match_test::MatchTest {
protected:
    void SetUp() override
    {
        MatchTest::SetUp();
        if (!cli::kShortcuts)
            GTEST_SKIP() << "built without shortcuts: nothing is refused early";
    }
    void TearDown() override
    {
        scope_.reset();
        MatchTest::TearDown();
    }

    // The scope's cut of the command (strip_no picks the cut without a last "no ").
    cli::CutCommand &cut(const std::string &cmd, const std::string &fq, uint32_t type, bool strip_no = false)
    {
        scope_.reset();
        // An online-help line is joined to the mode path by the library itself.
        prepare(cmd, type == kHelp ? fq.substr(0, fq.size() - cmd.size()) : fq, type, 0);
        scope_.emplace();
        cli::CutCommand *c = cli::peek_scoped_command(strip_no);
        EXPECT_NE(c, nullptr);
        return *c;
    }

    std::optional<cli::RuleEvalScope> scope_;
};

struct RefusalCase {
    std::string pattern;
    std::string cmd;  // for configuration commands, the steps after the configuration step
    bool config;      // cmd is given in configuration mode, inside "interface ethernet1/1"
    uint32_t type;
    bool refused;
};

std::string fq_of(const RefusalCase &c)
{
    return c.config ? config_fq({"interface ethernet1/1", c.cmd}) : exec_fq(c.cmd);
}

// Every path of probe_refuses: the first byte, the first step's probe (inside a word, on a
// joining blank, past the last word, a probe cut at 32 bytes), the common configure forms
// with the configuration step's status and the second step's probe, the guard against
// patterns that may open with a configure command, and the cheap tests with the quick words.
TEST_F(Refusals, ProbeRefusesExactlyThePatternsWhoseFirstWordsFail)
{
    const std::vector<RefusalCase> cases = {
        // first byte
        {"ip route", "show interface brief", false, kFull, true},
        {"ip route", "show interface brief", false, kHelp, true},
        {"*", "show interface brief", false, kFull, false},
        {" ip route", "show interface brief", false, kFull, false},
        {";show", "show interface brief", false, kFull, false},
        // the first step's probe
        {"show ip", "show interface brief", false, kFull, true},
        {"show ip", "show interface brief", false, kHelp, true},
        {"show int", "show interface brief", false, kFull, false},
        {"show interface", "show interface brief", false, kFull, false},
        {"show interfaces", "show interface brief", false, kFull, true},
        {"show interfaces", "show interface brief", false, kHelp, false},
        {"show interface briefs", "show interface brief", false, kFull, true},
        {"show interface briefs", "show interface brief", false, kHelp, false},
        {"show interface brief x", "show interface brief", false, kFull, false},
        // online help past a pattern word longer than the command word: the next pair
        {"show interfaces x", "show interface brief", false, kHelp, true},
        {"show interfaces  bx *", "show interface brief", false, kHelp, true},
        {"show interfaces br", "show interface brief", false, kHelp, false},
        {"show interfaces brie", "show interface brief", false, kHelp, false},
        {"show interfaces briefs", "show interface brief", false, kHelp, false},
        {"show interfaces *", "show interface brief", false, kHelp, false},
        {"show interfaces* x", "show interface brief", false, kHelp, false},
        {"show interfaces\tx", "show interface brief", false, kHelp, true},
        {"show interfaces briefly x", "show interface brief x", false, kHelp, false},
        {"show interfaces briefly y", "show interface brief x", false, kHelp, true},
        // ... as far as the probe's 33 readable characters reach: a next word that begins on
        // the last of them is compared; one that begins past them, or a longer word that runs
        // over the last of them, decides nothing
        {"show interfaces                 x", "show interface brief", false, kHelp, true},
        {"show interfaces                  x", "show interface brief", false, kHelp, false},
        {"show interfacesxxxxxxxxxxxxxxxx x", "show interface brief", false, kHelp, true},
        {"show interfacesxxxxxxxxxxxxxxxxx x", "show interface brief", false, kHelp, false},
        {"show interfacesxxxxxxxxxxxxxxxxxxxx x", "show interface brief", false, kHelp, false},
        {"show *", "show interface brief", false, kFull, false},
        {"show  interface", "show interface brief", false, kFull, false},
        {"show running-config interface ethernet1/1", "show running-config interface ethernet1/1", false, kFull,
         false},
        {"show running-config interface ethernet1/2", "show running-config interface ethernet1/1", false, kFull,
         false},
        {"show running-config interface ex", "show running-config interface ethernet1/1", false, kFull, true},
        // common configure forms: the configuration step's status, then the second step's probe
        {"config t ; vlan *", "shutdown", true, kFull, true},
        {"config t ; interface *", "shutdown", true, kFull, false},
        {"config t ; interfaces *", "shutdown", true, kFull, true},
        {"config s ; interface *", "shutdown", true, kFull, true},
        {"config t ; vlan *", "shutdown", true, kHelp, true},
        // patterns that may open with a configure command are not judged on the first probe
        {"configure terminal ; interface *", "configure terminal", false, kFull, false},
        {"conf ; x", "configure terminal", false, kFull, false},
        // the quick words: full checks only
        {"copy startup-config x", "copy running-config startup-config", false, kFull, true},
        {"copy running-config startup-configs", "copy running-config startup-config", false, kFull, false},
        {"copy run startup-config", "copy running-config startup-config", false, kFull, false},
        {"copy running-config", "copy run startup-config", false, kFull, true},
        {"copy running-config", "copy run startup-config", false, kHelp, false},
        {"copyx running-config", "copy run startup-config", false, kFull, false},
        {"conf x", "conf t", false, kFull, false},
    };
    for (const RefusalCase &c : cases) {
        cli::CutCommand &cmd = cut(c.cmd, fq_of(c), c.type);
        const Field f(c.pattern);
        EXPECT_EQ(cli::probe_refuses(f.text, sizeof f.text, cmd), c.refused)
            << "'" << c.pattern << "' against '" << c.cmd << "' type " << c.type;
        // With the first step's probe built, the same answer.
        (void)cmd.probe(0);
        EXPECT_EQ(cli::probe_refuses(f.text, sizeof f.text, cmd), c.refused)
            << "'" << c.pattern << "' against '" << c.cmd << "' type " << c.type << ", probe built";
    }
}

// The first words read from the pattern's text (pattern_may_match), past the probe's reach.
TEST_F(Refusals, FirstWordsFromTheTextRefuseExactlyWhatFailsTheFirstSteps)
{
    const std::vector<RefusalCase> cases = {
        {"show interface brie", "show interface brief", false, kFull, false},
        {"show interface briefs", "show interface brief", false, kFull, true},
        {"show interface bx", "show interface brief", false, kHelp, true},
        {"show interface briefs", "show interface brief", false, kHelp, false},
        {"show interface b", "show interface brief", false, kHelp, false},
        {"show running-config interface ethernet1/2", "show running-config interface ethernet1/1", false, kFull,
         true},
        {"show running-config interface ethernet1/1", "show running-config interface ethernet1/1", false, kFull,
         false},
        {"show running-config interface ethernet1/1x", "show running-config interface ethernet1/1", false, kFull,
         true},
        {"show running-config interface ethernet1/1x", "show running-config interface ethernet1/1", false, kHelp,
         false},
        {"show * x", "show interface brief", false, kFull, false},
        // configure commands: a known one by the configuration step's status and the second
        // step's words, any other form of "configure" decides nothing
        {"conf t ; x", "configure terminal", false, kFull, false},
        {"config s ; x", "configure terminal", false, kFull, true},
        {"configure terminal ; x", "configure terminal", false, kFull, false},
        {"config t ; vlan 1", "shutdown", true, kFull, true},
        {"config t ; interface ethernet1/1", "shutdown", true, kFull, false},
        {"config t ; interface ethernet1/2", "shutdown", true, kFull, true},
    };
    for (const RefusalCase &c : cases) {
        cli::CutCommand &cmd = cut(c.cmd, fq_of(c), c.type);
        const Field f(c.pattern);
        const int match_type = c.type == kHelp ? CLI_MATCH_TYPE_HELP : CLI_MATCH_TYPE_FULL;
        EXPECT_EQ(!cli::pattern_may_match(f.view(), cmd, match_type), c.refused)
            << "'" << c.pattern << "' against '" << c.cmd << "' type " << c.type;
    }
}

TEST_F(Refusals, FirstCharacterFailsOnlyForAnotherWordOpening)
{
    cli::CutCommand &show = cut("show version", exec_fq("show version"), kFull);
    for (const char c : {'i', 'a', 'z', '0', 'S'})
        EXPECT_TRUE(cli::first_char_fails(c, show)) << c;
    for (const char c : {'s', ' ', '\t', '*', ';', '<', '|', '>', '\0'})
        EXPECT_FALSE(cli::first_char_fails(c, show)) << static_cast<int>(c);
    // The first-pass set answers as first_char_fails, for every byte.
    for (const char *line : {"show version", "configure terminal", "<x", ";x y", "interface ethernet1/1"}) {
        cli::CutCommand &c = cut(line, exec_fq(line), kFull);
        for (int b = 0; b < 256; ++b)
            EXPECT_EQ(c.first_byte_refuses(static_cast<char>(b)), cli::first_char_fails(static_cast<char>(b), c))
                << line << " byte " << b;
    }
    // A command word that opens with a character no pattern word opens with: a pattern
    // holding the same bytes is read differently, and is not refused on them.
    cli::CutCommand &odd = cut("<x", exec_fq("<x"), kFull);
    EXPECT_TRUE(cli::first_char_fails('s', odd));
    EXPECT_FALSE(cli::first_char_fails('<', odd));
}

// The configuration step's status, kept with the cut and shared with the other cut only
// when their first steps are the same text.
// The configuration step's status against a first step that is itself one of the
// configuration steps' texts is the step matcher's, for every mode and match type.
TEST_F(Refusals, ConfigurationStepStatusOfAConfigurationStepIsTheMatchersStatus)
{
    const uint32_t modes[] = {CLI_CONFIG_MODE_TERMINAL, CLI_CONFIG_MODE_SESSION, CLI_CONFIG_MODE_SYNC};
    for (uint32_t step_mode : modes) {
        const std::string step(cli::config_step_text(step_mode));
        for (uint32_t mode : modes)
            for (int type : {CLI_MATCH_TYPE_FULL, CLI_MATCH_TYPE_HELP}) {
                cli::CutCommand &cmd = cut("shutdown", config_fq({"interface ethernet1/1", "shutdown"}), kFull);
                cmd.steps.steps[0] = step;  // planted: the first step of another session
                cmd.lead_ready = 0;
                EXPECT_EQ(cli::first_config_step_status(mode, cmd, type),
                          match_cmd_elem(std::string(cli::config_step_text(mode)).c_str(), step.c_str(), type))
                    << "step '" << step << "' mode " << mode << " type " << type;
            }
    }
}

// The same for first steps the command's own mode steps or configure command became, each
// configuration step text in turn (the statuses of the texts against each other are known
// ahead), and for a configure command that is not the first step.
TEST_F(Refusals, ConfigurationStepStatusOfTheCommandsOwnConfigurationStepIsTheMatchersStatus)
{
    const uint32_t modes[] = {CLI_CONFIG_MODE_TERMINAL, CLI_CONFIG_MODE_SESSION, CLI_CONFIG_MODE_SYNC};
    struct Line {
        std::string cmd;
        std::string fq;
    };
    const std::vector<Line> lines = {
        {"shutdown", config_fq({"interface ethernet1/1", "shutdown"})},
        {"configure terminal", exec_fq("configure terminal")},
        {"configure session s1", exec_fq("configure session s1")},
        {"configure sync", exec_fq("configure sync")},
        {"conf t", exec_fq("conf t")},
        {"show configure terminal", exec_fq("show configure terminal")},
    };
    for (const Line &line : lines)
        for (uint32_t mode : modes)
            for (int type : {CLI_MATCH_TYPE_FULL, CLI_MATCH_TYPE_HELP}) {
                cli::CutCommand &cmd = cut(line.cmd, line.fq, kFull);
                const std::string first(cmd.steps.steps[0]);
                EXPECT_EQ(cli::first_config_step_status(mode, cmd, type),
                          match_cmd_elem(std::string(cli::config_step_text(mode)).c_str(), first.c_str(), type))
                    << "line '" << line.cmd << "' first step '" << first << "' mode " << mode << " type " << type;
            }
}

TEST_F(Refusals, ConfigurationStepStatusIsKeptAndSharedOnlyForTheSameStep)
{
    cli::CutCommand &cmd = cut("shutdown", config_fq({"interface ethernet1/1", "shutdown"}), kFull);
    EXPECT_EQ(cli::config_step_status(cmd, CLI_CONFIG_MODE_TERMINAL, CLI_MATCH_TYPE_FULL), CLI_MATCH_FULL);
    // The kept status is the one given: a status planted in its place comes back.
    cmd.config_status[0][0] = CLI_MATCH_NONE;
    EXPECT_EQ(cli::config_step_status(cmd, CLI_CONFIG_MODE_TERMINAL, CLI_MATCH_TYPE_FULL), CLI_MATCH_NONE);
    EXPECT_FALSE(cli::pattern_may_match("config t ; interface *", cmd, CLI_MATCH_TYPE_FULL));
    // A pattern of a common configure form is refused on the kept status alone, of its own
    // mode and match type only; a status not yet worked out is worked out, not refused on.
    const Field common("config t ; interface *");
    EXPECT_TRUE(cli::probe_refuses(common.text, sizeof common.text, cmd));
    const Field session("config s ; interface *");
    const uint32_t session_mode = cli::common_config_known(1)->mode;
    EXPECT_TRUE(cli::probe_refuses(session.text, sizeof session.text, cmd));
    cmd.config_status[0][0] = CLI_MATCH_FULL;
    cli::config_status_slot(cmd, session_mode, CLI_MATCH_TYPE_FULL) = CLI_MATCH_FULL;  // planted
    EXPECT_FALSE(cli::probe_refuses(common.text, sizeof common.text, cmd));
    EXPECT_FALSE(cli::probe_refuses(session.text, sizeof session.text, cmd));
    cli::config_status_slot(cmd, session_mode, CLI_MATCH_TYPE_FULL) = CLI_MATCH_NONE;
    EXPECT_TRUE(cli::probe_refuses(session.text, sizeof session.text, cmd));
    cmd.config_status[0][0] = -1;
    cmd.config_status[0][1] = CLI_MATCH_NONE;
    EXPECT_FALSE(cli::probe_refuses(common.text, sizeof common.text, cmd));
    EXPECT_EQ(cmd.config_status[0][0], CLI_MATCH_FULL);

    // "no configure terminal" at the exec level: the cut with "no " fails the configuration
    // step, the cut without it matches it.
    const std::string line = "no configure terminal";
    cut(line, exec_fq(line), kFull);
    cli::CutCommand &with_no = *cli::peek_scoped_command(false);
    cli::CutCommand &without_no = *cli::peek_scoped_command(true);
    EXPECT_EQ(cli::config_step_status(without_no, CLI_CONFIG_MODE_TERMINAL, CLI_MATCH_TYPE_FULL), CLI_MATCH_FULL);
    EXPECT_EQ(cli::config_step_status(with_no, CLI_CONFIG_MODE_TERMINAL, CLI_MATCH_TYPE_FULL), CLI_MATCH_NONE);
    // Steps that are the same text share it.
    cut("shutdown", config_fq({"interface ethernet1/1", "no shutdown"}), kFull);
    cli::CutCommand &a = *cli::peek_scoped_command(false);
    cli::CutCommand &b = *cli::peek_scoped_command(true);
    ASSERT_EQ(cli::config_step_status(a, CLI_CONFIG_MODE_TERMINAL, CLI_MATCH_TYPE_FULL), CLI_MATCH_FULL);
    a.config_status[0][0] = CLI_MATCH_PARTIAL;
    EXPECT_EQ(cli::config_step_status(b, CLI_CONFIG_MODE_TERMINAL, CLI_MATCH_TYPE_FULL), CLI_MATCH_PARTIAL);
}

// The status of a later pattern step, remembered by its text: a step of the same text gets
// it, a step of another length or text does not.
TEST_F(Refusals, StepMemoServesOnlyTheSameStepText)
{
    cli::CutCommand &cmd = cut("shutdown", config_fq({"interface ethernet1/1", "shutdown"}), kFull);
    const Field first("config t ; interface * ; shutdown");
    EXPECT_EQ(cli::cut_pattern_status(first.text, sizeof first.text, cmd), CLI_MATCH_FULL);
    ASSERT_TRUE(cmd.step_memo[0].valid);
    // A planted status comes back for the same step text ...
    cmd.step_memo[0].status = CLI_MATCH_NONE;
    const Field same("config t ; interface * ; shut");
    EXPECT_EQ(cli::cut_pattern_status(same.text, sizeof same.text, cmd), CLI_MATCH_NONE);
    // ... and not for a shorter one that the memo's text begins with, nor for another.
    cmd.step_memo[0].status = CLI_MATCH_FULL;
    const Field shorter("config t ; interface ; shutdown");
    EXPECT_EQ(cli::cut_pattern_status(shorter.text, sizeof shorter.text, cmd), CLI_MATCH_NONE);
    cmd.step_memo[0].status = CLI_MATCH_FULL;
    const Field other("config t ; interface *x ; shutdown");
    EXPECT_EQ(cli::cut_pattern_status(other.text, sizeof other.text, cmd), CLI_MATCH_NONE);
}

// The blank that ends a step cut at a ";" changes no status: the same step at the pattern's
// end gets the memo's status, a step that differs in any other blank does not.
TEST_F(Refusals, StepMemoServesTheSameStepWithoutTheBlankThatEndsIt)
{
    cli::CutCommand &cmd = cut("shutdown", config_fq({"interface ethernet1/1", "shutdown"}), kFull);
    const Field first("config t ; interface * ; shutdown");
    ASSERT_EQ(cli::cut_pattern_status(first.text, sizeof first.text, cmd), CLI_MATCH_FULL);
    ASSERT_TRUE(cmd.step_memo[0].valid);
    for (const char *same : {"config t ; interface *", "config t ; interface *\t"}) {
        cmd.step_memo[0].status = CLI_MATCH_NONE;  // planted
        const Field f(same);
        EXPECT_EQ(cli::cut_pattern_status(f.text, sizeof f.text, cmd), CLI_MATCH_NONE) << same;
    }
    for (const char *other : {"config t ; interface *  ; shutdown", "config t ;  interface * ; shutdown"}) {
        // The memo as the first pattern leaves it, with a planted status; a miss rewrites it.
        cmd.step_memo[0].valid = false;
        ASSERT_EQ(cli::cut_pattern_status(first.text, sizeof first.text, cmd), CLI_MATCH_FULL);
        cmd.step_memo[0].status = CLI_MATCH_NONE;
        const Field f(other);
        EXPECT_EQ(cli::cut_pattern_status(f.text, sizeof f.text, cmd), CLI_MATCH_FULL) << other;
    }
}

// Both cuts of a "no" line keep the status of a step they hold as the same text in one
// memo, the first cut's; the last step, which differs, each keeps in its own.
TEST_F(Refusals, TwinCutsShareTheStepMemoOfTheSameStepsOnly)
{
    cut("no shutdown", config_fq({"interface ethernet1/1", "no shutdown"}), kFull);
    cli::CutCommand &as_cut = *cli::peek_scoped_command(false);
    cli::CutCommand &stripped = *cli::peek_scoped_command(true);
    const Field pattern("config t ; interface * ; shutdown ; x");
    EXPECT_EQ(cli::cut_pattern_status(pattern.text, sizeof pattern.text, stripped), CLI_MATCH_SUBMODE);
    EXPECT_FALSE(stripped.step_memo[0].valid);
    ASSERT_TRUE(as_cut.step_memo[0].valid);
    EXPECT_TRUE(stripped.step_memo[1].valid);
    EXPECT_FALSE(as_cut.step_memo[1].valid);
    // Planted in the shared memo: either cut gets it for the shared step.
    as_cut.step_memo[0].status = CLI_MATCH_NONE;
    EXPECT_EQ(cli::cut_pattern_status(pattern.text, sizeof pattern.text, as_cut), CLI_MATCH_NONE);
    EXPECT_EQ(cli::cut_pattern_status(pattern.text, sizeof pattern.text, stripped), CLI_MATCH_NONE);
    // Planted in the stripped cut's own memo of the last step: the other cut does not see it.
    as_cut.step_memo[0].status = CLI_MATCH_FULL;
    stripped.step_memo[1].status = CLI_MATCH_NONE;
    const Field no_last("config t ; interface * ; no shutdown");
    EXPECT_EQ(cli::cut_pattern_status(no_last.text, sizeof no_last.text, as_cut), CLI_MATCH_FULL);
}

// The bytes before the step at which a pattern failed (its third step or later): a pattern
// that opens with exactly those bytes has that step compared first, and a 0 there is its
// answer; a pattern that passes there, one whose bytes differ before it, or a match of the
// other kind is matched in full.
TEST_F(Refusals, PrefixMemoServesOnlyPatternsOpeningWithTheSameBytes)
{
    cli::CutCommand &cmd = cut("shutdown", config_fq({"interface ethernet1/1", "shutdown"}), kFull);
    const Field first("config t ; interface * ; vlan *");
    EXPECT_EQ(cli::cut_pattern_status(first.text, sizeof first.text, cmd), CLI_MATCH_NONE);
    ASSERT_TRUE(cmd.prefix_memo.valid);
    EXPECT_EQ(std::string(cmd.prefix_memo.text, cmd.prefix_memo.len), "config t ; interface * ;");
    EXPECT_EQ(cmd.prefix_memo.step, 2);
    // A pattern that passes the step there is matched in full.
    const Field passes("config t ; interface * ; shutdown");
    EXPECT_EQ(cli::cut_pattern_status(passes.text, sizeof passes.text, cmd), CLI_MATCH_FULL);
    // Planted: the memo's step compared with the command's second step, where "shutdown"
    // fails. The same bytes get the planted answer ...
    cmd.prefix_memo.step = 1;
    EXPECT_EQ(cli::cut_pattern_status(passes.text, sizeof passes.text, cmd), CLI_MATCH_NONE);
    // ... bytes that differ before the step, or a pattern that ends where they end or
    // before, do not: they get what a cut without the memo gives.
    for (const char *other : {"config t ; interface *  ; shutdown", "config t ; int * ; shutdown",
                              "config t ; interface *"}) {
        const Field f(other);
        cmd.prefix_memo.valid = false;
        const int expected = cli::cut_pattern_status(f.text, sizeof f.text, cmd);
        cmd.prefix_memo.valid = true;
        cmd.prefix_memo.step = 1;
        EXPECT_EQ(cli::cut_pattern_status(f.text, sizeof f.text, cmd), expected) << other;
        EXPECT_NE(expected, CLI_MATCH_NONE) << other;
    }
    // A memo of the other kind of match serves nothing.
    cmd.prefix_memo.match_type = CLI_MATCH_TYPE_HELP;
    EXPECT_EQ(cli::cut_pattern_status(passes.text, sizeof passes.text, cmd), CLI_MATCH_FULL);
    // A failure in the first two steps leaves no memo.
    cli::CutCommand &fresh = cut("shutdown", config_fq({"interface ethernet1/1", "shutdown"}), kFull);
    const Field early("config t ; vlan * ; shutdown");
    EXPECT_EQ(cli::cut_pattern_status(early.text, sizeof early.text, fresh), CLI_MATCH_NONE);
    EXPECT_FALSE(fresh.prefix_memo.valid);
}

// A command whose last step opens with no "no " is served from one cut for matches of
// either kind; one whose last step does gets a second cut without it.
TEST_F(Refusals, OneCutServesBothKindsWhenThereIsNoNoToDrop)
{
    cut("shutdown", config_fq({"interface ethernet1/1", "shutdown"}), kFull);
    EXPECT_EQ(cli::peek_scoped_command(false), cli::peek_scoped_command(true));
    cut("no shutdown", config_fq({"interface ethernet1/1", "no shutdown"}), kFull);
    cli::CutCommand *as_cut = cli::peek_scoped_command(false);
    cli::CutCommand *stripped = cli::peek_scoped_command(true);
    ASSERT_NE(as_cut, stripped);
    EXPECT_EQ(as_cut->steps.steps[2], "no shutdown");
    EXPECT_EQ(stripped->steps.steps[2], "shutdown");
    // "no" alone is no "no " to drop.
    cut("no", exec_fq("no"), kFull);
    EXPECT_EQ(cli::peek_scoped_command(false), cli::peek_scoped_command(true));
}

// The cut without a last "no " reads the words of the steps it shares with the other cut
// from that cut; the last step, which differs, it reads itself.
TEST_F(Refusals, TwinSharesTheWordsOfTheSameStepsOnly)
{
    cut("no shutdown", config_fq({"interface ethernet1/1", "no shutdown"}), kFull);
    cli::CutCommand &as_cut = *cli::peek_scoped_command(false);
    cli::CutCommand &stripped = *cli::peek_scoped_command(true);
    ASSERT_EQ(as_cut.lead_words(1).count, 2u);
    as_cut.lead[1].count = 1;  // planted: the twin's words are what the other cut holds
    EXPECT_EQ(stripped.lead_words(1).count, 1u);
    EXPECT_EQ(as_cut.lead_words(2).words[0], "no");
    EXPECT_EQ(stripped.lead_words(2).words[0], "shutdown");
    EXPECT_EQ(stripped.lead_words(2).count, 1u);
}

// The feature memo: a hit needs the same kind, length and name.
TEST_F(Refusals, FeatureMemoHitsOnlyTheSameKindAndName)
{
    cut("show version", exec_fq("show version"), kFull);
    cli::memo_store(cli::MemoKind::Feature, "access-list", CLI_MATCH_PARTIAL, false);
    cli::memo_store(cli::MemoKind::Group, "L3", CLI_MATCH_FULL, false);
    auto find = [](cli::MemoKind kind, const char *name) {
        const Field f(name);
        return cli::memo_find_field(kind, f.text, f.view());
    };
    EXPECT_EQ(find(cli::MemoKind::Feature, "access-list"), std::optional<int>(CLI_MATCH_PARTIAL));
    EXPECT_EQ(find(cli::MemoKind::Group, "L3"), std::optional<int>(CLI_MATCH_FULL));
    EXPECT_EQ(find(cli::MemoKind::Feature, "access-lis"), std::nullopt);
    EXPECT_EQ(find(cli::MemoKind::Feature, "access-lists"), std::nullopt);
    EXPECT_EQ(find(cli::MemoKind::Feature, "access-lisT"), std::nullopt);
    EXPECT_EQ(find(cli::MemoKind::Feature, "L3"), std::nullopt);
    EXPECT_EQ(find(cli::MemoKind::Group, "access-list"), std::nullopt);
    // "access-" falls into the slot of "access-list": its length tells them apart.
    EXPECT_EQ(find(cli::MemoKind::Feature, "access-"), std::nullopt);
    // A full table: lookups walk past many slots, and never take a feature for a group.
    for (int k = 0; k < 60; ++k)
        cli::memo_store(cli::MemoKind::Feature, "feature-" + std::to_string(k), CLI_MATCH_FULL, false);
    for (int k = 0; k < 60; ++k) {
        const std::string name = "feature-" + std::to_string(k);
        EXPECT_EQ(find(cli::MemoKind::Group, name.c_str()), std::nullopt) << name;
    }
    // A new scope forgets.
    cut("show version", exec_fq("show version"), kFull);
    EXPECT_EQ(find(cli::MemoKind::Feature, "access-list"), std::nullopt);
}

// Names stored from their rule text field: the field's bytes past the name (junk after the
// terminator, or the rest of a long name) never make a hit or a miss, at every length.
TEST_F(Refusals, FeatureMemoStoredFromAFieldKeepsExactlyTheName)
{
    cut("show version", exec_fq("show version"), kFull);
    auto field_of = [](const std::string &name, char junk) {
        Field f("");
        std::memset(f.text, junk, sizeof f.text);
        std::memcpy(f.text, name.data(), name.size());
        if (name.size() < sizeof f.text)
            f.text[name.size()] = '\0';
        return f;
    };
    for (const size_t len : {size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{40}, size_t{128}}) {
        const std::string name(len, 'n');
        const Field stored = field_of(name, 'x');
        const std::string_view view(stored.text, len);
        cli::memo_store_field(cli::MemoKind::Feature, stored.text, view, static_cast<int>(len), false);
        const Field other_junk = field_of(name, 'y');
        EXPECT_EQ(cli::memo_find_field(cli::MemoKind::Feature, other_junk.text, std::string_view(other_junk.text, len)),
                  std::optional<int>(static_cast<int>(len)))
            << len;
        std::string changed = name;
        changed.back() = 'm';
        const Field differs = field_of(changed, 'x');
        EXPECT_EQ(cli::memo_find_field(cli::MemoKind::Feature, differs.text, std::string_view(differs.text, len)),
                  std::nullopt)
            << len;
        EXPECT_EQ(cli::memo_find_field(cli::MemoKind::Group, other_junk.text, std::string_view(other_junk.text, len)),
                  std::nullopt)
            << len;
    }
}

// The quick refusal of configure-form entries that a feature's walk asks before
// probe_refuses: it refuses the entries it is there for, and never one that probe_refuses
// lets through (the walk would then pass over an entry it has to match).
TEST_F(Refusals, QuickConfigRefusalRefusesOnlyWhatProbeRefusesRefuses)
{
    // refused: the quick refusal refuses it.
    const std::vector<RefusalCase> cases = {
        // the second step's first character against a configuration command
        {"config t ; ip access-list *", "shutdown", true, kFull, false},
        {"config t ; vlan *", "shutdown", true, kFull, true},
        {"config t ;   vlan *", "shutdown", true, kFull, true},
        {"config t ; \tvlan *", "shutdown", true, kFull, true},
        {"config t ; in *", "shutdown", true, kFull, false},
        {"config t ; vlan *", "shutdown", true, kHelp, true},
        {"config s ; vlan *", "shutdown", true, kFull, true},
        {"config t ; *", "shutdown", true, kFull, false},
        {"config t ; ;vlan", "shutdown", true, kFull, false},
        {"config t ; interfaces *", "shutdown", true, kFull, false},
        // other configure commands, and texts that only look like the form
        {"conf t ; vlan *", "shutdown", true, kFull, false},
        {"config terminal ; vlan *", "shutdown", true, kFull, false},
        {"config t; vlan *", "shutdown", true, kFull, false},
        {"clear counters *", "shutdown", true, kFull, false},
        // a command whose configuration step fails: every entry of the form
        {"config t ; interface *", "clear counters interface ethernet1/1", false, kFull, true},
        {"config t ; clear *", "copy running-config startup-config", false, kFull, true},
        // a first byte the cut refuses, as probe_refuses refuses it
        {"config t ; interface *", "show interface brief", false, kFull, true},
        // a configure command of one step: its configuration step passes, no second step
        {"config t ; vlan *", "configure terminal", false, kFull, false},
    };
    for (const RefusalCase &c : cases) {
        cli::CutCommand &cmd = cut(c.cmd, fq_of(c), c.type, true);
        char text[COMP_TEXT_SIZE] = {};
        std::snprintf(text, sizeof text, "%s", c.pattern.c_str());
        cli::QuickConfigRefusal quick(cmd);
        const bool refused = quick.refuses(text);
        EXPECT_EQ(refused, c.refused) << "'" << c.pattern << "' against '" << c.cmd << "' type " << c.type;
        if (refused) {
            EXPECT_TRUE(cli::probe_refuses(text, sizeof text, cmd))
                << "'" << c.pattern << "' against '" << c.cmd << "': refused quickly, not by probe_refuses";
        }
        // Asked again, with the form's verdict known: the same answer.
        EXPECT_EQ(quick.refuses(text), refused) << "'" << c.pattern << "' asked again";
    }
}

}  // namespace
