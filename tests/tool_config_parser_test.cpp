// The role configuration language of cli-policy: what a good configuration yields, and
// every error with its position.
#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config_parser.hpp"

namespace policy {
namespace {

// Gives the text the file name "site.conf", which diagnostics print in front of the position. The
// expected strings below, such as "site.conf:2:30: error: ", depend on this exact name, so
// changing it here means changing them too.
ParseResult parse(const std::string &text)
{
    return parse_config(text, "site.conf");
}

// Returns a pointer into c.roles, or null when no role has that name. The pointer is good only
// while the Config lives and its vector is left alone, so callers keep the ParseResult in a local
// variable.
const RoleDef *find_role(const Config &c, const std::string &name)
{
    for (const RoleDef &r : c.roles)
        if (r.name == name)
            return &r;
    return nullptr;
}

// Looks a rule up by its number rather than by position, so the tests built on it do not depend on
// the order in which the parser stores rules. Null means that the role has no rule with that
// number.
const RuleDef *find_rule(const RoleDef &role, uint32_t id)
{
    for (const RuleDef &r : role.rules)
        if (r.id == id)
            return &r;
    return nullptr;
}

// Builds the expected range with the library's own text parser, so a test compares encoded values
// without knowing how the encoding works. The check is an EXPECT because gtest's ASSERT macros
// return without a value and cannot be used in a function that returns one. The text is streamed
// to show which range failed.
role_intf_range_t range_of(const char *text)
{
    role_intf_range_t r{};
    EXPECT_EQ(if_index_parse_range(text, &r), 0) << text;
    return r;
}

// Two ranges count as equal when both ends agree. The ends are compared one by one, so padding or
// other fields in the struct, if there are any, have no influence.
bool same_range(const role_intf_range_t &a, const role_intf_range_t &b)
{
    return a.first == b.first && a.last == b.last;
}

// The text covers forms that need more than one line to show their effect: netops is opened, left
// for edge and the username lines, then opened again, and alice gets her two roles from two
// separate lines. Group L3 and role network-operator are used without being defined here, since
// the language already knows them. The assertions below count roles, rules and users, so a
// statement added here usually changes a number there.
const char kSite[] = R"(! a comment
# another comment
role feature-group name L2
  feature vlan
  feature spanning-tree

role name netops
  description Network operations: BGP and the access ports
  rule 10 permit read-write feature router-bgp
  rule 20 deny command config t ; interface * ; shutdown
  rule 30 permit show feature interface
  rule 40 permit read oid 1.3.6.1.*
  rule 50 permit read-write feature-group L2
  rule 60 permit read
  rule 70 deny config
  rule 80 permit read-write feature-group L3
  vlan policy deny
    permit vlan 1-10,20
  interface policy deny
    permit interface ethernet1/1-8, eth2/1
  vrf policy deny
    permit vrf red
  vsan policy deny
    permit vsan 1-5

role name edge
  rule 5 permit exec feature ping
username alice role netops
username alice role network-operator
username bob
role name netops
  rule 90 permit clear
)";

TEST(ToolConfigParser, GoodConfigurationYieldsEveryStatement)
{
    const ParseResult r = parse(kSite);
    // The message after << is evaluated only when the assertion fails, so errors[0] is not touched
    // on a good parse, where the list is empty. The same pattern is used throughout these tests.
    ASSERT_TRUE(r.ok()) << r.errors[0].format();
    const Config &c = r.config;

    ASSERT_EQ(c.groups.size(), 1u);
    EXPECT_EQ(c.groups[0].name, "L2");
    EXPECT_EQ(c.groups[0].features, (std::vector<std::string>{"vlan", "spanning-tree"}));

    ASSERT_EQ(c.roles.size(), 2u);
    const RoleDef *netops = find_role(c, "netops");
    ASSERT_NE(netops, nullptr);
    // Role ids are handed out in order of first appearance: netops gets the first id and edge the
    // next. Reopening netops at the end neither takes a new id nor adds a third role.
    EXPECT_EQ(netops->id, kFirstRoleId);
    EXPECT_EQ(find_role(c, "edge")->id, kFirstRoleId + 1);
    EXPECT_EQ(netops->description, "Network operations: BGP and the access ports");
    // The second "role name netops" block goes on with the same role.
    ASSERT_EQ(netops->rules.size(), 9u);
    // Rules 10 to 80 make eight, and rule 90 from the reopened block is the ninth. Finding it here
    // shows that the later block extends the role and does not replace what the first one
    // collected.
    EXPECT_NE(find_rule(*netops, 90), nullptr);

    // One row for each rule whose text is a plain string. Rule 40 is left out because its text is
    // binary and contains zero bytes, at which a string comparison would stop; it is checked
    // separately below.
    struct Expected {
        uint32_t id, perm, type, entity;
        const char *text;
    };
    // The rows show what the parser fills in when a rule ends early. "permit read" without a
    // feature applies to everything and has empty text, while "deny config" and "permit clear"
    // without a feature word get "*". A command rule keeps its whole pattern, semicolons included.
    // L3 is stored by name just like L2, although only L2 is defined in this text.
    const Expected rules[] = {
        {10, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ_WRITE, ROLE_RULE_ENTITY_FEATURE, "router-bgp"},
        {20, ROLE_RULE_DENY, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, "config t ; interface * ; shutdown"},
        {30, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_ACCESS_SCOPE, ROLE_RULE_ENTITY_SCOPE_SHOW, "interface"},
        {50, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ_WRITE, ROLE_RULE_ENTITY_FEATURE_GROUP, "L2"},
        {60, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ, ROLE_RULE_ENTITY_ALL, ""},
        {70, ROLE_RULE_DENY, ROLE_RULE_TYPE_ACCESS_SCOPE, ROLE_RULE_ENTITY_SCOPE_CONFIG, "*"},
        {80, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ_WRITE, ROLE_RULE_ENTITY_FEATURE_GROUP, "L3"},
        {90, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_ACCESS_SCOPE, ROLE_RULE_ENTITY_SCOPE_CLEAR, "*"},
    };
    // Each check streams the rule number, because a failure inside the loop would otherwise not
    // tell which row it belongs to. The null check is an ASSERT so that the test ends before the
    // pointer is used.
    for (const Expected &e : rules) {
        const RuleDef *rule = find_rule(*netops, e.id);
        ASSERT_NE(rule, nullptr) << e.id;
        EXPECT_EQ(rule->perm, e.perm) << e.id;
        EXPECT_EQ(rule->type, e.type) << e.id;
        EXPECT_EQ(rule->entity, e.entity) << e.id;
        EXPECT_STREQ(rule->text.data(), e.text) << e.id;
    }

    // The oid rule holds the binary form: a count, then host-order sub-identifiers.
    const RuleDef *oid = find_rule(*netops, 40);
    ASSERT_NE(oid, nullptr);
    EXPECT_EQ(oid->type, ROLE_RULE_TYPE_READ);
    EXPECT_EQ(oid->entity, ROLE_RULE_ENTITY_OID);
    // The count includes the wildcard: 1.3.6.1.* has four numbers and one '*', which makes five.
    EXPECT_EQ(oid->text[0], 5);
    uint32_t subids[4];
    // The sub-identifiers begin at byte 1, right after the count, so they are not aligned for
    // uint32_t. Copying them out avoids a misaligned read through a cast pointer.
    std::memcpy(subids, oid->text.data() + 1, sizeof subids);
    EXPECT_EQ(subids[0], 1u);
    EXPECT_EQ(subids[1], 3u);
    EXPECT_EQ(subids[2], 6u);
    EXPECT_EQ(subids[3], 1u);
    // A wildcard takes a single byte, not four. After the count byte and four numbers of 4 bytes
    // each it sits at offset 1 + 16 = 17.
    EXPECT_EQ(oid->text[1 + 16], '*');

    // Each "policy deny" statement sets the bit of its own attribute. The comparison is for
    // equality, so an extra bit would fail as well as a missing one.
    EXPECT_EQ(netops->restricted, ATTR_VLAN | ATTR_INTF | ATTR_VRF | ATTR_VSAN);
    // A single number is stored as a range with equal ends, so "1-10,20" becomes {1, 10} and {20,
    // 20}.
    EXPECT_EQ(netops->permitted.vlans, (std::vector<NumberRange>{{1, 10}, {20, 20}}));
    EXPECT_EQ(netops->permitted.vsans, (std::vector<NumberRange>{{1, 5}}));
    EXPECT_EQ(netops->permitted.vrfs, (std::vector<std::string>{"red"}));
    ASSERT_EQ(netops->permitted.interfaces.size(), 2u);
    EXPECT_TRUE(same_range(netops->permitted.interfaces[0], range_of("ethernet1/1-8")));
    // The text says "eth2/1" and the expectation "ethernet2/1": an abbreviated interface type must
    // yield the same encoded range as the full one. The entry also follows a comma and a space,
    // which shows that blanks are allowed between list items.
    EXPECT_TRUE(same_range(netops->permitted.interfaces[1], range_of("ethernet2/1")));

    // The two lines for alice merge into one user whose roles keep the order of the lines. A
    // username line without a role is still a statement: bob is recorded, with an empty role list.
    ASSERT_EQ(c.users.size(), 2u);
    EXPECT_EQ(c.users[0].name, "alice");
    EXPECT_EQ(c.users[0].roles, (std::vector<std::string>{"netops", "network-operator"}));
    EXPECT_EQ(c.users[1].name, "bob");
    EXPECT_TRUE(c.users[1].roles.empty());
}

// Sends each rule through a full round trip: parsed text becomes a RuleDef, then a library entry,
// then a rendered line, which is parsed again. The decoded fields are compared and not the two
// lines of text, so the library may choose another spelling as long as the meaning survives.
TEST(ToolConfigParser, RuleFormsMatchTheLibrarysRendering)
{
    // The rule lines the library renders are statements of the language.
    const ParseResult r = parse("role name r\n"
                                "  rule 10 deny command show running-config *\n"
                                "  rule 5 permit show\n"
                                "  rule 3 permit read-write feature aaa\n");
    ASSERT_TRUE(r.ok()) << r.errors[0].format();
    for (const RuleDef &def : r.config.roles[0].rules) {
        // The entry is allocated by the library and owned by the caller. It is freed with
        // std::free as soon as the line has been rendered, before any assertion that could leave
        // the test early.
        rule_entry_t *rule = get_new_rule_entry(def.id, def.perm, def.type, def.entity, def.text.data());
        ASSERT_NE(rule, nullptr);
        char line[ROLE_RULE_LINE_SIZE] = "";
        role_rule_entry_snprintf(line, rule);
        std::free(rule);
        const std::string rendered(line);
        // A rule is accepted only inside a role block, so the rendered line gets a role header of
        // its own. Every pass starts from a new configuration, which is why the result is found at
        // roles[0].rules[0].
        const ParseResult again = parse("role name r\n  " + rendered);
        ASSERT_TRUE(again.ok()) << rendered;
        const RuleDef &back = again.config.roles[0].rules[0];
        EXPECT_EQ(back.perm, def.perm);
        EXPECT_EQ(back.type, def.type);
        EXPECT_EQ(back.entity, def.entity);
        EXPECT_STREQ(back.text.data(), def.text.data());
    }
}

TEST(ToolConfigParser, CrlfLinesAndIndentationAreAccepted)
{
    // The first line ends in CR LF and the second is indented with a tab and a space. If the CR
    // stayed attached to the last word, "read" would not be recognised and the user's role would
    // not compare equal to "r".
    const ParseResult r = parse("role name r\r\n\t rule 1 permit read\r\nusername u role r\r\n");
    ASSERT_TRUE(r.ok()) << r.errors[0].format();
    EXPECT_EQ(r.config.roles[0].rules.size(), 1u);
    EXPECT_EQ(r.config.users[0].roles[0], "r");
}

// One faulty configuration and the single error it must give. The name becomes part of the gtest
// test name, so it has to be unique within the table and made of letters, digits and underscores.
// Lines and columns count from 1.
struct ErrorCase {
    const char *name;
    const char *text;
    int line;
    int column;
    const char *message; // a part of the message
};

// gtest finds this function by argument-dependent lookup, so it must stay in the namespace of
// ErrorCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const ErrorCase &c, std::ostream *os)
{
    *os << c.name;
}

class ToolConfigParserErrors : public testing::TestWithParam<ErrorCase> {};

// Requires exactly one error for each text, so a case also fails when the parser reports follow-up
// errors after the first. A text added to the table must therefore contain one mistake only.
TEST_P(ToolConfigParserErrors, NamesLineColumnAndWhatWasExpected)
{
    const ErrorCase &c = GetParam();
    const ParseResult r = parse(c.text);
    ASSERT_FALSE(r.ok());
    ASSERT_EQ(r.errors.size(), 1u) << r.errors[1].format();
    const Diagnostic &d = r.errors[0];
    EXPECT_EQ(d.pos.line, c.line) << d.format();
    EXPECT_EQ(d.pos.column, c.column) << d.format();
    EXPECT_NE(d.message.find(c.message), std::string::npos) << d.format();
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // For the case role_without_name the prefix is "site.conf:1:6: error: ".
    EXPECT_EQ(d.format().rfind("site.conf:" + std::to_string(c.line) + ":" + std::to_string(c.column) + ": error: ", 0),
              0u)
        << d.format();
}

// A statement whose first word is 305 characters long.
const std::string kLongStatement = "roles" + std::string(300, 'x') + " name\n";

// A missing word is reported where it would have begun, one blank after the last word: "role" has
// 4 characters, so the name is expected at column 6. Inside a list the position follows directly:
// in "  permit vlan 1-" the dash is at column 16 and the error at 17. The last row points into
// kLongStatement, which must stay defined above this table, because objects in one file are
// initialised in order of definition; its first word has 5 + 300 = 305 characters.
const ErrorCase kErrors[] = {
    {"unknown_statement", "roles name x\n", 1, 1, "expected 'role name', 'role feature-group name' or 'username'"},
    {"role_without_name", "role\n", 1, 6, "expected 'name' or 'feature-group'"},
    {"role_name_missing", "role name\n", 1, 11, "expected a role name"},
    {"role_name_chars", "role name net/ops\n", 1, 11, "a role name is made of"},
    {"role_name_long", "role name abcdefghijklmnopqrstuvwxyz0123456\n", 1, 11, "longer than 31"},
    {"role_name_extra", "role name a b\n", 1, 13, "unexpected 'b'"},
    {"predefined_role", "role name network-admin\n", 1, 11, "predefined role"},
    {"builtin_role", "role name dev-ops\n", 1, 11, "built-in system role"},
    {"rule_outside_role", "rule 10 permit read\n", 1, 1, "only valid inside a 'role name' block"},
    {"rule_number", "role name r\n  rule ten permit read\n", 2, 8, "expected a rule number"},
    {"rule_number_zero", "role name r\n  rule 0 permit read\n", 2, 8, "expected a rule number"},
    {"rule_duplicate", "role name r\n  rule 1 permit read\n  rule 1 deny read\n", 3, 8, "already defined"},
    {"rule_perm", "role name r\n  rule 1 allow read\n", 2, 10, "expected 'permit' or 'deny', found 'allow'"},
    {"rule_kind_missing", "role name r\n  rule 1 permit\n", 2, 17, "expected 'read', 'read-write', 'command'"},
    {"rule_kind", "role name r\n  rule 1 permit write\n", 2, 17, "found 'write'"},
    {"rule_unknown_feature", "role name r\n  rule 1 permit read feature bogus\n", 2, 30, "unknown feature 'bogus'"},
    {"rule_feature_missing", "role name r\n  rule 1 permit read feature\n", 2, 30, "expected a feature name"},
    {"rule_after_read", "role name r\n  rule 1 permit read everything\n", 2, 22, "expected 'feature', 'feature-group' or 'oid'"},
    {"rule_trailing", "role name r\n  rule 1 permit read feature aaa extra\n", 2, 34, "unexpected 'extra'"},
    {"rule_unknown_group", "role name r\n  rule 1 permit read-write feature-group nope\n", 2, 42, "unknown feature group 'nope'"},
    {"rule_command_empty", "role name r\n  rule 1 deny command\n", 2, 23, "expected a command pattern"},
    {"rule_scope_word", "role name r\n  rule 1 permit show interface\n", 2, 22, "expected 'feature WORD'"},
    {"oid_part", "role name r\n  rule 1 permit read oid 1.3.x.1\n", 2, 30, "expected a number or '*'"},
    // Sub-identifiers are stored in host order: the one whose first stored byte is '*' is 42
    // on a little-endian host and 42 << 24 on a big-endian one.
    {"oid_wildcard_byte",
     std::endian::native == std::endian::little ? "role name r\n  rule 1 permit read oid 1.3.42\n"
                                                : "role name r\n  rule 1 permit read oid 1.3.704643072\n",
     2, 30, "reads back as the wildcard"},
    {"policy_word", "role name r\n  vlan deny\n", 2, 8, "expected 'policy'"},
    {"policy_permit", "role name r\n  vlan policy permit\n", 2, 15, "expected 'deny'"},
    {"permit_before_policy", "role name r\n  permit vlan 10\n", 2, 3, "needs 'vlan policy deny' first"},
    {"permit_kind", "role name r\n  permit port 10\n", 2, 10, "expected 'vlan', 'interface', 'vrf' or 'vsan'"},
    {"vlan_range", "role name r\n  vlan policy deny\n  permit vlan 1-10,5000\n", 3, 20, "VLAN 5000 is outside 1-4094"},
    {"vlan_backwards", "role name r\n  vlan policy deny\n  permit vlan 1,20-10\n", 3, 17, "runs backwards"},
    {"vlan_separator", "role name r\n  vlan policy deny\n  permit vlan 1;2\n", 3, 16, "expected ',' or the end"},
    {"vsan_zero", "role name r\n  vsan policy deny\n  permit vsan 0\n", 3, 15, "VSAN 0 is outside 1-4094"},
    {"interface_unknown", "role name r\n  interface policy deny\n  permit interface ethernet1/1, gig1/1\n", 3, 33,
     "unknown interface type 'gig'"},
    {"interface_ambiguous", "role name r\n  interface policy deny\n  permit interface p1\n", 3, 20, "is ambiguous"},
    {"interface_bad_range", "role name r\n  interface policy deny\n  permit interface ethernet1/8-1\n", 3, 20,
     "is not an interface or interface range"},
    {"vrf_name", "role name r\n  vrf policy deny\n  permit vrf red blue/x\n", 3, 18, "expected a VRF name"},
    {"description_long",
     "role name r\n  description "
     "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
     "xxxxxxxxxxxxxxxxxxxxxx\n",
     2, 15, "longer than 127"},
    {"role_body_word", "role name r\n  shutdown\n", 2, 3, "expected 'description', 'rule'"},
    {"feature_outside_group", "feature vlan\n", 1, 1, "only valid inside a 'role feature-group name' block"},
    {"group_unknown_feature", "role feature-group name g\n  feature nosuch\n", 2, 11, "unknown feature 'nosuch'"},
    {"group_duplicate_feature", "role feature-group name g\n  feature vlan\n  feature vlan\n", 3, 11,
     "already in group"},
    {"group_body_word", "role feature-group name g\n  rule 1 permit read\n", 2, 3, "expected 'feature NAME'"},
    {"system_group", "role feature-group name L3\n", 1, 25, "system feature group"},
    {"group_name_missing", "role feature-group name\n", 1, 25, "expected a feature-group name"},
    {"username_missing", "username\n", 1, 10, "expected a user name"},
    {"username_role_word", "username alice roles netops\n", 1, 16, "expected 'role'"},
    {"username_role_missing", "username alice role\n", 1, 21, "expected a role name"},
    {"username_unknown_role", "username alice role netops\n", 1, 21, "unknown role 'netops'"},
    {"username_duplicate_role", "username alice role network-admin\nusername alice role network-admin\n", 2, 21,
     "already given to user 'alice' at line 1"},
    {"feature_in_role", "role name r\n  feature vlan\n", 2, 3, "only valid inside a 'role feature-group name' block"},
    {"group_without_name_word", "role feature-group L2\n", 1, 20, "expected 'name' after 'role feature-group'"},
    {"group_name_chars", "role feature-group name l2/x\n", 1, 25, "a feature-group name is made of"},
    {"group_name_long", "role feature-group name abcdefghijklmnopqrstuvwxyz0123456\n", 1, 25, "longer than 32"},
    {"group_name_extra", "role feature-group name g h\n", 1, 27, "unexpected 'h'"},
    {"group_feature_missing", "role feature-group name g\n  feature\n", 2, 11, "expected a feature name"},
    {"group_feature_extra", "role feature-group name g\n  feature vlan zone\n", 2, 16, "unexpected 'zone'"},
    {"description_missing", "role name r\n  description\n", 2, 15, "expected a description text"},
    {"rule_number_missing", "role name r\n  rule\n", 2, 8, "expected a rule number"},
    {"rule_group_name_long", "role name r\n  rule 1 permit read feature-group abcdefghijklmnopqrstuvwxyz0123456\n", 2,
     36, "longer than 32"},
    {"rule_oid_missing", "role name r\n  rule 1 permit read oid\n", 2, 26, "expected an object identifier"},
    {"rule_oid_too_long",
     "role name r\n  rule 1 permit read oid "
     "1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17.18.19.20.21.22.23.24.25.26.27.28.29.30.31.32.33\n",
     2, 113, "at most 32 sub-identifiers"},
    {"rule_pattern_long",
     "role name r\n  rule 1 permit command "
     "show aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
     "aaaaaaaaaaaaaaaaaaa\n",
     2, 25, "longer than 128"},
    {"rule_scope_word_missing", "role name r\n  rule 1 permit show feature\n", 2, 30, "expected a feature word"},
    {"rule_scope_word_extra", "role name r\n  rule 1 permit show feature ip route\n", 2, 33, "unexpected 'route'"},
    {"policy_extra", "role name r\n  vrf policy deny now\n", 2, 19, "unexpected 'now'"},
    {"permit_list_missing", "role name r\n  vlan policy deny\n  permit vlan\n", 3, 15, "expected the vlans to permit"},
    {"vlan_range_end", "role name r\n  vlan policy deny\n  permit vlan 1-\n", 3, 17, "expected the last VLAN"},
    {"vlan_not_number", "role name r\n  vlan policy deny\n  permit vlan ten\n", 3, 15, "expected a VLAN number"},
    {"interface_dash", "role name r\n  interface policy deny\n  permit interface ethernet1/1-\n", 3, 20,
     "is not an interface"},
    {"interface_second_name", "role name r\n  interface policy deny\n  permit interface fc1/1-\n", 3, 20,
     "is not an interface"},
    {"username_chars", "username al/ice\n", 1, 10, "a user name is made of"},
    {"username_two_roles", "username alice role a b\n", 1, 23, "one role a line"},
    {"control_character", "role name r\n  description a\x01z\n", 2, 16, "control character"},
    {"exit_extra", "exit now\n", 1, 6, "unexpected 'now'"},
    // Comments take a whole line: after a statement a comment word is an error that says so,
    // and inside a pattern it would silently become part of the pattern.
    {"comment_in_pattern", "role name r\n  rule 20 deny command show clock   ! no clocks for you\n", 2, 37,
     "a command pattern cannot hold a word beginning with '!': a comment takes a whole line"},
    {"hash_in_pattern", "role name r\n  rule 20 deny command show clock #x\n", 2, 35, "beginning with '#'"},
    {"comment_after_feature", "role name r\n  rule 1 permit read feature aaa ! note\n", 2, 34,
     "unexpected '!' after the feature (a comment takes a whole line"},
    {"comment_after_username", "username bob role r ! note\nrole name r\n", 1, 21, "(a comment takes a whole line"},
    {"long_token_quoted_bounded", kLongStatement.c_str(), 1, 1,
     "...' (305 characters)"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ToolConfigParserErrors, testing::ValuesIn(kErrors),
                         [](const testing::TestParamInfo<ErrorCase> &info) { return std::string(info.param.name); });

TEST(ToolConfigParser, CommentLinesAndDescriptionsKeepTheirMeaning)
{
    // A '!' opens a comment only as the first thing on a line, with or without indentation. A
    // description takes the rest of its line as it stands, so the '!' there is kept as text and is
    // not an error as it is after other statements.
    const ParseResult r = parse("  ! indented comment\n# another\nrole name r\n  description Lab ! not a comment\n"
                                "  rule 1 permit read\n");
    ASSERT_TRUE(r.ok()) << r.errors[0].format();
    EXPECT_EQ(r.config.roles[0].description, "Lab ! not a comment");
}

// Warnings do not make a parse fail: each text must be ok() whether or not a warning is expected.
// They concern rules that are well formed but may not match what was meant.
TEST(ToolConfigParser, AccessScopeWordsThatMissOrNameAFeatureAreWarned)
{
    struct Case {
        const char *rule;
        const char *warning; // a part of the one warning; null: none
    };
    // Some rules appear twice because each row checks one fragment of the message, here the
    // complaint and the suggestion that goes with it. The rows with a null warning guard against
    // false alarms.
    const Case cases[] = {
        {"rule 1 permit config feature interfaces", "'interfaces' is not a word the command model knows as the "
                                                    "first word of a configuration command"},
        {"rule 1 permit config feature interfaces", "(did you mean 'interface'?)"},
        {"rule 1 permit show feature runing-config", "is not a word the command model knows as the first word of "
                                                     "'show ...'"},
        {"rule 1 permit exec feature ping", "'ping' is also the name of a catalogue feature"},
        {"rule 1 permit exec feature ping", "write a rule 'permit read-write feature ping'"},
        {"rule 1 deny show feature ip", nullptr},
        {"rule 1 permit config feature int", nullptr}, // a prefix of interface matches it
        {"rule 1 permit show feature sme", nullptr},   // matched by the library as the whole feature
        {"rule 1 permit clear feature counters", nullptr},
    };
    for (const Case &c : cases) {
        const ParseResult r = parse(std::string("role name r\n  ") + c.rule + "\n");
        ASSERT_TRUE(r.ok()) << c.rule;
        // With no warning expected the list must be empty, and the loop moves on to the next case.
        // Streaming warnings[0] is fine because it is evaluated only when the list is not empty.
        if (c.warning == nullptr) {
            EXPECT_TRUE(r.warnings.empty()) << c.rule << ": " << r.warnings[0].format();
            continue;
        }
        bool found = false;
        for (const Diagnostic &d : r.warnings) {
            found = found || d.message.find(c.warning) != std::string::npos;
            EXPECT_EQ(d.format().rfind("site.conf:2:", 0), 0u) << d.format();
            EXPECT_NE(d.format().find(": warning: "), std::string::npos) << d.format();
        }
        EXPECT_TRUE(found) << c.rule;
    }
}

TEST(ToolConfigParser, ARepeatedDiagnosticIsPrintedOnceWithItsCount)
{
    std::string text = "role name r\n";
    for (int i = 0; i < 12; ++i)
        text += "  rule " + std::to_string(i + 1) + " permit read feature bogus\n";
    const ParseResult r = parse(text);
    ASSERT_EQ(r.errors.size(), 12u);
    const std::string out = format_diagnostics(r.errors);
    // The parser keeps all twelve errors; only the formatting folds them. The first is printed in
    // full and the other eleven are counted, with the first eight lines listed before the dots.
    // Rules 10 to 12 have two-digit numbers, which moves their error to column 31, so equal
    // messages are folded even when the columns differ.
    EXPECT_EQ(out, "site.conf:2:30: error: unknown feature 'bogus' (cli-policy show features lists them)\n"
                   "site.conf: note: the same error 11 more times (lines 3, 4, 5, 6, 7, 8, 9, 10, ...)\n");
}

TEST(ToolConfigParser, ABadRoleBlockGivesOneErrorNotOnePerLine)
{
    // The header is rejected, yet the two lines below it must not be reported as standing outside
    // a role. The username line ends the skipped block and is valid by itself.
    const ParseResult r = parse("role name bad/name\n  rule 1 permit read\n  description x\nusername u\n");
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].pos.line, 1);
}

TEST(ToolConfigParser, EveryErrorOfAFileIsReported)
{
    const ParseResult r = parse("role name r\n  rule 1 allow read\n  rule 2 permit read\n  rule 3 permit reed\n"
                                "username u role nobody\n");
    ASSERT_EQ(r.errors.size(), 3u);
    EXPECT_EQ(r.errors[0].pos.line, 2);
    EXPECT_EQ(r.errors[1].pos.line, 4);
    EXPECT_EQ(r.errors[2].pos.line, 5);
}

TEST(ToolConfigParser, AMissingFileIsOneDiagnostic)
{
    const ParseResult r = parse_config_file("/nonexistent/site.conf");
    ASSERT_EQ(r.errors.size(), 1u);
    // A file that cannot be read has no position, so the path is followed directly by "error" with
    // no line or column between them.
    EXPECT_NE(r.errors[0].format().find("/nonexistent/site.conf: error: cannot read the file"), std::string::npos);
}

} // namespace
} // namespace policy
