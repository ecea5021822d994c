// Cutting fully qualified commands and rule patterns into element lists.
#include <string>
#include <vector>

#include "match_fixture.hpp"

namespace {

using match_test::config_fq;
using match_test::exec_fq;
using match_test::MatchTest;
using match_test::TraceCapture;

// Bounding the loop by CMD_ELEM_MAX as well as by count keeps a wrong count from reading past the
// array.
std::vector<std::string> elems(const cmd_elem_list_t &list)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < list.count && i < CMD_ELEM_MAX; ++i)
        out.emplace_back(list.elems[i]);
    return out;
}

std::vector<std::string> pattern_steps(const char *pattern)
{
    cmd_elem_list_t list;
    // The non-zero fill exposes anything the splitter leaves unset: an unwritten count would read
    // 0x55555555, and an unterminated element would run on into 'U' characters.
    std::memset(&list, 0x55, sizeof list);
    const int n = split_rule_pattern(&list, pattern);
    EXPECT_EQ(n, static_cast<int>(list.count));
    return elems(list);
}

using V = std::vector<std::string>;

TEST(SplitRulePattern, Steps)
{
    // Later steps keep the blanks around their text, while the configuration step is rewritten to
    // "config t" and so loses its trailing one.
    EXPECT_EQ(pattern_steps("config t ; interface * ; ip access-group *"),
              (V{"config t", " interface * ", " ip access-group *"}));
    EXPECT_EQ(pattern_steps("conf t ; fspf *"), (V{"config t", " fspf *"}));
    // Leading blanks are skipped and the session name is dropped: "configure session s1" becomes
    // "config s", but "config sync" below stays whole.
    EXPECT_EQ(pattern_steps("  configure session s1 ; x"), (V{"config s", " x"}));
    EXPECT_EQ(pattern_steps("config sync ; x"), (V{"config sync", " x"}));
    EXPECT_EQ(pattern_steps("config t"), (V{"config t"}));
    // A closing ";" adds no empty last element.
    EXPECT_EQ(pattern_steps("config t ; interface * ;"), (V{"config t", " interface * "}));
    // A ";" without a blank before it stays inside its step.
    EXPECT_EQ(pattern_steps("config t; ip arp *"), (V{"config t; ip arp *"}));
    EXPECT_EQ(pattern_steps("show a;b ; c"), (V{"show a;b ", " c"}));
    // A ";" that opens a step is dropped.
    EXPECT_EQ(pattern_steps("show a ;; b"), (V{"show a ", " b"}));
    EXPECT_EQ(pattern_steps(";show x"), (V{"show x"}));
    EXPECT_EQ(pattern_steps("  show x"), (V{"show x"}));
    EXPECT_EQ(pattern_steps(""), V{});
    EXPECT_EQ(pattern_steps(nullptr), V{});
    // A null list gives -1, which tells it apart from the 0 of an empty or null pattern.
    EXPECT_EQ(split_rule_pattern(nullptr, "x"), -1);
}

TEST(SplitRulePattern, LimitsAreKept)
{
    // Element 0 is "a " and element k is " s(k-1) ", so " s14 " sits at index 15. The 41 steps are
    // cut off at CMD_ELEM_MAX, and the return value is the number kept.
    std::string pattern = "a";
    for (int i = 0; i < 40; ++i)
        pattern += " ; s" + std::to_string(i);
    cmd_elem_list_t list;
    EXPECT_EQ(split_rule_pattern(&list, pattern.c_str()), CMD_ELEM_MAX);
    EXPECT_STREQ(list.elems[CMD_ELEM_MAX - 1], " s14 ");

    // An overlong step is truncated to leave room for the terminator, and its tail is skipped, so
    // " b" is still element 1.
    const std::string step(500, 'z');
    EXPECT_EQ(split_rule_pattern(&list, (step + " ; b").c_str()), 2);
    EXPECT_EQ(std::string(list.elems[0]), step.substr(0, CMD_ELEM_SIZE - 1));
    EXPECT_STREQ(list.elems[1], " b");
}

class SplitFqCmd : public MatchTest {
protected:
    V split(const std::string &fq, int strip_no = 0)
    {
        cmd_elem_list_t list;
        std::memset(&list, 0x55, sizeof list);
        const int n = split_fq_cmd(&list, fq.c_str(), strip_no);
        EXPECT_EQ(n, static_cast<int>(list.count));
        // Elements past count must be emptied too, which elems() cannot show because it stops at
        // count.
        for (uint32_t i = list.count; i < CMD_ELEM_MAX; ++i)
            EXPECT_EQ(list.elems[i][0], '\0');
        return elems(list);
    }
};

TEST_F(SplitFqCmd, ConfigurationMode)
{
    EXPECT_EQ(split(config_fq({"interface ethernet1/1", "shutdown"})),
              (V{"config t", "interface ethernet1/1", "shutdown"}));
    EXPECT_EQ(split(config_fq({"hostname x"})), (V{"config t", "hostname x"}));
    // "conf" followed by a blank or the end is the configuration step too.
    EXPECT_EQ(split(std::string("\x19") + "ex" + "\x19" + "conf"), (V{"config t"}));
    // The literals are joined from pieces because a hex escape takes every hex digit after it:
    // "\x19ex" would read the 'e' as part of the number.
    EXPECT_EQ(split(std::string("\x19") + "ex" + "\x19" + "conf x"), (V{"config t", " x"}));
    EXPECT_EQ(split(std::string("\x19") + "ex" + "\x19" + "confx"), (V{"confx"}));
}

TEST_F(SplitFqCmd, ExecLevel)
{
    EXPECT_EQ(split(exec_fq("show version")), (V{"show version"}));
    EXPECT_EQ(split(exec_fq("config terminal")), (V{"config t"}));
    // Only the configuration step is split off here; the rest stays one element, inner ";"
    // included, unlike in split_rule_pattern.
    EXPECT_EQ(split(exec_fq("configure terminal ; interface e1 ; shutdown")),
              (V{"config t", " interface e1 ; shutdown"}));
    EXPECT_EQ(split(exec_fq("config s name")), (V{"config s"}));
    EXPECT_EQ(split(exec_fq("config sync")), (V{"config sync"}));
    // Without the "ex" step nothing is recognised.
    EXPECT_EQ(split("show version"), (V{"show version"}));
    EXPECT_EQ(split("config t"), (V{"config t"}));
    // Leading separators and blanks before "ex" are skipped, and a doubled separator makes no
    // empty element.
    EXPECT_EQ(split(std::string("\x19\x19  ") + "ex" + "\x19" + "show x" + "\x19\x19" + "y"),
              (V{"show x", "y"}));
    EXPECT_EQ(split(""), V{});
    cmd_elem_list_t list;
    EXPECT_EQ(split_fq_cmd(&list, nullptr, 1), 0);
    EXPECT_EQ(split_fq_cmd(nullptr, "x", 0), -1);
}

TEST_F(SplitFqCmd, StripNoFromTheLastStepOnly)
{
    EXPECT_EQ(split(config_fq({"no interface e1", "no shutdown"}), 1),
              (V{"config t", "no interface e1", "shutdown"}));
    EXPECT_EQ(split(config_fq({"interface e1", "no shutdown"}), 0), (V{"config t", "interface e1", "no shutdown"}));
    // The prefix counts only as a whole word, so "nothing" is left alone.
    EXPECT_EQ(split(config_fq({"interface e1", "nothing"}), 1), (V{"config t", "interface e1", "nothing"}));
    EXPECT_EQ(split(exec_fq("no debug all"), 1), (V{"debug all"}));
}

TEST_F(SplitFqCmd, RemainderTraces)
{
    // The capture has to exist before the split whose output it collects.
    TraceCapture trace;
    split(config_fq({"interface e1", "shutdown"}));
    // Each line shows the text still to be split once the step before it is taken, so three steps
    // give two lines.
    EXPECT_EQ(trace.text(), "remainder: 'interface e1\x19shutdown'\nremainder: 'shutdown'\n");
}

TEST_F(SplitFqCmd, LimitsAreKept)
{
    std::string fq = config_fq({});
    for (int i = 0; i < 40; ++i)
        fq += "\x19no s" + std::to_string(i);
    cmd_elem_list_t list;
    // "config t" takes index 0 and "no s14" index 15. It keeps its "no" despite strip_no, since
    // the command's real last step is s39, beyond the limit.
    EXPECT_EQ(split_fq_cmd(&list, fq.c_str(), 1), CMD_ELEM_MAX);
    EXPECT_STREQ(list.elems[CMD_ELEM_MAX - 1], "no s14");

    const std::string step(1000, 'q');
    EXPECT_EQ(split_fq_cmd(&list, config_fq({step, "x"}).c_str(), 0), 3);
    EXPECT_EQ(std::string(list.elems[1]), step.substr(0, CMD_ELEM_SIZE - 1));
    EXPECT_STREQ(list.elems[2], "x");
}

}  // namespace
