// Role listings in the ruk and pz4 layouts and the full listing, against exact text.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "display/role_list.hpp"
#include "messages_fixture.hpp"

using namespace msgtest;

namespace {

// Builds role lists, prints them with the ruk, pz4 and full listing functions and compares the
// output with exact text, trailing blanks included. The ruk and pz4 printers receive capture as
// their print function, which appends to g_out; the full listing writes to standard output and is
// read through the gtest capture. SetUp empties g_out before each test, so a test that compares a
// second listing on its own clears it in between.
std::string g_out;

// Formats like printf and returns the length vsnprintf reports. One call can add at most 8191
// characters to g_out, so a longer piece would be cut there.
int capture(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    char buf[8192];
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    g_out += buf;
    return n;
}

const char kRukDash[] = "  -------------------------------------------------\n";
const char kRukTitles[] = "  Rule    Type    Command-type    Feature         \n";
const char kPz4Dash[] = "  -------------------------------------------------------------------\n";
const char kPz4Titles[] = "  Rule    Perm    Type        Scope           Entity                          \n";
// The first operand is turned into a std::string because + cannot join two character arrays. The
// expected texts use this header only where rules are listed; a role without rules prints none.
const std::string kRukHeader = std::string(kRukDash) + kRukTitles + kRukDash;
const std::string kPz4Header = std::string(kPz4Dash) + kPz4Titles + kPz4Dash;
// The ruk layout shows this policy line and the pz4 layout shows the three below; the full listing
// shows all four.
const char kVsanPermit[] = "  Vsan policy: permit (default)\n";
const char kPz4Permits[] =
    "  Vlan policy: permit (default)\n"
    "  Interface policy: permit (default)\n"
    "  Vrf policy: permit (default)\n";

class RoleListing : public ::testing::Test {
protected:
    void SetUp() override { g_out.clear(); }

    // A role of every pz4 line kind; rules held 10, 5, 4, 3, 1.
    role_entry_t *mixed(uint32_t id = 12000, const char *name = "mixed")
    {
        role_entry_t *r = make_role(id, name, "every kind of rule",
                                    {{1, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ_WRITE, ROLE_RULE_ENTITY_ALL, ""},
                                     {3, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ_WRITE, ROLE_RULE_ENTITY_FEATURE, "aaa"},
                                     {5, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_ACCESS_SCOPE, ROLE_RULE_ENTITY_SCOPE_SHOW, "*"},
                                     {10, ROLE_RULE_DENY, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND,
                                      "show running-config *"}});
        // Rule 4 goes in last yet is listed between 5 and 3, which shows that rules are ordered by
        // descending id and not by insertion.
        insert_role_rule_entry(r, make_oid_rule(4, {1, 3, 6, 1}));
        return r;
    }
};

TEST_F(RoleListing, Pz4LayoutOfEveryRuleKind)
{
    RoleList list;
    insert_role_entry(mixed(), list.get());
    // The 0 switches the id range filter off and the null name selects every role.
    role_print_role_list_pz4_format(list.get(), capture, 0, nullptr);
    // Access-scope rule 5 has type "unknown" because the type words stop at command. Command rule
    // 10 leaves the scope column blank, and the line of rule 1, which covers all entities, ends
    // right after its type.
    EXPECT_EQ(g_out, "Role: mixed\n"
                     "  Description: every kind of rule\n" +
                         std::string(kPz4Permits) + kPz4Header +
                         "  10      deny    command                         show running-config *   \n"
                         "  5       permit  unknown                         *                       \n"
                         "  4       permit  read        oid                 1.3.6.1                 \n"
                         "  3       permit  read-write  feature             aaa                     \n"
                         "  1       permit  read-write  \n"
                         "\n");
}

TEST_F(RoleListing, RukLayoutShowsVsanPolicyAndAccessScopes)
{
    RoleList list;
    // The rules are given as 5, 3, 9 and come out as 9, 5, 3. Rule 9 is a plain read rule, so its
    // entity has no access-scope word and the command type reads "invalid" with an empty feature.
    insert_role_entry(make_role(10500, "ops", "operations",
                                {{5, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_ACCESS_SCOPE, ROLE_RULE_ENTITY_SCOPE_SHOW, "*"},
                                 {3, ROLE_RULE_DENY, ROLE_RULE_TYPE_ACCESS_SCOPE, ROLE_RULE_ENTITY_SCOPE_CONFIG, "interface"},
                                 {9, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ, ROLE_RULE_ENTITY_ALL, ""}}),
                      list.get());
    role_print_role_list_ruk_format(list.get(), capture, 0, nullptr, 0);
    EXPECT_EQ(g_out, "Role: ops\n"
                     "  Description: operations\n" +
                         std::string(kVsanPermit) + kRukHeader +
                         "  9       permit  invalid                         \n"
                         "  5       permit  show            *               \n"
                         "  3       deny    config          interface       \n"
                         "\n");

    g_out.clear();
    // A last argument of 1 leaves out the table header and the rules, even though this role has
    // three.
    role_print_role_list_ruk_format(list.get(), capture, 0, nullptr, 1);
    EXPECT_EQ(g_out, std::string("Role: ops\n  Description: operations\n") + kVsanPermit + "\n");
}

TEST_F(RoleListing, RestrictedScopeLinesBelongToTheirLayout)
{
    RoleList list;
    role_entry_t *r = make_role(1, "scoped", "d");
    // The mask is cleared first so that only the bit set next remains. Bits count from the high
    // end of each byte: 0x80 would be VLAN 0, so 0x40 is VLAN 1.
    std::memset(r->attr.vlan_mask, 0, sizeof r->attr.vlan_mask);
    r->attr.vlan_mask[0] = 0x40;  // VLAN 1
    // Policy 1 prints as deny, followed by the permitted names, of which there are none here.
    r->attr.vrf_list.policy = 1;
    // The initialised set holds no VSAN, which prints as "None", while an empty VRF list prints as
    // nothing after the colon.
    vsan_bitset_init(&r->attr.vsan_set);
    insert_role_entry(r, list.get());
    role_print_role_list_pz4_format(list.get(), capture, 0, nullptr);
    // No VSAN line appears although the role's set was changed, and the untouched interface policy
    // keeps its default text.
    EXPECT_EQ(g_out, "Role: scoped\n"
                     "  Description: d\n"
                     "  Vlan policy: deny\n"
                     "  Permitted vlans: 1\n"
                     "  Interface policy: permit (default)\n"
                     "  Vrf policy: deny\n"
                     "  Permitted vrfs: \n"
                     "\n");
    g_out.clear();
    role_print_role_list_ruk_format(list.get(), capture, 0, nullptr, 0);
    EXPECT_EQ(g_out, "Role: scoped\n"
                     "  Description: d\n"
                     "  Vsan policy: deny\n"
                     "  Permitted vsans: None\n"
                     "\n");
}

TEST_F(RoleListing, FiltersByIdRangeAndName)
{
    RoleList list;
    // The ids sit on and just outside both ends of the range 10000 to 20000.
    for (uint32_t id : {9999u, 10000u, 20000u, 20001u})
        insert_role_entry(make_role(id, ("r" + std::to_string(id)).c_str(), ""), list.get());
    // Cuts a listing down to its "Role: " lines, newline included, so that the checks see just
    // which roles were printed and in what order.
    auto role_lines = [](const std::string &out) {
        std::string lines;
        for (size_t at = out.find("Role: "); at != std::string::npos; at = out.find("Role: ", at + 1))
            lines += out.substr(at, out.find('\n', at) - at + 1);
        return lines;
    };

    role_print_role_list_pz4_format(list.get(), capture, 1, nullptr);
    // Both ends belong to the range: 10000 and 20000 pass, 9999 and 20001 do not.
    EXPECT_EQ(role_lines(g_out), "Role: r10000\nRole: r20000\n");
    g_out.clear();
    role_print_role_list_ruk_format(list.get(), capture, 0, nullptr, 0);
    EXPECT_EQ(role_lines(g_out), "Role: r9999\nRole: r10000\nRole: r20000\nRole: r20001\n");
    g_out.clear();
    role_print_role_list_ruk_format(list.get(), capture, 0, "r20001", 0);
    EXPECT_EQ(g_out, std::string("Role: r20001\n  Description: \n") + kVsanPermit + "\n");
    g_out.clear();
    role_print_role_list_pz4_format(list.get(), capture, 0, "R20001");
    // The name matches this time, but id 9999 is outside the range, so both filters have to accept
    // a role.
    role_print_role_list_pz4_format(list.get(), capture, 1, "r9999");
    EXPECT_EQ(g_out, "") << "names compare exactly; the range filter applies too";

    RoleList empty;
    // g_out is still empty from the checks above, so a header printed for an empty list would show
    // up here.
    role_print_role_list_pz4_format(empty.get(), capture, 0, nullptr);
    role_print_role_list_ruk_format(empty.get(), capture, 0, nullptr, 0);
    EXPECT_EQ(g_out, "");
}

TEST_F(RoleListing, NullPrintFunctionMeansStandardOutput)
{
    RoleList list;
    insert_role_entry(mixed(), list.get());
    // The text collected through capture serves as the reference for the same listing sent to
    // standard output.
    role_print_role_list_pz4_format(list.get(), capture, 0, nullptr);
    testing::internal::CaptureStdout();
    role_print_role_list_pz4_format(list.get(), nullptr, 0, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), g_out);
}

TEST_F(RoleListing, FullListing)
{
    RoleList list;
    // Role 3 is inserted before role 1 but listed after it: roles come out by ascending id.
    insert_role_entry(mixed(3), list.get());
    insert_role_entry(make_role(1, "bare", "no rules"), list.get());
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, print_role_list(list.get()));
    const std::string all = std::string(kVsanPermit) + kPz4Permits;
    // Unlike the pz4 layout, rule text stands in double quotes and the line of rule 1 is padded up
    // to the column where the text would start.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Role: bare\n"
              "  Description: no rules\n" +
                  all + "\n" +
                  "Role: mixed\n"
                  "  Description: every kind of rule\n" +
                  all + kPz4Header +
                  "  10      deny    command                     \"show running-config *\"\n"
                  "  5       permit  unknown                     \"*\"\n"
                  "  4       permit  read        oid             \"1.3.6.1\"\n"
                  "  3       permit  read-write  feature         \"aaa\"\n"
                  "  1       permit  read-write                  \n"
                  "\n");

    testing::internal::CaptureStdout();
    // A null rule prints nothing. The first function is checked through standard output, the
    // second through capture; g_out is still empty because the full listing does not use capture.
    cli::role_print_rule_entry(nullptr);
    role_print_pz4_rule_entry(nullptr, capture);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(g_out, "");
}

TEST_F(RoleListing, NameAndDescriptionWithoutNulAreNotReadPast)
{
    RoleList list;
    role_entry_t *r = make_role(12000, "", "");
    std::memset(r->name, 'x', sizeof r->name);  // no NUL: the description follows
    std::memset(r->description, 'y', sizeof r->description);
    insert_role_entry(r, list.get());
    // Built from the field sizes, so a single byte read too far shows: an extra 'y' after the name
    // would replace the expected newline.
    const std::string head = "Role: " + std::string(sizeof r->name, 'x') + "\n" +
                             "  Description: " + std::string(sizeof r->description, 'y') + "\n";

    role_print_role_list_ruk_format(list.get(), capture, 0, nullptr, 1);
    // Just the first two lines are compared; the policy lines after them do not matter here.
    EXPECT_EQ(g_out.substr(0, head.size()), head);
    g_out.clear();
    role_print_role_list_pz4_format(list.get(), capture, 0, nullptr);
    EXPECT_EQ(g_out.substr(0, head.size()), head);
    testing::internal::CaptureStdout();
    print_role_list(list.get());
    const std::string full = testing::internal::GetCapturedStdout();
    EXPECT_EQ(full.substr(0, head.size()), head);
}

TEST_F(RoleListing, RuleTextWithoutNulIsNotReadPast)
{
    RolePtr role(make_role(1, "r", ""));
    rule_entry_t *rule = make_oid_rule(2, {0x01010101, 0x01010101});
    std::memset(rule->rule_str, 0x41, sizeof rule->rule_str);  // no NUL anywhere
    rule->type = ROLE_RULE_TYPE_COMMAND;
    insert_role_rule_entry(role.get(), rule);
    role_print_pz4_rule_entry(rule, capture);
    role_print_ruk_rule_entry(rule, capture);
    // Both printers append to the same g_out. A run of 129 letters has to appear, and the absence
    // of 130 in a row shows that neither printer went on past the text field.
    EXPECT_NE(g_out.find(std::string(129, 'A')), std::string::npos);
    EXPECT_EQ(g_out.find(std::string(130, 'A')), std::string::npos);
}

}  // namespace
