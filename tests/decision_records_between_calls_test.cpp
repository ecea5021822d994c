// The records a check reads stay the caller's: rules, role lists, feature tables, index
// tables and feature groups written directly between two checks are read as they are at
// the next check, untraced as traced. Nothing a check keeps may outlive it unchecked.
#include <cstring>
#include <functional>
#include <string>

#include "decision_fixture.hpp"

namespace decision_test {
namespace {

class RecordsBetweenCalls : public DecisionTest {
protected:
    void SetUp() override
    {
        DecisionTest::SetUp();
        ASSERT_EQ(set_component_index_tables(), 0);
    }

    // The check's result, untraced and traced (which must agree); what it prints (a rule
    // naming an unknown feature) is dropped.
    int decide(const std::string &line)
    {
        Cmd c = exec_cmd(line);
        testing::internal::CaptureStdout();
        const int plain = c.check();
        FILE *sink = std::fopen("/dev/null", "w");
        g_cli_lib_debug_fp = sink;
        g_cli_lib_debug_filter = CLI_TRACE_BIT_ROLE;
        const int traced = c.check();
        g_cli_lib_debug_filter = 0;
        g_cli_lib_debug_fp = nullptr;
        std::fclose(sink);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(plain, traced) << line;
        return plain;
    }

    // A pattern entry of the named feature that a show command reaches, its table and the
    // feature's position in its index table.
    struct FeatureRecords {
        comp_entry_t *entry = nullptr;
        comp_index_entry_t *index = nullptr;
        int type = -1;            // the family
        uint32_t first_entry = 0; // the feature's first entry in the family's table
    };
    static FeatureRecords feature_records(const char *name)
    {
        FeatureRecords out;
        comp_entry_t *table = nullptr;
        comp_info_entry_t *info = nullptr;
        int32_t count = 0;
        int32_t first = 0;
        const int32_t pos = get_comp_table_info_by_name(name, &table, &info, &count, &first);
        if (pos < 0)
            return out;
        out.first_entry = static_cast<uint32_t>(first);
        for (int32_t i = first; i < count && table[i].comp_id == table[first].comp_id; ++i)
            if (table[i].match_kind == COMP_MATCH_PATTERN && table[i].access != COMP_ACCESS_WRITE) {
                out.entry = &table[i];
                break;
            }
        comp_index_entry_t *index = nullptr;
        int32_t index_size = 0;
        for (int type = 0; type < 3 && out.index == nullptr; ++type) {
            comp_entry_t *t = nullptr;
            comp_info_entry_t *i = nullptr;
            int32_t n = 0;
            set_comp_table_info(type, &t, &i, &n, &index, &index_size);
            if (t == table && pos < index_size) {
                out.index = &index[pos];
                out.type = type;
            }
        }
        return out;
    }
};

constexpr int kPermit = CLI_PERM_PERMIT;
constexpr int kDeny = CLI_PERM_DENY;

TEST_F(RecordsBetweenCalls, RuleTextWrittenInPlace)
{
    permit_cmd(add_role(1), 1, "show clock");
    EXPECT_EQ(decide("show clock"), kPermit);
    rule_entry_t *rule = roles_.head->rules;
    std::snprintf(rule->rule_str, sizeof rule->rule_str, "%s", "show version");
    EXPECT_EQ(decide("show clock"), kDeny);
    EXPECT_EQ(decide("show version"), kPermit);
    rule->perm = ROLE_RULE_DENY;
    EXPECT_EQ(decide("show version"), kDeny);
}

TEST_F(RecordsBetweenCalls, RoleListWrittenInPlace)
{
    role_entry_t *first = add_role(1);
    permit_cmd(first, 1, "show clock");
    EXPECT_EQ(decide("show users"), kDeny);
    permit_cmd(add_role(2), 1, "show users");
    EXPECT_EQ(decide("show users"), kPermit);
    // The second role unlinked by hand, then linked back.
    role_entry_t *second = first->next;
    ASSERT_NE(second, nullptr);
    first->next = nullptr;
    EXPECT_EQ(decide("show users"), kDeny);
    first->next = second;
    EXPECT_EQ(decide("show users"), kPermit);
}

TEST_F(RecordsBetweenCalls, FeatureTableAndIndexTableWrittenInPlace)
{
    const FeatureRecords arp = feature_records("arp");
    ASSERT_NE(arp.entry, nullptr);
    ASSERT_NE(arp.index, nullptr);
    add_rule(add_role(1), 1, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ, ROLE_RULE_ENTITY_FEATURE, "arp");
    const comp_entry_t saved_entry = *arp.entry;
    const comp_index_entry_t saved_index = *arp.index;
    EXPECT_EQ(decide("show zz-written-between-calls 1"), kDeny);
    std::snprintf(arp.entry->text, sizeof arp.entry->text, "%s", "show zz-written-between-calls *");
    EXPECT_EQ(decide("show zz-written-between-calls 1"), kPermit);
    // The feature renamed in its index table: the rule names nothing.
    std::snprintf(arp.index->name, sizeof arp.index->name, "%s", "arq");
    EXPECT_EQ(decide("show zz-written-between-calls 1"), kDeny);
    *arp.index = saved_index;
    EXPECT_EQ(decide("show zz-written-between-calls 1"), kPermit);
    *arp.entry = saved_entry;
    EXPECT_EQ(decide("show zz-written-between-calls 1"), kDeny);
}

TEST_F(RecordsBetweenCalls, FeatureGroupWrittenInPlace)
{
    const FeatureRecords arp = feature_records("arp");
    ASSERT_NE(arp.entry, nullptr);
    const comp_entry_t saved_entry = *arp.entry;
    std::snprintf(arp.entry->text, sizeof arp.entry->text, "%s", "show zz-group-between-calls *");
    add_feature_group("G1", {"arp"});
    add_rule(add_role(1), 1, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ_WRITE, ROLE_RULE_ENTITY_FEATURE_GROUP, "G1");
    cli_comp_group_entry_t *group = cli_comp_group_list.head;
    ASSERT_NE(group, nullptr);
    // Unresolved, the group's feature takes no part; resolved by hand as the library
    // resolves it, it does; and again not once passed over.
    group->features[0].valid = 0;
    EXPECT_EQ(decide("show zz-group-between-calls 1"), kDeny);
    group->features[0].valid = 1;
    group->features[0].type = static_cast<uint32_t>(arp.type);
    group->features[0].first_entry = arp.first_entry;
    EXPECT_EQ(decide("show zz-group-between-calls 1"), kPermit);
    group->features[0].valid = 0;
    EXPECT_EQ(decide("show zz-group-between-calls 1"), kDeny);
    group->features[0].valid = 1;
    EXPECT_EQ(decide("show zz-group-between-calls 1"), kPermit);
    std::snprintf(group->name, sizeof group->name, "%s", "G2");
    EXPECT_EQ(decide("show zz-group-between-calls 1"), kDeny);
    *arp.entry = saved_entry;
}

}  // namespace
}  // namespace decision_test
