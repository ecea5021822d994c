// Rule dispatch: every rule type and entity against real commands, matched through the
// pattern matcher, the compiled feature catalogue and the CLI feature groups.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "catalogue/cli_comp_group.hpp"
#include "match/dispatch_names.hpp"
#include "cli_system.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

const std::string kExec = "\x19" "ex" "\x19";
const std::string kConf = "\x19" "ex" "\x19" "conf" "\x19";
const std::string kIntf = kConf + "interface ethernet1/1" "\x19";

rule_entry_t rule(uint32_t type, uint32_t entity, const char *text, uint32_t perm = ROLE_RULE_PERMIT)
{
    rule_entry_t r{};
    r.id = 1;
    r.perm = perm;
    r.type = type;
    r.entity = entity;
    strncpy(r.rule_str, text, sizeof r.rule_str - 1);
    return r;
}

// A command as the shell hands it: the line typed and its mode path.
struct Command {
    const char *line;
    std::string mode;  // fully qualified mode path, ending in 0x19
    uint32_t chmode = 0;
    uint32_t cmd_type = CLI_CMD_TYPE_EXEC;
};

class Dispatch : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(set_component_index_tables(), 0);
    }
    void SetUp() override
    {
        saved_mask = role_platform_info_bitmask;
        saved_static = cli_user_static_role;
        init_cli_comp_group_list(nullptr);
    }
    void TearDown() override
    {
        role_platform_info_bitmask = saved_mask;
        cli_user_static_role = saved_static;
        g_cli_lib_debug_filter = 0;
        g_cli_lib_debug_fp = nullptr;
        cli::release_cli_comp_group_list(cli_comp_group_list);
        reset_cmd_line_info();
    }
    void check(const Command &c)
    {
        fq = c.mode + (c.cmd_type == CLI_CMD_TYPE_HELP ? "" : c.line);
        reset_cmd_line_info();
        set_cmd_line_info(c.line, fq.c_str(), c.cmd_type, c.chmode, 0);
    }
    // Status of the rule for the command, with anything printed on the way.
    int status(const rule_entry_t &r, const Command &c, std::string *printed = nullptr)
    {
        CaptureStdout();
        check(c);
        const rule_entry_t before = r;
        const int s = match_rule_entry(&r);
        const std::string out = GetCapturedStdout();
        EXPECT_EQ(std::memcmp(&before, &r, sizeof r), 0) << "the rule was changed";
        if (printed != nullptr)
            *printed = out;
        return s;
    }
    std::string fq;
    uint32_t saved_mask = 0;
    uint32_t saved_static = 0;
};

struct Case {
    uint32_t type;
    uint32_t entity;
    const char *text;
    Command cmd;
    int expected;
};

const Case kCases[] = {
    // Everything of the rule's type.
    {1, 5, "", {"show version", kExec}, 1},
    {1, 5, "", {"copy running-config startup-config", kExec}, 0},
    {1, 5, "", {"hostname sw1", kConf}, 0},
    {2, 5, "", {"copy running-config startup-config", kExec}, 1},
    {2, 5, "", {"hostname sw1", kConf}, 1},
    {2, 5, "", {"show version", kExec}, 1},
    {3, 5, "", {"debug ip arp", kExec}, 1},
    // A keyword.
    {2, 1, "copy", {"copy running-config startup-config", kExec}, 1},
    {2, 1, "copy", {"ping 10.0.0.1", kExec}, 0},
    {1, 1, "ip", {"show ip route", kExec}, 1},
    // Command patterns keep a leading "no ", except where the pattern ends above it.
    {3, 4, "config t ; interface *", {"shutdown", kIntf}, 1},
    {3, 4, "config t ; interface *", {"no shutdown", kIntf}, 1},
    {3, 4, "config t ; interface * ; ip access-group *", {"ip access-group acl1 in", kIntf}, 1},
    {3, 4, "config t ; interface * ; ip access-group *", {"no ip access-group acl1 in", kIntf}, 0},
    {3, 4, "config t ; interface * ; ip access-group *", {"interface ethernet1/1", kConf, 1}, 3},
    {3, 4, "show running-config *", {"show running-config", kExec}, 1},
    {3, 4, "show running-config *", {"show version", kExec}, 0},
    {3, 4, "config t ; interface * ; ip access-group *", {"ip", kIntf, 0, CLI_CMD_TYPE_HELP}, 2},
    // Features of the catalogue.
    {2, 2, "router-bgp", {"show ip bgp summary", kExec}, 1},
    {2, 2, "router-bgp", {"router bgp 100", kConf, 1}, 1},
    {2, 2, "router-bgp", {"show bgp sessions", kExec}, 1},  // keyword entry "bgp"
    {2, 2, "router-bgp", {"show ip route", kExec}, 0},
    {1, 2, "router-bgp", {"show ip bgp summary", kExec}, 1},
    {1, 2, "router-bgp", {"router bgp 100", kConf, 1}, 0},
    {2, 2, "interface", {"interface ethernet1/1", kConf, 1}, 1},
    {2, 2, "interface", {"show interface brief", kExec}, 1},
    {2, 2, "aaa", {"show aaa authentication", kExec}, 1},
    {2, 2, "zone", {"show zone status", kExec}, 1},
    {2, 2, "vando", {"show sampler x", kExec}, 1},  // hidden, still matched by name
    // The last entry examined decides when none matches: access-list passes a 3 on the way.
    {2, 2, "access-list", {"interface ethernet1/1", kConf, 1}, 0},
    {2, 2, "vsan-assign-intf", {"vsan database", kConf, 1}, 3},
    // Feature groups.
    {2, 3, "L3", {"show ip ospf neighbors", kExec}, 1},
    {2, 3, "L3", {"router rip 1", kConf, 1}, 1},
    {2, 3, "L3", {"show ip route", kExec}, 0},
    {1, 3, "L3", {"router rip 1", kConf, 1}, 0},
    // Access scopes with a feature word or "*".
    {4, 12, "*", {"hostname sw1", kConf}, 1},
    {4, 12, "*", {"shutdown", kIntf}, 1},
    {4, 12, "*", {"show version", kExec}, 0},
    {4, 12, "interface", {"interface ethernet1/1", kConf, 1}, 1},
    {4, 12, "interface", {"hostname sw1", kConf}, 0},
    {4, 11, "*", {"show version", kExec}, 1},
    {4, 11, "*", {"copy running-config startup-config", kExec}, 0},
    {4, 11, "ip", {"show ip route", kExec}, 1},
    {4, 11, "ip", {"show interface", kExec}, 0},
    {4, 13, "*", {"clear counters", kExec}, 1},
    {4, 14, "ip", {"debug ip arp", kExec}, 1},
    {4, 15, "*", {"copy running-config startup-config", kExec}, 1},
    {4, 15, "*", {"show version", kExec}, 0},
    {4, 15, "*", {"debug ip arp", kExec}, 0},
    {4, 15, "*", {"clear counters", kExec}, 0},
    {4, 15, "ping", {"ping 10.0.0.1", kExec}, 1},
    {4, 15, "ping", {"traceroute 10.0.0.1", kExec}, 0},
    // Features that an access scope names as a whole.
    {4, 11, "sme", {"show sme cluster", kExec}, 1},
    {4, 14, "sme-kmc-admin", {"debug sme all", kExec}, 1},
    {4, 12, "vsan-assign-intf", {"vsan database", kConf, 1}, 3},
    // Objects and unknown entities never match a command.
    {2, 21, "", {"show version", kExec}, 0},
    {1, 21, "", {"show version", kExec}, 0},
    {2, 6, "x", {"show version", kExec}, 0},
};

}  // namespace

TEST_F(Dispatch, RuleTypeEntityAndCommand)
{
    for (const Case &c : kCases) {
        const rule_entry_t r = rule(c.type, c.entity, c.text);
        std::string printed;
        EXPECT_EQ(status(r, c.cmd, &printed), c.expected)
            << "type " << c.type << " entity " << c.entity << " '" << c.text << "' command '" << c.cmd.line << "'";
        EXPECT_EQ(printed.find("Can't find"), std::string::npos) << printed;
        // The permission of the rule never changes its status.
        const rule_entry_t deny = rule(c.type, c.entity, c.text, ROLE_RULE_DENY);
        EXPECT_EQ(status(deny, c.cmd), c.expected);
    }
}

TEST_F(Dispatch, CommandWithoutAWordMatchesNothing)
{
    for (uint32_t type = 1; type <= 4; ++type) {
        std::string printed;
        EXPECT_EQ(status(rule(type, 5, ""), {"   ", kExec}, &printed), 0);
        EXPECT_EQ(printed, "Null token for permission check\n");
    }
}

TEST_F(Dispatch, AccessScopeOnWholeFeatureGoesThroughTheCatalogue)
{
    // Without fc features on the platform, "sme" is looked up as a feature and not found;
    // matched as the pattern "show sme *" it would have matched.
    role_platform_info_bitmask = 3;
    std::string printed;
    EXPECT_EQ(status(rule(4, 11, "sme"), {"show sme cluster", kExec}, &printed), 0);
    EXPECT_EQ(printed, "Can't find feature name sme\n");
    EXPECT_EQ(status(rule(4, 11, "smex"), {"show smex cluster", kExec}), 1);
}

TEST_F(Dispatch, UnknownFeaturesAndGroupsAreReported)
{
    std::string printed;
    EXPECT_EQ(status(rule(2, 2, "no-such-feature"), {"show version", kExec}, &printed), 0);
    EXPECT_EQ(printed, "Can't find feature name no-such-feature\n");
    EXPECT_EQ(status(rule(2, 3, "no-such-group"), {"show version", kExec}, &printed), 0);
    EXPECT_EQ(printed, "Can't find feature group name no-such-group\n");
    EXPECT_EQ(status(rule(2, 3, "l3"), {"show ip ospf", kExec}, &printed), 0);
    EXPECT_EQ(printed, "Can't find feature group name l3\n");
}

TEST_F(Dispatch, GroupFeaturesThatDidNotResolveArePassedOver)
{
    comp_group_list_t daemon;
    init_comp_group_list(&daemon);
    ASSERT_EQ(add_comp_group_entry(&daemon, "G"), 0);
    ASSERT_EQ(add_comp_to_comp_group_entry(&daemon, "G", "zone"), 0);
    ASSERT_EQ(add_comp_to_comp_group_entry(&daemon, "G", "no-such-feature"), 0);
    ASSERT_EQ(add_comp_to_comp_group_entry(&daemon, "G", "aaa"), 0);
    role_platform_info_bitmask = 3;  // zone does not resolve
    init_cli_comp_group_list(&daemon);
    cleanup_comp_group_list(&daemon);
    std::string printed;
    EXPECT_EQ(status(rule(2, 3, "G"), {"zone name z1 vsan 1", kConf}, &printed), 0);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(status(rule(2, 3, "G"), {"show aaa accounting", kExec}), 1);
}

TEST_F(Dispatch, InvalidFeatureTypeStopsTheGroup)
{
    cli_comp_group_entry_t *g = get_new_cli_comp_grp_entry(2);
    g->in_use = 1;
    snprintf(g->name, sizeof g->name, "bad");
    g->count = g->feature_count = 2;
    g->kind = CLI_COMP_GROUP_KIND_DAEMON;
    g->features[0] = {"odd", 7, 0, 1};
    const int aaa = find_comp_index_by_name("aaa", comp_index_table_core, COMP_CORE_INDEX_SIZE);
    ASSERT_GE(aaa, 0);
    g->features[1] = {"aaa", 0, comp_index_table_core[aaa].first_entry, 1};
    add_cli_comp_group_entry(&cli_comp_group_list, g);
    std::string printed;
    EXPECT_EQ(status(rule(2, 3, "bad"), {"show aaa accounting", kExec}, &printed), 0);
    EXPECT_EQ(printed, "Invalid feature type 7\n");
}

TEST_F(Dispatch, ComponentEntriesOfBadTablesAreRefused)
{
    check({"show version", kExec});
    CaptureStdout();
    EXPECT_EQ(match_comp_entries(nullptr, 10, 0), 0);
    EXPECT_EQ(match_comp_entries(comp_table_core, -1, 0), 0);
    EXPECT_EQ(match_comp_entries(comp_table_core, comp_table_core_entry_count, -1), 0);
    EXPECT_EQ(match_comp_entries(comp_table_core, comp_table_core_entry_count, comp_table_core_entry_count), 0);
    EXPECT_EQ(GetCapturedStdout(), "Either feature table or its size is not valid."
                                   "Either feature table or its size is not valid."
                                   "Invalid feature table index.");
}

TEST_F(Dispatch, CompiledEntryOrderDecides)
{
    // A feature whose pattern leads into the command's sub-mode only in its last entry
    // returns 3; one whose later entries fail returns their 0.
    comp_entry_t table[3] = {};
    table[0] = {0, COMP_ACCESS_WRITE, COMP_MATCH_PATTERN, "config t ; interface * ; ip access-group *"};
    table[1] = {0, COMP_ACCESS_WRITE, COMP_MATCH_PATTERN, "config t ; router bgp *"};
    table[2] = {1, COMP_ACCESS_WRITE, COMP_MATCH_PATTERN, "config t ; interface *"};  // another feature
    check({"interface ethernet1/1", kConf, 1});
    EXPECT_EQ(match_comp_entries(table, 3, 0), 0);
    EXPECT_EQ(match_comp_entries(table, 1, 0), 3);  // the count ends the walk
    std::swap(table[0], table[1]);
    EXPECT_EQ(match_comp_entries(table, 3, 0), 3);
    EXPECT_EQ(match_comp_entries(table, 3, 2), 1);
    // Entries of the other access kind, and unknown match kinds, are passed over.
    table[1].access = COMP_ACCESS_READ;
    EXPECT_EQ(match_comp_entries(table, 3, 0), 0);
    table[1].access = COMP_ACCESS_BOTH;
    table[1].match_kind = 9;
    EXPECT_EQ(match_comp_entries(table, 3, 0), 0);
}

TEST_F(Dispatch, HelpStopsAtThePartialMatch)
{
    comp_entry_t table[2] = {};
    table[0] = {0, COMP_ACCESS_WRITE, COMP_MATCH_PATTERN, "config t ; interface * ; ip access-group *"};
    table[1] = {0, COMP_ACCESS_WRITE, COMP_MATCH_PATTERN, "config t ; interface * ; shutdown"};
    check({"ip", kIntf, 0, CLI_CMD_TYPE_HELP});
    EXPECT_EQ(match_comp_entries(table, 2, 0), 2);
}

TEST_F(Dispatch, TracesOnlyUnderBit21)
{
    char buf[8192] = {};
    FILE *trace = fmemopen(buf, sizeof buf - 1, "w");
    ASSERT_NE(trace, nullptr);
    g_cli_lib_debug_fp = trace;
    g_cli_lib_debug_filter = CLI_TRACE_BIT_PRE_VERIFY;
    EXPECT_EQ(status(rule(2, 2, "router-bgp"), {"show bgp x", kExec}), 1);
    fflush(trace);
    EXPECT_STREQ(buf, "");

    g_cli_lib_debug_filter = CLI_TRACE_BIT_ROLE;
    EXPECT_EQ(status(rule(2, 2, "router-bgp"), {"show bgp x", kExec}), 1);
    EXPECT_EQ(status(rule(2, 2, "router-bgp"), {"show ip bgp summary", kExec}), 1);
    fflush(trace);
    g_cli_lib_debug_fp = nullptr;
    fclose(trace);
    const std::string text(buf);
    EXPECT_NE(text.find("Component keyword match: 'bgp' vs. 'bgp'\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Component regex match: 'show ip bgp *' vs. '" + kExec + "show ip bgp summary'\n"),
              std::string::npos)
        << text;
}

TEST(DispatchConvert, AccessScopeToCommandPattern)
{
    struct Case {
        uint32_t entity;
        const char *text;
        const char *pattern;
    } cases[] = {
        {11, "*", "show *"},     {12, "interface", "config t ; interface *"},
        {13, "ip", "clear ip *"}, {14, "*", "debug *"},
        {15, "ping", " ping *"}, {15, "*", " *"},
        {11, "", ""},            {21, "x", " x *"},
    };
    for (const Case &c : cases) {
        rule_entry_t r = rule(4, c.entity, c.text, ROLE_RULE_DENY);
        r.id = 42;
        rule_entry_t *out = role_convert_to_ruk_rule(&r);
        ASSERT_NE(out, nullptr);
        EXPECT_STREQ(out->rule_str, c.pattern);
        EXPECT_EQ(out->id, 42u);
        EXPECT_EQ(out->perm, ROLE_RULE_DENY);
        EXPECT_EQ(out->type, 4u);
        EXPECT_EQ(out->entity, c.entity);
        EXPECT_EQ(out->next, nullptr);
        EXPECT_EQ(role_convert_to_ruk_rule(&r), out);  // the same library entry each time
    }
    // A long feature word is cut to 127 characters of pattern, inside the word or inside the
    // " *" after it.
    const std::string word(128, 'w');
    const rule_entry_t r = rule(4, 11, word.c_str());
    EXPECT_EQ(std::string(role_convert_to_ruk_rule(&r)->rule_str), "show " + std::string(122, 'w'));
    for (const size_t n : {114u, 115u, 116u, 117u}) {
        const rule_entry_t near_end = rule(4, 12, std::string(n, 'w').c_str());
        const std::string whole = "config t ; " + std::string(n, 'w') + " *";
        EXPECT_EQ(std::string(role_convert_to_ruk_rule(&near_end)->rule_str), whole.substr(0, 127)) << n;
    }
}

// The entry holds the pattern and then zeros only: nothing of a longer earlier conversion, nor
// of the rule's field past its text, is left in it.
TEST(DispatchConvert, AccessScopeEntryIsZeroPastThePattern)
{
    const rule_entry_t long_rule = rule(4, 12, std::string(128, 'w').c_str());
    (void)role_convert_to_ruk_rule(&long_rule);
    rule_entry_t short_rule = rule(4, 11, "ip");
    std::memset(short_rule.rule_str + 3, 'x', sizeof short_rule.rule_str - 3);  // past the NUL
    for (const uint32_t entity : {11u, 12u, 15u, 21u}) {
        short_rule.entity = entity;
        const rule_entry_t *out = role_convert_to_ruk_rule(&short_rule);
        const size_t len = std::strlen(out->rule_str);
        for (size_t i = len; i < sizeof out->rule_str; ++i)
            ASSERT_EQ(out->rule_str[i], '\0') << entity << " at " << i;
    }
}

// An access-scope rule names a whole feature only by one of the names exactly: a name cut
// short, a name going on, another letter's case do not; what lies past the text's NUL does
// not count.
TEST(DispatchConvert, AccessScopeNamesAWholeFeatureOnlyExactly)
{
    const struct Case {
        const char *text;
        bool names;
    } cases[] = {
        {"sme", true},  {"sme-stg-admin", true}, {"sme-kmc-admin", true}, {"sme-recovery-officer", true},
        {"vsan-assign-intf", true},
        {"", false},    {"s", false},            {"sm", false},           {"sme-", false},
        {"smex", false}, {"sme-stg-admi", false}, {"sme-stg-adminx", false}, {"sme-kmc", false},
        {"Sme", false}, {"vsan", false},         {"vsan-assign-intf ", false}, {"vlan", false},
        {"ip", false},
    };
    for (const Case &c : cases) {
        rule_entry_t r = rule(4, 11, c.text);
        const size_t len = std::strlen(c.text);
        std::memset(r.rule_str + len + 1, 'x', sizeof r.rule_str - len - 1);
        EXPECT_EQ(cli::is_ruk_component_field(r.rule_str), c.names) << c.text;
    }
}

TEST(DispatchConvert, AccessScopeToFeatureRule)
{
    rule_entry_t show = rule(4, 11, "sme", ROLE_RULE_DENY);
    show.id = 7;
    rule_entry_t *out = role_convert_to_component_rule(&show);
    EXPECT_EQ(out->id, 7u);
    EXPECT_EQ(out->perm, ROLE_RULE_DENY);
    EXPECT_EQ(out->type, ROLE_RULE_TYPE_READ);
    EXPECT_EQ(out->entity, ROLE_RULE_ENTITY_FEATURE);
    EXPECT_STREQ(out->rule_str, "sme");
    const rule_entry_t config = rule(4, 12, "vsan-assign-intf");
    EXPECT_EQ(role_convert_to_component_rule(&config), out);
    EXPECT_EQ(out->type, ROLE_RULE_TYPE_READ_WRITE);
    EXPECT_STREQ(out->rule_str, "vsan-assign-intf");
    EXPECT_NE(role_convert_to_ruk_rule(&config), out);  // the two conversions keep apart
    const std::string word(128, 'w');
    const rule_entry_t long_rule = rule(4, 11, word.c_str());
    EXPECT_EQ(strlen(role_convert_to_component_rule(&long_rule)->rule_str), 127u);
}

// A rule text is at most 128 characters: a field that holds no NUL is read as its first 128
// characters, exactly as the same text terminated at byte 128.
TEST_F(Dispatch, UnterminatedRuleTextIsReadAsItsFirst128Characters)
{
    const auto unterminated = [](uint32_t type, uint32_t entity, const std::string &text) {
        rule_entry_t r = rule(type, entity, "");
        std::memset(r.rule_str, ' ', sizeof r.rule_str);
        std::memcpy(r.rule_str, text.data(), text.size());
        return r;
    };
    const auto terminated = [&unterminated](uint32_t type, uint32_t entity, const std::string &text) {
        rule_entry_t r = unterminated(type, entity, text);
        r.rule_str[128] = '\0';
        return r;
    };
    struct Case {
        uint32_t type, entity;
        std::string text;
        Command cmd;
        int expected;
    };
    const Case cases[] = {
        {3, 4, "show *", {"show version", kExec}, 1},
        {3, 4, "show *", {"copy running-config startup-config", kExec}, 0},
        {3, 4, "config t ; interface *", {"shutdown", kIntf}, 1},
        // An access scope's word fills the pattern it stands for, which keeps 127 characters.
        {4, 11, "*", {"show version", kExec}, 1},
        {4, 11, "*", {"clear counters", kExec}, 0},
        {4, 12, "*", {"hostname sw1", kConf}, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(status(unterminated(c.type, c.entity, c.text), c.cmd), c.expected) << c.text << " / " << c.cmd.line;
        EXPECT_EQ(status(terminated(c.type, c.entity, c.text), c.cmd), c.expected) << c.text << " / " << c.cmd.line;
    }

    rule_entry_t all = unterminated(3, 4, std::string(129, 'a'));
    EXPECT_EQ(status(all, {"show version", kExec}), 0);
    all.entity = 5;  // needs no text
    EXPECT_EQ(status(all, {"show version", kExec}), 1);

    // Names of features and groups are the first 128 characters too, and are reported so.
    const std::string name(129, 'n');
    for (uint32_t entity : {2u, 3u}) {
        std::string printed;
        EXPECT_EQ(status(unterminated(2, entity, name), {"show version", kExec}, &printed), 0);
        EXPECT_NE(printed.find(name.substr(0, 128) + "\n"), std::string::npos) << printed;
    }
}
