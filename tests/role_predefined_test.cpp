// The compiled role tables and the predicates over them.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "cli_system.h"

namespace {

struct RowCase {
    std::string name;
    uint32_t mask;
    // When this is 0, expect_rows ignores the permission and entity given here and just requires
    // the first rule slot to be unused.
    uint32_t rule_type;  // of the single rule; 0 for a row without rules
    uint32_t rule_perm;
    uint32_t rule_entity;
};

void expect_rows(const static_role_row_t *rows, int32_t size, const std::vector<RowCase> &expected)
{
    // Must come first and must be an ASSERT: the loop indexes rows by the expected size and would
    // read past a shorter table.
    ASSERT_EQ(static_cast<size_t>(size), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // Adds the row's name to any failure inside the loop, where the line number alone would
        // not tell the rows apart.
        SCOPED_TRACE(expected[i].name);
        const static_role_row_t &row = rows[i];
        EXPECT_EQ(std::string(row.name), expected[i].name);
        EXPECT_EQ(row.static_role_mask, expected[i].mask);
        const rule_entry_t &first = row.row_rules[0];
        // An id of 0 marks an unused rule slot, while real rules are numbered from 1.
        if (expected[i].rule_type == 0) {
            EXPECT_EQ(first.id, 0u);
        } else {
            EXPECT_EQ(first.id, 1u);
            EXPECT_EQ(first.perm, expected[i].rule_perm);
            EXPECT_EQ(first.type, expected[i].rule_type);
            EXPECT_EQ(first.entity, expected[i].rule_entity);
            EXPECT_STREQ(first.rule_str, "");
        }
        for (int r = 1; r < STATIC_ROLE_ROW_RULES; ++r)
            ASSERT_EQ(row.row_rules[r].id, 0u);
        // The rules sit in a fixed array inside the row and are not chained, so next has to be
        // null in used and unused slots alike.
        for (const rule_entry_t &slot : row.row_rules)
            ASSERT_EQ(slot.next, nullptr);
    }
}

constexpr uint32_t P = ROLE_RULE_PERMIT, D = ROLE_RULE_DENY;
constexpr uint32_t RD = ROLE_RULE_TYPE_READ, RW = ROLE_RULE_TYPE_READ_WRITE, CMD = ROLE_RULE_TYPE_COMMAND;
constexpr uint32_t ALL = ROLE_RULE_ENTITY_ALL, CMDS = ROLE_RULE_ENTITY_COMMAND;

TEST(PredefinedTables, StaticRoleTable)
{
    // Row order is part of the check. Each vdc mask is the matching network mask without bits 0
    // and 3 (0x009): 0x2FF becomes 0x2F6, and 0x02F becomes 0x026.
    expect_rows(static_role_table, static_role_table_size,
                {{"aaa-db-admin", 0, RW, P, ALL},
                 {"aaa-db-operator", 0, RD, P, ALL},
                 {"l3-db-admin", 0, RW, P, ALL},
                 {"l3-db-operator", 0, RD, P, ALL},
                 {"network-admin", 0x2FF, RW, P, ALL},
                 {"network-operator", 0x02F, RD, P, ALL},
                 {"yrdb-admin", 0, CMD, D, CMDS},
                 {"yrdb-operator", 0, CMD, D, CMDS},
                 {"vdc-admin", 0x2F6, RW, P, ALL},
                 {"vdc-operator", 0x026, RD, P, ALL}});
}

TEST(PredefinedTables, PrivStaticRoleTable)
{
    // The table runs downwards, so a role's index is 15 minus its number: priv-15 is row 0 and
    // priv-0 is row 15. The 13 rows in between carry neither a mask nor a rule.
    std::vector<RowCase> rows{{"priv-15", 0x2FF, RW, P, ALL}, {"priv-14", 0x2F6, RW, P, ALL}};
    for (int level = 13; level >= 1; --level)
        rows.push_back({"priv-" + std::to_string(level), 0, 0, 0, 0});
    rows.push_back({"priv-0", 0, RD, P, ALL});
    expect_rows(priv_static_role_table, priv_static_role_table_size, rows);
}

TEST(PredefinedTables, DescriptionsAreExact)
{
    const std::string network_admin =
        "Predefined network admin role has access to all commands\n  on the switch";
    const std::string network_operator =
        "Predefined network operator role has access to all read\n  commands on the switch";
    const std::string vdc_admin = "Predefined vdc admin role has access to all commands within\n  a VDC instance";
    // Listed in the order of static_role_table, since the loop pairs them by index. Line breaks
    // and the two-space indents after them count in the comparison.
    const std::vector<std::string> expected = {
        "Predefined AAA DB admin, has no cli permissions. Allows RESTful API",
        "Predefined AAA DB operator, has no cli permissions. Allows RESTful API",
        "Predefined L3 DB admin, has no cli permissions. Allows RESTful API",
        "Predefined L3 DB operator, has no cli permissions. Allows RESTful API",
        network_admin,
        network_operator,
        "Predefined yrdb-admin role has no cli permissions.\n  Allows json-rpc get and set.",
        "Predefined yrdb-operator role has no cli permissions.\n  Allows json-rpc get.",
        vdc_admin,
        "Predefined vdc operator role has access to all read commands\n  within a VDC instance",
    };
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(std::string(static_role_table[i].description), expected[i]) << i;
    EXPECT_EQ(std::string(priv_static_role_table[0].description), network_admin);
    EXPECT_EQ(std::string(priv_static_role_table[1].description), vdc_admin);
    // Indexes 2 to 14 are priv-13 down to priv-1, which all share the network operator's text.
    for (int i = 2; i <= 14; ++i)
        EXPECT_EQ(std::string(priv_static_role_table[i].description), network_operator) << i;
    EXPECT_EQ(std::string(priv_static_role_table[15].description),
              "Predefined null privilege role has access to limited read commands\n");
}

TEST(PredefinedTables, PrivRuleList)
{
    const std::vector<std::string> patterns = {"enable *", "ssh *",    "ssh6 *",     "ping *",
                                               "ping6 *",  "telnet *", "telnet6 *",  "traceroute *",
                                               "traceroute6 *"};
    // Stops the test before the indexing below could leave the table: one general read rule plus
    // nine command patterns make 10.
    ASSERT_EQ(priv_rule_list_size, 10);
    EXPECT_EQ(priv_rule_list[0].id, 1u);
    EXPECT_EQ(priv_rule_list[0].perm, P);
    EXPECT_EQ(priv_rule_list[0].type, RD);
    EXPECT_EQ(priv_rule_list[0].entity, ALL);
    EXPECT_STREQ(priv_rule_list[0].rule_str, "");
    for (size_t i = 0; i < patterns.size(); ++i) {
        const rule_entry_t &r = priv_rule_list[i + 1];
        // Pattern i sits one slot later because of the leading read rule, and ids start at 1. So
        // "enable *" (i = 0) is in slot 1 with id 2, and the last pattern is in slot 9 with id 10.
        EXPECT_EQ(r.id, i + 2);
        EXPECT_EQ(r.perm, P);
        EXPECT_EQ(r.type, CMD);
        EXPECT_EQ(r.entity, CMDS);
        EXPECT_EQ(std::string(r.rule_str), patterns[i]);
    }
}

TEST(PredefinedTables, RukAdminPrivRuleListAndPlatformWord)
{
    ASSERT_EQ(ruk_admin_priv_rule_list_size, 5);
    // Position matters, as entry i must have id i + 1 and the scope listed here at i.
    const uint32_t scopes[5] = {ROLE_RULE_ENTITY_SCOPE_SHOW, ROLE_RULE_ENTITY_SCOPE_CONFIG,
                                ROLE_RULE_ENTITY_SCOPE_CLEAR, ROLE_RULE_ENTITY_SCOPE_DEBUG,
                                ROLE_RULE_ENTITY_SCOPE_EXEC};
    for (int i = 0; i < 5; ++i) {
        const rule_entry_t &r = ruk_admin_priv_rule_list[i];
        EXPECT_EQ(r.id, static_cast<uint32_t>(i + 1));
        EXPECT_EQ(r.perm, P);
        EXPECT_EQ(r.type, ROLE_RULE_TYPE_ACCESS_SCOPE);
        EXPECT_EQ(r.entity, scopes[i]);
        EXPECT_STREQ(r.rule_str, "*");
    }
    // 11 is binary 1011, so bits 0, 1 and 3 are set.
    EXPECT_EQ(role_platform_info_bitmask, 11u);
}

// ---- predicates ----

struct PredicateCase {
    const char *name;
    // 0 is ambiguous: an unknown name gives it, and so does a known role without a mask, such as
    // aaa-db-admin. Only role_is_static_role separates those two.
    int32_t bitmask;
    int32_t is_static;
    int32_t is_priv;
    // Narrower than is_priv: priv-0 is a priv role but does not count as a static one, although it
    // has a row in the priv table.
    int32_t is_priv_static;
    int32_t is_priv_admin;
    // Runs against the number in the name, as 15 minus that number: priv-15 gives 0, priv-1 gives
    // 14 and priv-0 gives 15. Names that are not priv roles give -1.
    int32_t level;
};
// Shown by name in test output.
void PrintTo(const PredicateCase &c, std::ostream *os) { *os << (c.name ? c.name : "(null)"); }

class RolePredicates : public ::testing::TestWithParam<PredicateCase> {};

TEST_P(RolePredicates, AgreeWithTheTables)
{
    const PredicateCase &c = GetParam();
    EXPECT_EQ(role_get_static_role_bitmask(c.name), c.bitmask);
    EXPECT_EQ(role_is_static_role(c.name), c.is_static);
    EXPECT_EQ(role_is_priv_role(c.name), c.is_priv);
    EXPECT_EQ(role_is_priv_static_role(c.name), c.is_priv_static);
    EXPECT_EQ(role_is_priv_admin_role(c.name), c.is_priv_admin);
    EXPECT_EQ(get_privilege_level(c.name), c.level);
}

// The rows after priv-0 are near misses: wrong case, trailing space, a mere prefix, a number just
// out of range, empty and null. All of them must be answered as unknown.
INSTANTIATE_TEST_SUITE_P(
    Names, RolePredicates,
    ::testing::Values(
        //            name               mask  static priv pstat padm level
        PredicateCase{"network-admin", 0x2FF, 1, 0, 0, 0, -1},
        PredicateCase{"network-operator", 0x02F, 1, 0, 0, 0, -1},
        PredicateCase{"vdc-admin", 0x2F6, 1, 0, 0, 0, -1},
        PredicateCase{"vdc-operator", 0x026, 1, 0, 0, 0, -1},
        PredicateCase{"aaa-db-admin", 0, 1, 0, 0, 0, -1},
        PredicateCase{"yrdb-operator", 0, 1, 0, 0, 0, -1},
        PredicateCase{"priv-15", 0x2FF, 0, 1, 1, 1, 0},
        PredicateCase{"priv-14", 0x2F6, 0, 1, 1, 1, 1},
        PredicateCase{"priv-13", 0, 0, 1, 1, 0, 2},
        PredicateCase{"priv-1", 0, 0, 1, 1, 0, 14},
        PredicateCase{"priv-0", 0, 0, 1, 0, 0, 15},
        PredicateCase{"Network-admin", 0, 0, 0, 0, 0, -1},
        PredicateCase{"network-admin ", 0, 0, 0, 0, 0, -1},
        PredicateCase{"network", 0, 0, 0, 0, 0, -1},
        PredicateCase{"priv-16", 0, 0, 0, 0, 0, -1},
        PredicateCase{"", 0, 0, 0, 0, 0, -1},
        PredicateCase{nullptr, 0, 0, 0, 0, 0, -1}),
    [](const ::testing::TestParamInfo<PredicateCase> &info) {
        std::string n = info.param.name ? info.param.name : "null";
        // Gtest accepts only letters, digits and underscores in these names, so the hyphens and
        // the space are replaced. The cast is needed because isalnum is undefined for negative
        // char values.
        for (char &ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        // The index keeps names distinct even when the replacement makes them alike: the first
        // case becomes network_admin_0 and the null one null_16. The empty name occurs once and
        // needs no index.
        return n.empty() ? std::string("empty") : n + "_" + std::to_string(info.index);
    });

}  // namespace
