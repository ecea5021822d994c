// cli-policy lint: a table of configurations with the findings each must give (and near
// misses that must give none), and the subsumption the findings rest on, checked against the
// library's own evaluation on random rules and commands.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config_parser.hpp"
#include "decision_fixture.hpp"
#include "lint.hpp"
#include "subsumption.hpp"

namespace policy {
namespace {

// One finding a case must give. The kind and line must be equal, while the text need only occur
// somewhere in the message, so a case can quote just the part that matters to it.
struct Expected {
    const char *kind;
    int line;
    const char *text; // a part of the message
};

// A configuration and the complete list of its findings. Since the number of findings is compared
// too, an empty list is a real expectation: the near misses fail as soon as the analysis claims
// too much.
struct LintCase {
    const char *name;
    const char *config;
    // In the order the linter returns them, because the test compares the two lists index by
    // index.
    std::vector<Expected> findings;
};

// Every role is given to a user unless the case is about an unused role.
const LintCase kCases[] = {
    {"shadowed by a wildcard pattern",
     "role name r\n"
     "  rule 20 permit command show ip *\n"
     "  rule 10 deny command show ip route\n"
     "username u role r\n",
     {{"shadowed", 3, "rule 10 of role 'r' never decides: rule 20 above it decides every command it matches"}}},
    {"an exact duplicate",
     "role name r\n"
     "  rule 20 permit command config t ; interface * ; shutdown\n"
     "  rule 10 permit command config t ; interface * ; shutdown\n"
     "username u role r\n",
     {{"shadowed", 3, "it repeats rule 20 above it"}}},
    {"a sub-mode pattern covers the commands inside it",
     "role name r\n"
     "  rule 30 permit config feature interface\n"
     "  rule 20 deny command config t ; interface * ; shutdown\n"
     "  rule 10 permit command conf t ; interface * ; ip address *\n"
     "username u role r\n",
     {{"shadowed", 3, "rule 20 of role 'r' never decides: rule 30"}, {"shadowed", 4, "rule 30 above it"}}},
    {"everything and every show command",
     "role name r\n"
     "  rule 40 permit read\n"
     "  rule 30 permit show\n"
     "  rule 20 deny read feature interface\n"
     "  rule 10 permit read-write\n"
     "role name s\n"
     "  rule 20 permit read-write\n"
     "  rule 10 deny exec feature ping\n"
     "username u role r\n"
     "username v role s\n",
     {{"shadowed", 3, "rule 40"}, {"shadowed", 4, "rule 40"}, {"shadowed", 8, "rule 20"}}},
    {"an exec word covered by the exec scope",
     "role name r\n"
     "  rule 20 permit exec feature ping\n"
     "  rule 10 deny command ping 10.0.0.1 vrf red\n"
     "  rule 5 permit command traceroute *\n"
     "username u role r\n",
     {{"shadowed", 3, "rule 20"}}},
    {"near misses: a higher rule that covers all but one word, prefixes that are not supersets",
     "role name r\n"
     "  rule 90 permit command show ipv6 *\n"
     "  rule 80 permit command show ip bgp *\n"
     "  rule 70 permit command show ip *\n"
     "  rule 60 permit command show i\n"
     "  rule 50 deny command config t ; interface * ; shutdown\n"
     "  rule 40 deny command config t ; interface *\n"
     "  rule 30 permit command config t ; interface * ;\n"
     "  rule 20 permit command show interface brief\n"
     "username u role r\n",
     {}},
    {"near misses: the greedy wildcard, a deny's partial match, the read scope",
     "role name r\n"
     "  rule 50 permit command * a b *\n"
     "  rule 40 permit command a b a\n"
     "  rule 30 deny command config t ; interface *\n"
     "  rule 20 permit command config t ; interface * ; shutdown\n"
     "  rule 15 permit read\n"
     "  rule 10 permit command show ip route ; x\n"
     "username u role r\n",
     {}},
    {"a deny that another role of the user overrides",
     "role name ops\n"
     "  rule 20 deny command config t ; interface * ; shutdown\n"
     "  rule 10 permit read-write\n"
     "role name edge\n"
     "  rule 10 permit config feature interface\n"
     "username frank role ops\n"
     "username frank role edge\n",
     {{"deny-overridden", 2,
       "rule 20 of role 'ops' cannot deny for user 'frank': role 'edge', which 'frank' also holds, permits every "
       "command it denies"}}},
    {"near misses: the other role denies first, or the users differ",
     "role name ops\n"
     "  rule 20 deny command config t ; interface * ; shutdown\n"
     "  rule 10 permit read-write\n"
     "role name edge\n"
     "  rule 20 deny command config t ; interface * ; shut\n"
     "  rule 10 permit config feature interface\n"
     "role name lab\n"
     "  rule 10 permit read-write\n"
     "username frank role ops\n"
     "username frank role edge\n"
     "username judy role lab\n",
     {}},
    {"rules that match no command",
     "role name r\n"
     "  rule 40 permit show feature router-bgp\n"
     "  rule 30 permit command * a * a\n"
     "  rule 20 deny command show x=1\n"
     "  rule 15 permit command config t ; interface * ; * ip * ip\n"
     "  rule 10 permit read\n"
     "  rule 5 permit exec feature show\n"
     "username u role r\n",
     {{"never-matches", 2,
       "rule 40 of role 'r' can never match: no known command opens with 'show router-bgp' ('router-bgp' is a "
       "feature: 'rule 40 permit read feature router-bgp' names it)"},
      {"never-matches", 3, "can never match: no command matches the pattern's step '* a * a'"},
      {"never-matches", 4, "can never match: no command matches the pattern's step 'show x=1'"},
      {"never-matches", 5, "it permits only the commands that lead into its mode path"},
      {"never-matches", 7, "rule 5 of role 'r' can never match: no known command opens with 'show'"}}},
    {"near misses: known and abbreviated scope words",
     "role name r\n"
     "  rule 40 permit show feature interface\n"
     "  rule 30 permit exec feature pi\n"
     "  rule 20 permit config feature router\n"
     "  rule 10 permit show feature sme\n"
     "username u role r\n",
     {}},
    {"scopes that permit nothing, unused roles and groups",
     "role feature-group name l2\n"
     "  feature vlan\n"
     "role feature-group name used\n"
     "  feature vlan\n"
     "role name r\n"
     "  rule 10 permit read-write feature-group used\n"
     "  vlan policy deny\n"
     "  interface policy deny\n"
     "    permit interface ethernet1/1\n"
     "role name spare\n"
     "  rule 10 permit read\n"
     "username u role r\n",
     {{"unused-group", 1, "feature group 'l2' is used by no rule"},
      {"empty-scope", 5,
       "role 'r' restricts VLANs ('vlan policy deny') but permits none: every command naming a VLAN is refused"},
      {"unused-role", 10, "role 'spare' is given to no user"}}},
    {"denies with nothing below them",
     "role name nay\n"
     "  rule 20 deny command show ip *\n"
     "  rule 10 deny read-write feature router-bgp\n"
     "role name r\n"
     "  rule 30 permit read\n"
     "  rule 20 deny command config t ; interface * ; shutdown\n"
     "  rule 10 permit config feature interface\n"
     "  rule 5 deny command clear counters\n"
     "username u role nay\n"
     "username v role r\n",
     {{"deny-only", 1, "role 'nay' has only deny rules: it permits nothing"},
      {"deny-only", 8, "rule 5 of role 'r' denies nothing the role would permit: no permit rule is below it"}}},
};

// Makes each entry of kCases a test of its own, so one failing configuration does not hide the
// others.
class LintTable : public testing::TestWithParam<LintCase> {};

TEST_P(LintTable, GivesExactlyTheExpectedFindings)
{
    const LintCase &c = GetParam();
    const ParseResult parsed = parse_config(c.config, "t.conf");
    ASSERT_TRUE(parsed.ok()) << (parsed.errors.empty() ? "" : parsed.errors[0].format());
    const std::vector<Finding> found = lint_config(parsed.config);
    // Every finding is formatted up front, so any failed check below shows the full output and not
    // just the entry that differs.
    std::string all;
    for (const Finding &f : found)
        all += format_finding(f, "t.conf");
    // This must be fatal: the loop indexes both lists with the same i and would read past the
    // shorter one if the sizes differed.
    ASSERT_EQ(found.size(), c.findings.size()) << all;
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].kind, c.findings[i].kind) << all;
        EXPECT_EQ(found[i].pos.line, c.findings[i].line) << all;
        EXPECT_NE(found[i].message.find(c.findings[i].text), std::string::npos) << all;
    }
}

INSTANTIATE_TEST_SUITE_P(Configurations, LintTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<LintCase> &info) {
                             std::string name;
                             // Test names may not contain spaces or punctuation, so those
                             // characters become underscores: "an exact duplicate" turns into
                             // an_exact_duplicate. Two cases whose names differ only in
                             // punctuation would therefore collide. The cast is needed because
                             // isalnum is undefined for negative char values.
                             for (const char *p = info.param.name; *p != '\0'; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(LintFormat, FindingsReadLikeCompilerDiagnosticsWithNotes)
{
    // Uses the first table entry by position, so that entry must stay first or the expected
    // strings here must change with it.
    const ParseResult parsed = parse_config(kCases[0].config, "site.conf");
    ASSERT_TRUE(parsed.ok());
    const std::vector<Finding> found = lint_config(parsed.config);
    ASSERT_EQ(found.size(), 1u);
    // Column 3 is where the rule starts after its two-space indent. The warning points at the rule
    // that never decides, and the note that follows points at the rule above it that causes this.
    EXPECT_EQ(format_finding(found[0], "site.conf"),
              "site.conf:3:3: warning: rule 10 of role 'r' never decides: rule 20 above it decides every command it "
              "matches [shadowed]\n"
              "site.conf:2:3: note: rule 20 of role 'r' is here\n");
    // The JSON form holds the notes inside the finding's object and carries no file name.
    EXPECT_EQ(json_finding(found[0]),
              "{\"kind\":\"shadowed\",\"line\":3,\"column\":3,\"message\":\"rule 10 of role 'r' never decides: rule 20 "
              "above it decides every command it matches\",\"notes\":[{\"line\":2,\"column\":3,\"message\":\"rule 20 "
              "of role 'r' is here\"}]}");
}

// ---- subsumption against the library ----

RuleDef make_rule(uint32_t id, uint32_t perm, uint32_t type, uint32_t entity, const std::string &text)
{
    // Builds the rule directly, without the configuration parser, so the random tests can use
    // texts that no configuration file had to spell.
    RuleDef r;
    r.id = id;
    r.perm = perm;
    r.type = type;
    r.entity = entity;
    // At most size - 1 bytes are copied, which leaves the last byte for the terminator; a longer
    // text is cut. The rest of the test reads the array back as a C string.
    std::memcpy(r.text.data(), text.data(), std::min(text.size(), r.text.size() - 1));
    return r;
}

// Words that are prefixes of one another, the configure forms and "no".
const std::vector<std::string> kWords = {"show", "sh", "showx", "ip", "i", "ipv6", "a", "ab", "b",
                                         "no", "interface", "int", "config", "t", "shutdown", "*"};

// Source of the random patterns, rules and commands for the subsumption test. All draws share one
// generator, so a run repeats exactly for a given seed, and adding, removing or reordering a
// single draw changes everything generated after it.
class RandomRules {
public:
    // The seed fixes the engine's output, but the standard leaves the distribution's algorithm
    // open, so another standard library may produce other rules from the same seed.
    explicit RandomRules(uint32_t seed) : rng_(seed) {}

    // A number from 0 to n - 1. n must be at least 1, because n - 1 would wrap round for 0;
    // callers therefore test a word list for emptiness before drawing from it.
    size_t below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
    // True in about the given percentage of calls: chance(40) holds when the draw from 0 to 99 is
    // below 40.
    bool chance(int percent) { return below(100) < static_cast<size_t>(percent); }

    // One step of one to four words. Stars come up more often than the 25 percent drawn here,
    // because "*" is also one of the 16 words in kWords: 25 + 75/16 is nearly 30 percent.
    std::string step()
    {
        std::string s;
        for (size_t n = 1 + below(4); n > 0; --n)
            s += (s.empty() ? "" : " ") + (chance(25) ? std::string("*") : kWords[below(kWords.size())]);
        return s;
    }

    // One to three steps joined by " ; ". The configure form opens the pattern in at least 40
    // percent of cases, so that mode paths are well represented.
    std::string pattern()
    {
        std::string p = chance(40) ? "config t" : step();
        for (size_t n = below(3); n > 0; --n)
            p += " ; " + step();
        // A trailing separator is a form of its own in the pattern language: with it, "config t ;
        // interface * ;" does not cover the shutdown command inside the mode.
        if (chance(15))
            p += " ;";
        return p;
    }

    // A pattern made narrower than p: words lengthened, stars replaced or kept, steps added.
    std::string narrower(const std::string &p)
    {
        // The pattern is split at single spaces, so a step separator arrives as the word ";" and
        // is copied unchanged.
        std::string out;
        size_t start = 0;
        while (start <= p.size()) {
            size_t end = p.find(' ', start);
            std::string w = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // A star is replaced by a concrete word. The range stops one short of the list to
            // leave out its last entry, so "*" must stay last in kWords. A plain word may instead
            // gain an "x", as in "ip" to "ipx"; the old word is still a prefix of it, and a
            // pattern word covers longer command words.
            if (w == "*" && chance(50))
                w = kWords[below(kWords.size() - 1)];
            else if (w != "*" && w != ";" && chance(20))
                w += "x";
            out += (out.empty() ? "" : " ") + w;
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        if (chance(30)) {
            // A trailing separator is removed before another step is added, otherwise the result
            // would hold two separators in a row.
            while (!out.empty() && (out.back() == ';' || out.back() == ' '))
                out.pop_back();
            out += " ; " + step();
        }
        return out;
    }

    // Draws the rule's kind: six in ten are command patterns, three in ten are access-scope rules
    // on a single word and one in ten covers everything. The given pattern is used only for the
    // first kind, so a rule meant to be narrower may turn out unrelated to the other one.
    RuleDef rule(uint32_t id, const std::string &pattern)
    {
        const uint32_t perm = chance(50) ? ROLE_RULE_PERMIT : ROLE_RULE_DENY;
        const size_t kind = below(10);
        if (kind < 6)
            return make_rule(id, perm, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, pattern);
        if (kind < 9) {
            // Adds 0 to 4 to the first scope constant, which relies on the five scope entities
            // having consecutive values.
            const uint32_t entity = ROLE_RULE_ENTITY_SCOPE_SHOW + static_cast<uint32_t>(below(5));
            const std::string w = kWords[below(kWords.size())];
            return make_rule(id, perm, ROLE_RULE_TYPE_ACCESS_SCOPE, entity, w);
        }
        return make_rule(id, perm, chance(50) ? ROLE_RULE_TYPE_READ : ROLE_RULE_TYPE_READ_WRITE, ROLE_RULE_ENTITY_ALL,
                         "");
    }

    // A command that a pattern matches or nearly does: its steps with each star replaced by a
    // few words and each word perhaps lengthened, then a step dropped or added now and then.
    decision_test::Cmd instance(const std::string &pattern, const std::vector<std::string> &words)
    {
        // First the pattern is cut into steps, then each step becomes command words, and last the
        // steps are assembled into the separated form that the library checks.
        std::vector<std::string> steps;
        size_t start = 0;
        std::string p = pattern;
        // Trailing separators would otherwise leave a last step without a name.
        while (!p.empty() && (p.back() == ';' || p.back() == ' '))
            p.pop_back();
        while (start <= p.size()) {
            const size_t end = p.find(" ; ", start);
            steps.push_back(p.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos)
                break;
            // Skips the three characters of " ; ".
            start = end + 3;
        }
        std::vector<std::string> out;
        for (const std::string &st : steps) {
            std::string s;
            size_t at = 0;
            while (at <= st.size()) {
                const size_t end = st.find(' ', at);
                const std::string w = st.substr(at, end == std::string::npos ? std::string::npos : end - at);
                std::vector<std::string> put;
                // A star stands for zero, one or two words here, so the case where it matches
                // nothing is tried as well.
                if (w == "*") {
                    for (size_t n = below(3); n > 0; --n)
                        put.push_back(words.empty() ? "zz" : words[below(words.size())]);
                } else if (!w.empty()) {
                    put.push_back(chance(20) ? w + "x" : w);
                }
                // The words come from rule texts and can themselves be "*" or ";", which are
                // pattern syntax, so they are left out of the command.
                for (std::string &x : put)
                    if (x != "*" && x != ";")
                        s += (s.empty() ? "" : " ") + x;
                if (end == std::string::npos)
                    break;
                at = end + 1;
            }
            // A step made only of stars can come out empty; the filler word keeps every step
            // non-empty.
            out.push_back(s.empty() ? "zz" : s);
        }
        // Dropping or adding a step gives commands that end just before or just after the pattern
        // does, where coverage is easiest to get wrong. At least one step is kept.
        if (out.size() > 1 && chance(20))
            out.pop_back();
        if (chance(20))
            out.push_back(words.empty() ? "zz" : words[below(words.size())]);
        if (chance(10))
            out.back() = "no " + out.back();
        // Only an exact "config t" followed by something is treated as configuration. If
        // lengthening turned it into "configx t", the command is run at the exec level instead.
        const bool config = out.front() == "config t" && out.size() > 1;
        // The literals are joined at run time because a hexadecimal escape takes every hex digit
        // that follows: written as one literal, the "e" of "ex" would become part of the escape.
        // The "c" of "conf" has the same problem.
        std::string fq = std::string("\x19") + "ex";
        if (config) {
            fq += std::string("\x19") + "conf";
            // The configure step is expressed by the "conf" element, so it must not appear again
            // as a step.
            out.erase(out.begin());
        }
        // A configuration command lists all its steps: "config t ; interface a ; shutdown" becomes
        // ex, conf, interface a, shutdown, each after the separator byte. An exec command has a
        // single step, so the later ones are dropped.
        for (const std::string &s : config ? out : std::vector<std::string>{out.front()})
            fq += "\x19" + s;
        const std::string last = config ? out.back() : out.front();
        decision_test::Cmd c = config ? decision_test::config_cmd({}, last) : decision_test::exec_cmd(last);
        // Replaces the path set by the helper, which was given only the last step, with the full
        // one built above.
        c.fq = fq;
        // Entering a sub-mode can change what a rule decides, so both forms of a command are
        // tried.
        if (chance(40))
            c.enters_mode();
        return c;
    }

    // A command of the words of both rules (lengthened now and then, other words too), at the
    // exec level or in a mode path, entering a sub-mode or not.
    decision_test::Cmd command(const std::vector<std::string> &words)
    {
        auto word = [&] {
            // Four draws in five use the rules' own words, since unrelated words would seldom
            // match either rule; the rest bring in words that should not match.
            std::string w = chance(80) && !words.empty() ? words[below(words.size())] : kWords[below(kWords.size())];
            // Pattern syntax cannot be part of a real command, so it is replaced by a word that no
            // rule uses.
            if (w == "*" || w == ";")
                w = "zz";
            if (chance(15))
                w += "x";
            return w;
        };
        // Zero to four words, sometimes after "no ". When no word was drawn, one is added, so a
        // step is never empty and never a bare "no".
        auto step = [&] {
            std::string s = chance(10) ? "no " : "";
            for (size_t n = below(5); n > 0; --n)
                s += (s.empty() || s == "no " ? "" : " ") + word();
            return s.empty() || s == "no " ? s + word() : s;
        };
        std::vector<std::string> path;
        // Zero steps here means an exec command; one to three mean a configuration command.
        for (size_t depth = below(4); depth > 0; --depth)
            path.push_back(step());
        const std::string last = step();
        decision_test::Cmd c = path.empty() ? decision_test::exec_cmd(last)
                                            : decision_test::config_cmd({}, last);
        if (!path.empty()) {
            // The path's last step is discarded because the command itself takes its place. A
            // depth of 1 thus gives a command directly in configuration mode, and a depth of 3
            // gives two mode steps and the command.
            path.pop_back();
            std::string fq = std::string("\x19") + "ex" + "\x19" + "conf";
            for (const std::string &s : path)
                fq += "\x19" + s;
            c.fq = fq + "\x19" + last;
        }
        if (chance(40))
            c.enters_mode();
        return c;
    }

private:
    std::mt19937 rng_;
};

// Collects the space-separated words of both rules as raw material for commands. Stars, separators
// and repeats are kept, so the users of the list filter the syntax themselves. Two rules that
// cover everything have no text and give an empty list.
std::vector<std::string> words_of(const RuleDef &a, const RuleDef &b)
{
    std::vector<std::string> out;
    for (const RuleDef *r : {&a, &b}) {
        const std::string text(r->text.data());
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find(' ', start);
            if (end == std::string::npos)
                end = text.size();
            // Skips the empty word between two adjacent spaces.
            if (end > start)
                out.push_back(text.substr(start, end - start));
            start = end + 1;
        }
    }
    return out;
}

// Runs the library's own check on small roles built from generated rules. The analysis is judged
// by comparing two verdicts for one command, with and without the lower rule.
class SubsumptionAgainstLibrary : public decision_test::DecisionTest {
protected:
    // The library's decision for a role of the higher rule, the lower one (or not), and at the
    // bottom a rule on every command that decides the other way than the lower rule: whatever
    // the lower rule decides shows.
    int verdict(const RuleDef &higher, const RuleDef &lower, bool with_lower, decision_test::Cmd &cmd)
    {
        // The role list is emptied and rebuilt on every call, so no rule from the previous verdict
        // can take part in this one.
        cleanup_role_list(&roles_);
        init_role_list(&roles_);
        role_entry_t *role = add_role(1, "r");
        add_rule(role, higher.id, higher.perm, higher.type, higher.entity, higher.text.data());
        if (with_lower)
            add_rule(role, lower.id, lower.perm, lower.type, lower.entity, lower.text.data());
        // Its id of 1 puts it below the rules under test, 20 and 10. If a lower permit rule did
        // decide, the check would permit with it and fall through to this deny without it, and the
        // difference would show.
        add_rule(role, 1, lower.perm == ROLE_RULE_PERMIT ? ROLE_RULE_DENY : ROLE_RULE_PERMIT,
                 ROLE_RULE_TYPE_READ_WRITE, ROLE_RULE_ENTITY_ALL);
        return cmd.check();
    }
};

// Where the analysis says the higher rule decides every command the lower one decides, the
// lower rule never decides: removing it changes no decision of the library, on commands
// built from both rules' words, even with a rule below that decides the other way.
TEST_F(SubsumptionAgainstLibrary, ShadowedRulesNeverDecide)
{
    // A fixed seed, so a failing pair can be reproduced by running the test again.
    RandomRules gen(20261226);
    size_t claimed = 0, checked = 0;
    for (int pair = 0; pair < 8000; ++pair) {
        const std::string hp = gen.pattern();
        const RuleDef higher = gen.rule(20, hp);
        // Most lower rules are derived from the higher pattern, because two independent patterns
        // would rarely cover one another and few pairs would be left to check.
        const RuleDef lower = gen.rule(10, gen.chance(70) ? gen.narrower(hp) : gen.pattern());
        // Pairs the analysis does not claim are skipped, so this test catches only claims that are
        // too bold. Shadowing that goes unnoticed has to be caught by the tables of fixed cases.
        if (!decides_whenever(rule_cover(higher), rule_cover(lower)))
            continue;
        ++claimed;
        const std::vector<std::string> words = words_of(higher, lower);
        for (int k = 0; k < 60; ++k) {
            const RuleCover lc = rule_cover(lower);
            // Commands made from the lower rule's own pattern are likely to match it, which is the
            // situation where a wrong claim becomes visible. Rules without a pattern take their
            // commands from the word list alone.
            decision_test::Cmd cmd = lc.kind == Cover::Pattern && gen.chance(60) ? gen.instance(lc.text, words)
                                                                                   : gen.command(words);
            // Both verdicts use the same command object, so the lower rule is the only difference
            // between them.
            const int with = verdict(higher, lower, true, cmd);
            const int without = verdict(higher, lower, false, cmd);
            ++checked;
            // Stops at the first counterexample and prints both rules and the command in full,
            // enough to turn it into a fixed case.
            ASSERT_EQ(with, without) << "higher: " << higher.text.data() << " (perm " << higher.perm << ", type "
                                      << higher.type << ", entity " << higher.entity << ")\nlower: "
                                      << lower.text.data() << " (perm " << lower.perm << ", type " << lower.type
                                      << ", entity " << lower.entity << ")\ncommand: "
                                      << cmd.cmd << " fq " << cmd.fq << " chmode " << cmd.chmode;
        }
    }
    // The generator must reach the claims it is meant to test.
    EXPECT_GT(claimed, 300u);
    EXPECT_GT(checked, 0u);
}

// The exact cases the random test draws from, decided the way the library decides them.
TEST(Subsumption, FollowsThePatternLanguage)
{
    // Two patterns and whether the higher one must be found to decide every command that the lower
    // one decides.
    struct Pair {
        const char *higher, *lower;
        bool shadows;
    };
    const Pair pairs[] = {
        {"show ip *", "show ip route", true},
        {"show ip", "show ipv6", true},         // a word covers longer command words
        {"show ip", "show ip route", false},    // the pattern ends before the command
        {"show ipv6 *", "show ip *", false},    // a longer word is not a superset
        {"* a", "a b a", true},                 // the last "a" ends the step
        {"* a b *", "a b a", false},            // the star takes the last "a"
        {"config t ; interface *", "config t ; interface * ; shutdown", true},
        {"config t ; interface * ;", "config t ; interface * ; shutdown", false},
        {"config t ; *", "configure terminal ; vlan 10", true},
        {"config s ; *", "config t ; vlan 10", false},
        {"* ; *", "show version", false}, // a deny does not decide on leading into a mode path
    };
    // Both rules are denies with ids 20 and 10, so the patterns alone make the difference. The
    // choice of deny matters: a permit rule also decides on commands leading into its mode path,
    // so some rows could have another answer for permits.
    for (const Pair &p : pairs) {
        const RuleDef h = make_rule(20, ROLE_RULE_DENY, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, p.higher);
        const RuleDef l = make_rule(10, ROLE_RULE_DENY, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, p.lower);
        EXPECT_EQ(decides_whenever(rule_cover(h), rule_cover(l)), p.shadows) << p.higher << " over " << p.lower;
    }
}

} // namespace
} // namespace policy
