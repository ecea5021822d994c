// Feature permission queries: grades of a named feature and the user's write right.
#include "decision_fixture.hpp"

namespace decision_test {
namespace {

class DecisionFeatureQuery : public DecisionTest {
protected:
    static void rule(role_entry_t *r, uint32_t id, uint32_t perm, uint32_t type, uint32_t entity, const char *text)
    {
        add_rule(r, id, perm, type, entity, text);
    }
};

constexpr uint32_t P = ROLE_RULE_PERMIT, D = ROLE_RULE_DENY;
constexpr uint32_t RD = ROLE_RULE_TYPE_READ, RW = ROLE_RULE_TYPE_READ_WRITE, SC = ROLE_RULE_TYPE_ACCESS_SCOPE;
constexpr uint32_t FEAT = ROLE_RULE_ENTITY_FEATURE, GRP = ROLE_RULE_ENTITY_FEATURE_GROUP;

// Grades run from 1 for no right over 2 for read to 3 for read-write. The role list is empty here,
// so the static mask alone decides: 0x026 gives 2, while 0x0E, which lacks bit 0x20, gives 1. The
// write right goes with the rows graded 3.
TEST_F(DecisionFeatureQuery, StaticRolesSetTheFloor)
{
    struct Row {
        uint32_t roles;
        int grade;
        int write;
    } rows[] = {
        {kNetworkAdmin, 3, 1}, {kVdcAdmin, 3, 1}, {kNetworkOperator, 2, 0}, {0x026u, 2, 0}, {0, 1, 0}, {0x0Eu, 1, 0},
    };
    for (const Row &row : rows) {
        // The row's bits join the CLI type, supervisor and mode bits of the custom user, so the
        // rows differ in role bits alone.
        cli_user_static_role = kCustomUser | row.roles;
        EXPECT_EQ(role_has_feature_perm("no-such-feature"), row.grade) << std::hex << row.roles;
        EXPECT_EQ(role_user_has_write_perm(), row.write) << std::hex << row.roles;
    }
    // Without a role list the static roles must still decide, even for a null feature name.
    // TearDown cleans roles_ directly and not through this pointer, so clearing it leaks no role.
    cli_role_list = nullptr;
    cli_user_static_role = kCustomUser | kNetworkOperator;
    EXPECT_EQ(role_has_feature_perm("bgp"), 2);
    EXPECT_EQ(role_has_feature_perm(nullptr), 2);
}

// The user keeps the mask from SetUp, which has no role bits, so every row starts at grade 1 and
// only its rules can raise it. The group "routing" holds router-bgp; "switching" is not added,
// which makes its row the unknown group.
TEST_F(DecisionFeatureQuery, GradesFromPermitRules)
{
    add_feature_group("routing", {"router-ospf", "router-bgp"});
    struct RuleDef {
        uint32_t perm, type, entity;
        const char *text;
    };
    struct Row {
        const char *label;
        std::vector<RuleDef> rules;
        int grade;
    } rows[] = {
        {"read rule on the feature", {{P, RD, FEAT, "router-bgp"}}, 2},
        {"read-write rule on the feature", {{P, RW, FEAT, "router-bgp"}}, 3},
        {"rule on another feature", {{P, RW, FEAT, "router-ospf"}}, 1},
        {"names compare exactly", {{P, RW, FEAT, "router-bg"}}, 1},
        {"read on the feature, read-write on its group", {{P, RD, FEAT, "router-bgp"}, {P, RW, GRP, "routing"}}, 3},
        {"read on the group", {{P, RD, GRP, "routing"}}, 2},
        {"unknown group grants nothing", {{P, RW, GRP, "switching"}}, 1},
        {"deny rules are not looked at", {{D, RW, FEAT, "router-bgp"}}, 1},
        {"show scope on the feature", {{P, SC, ROLE_RULE_ENTITY_SCOPE_SHOW, "router-bgp"}}, 2},
        {"config scope on the feature", {{P, SC, ROLE_RULE_ENTITY_SCOPE_CONFIG, "router-bgp"}}, 3},
        {"exec scope on the feature", {{P, SC, ROLE_RULE_ENTITY_SCOPE_EXEC, "router-bgp"}}, 3},
        {"scope rule on every feature", {{P, SC, ROLE_RULE_ENTITY_SCOPE_CONFIG, "*"}}, 1},
        {"read-write on everything", {{P, RW, ROLE_RULE_ENTITY_ALL, ""}}, 1},
        {"command rule", {{P, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, "router-bgp"}}, 1},
    };
    for (const Row &row : rows) {
        // cli_role_list still points at roles_, so the emptied list is filled again in place and
        // no rule carries over from the row before.
        cleanup_role_list(&roles_);
        uint32_t id = 1;
        // Spreading the rules over roles checks that the highest grade among them counts: in the
        // row with two rules, role 1 gives 2 through the feature, role 2 gives 3 through the
        // group, and 3 is expected.
        for (const RuleDef &r : row.rules)
            rule(add_role(id), id, r.perm, r.type, r.entity, r.text), ++id;  // one role per rule
        EXPECT_EQ(role_has_feature_perm("router-bgp"), row.grade) << row.label;
    }
}

// The write right follows the type of a rule, not its target or whether it permits: each table
// rule carries the text "x", and the read-write rows alone earn the right by type.
TEST_F(DecisionFeatureQuery, WriteRight)
{
    struct Row {
        const char *label;
        const char *role_name;
        uint32_t perm, type, entity;
        int write;
    } rows[] = {
        {"read-write permit", "r", P, RW, FEAT, 1},
        {"read-write deny counts too", "r", D, RW, FEAT, 1},
        {"read rule", "r", P, RD, ROLE_RULE_ENTITY_ALL, 0},
        {"command rule", "r", P, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, 0},
        {"access-scope rule", "r", P, SC, ROLE_RULE_ENTITY_SCOPE_CONFIG, 0},
        {"dev-ops by name", "dev-ops", 0, 0, 0, 1},
    };
    for (const Row &row : rows) {
        cleanup_role_list(&roles_);
        role_entry_t *r = add_role(1, row.role_name);
        // Type 0 marks a row without a rule, so the dev-ops role has only its name to earn the
        // right.
        if (row.type != 0)
            rule(r, 1, row.perm, row.type, row.entity, "x");
        EXPECT_EQ(role_user_has_write_perm(), row.write) << row.label;
    }
    // A deny read-write rule on the feature grants no grade but is a write right.
    cleanup_role_list(&roles_);
    rule(add_role(1), 1, D, RW, FEAT, "router-bgp");
    EXPECT_EQ(role_has_feature_perm("router-bgp"), 1);
    EXPECT_EQ(role_user_has_write_perm(), 1);
}

}  // namespace
}  // namespace decision_test
