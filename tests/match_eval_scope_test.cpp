// Shared matching within one rule evaluation (the command cut once, features and groups
// matched once, the conversion entry and the element list written at the end) against
// match-by-match evaluation: a traced check takes the match-by-match road, so every check
// is made twice, untraced and traced, and must leave the same result, reason text,
// cmd_line_info and conversion entries behind, and print the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "catalogue/cli_comp_group.hpp"
#include "match/eval_scope.hpp"
#include "cli_system.h"
#include "random_seeds_fixture.hpp"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

constexpr uint32_t kUser = 0x01000000u | 0x00004000u | 0x00001000u;  // custom roles, config terminal
constexpr uint32_t kShow = 0x01000000u | 0x00004000u | 0x022u;
constexpr uint32_t kExec = 0x01000000u | 0x00004000u | 0x2A2u;
constexpr uint32_t kConfig = 0x01000000u | 0x00004000u | 0x00001000u | 0x2A2u;

const std::string kExecMode = "\x19" "ex" "\x19";
const std::string kConfMode = kExecMode + "conf" "\x19";

struct Line {
    std::string cmd;
    std::string mode;  // mode path, ending in 0x19
    uint32_t mask;
    uint32_t chmode;
};

// What a check leaves behind that a caller can see.
struct Outcome {
    int result = 0;
    std::string reason;
    std::string printed;
    cmd_line_info_t info{};
    rule_entry_t ruk{};
    rule_entry_t component{};
};

class EvalScope : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(set_component_index_tables(), 0); }

    void SetUp() override
    {
        saved_static_ = cli_user_static_role;
        saved_list_ = cli_role_list;
        cli_user_static_role = kUser;
        init_cli_comp_group_list(nullptr);
        init_role_list(&roles_);
        cli_role_list = &roles_;
        trace_ = std::tmpfile();
        ASSERT_NE(trace_, nullptr);
        // The library's conversion entries, read after each check (a conversion of no rule
        // only clears them and tells where they are).
        ruk_entry_ = role_convert_to_ruk_rule(nullptr);
        component_entry_ = role_convert_to_component_rule(nullptr);
        add_roles();
    }
    void TearDown() override
    {
        g_cli_lib_debug_filter = 0;
        g_cli_lib_debug_fp = nullptr;
        std::fclose(trace_);
        cli_role_list = saved_list_;
        cleanup_role_list(&roles_);
        cli::release_cli_comp_group_list(cli_comp_group_list);
        cli_user_static_role = saved_static_;
        reset_cmd_line_info();
    }

    void add_role(uint32_t id, const std::vector<rule_entry_t> &rules)
    {
        role_entry_t *role = get_new_role_entry(id, ("role" + std::to_string(id)).c_str(), "", nullptr);
        ASSERT_NE(role, nullptr);
        uint32_t rule_id = static_cast<uint32_t>(rules.size());
        for (const rule_entry_t &r : rules) {
            rule_entry_t *rule = get_new_rule_entry(rule_id--, r.perm, r.type, r.entity, r.rule_str);
            ASSERT_NE(rule, nullptr);
            insert_role_rule_entry(role, rule);
        }
        insert_role_entry(role, &roles_);
    }
    static rule_entry_t rule(uint32_t perm, uint32_t type, uint32_t entity, const char *text)
    {
        rule_entry_t r{};
        r.perm = perm;
        r.type = type;
        r.entity = entity;
        std::snprintf(r.rule_str, sizeof r.rule_str, "%s", text);
        return r;
    }
    static rule_entry_t cmd(const char *p, uint32_t perm = ROLE_RULE_PERMIT)
    {
        return rule(perm, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, p);
    }
    static rule_entry_t scope(uint32_t entity, const char *word, uint32_t perm = ROLE_RULE_PERMIT)
    {
        return rule(perm, ROLE_RULE_TYPE_ACCESS_SCOPE, entity, word);
    }
    static rule_entry_t feature(uint32_t type, const char *name)
    {
        return rule(ROLE_RULE_PERMIT, type, ROLE_RULE_ENTITY_FEATURE, name);
    }

    // Roles whose rules reach every kind of match: patterns with and without a configure
    // command, negated commands, access scopes (one naming a whole feature), features seen
    // in several roles, a feature group, an unknown feature and group (printed each time).
    void add_roles()
    {
        add_role(1, {cmd("show running-config *", ROLE_RULE_DENY), feature(ROLE_RULE_TYPE_READ, "access-list"),
                     cmd("show interface *"), scope(ROLE_RULE_ENTITY_SCOPE_SHOW, "vlan"),
                     feature(ROLE_RULE_TYPE_READ, "no-such-feature"), cmd("show ip*")});
        add_role(2, {rule(ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ_WRITE, ROLE_RULE_ENTITY_FEATURE_GROUP, "L3"),
                     scope(ROLE_RULE_ENTITY_SCOPE_CONFIG, "router"), feature(ROLE_RULE_TYPE_READ_WRITE, "access-list"),
                     cmd("config t ; interface * ; ip access-group *"), cmd("debug ip bgp *"),
                     rule(ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ_WRITE, ROLE_RULE_ENTITY_FEATURE_GROUP, "no-such-group")});
        add_role(3, {cmd("config t ; interface mgmt0 ; *", ROLE_RULE_DENY), cmd("config t ; interface * ;"),
                     feature(ROLE_RULE_TYPE_READ_WRITE, "interface"), scope(ROLE_RULE_ENTITY_SCOPE_CLEAR, "counters"),
                     scope(ROLE_RULE_ENTITY_SCOPE_SHOW, "sme"), cmd("conf t ; vlan *"), cmd("config s ; interface *")});
        add_role(4, {scope(ROLE_RULE_ENTITY_SCOPE_EXEC, "ping"), scope(ROLE_RULE_ENTITY_SCOPE_EXEC, "*"),
                     cmd("copy * bootflash:*", ROLE_RULE_DENY), feature(ROLE_RULE_TYPE_READ, "access-list"),
                     cmd("configure terminal ; router ospf *"), cmd("show * brief")});
    }

    Outcome run(const cli_role_parse_info_t &rec, bool help_entry, bool traced)
    {
        g_cli_lib_debug_fp = trace_;
        g_cli_lib_debug_filter = traced ? CLI_TRACE_BIT_ROLE : 0;
        Outcome o;
        char err[CLI_PERM_REASON_SIZE] = "untouched";
        cli_role_parse_info_t r = rec;
        r.err_str = err;
        CaptureStdout();
        o.result = help_entry ? check_help_entry_permission(&r) : check_user_permission(&r);
        o.printed = GetCapturedStdout();
        g_cli_lib_debug_filter = 0;
        o.reason = err;
        o.info = cmd_line_info;
        o.ruk = *ruk_entry_;
        o.component = *component_entry_;
        return o;
    }

    // Runs the record untraced and traced, restoring the conversion entries in between so
    // that both start from the same state.
    void expect_same(const cli_role_parse_info_t &rec, bool help_entry, const std::string &what)
    {
        reset_cmd_line_info();
        const Outcome plain = run(rec, help_entry, false);
        reset_cmd_line_info();
        const Outcome traced = run(rec, help_entry, true);
        EXPECT_EQ(plain.result, traced.result) << what;
        EXPECT_EQ(plain.reason, traced.reason) << what;
        EXPECT_EQ(plain.printed, traced.printed) << what;
        EXPECT_EQ(std::memcmp(&plain.info, &traced.info, sizeof plain.info), 0) << what << ": cmd_line_info differs";
        EXPECT_EQ(std::memcmp(&plain.ruk, &traced.ruk, sizeof plain.ruk), 0) << what << ": conversion entry differs";
        EXPECT_EQ(std::memcmp(&plain.component, &traced.component, sizeof plain.component), 0)
            << what << ": component conversion entry differs";
    }

    role_list_t roles_{};
    FILE *trace_ = nullptr;
    const rule_entry_t *ruk_entry_ = nullptr;
    const rule_entry_t *component_entry_ = nullptr;
    uint32_t saved_static_ = 0;
    role_list_t *saved_list_ = nullptr;
};

const std::vector<Line> kLines = {
    {"show interface ethernet1/1 brief", kExecMode, kShow, 0},
    {"show ip access-lists acl1", kExecMode, kShow, 0},
    {"show ipv6 route", kExecMode, kShow, 0},
    {"show running-config interface ethernet1/5", kExecMode, kShow, 0},
    {"show sme cluster", kExecMode, kShow, 0},
    {"show vlan id 10 | include x", kExecMode, kShow, 0},
    {"ip access-group acl1 in", kConfMode + "interface ethernet1/1" "\x19", kConfig, 0},
    {"no ip access-group acl1 in", kConfMode + "interface ethernet1/1" "\x19", kConfig, 0},
    {"no shutdown", kConfMode + "interface mgmt0" "\x19", kConfig, 0},
    {"interface ethernet1/1", kConfMode, kConfig, 1},
    {"router bgp 65000", kConfMode, kConfig, 1},
    {"no router ospf 1", kConfMode, kConfig, 0},
    {"vlan 10", kConfMode, kConfig, 1},
    {"ip access-list acl1", kConfMode, kConfig, 1},
    {"ping 10.0.0.1", kExecMode, kExec, 0},
    {"copy running-config bootflash:x", kExecMode, kExec, 0},
    {"clear counters interface ethernet1/1", kExecMode, kExec, 0},
    {"debug ip bgp events", kExecMode, kExec, 0},
    {"configure terminal ; router ospf 1", kExecMode, kExec, 0},
    {"no debug all", kExecMode, kExec, 0},
};

TEST_F(EvalScope, CommandChecksLeaveWhatMatchByMatchEvaluationLeaves)
{
    for (const uint32_t user : {kUser, kUser ^ 0x00001000u ^ 0x00002000u}) {  // config terminal, session
        cli_user_static_role = user;
        for (const uint32_t type : {CLI_CMD_TYPE_EXEC, CLI_CMD_TYPE_HELP}) {
            for (const Line &l : kLines) {
                const std::string fq = l.mode + l.cmd;
                cli_role_parse_info_t rec;
                init_cli_role_parse_info(&rec);
                set_cli_role_parse_info(&rec, type, l.cmd.c_str(), fq.c_str(), nullptr, nullptr, l.mask, nullptr);
                rec.is_chmode = l.chmode;
                expect_same(rec, false, l.cmd + " type " + std::to_string(type));
            }
        }
    }
}

TEST_F(EvalScope, HelpEntriesLeaveWhatMatchByMatchEvaluationLeaves)
{
    const std::vector<const char *> typed = {"show ", "show ip ", "sh", "clear ", "debug ip ", "ping ", "ip acc"};
    const std::vector<const char *> words = {"interface", "ip", "route", "bgp", "access-lists", "vlan",
                                             "counters", "access-group", "sme", "running-config"};
    const std::vector<std::string> modes = {kExecMode, kConfMode, kConfMode + "interface ethernet1/1" "\x19"};
    for (const std::string &mode : modes)
        for (const char *line : typed)
            for (const char *word : words) {
                cli_role_parse_info_t rec;
                init_cli_role_parse_info(&rec);
                set_cli_role_parse_info(&rec, CLI_CMD_TYPE_HELP, line, mode.c_str(), word, nullptr,
                                        mode == kExecMode ? kShow : kConfig, nullptr);
                set_cli_role_chmode_info(&rec, "");
                expect_same(rec, true, std::string(line) + "+" + word);
            }
}

// Command words that open with a character no pattern word may open with (";" at the start
// of a step, "<"): a pattern holding the same bytes is not refused on them, since its words
// are read differently (a leading ";" is dropped, a word must open with a word character).
TEST_F(EvalScope, CommandWordsOpeningWithSeparatorsOrAngles)
{
    cleanup_role_list(&roles_);
    init_role_list(&roles_);
    add_role(1, {cmd(";;sho"), cmd("show ;;x"), cmd("<<y"), cmd("show <z *"), cmd("config t ; ;;w")});
    const std::vector<Line> lines = {
        {";sho", kExecMode, kShow, 0},      {";show", kExecMode, kShow, 0},   {"show ;x", kExecMode, kShow, 0},
        {"show ;x y", kExecMode, kShow, 0}, {"<y", kExecMode, kShow, 0},      {"show <z a", kExecMode, kShow, 0},
        {";w", kConfMode, kConfig, 0},      {";w v", kConfMode, kConfig, 0},
    };
    for (const uint32_t type : {CLI_CMD_TYPE_EXEC, CLI_CMD_TYPE_HELP})
        for (const Line &l : lines) {
            const std::string fq = l.mode + l.cmd;
            cli_role_parse_info_t rec;
            init_cli_role_parse_info(&rec);
            set_cli_role_parse_info(&rec, type, l.cmd.c_str(), fq.c_str(), nullptr, nullptr, l.mask, nullptr);
            rec.is_chmode = l.chmode;
            expect_same(rec, false, l.cmd + " type " + std::to_string(type));
        }
}

// Patterns matched in turn, with cmd_line_info set for another command half-way, leave the
// same statuses and element list inside a scope as without one: a scope never serves a
// command that is no longer the one in cmd_line_info.
struct Step {
    const char *pattern;
    int strip_no;
};

std::vector<int> match_in_turn(const std::vector<Step> &before, const std::vector<Step> &after,
                               const std::string &first_fq, const std::string &second_fq, bool scoped)
{
    std::vector<int> statuses;
    reset_cmd_line_info();
    set_cmd_line_info("x", first_fq.c_str(), CLI_CMD_TYPE_EXEC, 0, kConfig);
    std::optional<cli::RuleEvalScope> scope;
    if (scoped)
        scope.emplace();
    for (const Step &s : before)
        statuses.push_back(match_rule_pattern(s.pattern, s.strip_no));
    reset_cmd_line_info();
    set_cmd_line_info("y", second_fq.c_str(), CLI_CMD_TYPE_EXEC, 0, kConfig);
    for (const Step &s : after)
        statuses.push_back(match_rule_pattern(s.pattern, s.strip_no));
    return statuses;
}

TEST_F(EvalScope, CommandSetAnewInsideAScopeIsMatchedAsItIs)
{
    const std::string first = kConfMode + "interface ethernet1/1" "\x19" "no ip access-group acl1 in";
    const std::string second = kConfMode + "router ospf 1";
    const std::vector<Step> before = {{"config t ; interface * ; ip access-group *", 1},
                                      {"config t ; interface * ; ip access-group *", 0}};
    const std::vector<std::vector<Step>> afters = {
        {},  // nothing matched after the change: the reset list stays as it is
        {{"config t ; router ospf *", 0}},
        {{"config t ; router ospf *", 1}, {"config t ; interface *", 0}},
    };
    for (const auto &after : afters) {
        const std::vector<int> alone = match_in_turn(before, after, first, second, false);
        const cmd_line_info_t alone_info = cmd_line_info;
        const std::vector<int> scoped = match_in_turn(before, after, first, second, true);
        const cmd_line_info_t scoped_info = cmd_line_info;
        EXPECT_EQ(alone, scoped);
        EXPECT_EQ(std::memcmp(&alone_info, &scoped_info, sizeof alone_info), 0) << after.size() << " after";
    }
}

// A command set anew in the same buffer (as online help reuses one) inside a scope: the
// scope's cut, made of the old text, serves no match any more.
TEST_F(EvalScope, CommandRewrittenInTheSameBufferIsMatchedAsItIs)
{
    char fq[64];
    std::snprintf(fq, sizeof fq, "%s", (kExecMode + "show clock").c_str());
    reset_cmd_line_info();
    set_cmd_line_info("show clock", fq, CLI_CMD_TYPE_EXEC, 0, kShow);
    cli::RuleEvalScope scope;
    EXPECT_EQ(match_rule_pattern("show clock", 0), CLI_MATCH_FULL);
    // Of the same length, so that views of the old cut would read the new bytes: only what
    // the cut worked out from the old text (its first character) could tell.
    std::snprintf(fq, sizeof fq, "%s", (kExecMode + "interface1").c_str());
    set_cmd_line_info("interface1", fq, CLI_CMD_TYPE_EXEC, 0, kShow);
    EXPECT_EQ(match_rule_pattern("show clock", 0), CLI_MATCH_NONE);
    EXPECT_EQ(match_rule_pattern("interface1", 0), CLI_MATCH_FULL);
}

// ---- random rules against random commands ----

// Pattern and command texts built from words that begin and end matches in every way: words
// that are prefixes of others, forms of "configure" and of its modes, words that begin like
// a configure form without being one, words longer than the 32-byte probe or ending near
// it, negations, wildcards, separators with and without a blank before them, line ends and
// blanks of both kinds.
const std::vector<std::string> kWords = {
    "show", "sh", "s", "ip", "ipv6", "i", "interface", "int", "ethernet1/1", "config", "conf", "configure",
    "c", "co", "clear", "cl", "debug", "d", "router", "ospf", "bgp", "no", "n", "vlan", "t", "terminal",
    "sync", "session", "ping", "copy", "access-list", "access-group", "counters", "sme", "e", "x", "1",
    "con", "cop", "commit", "console", "confi", "configur", "configuration", "running-config", "startup-config",
    "show-running-config-interface-eth", "running-config-interface-ethernet1/1", "abcdefghijklmnopqrstuvwxyz01234",
};
const std::vector<std::string> kMarks = {"*", "*", ";", " ;", " ; ", "|", ">", ">>", "<CR>", "\t", "  "};
// What a text may end with: nothing, blanks, a step separator with or without its blank.
const std::vector<std::string> kEnds = {"", "", "", "", " ", "\t", " ;", ";", " ; ", "  "};

std::string random_word(std::mt19937 &rng)
{
    std::uniform_int_distribution<size_t> word(0, kWords.size() - 1);
    std::uniform_int_distribution<int> pick(0, 9);
    const std::string &w = kWords[word(rng)];
    switch (pick(rng)) {
    case 0:
        return w + kWords[word(rng)];  // a word no table holds
    case 1:
        return w.substr(0, std::uniform_int_distribution<size_t>(1, w.size())(rng));  // an abbreviation
    default:
        return w;
    }
}

std::string random_text(std::mt19937 &rng, size_t max_tokens, bool marks)
{
    std::uniform_int_distribution<size_t> mark(0, kMarks.size() - 1);
    std::uniform_int_distribution<int> pick(0, 9);
    // Now and then more words than a step's words are read ahead (16).
    std::uniform_int_distribution<size_t> count(0, pick(rng) == 0 ? 20 : max_tokens);
    std::string out;
    if (pick(rng) == 0)
        out += pick(rng) < 5 ? " " : "\t";
    const size_t n = count(rng);
    for (size_t k = 0; k < n; ++k) {
        if (k > 0)
            out += " ";
        if (marks && pick(rng) < 3)
            out += kMarks[mark(rng)];
        else
            out += random_word(rng);
    }
    return out + kEnds[std::uniform_int_distribution<size_t>(0, kEnds.size() - 1)(rng)];
}

// The text cut at a random byte, with a byte changed or one put in, or going on with a word or
// with what a text may end with.
std::string varied_text(std::mt19937 &rng, std::string text)
{
    std::uniform_int_distribution<int> pick(0, 9);
    const size_t at = std::uniform_int_distribution<size_t>(0, text.size())(rng);
    switch (pick(rng) % 5) {
    case 0:
        text.resize(at);
        break;
    case 1:
        if (at < text.size())
            text[at] = static_cast<char>(text[at] == 'x' ? 'y' : 'x');
        break;
    case 2:
        text.insert(at, pick(rng) < 5 ? "x" : " ");
        break;
    case 3:
        text += random_word(rng);
        break;
    default:
        text += kEnds[std::uniform_int_distribution<size_t>(0, kEnds.size() - 1)(rng)] + (pick(rng) < 5 ? "*" : "");
        break;
    }
    return text;
}

// A pattern that often begins with a configure command, as rule patterns do.
std::string random_pattern(std::mt19937 &rng)
{
    static const std::vector<std::string> kLeads = {"", "", "", "config t ; ", "conf t ; ", "config s ; ",
                                                    "config sync ; ", "configure terminal ; ", "config ", "conf"};
    std::uniform_int_distribution<size_t> lead(0, kLeads.size() - 1);
    std::string text = kLeads[lead(rng)];
    // Now and then more steps than an element list holds.
    if (std::uniform_int_distribution<int>(0, 19)(rng) == 0)
        for (int k = 0; k < CMD_ELEM_MAX; ++k)
            text += "interface * ; ";
    return text + random_text(rng, 6, true);
}

rule_entry_t random_rule(std::mt19937 &rng)
{
    static const std::vector<const char *> kFeatures = {"access-list", "interface", "snmp", "arp", "sme",
                                                        "no-such-feature"};
    static const std::vector<const char *> kGroups = {"L3", "no-such-group"};
    static const std::vector<uint32_t> kScopes = {ROLE_RULE_ENTITY_SCOPE_SHOW, ROLE_RULE_ENTITY_SCOPE_CONFIG,
                                                  ROLE_RULE_ENTITY_SCOPE_CLEAR, ROLE_RULE_ENTITY_SCOPE_DEBUG,
                                                  ROLE_RULE_ENTITY_SCOPE_EXEC};
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<uint32_t> perm(1, 2);
    rule_entry_t r{};
    r.perm = perm(rng) == 1 ? ROLE_RULE_PERMIT : ROLE_RULE_DENY;
    std::string text;
    const int k = kind(rng);
    if (k < 5) {
        r.type = ROLE_RULE_TYPE_COMMAND;
        r.entity = ROLE_RULE_ENTITY_COMMAND;
        text = random_pattern(rng);
    } else if (k < 8) {
        r.type = ROLE_RULE_TYPE_ACCESS_SCOPE;
        r.entity = kScopes[std::uniform_int_distribution<size_t>(0, kScopes.size() - 1)(rng)];
        const int w = kind(rng);
        text = w == 0 ? "*" : w == 1 ? "sme" : w == 2 ? random_text(rng, 2, true) : kWords[kind(rng) * 3];
    } else if (k == 8) {
        r.type = kind(rng) < 5 ? ROLE_RULE_TYPE_READ : ROLE_RULE_TYPE_READ_WRITE;
        r.entity = ROLE_RULE_ENTITY_FEATURE;
        text = kFeatures[std::uniform_int_distribution<size_t>(0, kFeatures.size() - 1)(rng)];
    } else {
        r.type = ROLE_RULE_TYPE_READ_WRITE;
        r.entity = ROLE_RULE_ENTITY_FEATURE_GROUP;
        text = kGroups[std::uniform_int_distribution<size_t>(0, kGroups.size() - 1)(rng)];
    }
    std::snprintf(r.rule_str, sizeof r.rule_str, "%s", text.c_str());
    return r;
}

struct RandomLine {
    std::string cmd;
    std::string fq;
    uint32_t type;
    uint32_t chmode;
};

RandomLine random_line(std::mt19937 &rng)
{
    // Mode paths of every depth, one of more steps than an element list holds.
    static const std::vector<std::string> kModes = [] {
        std::vector<std::string> m = {kExecMode, kExecMode, kConfMode, kConfMode + "interface ethernet1/1" "\x19",
                                      kConfMode + "router ospf 1" "\x19" "area 1" "\x19", "",
                                      kExecMode + "configure terminal" "\x19"};
        std::string deep = kConfMode;
        for (int k = 0; k < CMD_ELEM_MAX; ++k)
            deep += "interface ethernet1/1" "\x19";
        m.push_back(deep);
        m.push_back(kConfMode + "show-running-config-interface-ethernet1/1 brief" "\x19");
        return m;
    }();
    std::uniform_int_distribution<size_t> mode(0, kModes.size() - 1);
    std::uniform_int_distribution<int> pick(0, 9);
    RandomLine l;
    static const std::vector<std::string> kNegations = {"", "", "", "no ", "no"};
    l.cmd = kNegations[std::uniform_int_distribution<size_t>(0, kNegations.size() - 1)(rng)] +
            random_text(rng, 5, pick(rng) == 0);
    if (l.cmd.empty())
        l.cmd = "show";
    l.fq = kModes[mode(rng)] + l.cmd;
    l.type = pick(rng) < 6 ? CLI_CMD_TYPE_EXEC : CLI_CMD_TYPE_HELP;
    l.chmode = pick(rng) < 3 ? 1 : 0;
    return l;
}

// Every rule of a random list matched in turn against a random command, with the command cut
// once for all of them and alone: the statuses, what is printed, cmd_line_info and the
// conversion entries must come out the same.
struct RulesResult {
    std::vector<int> statuses;
    std::string printed;
    cmd_line_info_t info{};
    rule_entry_t ruk{};
    rule_entry_t component{};
};

// The rules matched in turn against the line, inside one scope (together) or each alone.
RulesResult run_rules(const RandomLine &l, const std::vector<rule_entry_t> &rules, bool together)
{
    RulesResult out;
    const rule_entry_t *ruk = role_convert_to_ruk_rule(nullptr);
    const rule_entry_t *component = role_convert_to_component_rule(nullptr);
    reset_cmd_line_info();
    CaptureStdout();
    set_cmd_line_info(l.cmd.c_str(), l.fq.c_str(), l.type, l.chmode, kConfig);
    {
        std::optional<cli::RuleEvalScope> scope;
        if (together)
            scope.emplace();
        for (const rule_entry_t &r : rules)
            out.statuses.push_back(match_rule_entry(&r));
    }
    out.printed = GetCapturedStdout();
    out.info = cmd_line_info;
    out.ruk = *ruk;
    out.component = *component;
    return out;
}

void expect_together_as_alone(const RandomLine &l, const std::vector<rule_entry_t> &rules)
{
    const RulesResult alone = run_rules(l, rules, false);
    const RulesResult together = run_rules(l, rules, true);
    std::string what = "'" + l.fq + "' type " + std::to_string(l.type) + " chmode " + std::to_string(l.chmode);
    for (const rule_entry_t &r : rules)
        what += "\n  rule " + std::to_string(r.type) + "/" + std::to_string(r.entity) + " '" + r.rule_str + "'";
    ASSERT_EQ(alone.statuses, together.statuses) << what;
    ASSERT_EQ(alone.printed, together.printed) << what;
    ASSERT_EQ(std::memcmp(&alone.info, &together.info, sizeof alone.info), 0) << what << ": cmd_line_info differs";
    ASSERT_EQ(std::memcmp(&alone.ruk, &together.ruk, sizeof alone.ruk), 0) << what << ": conversion entry differs";
    ASSERT_EQ(std::memcmp(&alone.component, &together.component, sizeof alone.component), 0)
        << what << ": component conversion entry differs";
}

// The user's mask of a random round: every third round out of configuration mode.
uint32_t round_user_mask(int round)
{
    return round % 3 == 0 ? (kUser ^ 0x00001000u ^ 0x00002000u) : kUser;
}

// One round of the rule-level differential tests: the round's mode and session flag, then
// the rules matched together and alone.
void run_round(int round, const RandomLine &l, const std::vector<rule_entry_t> &rules)
{
    cli_user_static_role = round_user_mask(round);
    g_cli_ignore_ssn = round % 7 == 0 ? 1 : 0;
    expect_together_as_alone(l, rules);
}


TEST_F(EvalScope, RandomRulesMatchedTogetherAsAlone)
{
    for (const uint32_t seed : test_seeds::seeds(20261222)) {
        SCOPED_TRACE(test_seeds::replay(seed));
        std::mt19937 rng(seed);
        for (int round = 0; round < 4000 && !HasFatalFailure(); ++round) {
            const RandomLine l = random_line(rng);
            std::vector<rule_entry_t> rules(std::uniform_int_distribution<size_t>(1, 12)(rng));
            for (rule_entry_t &r : rules)
                r = random_rule(rng);
            run_round(round, l, rules);
        }
    }
    g_cli_ignore_ssn = 0;
}

// Patterns that begin with the command's own first word, or with a configuration step and the
// command's first word, then go on with a word near the command's second word (itself, a
// beginning of it, a longer word, another word): the first words decide most of them.
TEST_F(EvalScope, RandomPatternsOpeningLikeTheCommand)
{
    std::uniform_int_distribution<int> pick(0, 9);
    static const std::vector<std::string> kBlanks = {" ", " ", "  ", "\t", " \t"};
    static const std::vector<std::string> kLeads = {"", "", "config t ; ", "config s ; ", "config t ;",
                                                    "config sync ; ", " "};
    for (const uint32_t seed : test_seeds::seeds(1223)) {
        SCOPED_TRACE(test_seeds::replay(seed));
        std::mt19937 rng(seed);
        for (int round = 0; round < 3000 && !HasFatalFailure(); ++round) {
            const RandomLine l = random_line(rng);
            std::vector<std::string> words;
            for (size_t pos = 0; pos < l.cmd.size();) {
                const size_t end = std::min(l.cmd.find_first_of(" \t", pos), l.cmd.size());
                if (end > pos)
                    words.push_back(l.cmd.substr(pos, end - pos));
                pos = end + 1;
            }
            std::vector<rule_entry_t> rules(std::uniform_int_distribution<size_t>(1, 10)(rng));
            for (rule_entry_t &r : rules) {
                const uint32_t perm = pick(rng) < 5 ? ROLE_RULE_PERMIT : ROLE_RULE_DENY;
                const std::string w0 = words.empty() ? "show" : words[0];
                const std::string w1 = words.size() < 2 ? kWords[static_cast<size_t>(pick(rng))] : words[1];
                std::string second;
                switch (pick(rng) % 5) {
                case 0:
                    second = w1;
                    break;
                case 1:
                    second = w1.substr(0, std::uniform_int_distribution<size_t>(0, w1.size())(rng));
                    break;
                case 2:
                    second = w1 + kWords[static_cast<size_t>(pick(rng))];
                    break;
                case 3:
                    second = kWords[std::uniform_int_distribution<size_t>(0, kWords.size() - 1)(rng)];
                    break;
                default:
                    second = kMarks[std::uniform_int_distribution<size_t>(0, kMarks.size() - 1)(rng)];
                    break;
                }
                const std::string &blank = kBlanks[std::uniform_int_distribution<size_t>(0, kBlanks.size() - 1)(rng)];
                const std::string &lead = kLeads[std::uniform_int_distribution<size_t>(0, kLeads.size() - 1)(rng)];
                std::string text = lead + (pick(rng) == 0 ? w0.substr(0, w0.size() / 2) : w0) + blank + second;
                if (pick(rng) < 6)
                    text += " " + random_text(rng, 3, true);
                r = cmd(text.c_str(), perm);
            }
            run_round(round, l, rules);
        }
    }
    g_cli_ignore_ssn = 0;
}

// Patterns made from the command's own text: cut at any byte, with a byte changed, or going
// on past it, after the configuration step or not, so that they agree with the command on
// the probe's 32 bytes, or part of them, and then differ, stop or go on in every way.
TEST_F(EvalScope, RandomPatternsMadeFromTheCommandsText)
{
    std::uniform_int_distribution<int> pick(0, 9);
    static const std::vector<std::string> kLeads = {"", "", "", "config t ; ", "config s ; "};
    for (const uint32_t seed : test_seeds::seeds(2312)) {
        SCOPED_TRACE(test_seeds::replay(seed));
        std::mt19937 rng(seed);
        for (int round = 0; round < 3000 && !HasFatalFailure(); ++round) {
            RandomLine l = random_line(rng);
            if (pick(rng) < 5)  // a long first word or many words
                l.cmd = (pick(rng) < 5 ? "show running-config interface " : "show-running-config-interface-") +
                        random_text(rng, 3, false);
            l.fq = (pick(rng) < 7 ? kExecMode : kConfMode) + l.cmd;
            std::vector<rule_entry_t> rules(std::uniform_int_distribution<size_t>(1, 8)(rng));
            for (rule_entry_t &r : rules) {
                const uint32_t perm = pick(rng) < 5 ? ROLE_RULE_PERMIT : ROLE_RULE_DENY;
                std::string text = varied_text(rng, l.cmd);
                text = kLeads[std::uniform_int_distribution<size_t>(0, kLeads.size() - 1)(rng)] + text;
                r = cmd(text.c_str(), perm);
            }
            run_round(round, l, rules);
        }
    }
    g_cli_ignore_ssn = 0;
}

// Rules of every type with every entity, not only the pairs a role daemon sends (a command
// rule of type read, a scope entity under a command type, an unknown type or entity), matched
// in turn against commands of each access kind and against online help, with the cut shared
// and alone.
TEST_F(EvalScope, RulesOfEveryTypeAndEntityMatchedTogetherAsAlone)
{
    const std::vector<uint32_t> types = {0,
                                         ROLE_RULE_TYPE_READ,
                                         ROLE_RULE_TYPE_READ_WRITE,
                                         ROLE_RULE_TYPE_COMMAND,
                                         ROLE_RULE_TYPE_ACCESS_SCOPE,
                                         ROLE_RULE_TYPE_ACCESS_SCOPE + 1};
    const std::vector<uint32_t> entities = {0,
                                            1,
                                            ROLE_RULE_ENTITY_FEATURE,
                                            ROLE_RULE_ENTITY_FEATURE_GROUP,
                                            ROLE_RULE_ENTITY_COMMAND,
                                            ROLE_RULE_ENTITY_ALL,
                                            ROLE_RULE_ENTITY_SCOPE_SHOW,
                                            ROLE_RULE_ENTITY_SCOPE_CONFIG,
                                            ROLE_RULE_ENTITY_SCOPE_CLEAR,
                                            ROLE_RULE_ENTITY_SCOPE_DEBUG,
                                            ROLE_RULE_ENTITY_SCOPE_EXEC,
                                            ROLE_RULE_ENTITY_OID,
                                            99};
    const std::vector<const char *> texts = {"show ip *", "ip", "access-list", "L3", "sme", "*", "", "interface *"};
    std::vector<rule_entry_t> rules;
    for (const uint32_t type : types)
        for (const uint32_t entity : entities)
            for (const char *text : texts)
                rules.push_back(rule(rules.size() % 2 == 0 ? ROLE_RULE_PERMIT : ROLE_RULE_DENY, type, entity, text));
    const std::vector<RandomLine> lines = {
        {"show ip route", kExecMode + "show ip route", CLI_CMD_TYPE_EXEC, 0},
        {"no ip access-group acl1 in", kConfMode + "interface ethernet1/1" "\x19" "no ip access-group acl1 in",
         CLI_CMD_TYPE_EXEC, 0},
        {"ping 10.0.0.1", kExecMode + "ping 10.0.0.1", CLI_CMD_TYPE_EXEC, 0},
        {"interface ethernet1/1", kConfMode + "interface ethernet1/1", CLI_CMD_TYPE_EXEC, 1},
        {"show ip", kExecMode + "show ip", CLI_CMD_TYPE_HELP, 0},
        {"ip", kConfMode + "interface ethernet1/1" "\x19" "ip", CLI_CMD_TYPE_HELP, 0},
    };
    // Each rule after one that has the command cut (and matched with its leading "no "
    // dropped) shows what the rule itself leaves behind; the whole list, how the rules follow
    // one another.
    const rule_entry_t opener = scope(ROLE_RULE_ENTITY_SCOPE_SHOW, "no-such-word");
    for (const RandomLine &l : lines) {
        for (const rule_entry_t &r : rules)
            expect_together_as_alone(l, {opener, r});
        expect_together_as_alone(l, rules);
    }
}

// Access-scope rules whose text is made from the command's own words after the verb the rule
// puts before it (after the configuration step, for config): cut at any byte, with a byte
// changed, going on, after blanks, so that the pattern agrees with the command on part of the
// probe's bytes and then parts from it inside the text, at its end or past it.
// The conversion entry comes from the last access-scope rule matched, whether its pattern was
// built for the match or refused before: a rule refused after one that was built, one built
// after one refused, and the same rule matched again after another.
TEST_F(EvalScope, ConversionEntryIsTheLastScopeRulesWhetherBuiltOrRefused)
{
    const rule_entry_t ip = scope(ROLE_RULE_ENTITY_SCOPE_SHOW, "ip");
    const rule_entry_t vlan = scope(ROLE_RULE_ENTITY_SCOPE_SHOW, "vlan", ROLE_RULE_DENY);
    const rule_entry_t router = scope(ROLE_RULE_ENTITY_SCOPE_CONFIG, "router");
    const struct Case {
        std::vector<rule_entry_t> rules;
        const char *pattern;  // of the conversion entry
    } cases[] = {
        {{ip, vlan}, "show vlan *"},
        {{vlan, ip}, "show ip *"},
        {{ip, router}, "config t ; router *"},
        {{ip, vlan, ip}, "show ip *"},
        {{ip, cmd("show ip route *"), vlan}, "show vlan *"},
    };
    for (const uint32_t type : {CLI_CMD_TYPE_EXEC, CLI_CMD_TYPE_HELP}) {
        const RandomLine l{"show ip route", kExecMode + "show ip route", type, 0};
        for (const Case &c : cases) {
            expect_together_as_alone(l, c.rules);
            EXPECT_STREQ(run_rules(l, c.rules, true).ruk.rule_str, c.pattern);
        }
    }
}

// Scope rules whose text the first step's probe meets and does not refuse go straight to the
// step-by-step match: texts that end before the probe parts from them (a word, part of one,
// more words, "*"), that part inside a word or on a blank, in full matching and online help,
// against one step, several and none; and command rules of the same texts, which a command
// without steps refuses whatever their first character.
TEST_F(EvalScope, ScopeRulesThatTheProbePassesMatchedTogetherAsAlone)
{
    const char *const kTexts[] = {"ip", "i", "ip route", "ip route vrf", "ip  route", "ip rou", "ipv6", "ip *",
                                  "*", "* route", "ip route *", "ip;", "ip ; x", "ip route vrf management x"};
    const RandomLine lines[] = {
        {"show ip route vrf management", kExecMode + "show ip route vrf management", CLI_CMD_TYPE_EXEC, 0},
        {"show ip", kExecMode + "show ip", CLI_CMD_TYPE_HELP, 0},
        {"show ip ro", kExecMode + "show ip ro", CLI_CMD_TYPE_HELP, 0},
        {"show ipv6 route", kExecMode + "show ipv6 route", CLI_CMD_TYPE_EXEC, 0},
        {"clear ip route *", kExecMode + "clear ip route *", CLI_CMD_TYPE_EXEC, 0},
        {"ip route 10.0.0.0/8 null0", kConfMode + "ip route 10.0.0.0/8 null0", CLI_CMD_TYPE_EXEC, 0},
        {"router ip x", kConfMode + "router ip x", CLI_CMD_TYPE_EXEC, 1},
        {"", kExecMode, CLI_CMD_TYPE_EXEC, 0},
        {"  ", kExecMode + "  ", CLI_CMD_TYPE_HELP, 0},
    };
    const uint32_t kEntities[] = {ROLE_RULE_ENTITY_SCOPE_SHOW, ROLE_RULE_ENTITY_SCOPE_CLEAR,
                                  ROLE_RULE_ENTITY_SCOPE_CONFIG, ROLE_RULE_ENTITY_SCOPE_EXEC};
    for (const RandomLine &l : lines)
        for (const uint32_t entity : kEntities)
            for (const char *text : kTexts) {
                expect_together_as_alone(l, {scope(entity, text)});
                expect_together_as_alone(l, {scope(entity, "vlan"), scope(entity, text, ROLE_RULE_DENY), cmd("show *")});
                expect_together_as_alone(l, {cmd(text), cmd("*"), cmd(" *"), cmd(""), scope(entity, text)});
            }
}

TEST_F(EvalScope, RandomScopeRulesMadeFromTheCommandsWords)
{
    std::uniform_int_distribution<int> pick(0, 9);
    struct Verb {
        uint32_t entity;
        std::string word;  // what the command opens with
    };
    static const std::vector<Verb> kVerbs = {
        {ROLE_RULE_ENTITY_SCOPE_SHOW, "show"},   {ROLE_RULE_ENTITY_SCOPE_CLEAR, "clear"},
        {ROLE_RULE_ENTITY_SCOPE_DEBUG, "debug"}, {ROLE_RULE_ENTITY_SCOPE_CONFIG, ""},
        {ROLE_RULE_ENTITY_SCOPE_SHOW, "sh"},     {ROLE_RULE_ENTITY_SCOPE_CLEAR, "clearing"},
        {ROLE_RULE_ENTITY_SCOPE_CONFIG, ""},     {ROLE_RULE_ENTITY_SCOPE_SHOW, "show"},
    };
    static const std::vector<uint32_t> kScopes = {ROLE_RULE_ENTITY_SCOPE_SHOW, ROLE_RULE_ENTITY_SCOPE_CONFIG,
                                                  ROLE_RULE_ENTITY_SCOPE_CLEAR, ROLE_RULE_ENTITY_SCOPE_DEBUG,
                                                  ROLE_RULE_ENTITY_SCOPE_EXEC};
    static const std::vector<std::string> kConfigModes = {kConfMode, kConfMode, kConfMode + "interface ethernet1/1" "\x19",
                                                          kExecMode + "configure terminal" "\x19", kExecMode};
    for (const uint32_t seed : test_seeds::seeds(1226)) {
        SCOPED_TRACE(test_seeds::replay(seed));
        std::mt19937 rng(seed);
        for (int round = 0; round < 3000 && !HasFatalFailure(); ++round) {
            RandomLine l = random_line(rng);
            const Verb &verb = kVerbs[std::uniform_int_distribution<size_t>(0, kVerbs.size() - 1)(rng)];
            std::string rest = random_text(rng, 4, pick(rng) < 3);
            if (rest.empty())
                rest = "interface ethernet1/1";
            if (verb.word.empty()) {
                l.cmd = rest;
                l.fq = kConfigModes[std::uniform_int_distribution<size_t>(0, kConfigModes.size() - 1)(rng)] + l.cmd;
            } else {
                l.cmd = verb.word + (pick(rng) < 8 ? " " : "  ") + rest;
                l.fq = kExecMode + l.cmd;
            }
            std::vector<rule_entry_t> rules(std::uniform_int_distribution<size_t>(1, 8)(rng));
            for (rule_entry_t &r : rules) {
                std::string text;
                switch (pick(rng)) {
                case 0:  // after one blank, or after about a probe's length of them
                    text = std::string(static_cast<size_t>(pick(rng) < 5 ? 1 : 28 + pick(rng)), pick(rng) < 7 ? ' ' : '\t') +
                           rest;
                    break;
                case 1:
                    text = pick(rng) < 5 ? "*" : "";
                    break;
                default:
                    text = varied_text(rng, rest);
                    break;
                }
                const uint32_t entity =
                    pick(rng) < 8 ? verb.entity : kScopes[std::uniform_int_distribution<size_t>(0, kScopes.size() - 1)(rng)];
                r = scope(entity, text.c_str(), pick(rng) < 5 ? ROLE_RULE_PERMIT : ROLE_RULE_DENY);
            }
            run_round(round, l, rules);
        }
    }
    g_cli_ignore_ssn = 0;
}

// Whole checks and help entries over random roles: untraced as traced.
TEST_F(EvalScope, RandomChecksLeaveWhatMatchByMatchEvaluationLeaves)
{
    for (const uint32_t seed : test_seeds::seeds(1222)) {
        SCOPED_TRACE(test_seeds::replay(seed));
        std::mt19937 rng(seed);
        for (int round = 0; round < 300; ++round) {
            cleanup_role_list(&roles_);
            init_role_list(&roles_);
            const size_t role_count = std::uniform_int_distribution<size_t>(1, 4)(rng);
            for (size_t k = 0; k < role_count; ++k) {
                std::vector<rule_entry_t> rules(std::uniform_int_distribution<size_t>(1, 10)(rng));
                for (rule_entry_t &r : rules)
                    r = random_rule(rng);
                add_role(static_cast<uint32_t>(k + 1), rules);
            }
            cli_user_static_role = round_user_mask(round);
            for (int n = 0; n < 8; ++n) {
                const RandomLine l = random_line(rng);
                const bool show = l.cmd.starts_with("sh");
                cli_role_parse_info_t rec;
                init_cli_role_parse_info(&rec);
                if (n % 4 == 3) {
                    const std::string typed = random_text(rng, 3, false) + " ";
                    const std::string word = kWords[std::uniform_int_distribution<size_t>(0, kWords.size() - 1)(rng)];
                    const std::string mode = l.fq.substr(0, l.fq.size() - l.cmd.size());
                    set_cli_role_parse_info(&rec, CLI_CMD_TYPE_HELP, typed.c_str(), mode.c_str(), word.c_str(), nullptr,
                                            show ? kShow : kConfig, nullptr);
                    set_cli_role_chmode_info(&rec, "");
                    expect_same(rec, true, "help '" + mode + "' '" + typed + "' + " + word);
                } else {
                    set_cli_role_parse_info(&rec, l.type, l.cmd.c_str(), l.fq.c_str(), nullptr, nullptr,
                                            show ? kShow : kConfig, nullptr);
                    rec.is_chmode = l.chmode;
                    expect_same(rec, false, "'" + l.fq + "' type " + std::to_string(l.type));
                }
                if (HasFailure())
                    return;
            }
        }
    }
}

}  // namespace
