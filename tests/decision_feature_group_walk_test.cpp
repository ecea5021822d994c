// A feature-group rule walks its features in order, each in its own family's table: whether
// the features share a family or not, with features passed over, features naming a family
// that has no table, or a first entry beyond the table, every check gives, prints and leaves
// the same untraced (one shared cut for the group's walks) as traced (match by match).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "decision_fixture.hpp"

namespace decision_test {
namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// What a check gives and leaves that a caller can see.
struct Outcome {
    int result = 0;
    std::string reason;
    std::string printed;
    cmd_line_info_t info{};
};

class FeatureGroupWalk : public DecisionTest {
protected:
    void SetUp() override
    {
        DecisionTest::SetUp();
        ASSERT_EQ(set_component_index_tables(), 0);
    }

    // A group of the named features, each resolved as the library resolves it (an unknown
    // name stays unresolved), named by a permit rule of a role of its own.
    cli_comp_group_entry_t *group_rule(const char *name, std::initializer_list<const char *> features)
    {
        add_feature_group(name, features);
        cli_comp_group_entry_t *group = cli_comp_group_list.head;
        uint32_t k = 0;
        for (const char *f : features)
            set_comp_grp_comp_index_info(&group->features[k++], f);
        add_rule(add_role(++roles_added_), 1, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ_WRITE,
                 ROLE_RULE_ENTITY_FEATURE_GROUP, name);
        return group;
    }

    uint32_t roles_added_ = 0;

    Outcome run(Cmd &c, bool traced)
    {
        FILE *sink = std::fopen("/dev/null", "w");
        g_cli_lib_debug_fp = sink;
        g_cli_lib_debug_filter = traced ? CLI_TRACE_BIT_ROLE : 0;
        CaptureStdout();
        Outcome o;
        o.result = c.check();
        o.printed = GetCapturedStdout();
        g_cli_lib_debug_filter = 0;
        g_cli_lib_debug_fp = nullptr;
        std::fclose(sink);
        o.reason = c.reason();
        o.info = cmd_line_info;
        return o;
    }

    // The check untraced and traced, which must agree in everything; the untraced result.
    int decide(Cmd c, const std::string &what)
    {
        reset_cmd_line_info();
        const Outcome plain = run(c, false);
        reset_cmd_line_info();
        const Outcome traced = run(c, true);
        EXPECT_EQ(plain.result, traced.result) << what;
        EXPECT_EQ(plain.reason, traced.reason) << what;
        EXPECT_EQ(plain.printed, traced.printed) << what;
        EXPECT_EQ(std::memcmp(&plain.info, &traced.info, sizeof plain.info), 0) << what << ": cmd_line_info differs";
        return plain.result;
    }

    // Commands that reach the features of the groups below, and some that reach none.
    std::vector<Cmd> commands() const
    {
        return {exec_cmd("show interface ethernet1/1 brief"),
                exec_cmd("show ip access-lists acl1"),
                exec_cmd("show ip arp"),
                exec_cmd("show clock"),
                config_cmd({"interface ethernet1/1"}, "ip access-group acl1 in"),
                config_cmd({"interface ethernet1/2"}, "no shutdown"),
                config_cmd({}, "router bgp 65000"),
                exec_cmd("ping 10.0.0.1")};
    }

    void expect_same_on_every_command(const std::string &what)
    {
        for (const Cmd &c : commands())
            decide(c, what + ": " + c.cmd);
    }
};

TEST_F(FeatureGroupWalk, FeaturesOfSeveralFamiliesInTurn)
{
    // Families core, eth, core, eth, core: none is looked up for the one before it.
    cli_comp_group_entry_t *group = group_rule("G-mixed", {"arp", "interface", "access-list", "interface", "router-bgp"});
    ASSERT_NE(group->features[0].type, group->features[1].type);
    EXPECT_EQ(decide(exec_cmd("show interface ethernet1/1 brief"), "eth feature"), CLI_PERM_PERMIT);
    EXPECT_EQ(decide(config_cmd({"interface ethernet1/1"}, "ip access-group acl1 in"), "core after eth"),
              CLI_PERM_PERMIT);
    EXPECT_EQ(decide(exec_cmd("show clock"), "no feature"), CLI_PERM_DENY);
    expect_same_on_every_command("mixed families");
}

TEST_F(FeatureGroupWalk, FeaturesPassedOverOrNamingNoTable)
{
    cli_comp_group_entry_t *group = group_rule("G-odd", {"arp", "no-such-feature", "interface", "access-list"});
    ASSERT_EQ(group->features[1].valid, 0u);
    expect_same_on_every_command("an unresolved feature");
    // A family without a table ends the walk with a complaint, between two of the same family.
    group->features[1].valid = 1;
    group->features[1].type = 7;
    expect_same_on_every_command("a family without a table");
    group->features[1].type = group->features[0].type;
    // A first entry beyond the family's table: a complaint-free no match, then the rest.
    group->features[1].first_entry = 100000;
    expect_same_on_every_command("a first entry beyond the table");
    // The same feature twice: the second walk of the same family finds it again.
    group->features[1].first_entry = group->features[3].first_entry;
    group->features[1].type = group->features[3].type;
    EXPECT_EQ(decide(exec_cmd("show ip access-lists acl1"), "same feature twice"), CLI_PERM_PERMIT);
    expect_same_on_every_command("the same feature twice");
}

// A read command's walk passes over a feature's read-write entries on their feature and
// access words together: entries as a caller may write them between two checks (a read entry
// made read-write, a read-write entry of another feature inside the run, odd access values,
// a read entry after the run) are walked as match by match walks them.
TEST_F(FeatureGroupWalk, ReadCommandsWalkEntriesAsTheyAreWritten)
{
    add_rule(add_role(++roles_added_), 1, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ, ROLE_RULE_ENTITY_FEATURE, "access-list");
    group_rule("G-acl", {"access-list"});
    comp_entry_t *table = nullptr;
    int32_t count = 0;
    int32_t first = 0;
    ASSERT_GE(get_comp_table_info_by_name("access-list", &table, nullptr, &count, &first), 0);
    const uint32_t feature = table[first].comp_id;
    int32_t last = first;
    while (last + 1 < count && table[last + 1].comp_id == feature)
        ++last;
    ASSERT_EQ(table[first + 2].access, COMP_ACCESS_READ);
    ASSERT_EQ(table[first + 7].access, COMP_ACCESS_WRITE);
    ASSERT_GT(last, first + 9);
    const std::vector<comp_entry_t> saved(table + first, table + last + 1);
    struct Restore {
        comp_entry_t *at;
        const std::vector<comp_entry_t> &saved;
        ~Restore() { std::memcpy(at, saved.data(), saved.size() * sizeof saved[0]); }
    } restore{table + first, saved};

    const Cmd ipv4 = exec_cmd("show ip access-lists acl1");
    const Cmd mac = exec_cmd("show mac access-lists m1");
    const Cmd arp = exec_cmd("show ip arp");
    EXPECT_EQ(decide(mac, "as compiled"), CLI_PERM_PERMIT);
    EXPECT_EQ(decide(arp, "as compiled"), CLI_PERM_DENY);
    expect_same_on_every_command("as compiled");

    table[first + 2].access = COMP_ACCESS_WRITE;  // a read entry made read-write: skipped
    EXPECT_EQ(decide(mac, "read entry made read-write"), CLI_PERM_DENY);
    EXPECT_EQ(decide(ipv4, "read entry made read-write"), CLI_PERM_PERMIT);
    table[first + 2].comp_id = feature + 1;  // and of the next feature: the walk ends there
    EXPECT_EQ(decide(exec_cmd("show vlan filter f"), "read-write entry of another feature"), CLI_PERM_DENY);
    EXPECT_EQ(decide(ipv4, "read-write entry of another feature"), CLI_PERM_PERMIT);
    expect_same_on_every_command("read-write entry of another feature");
    std::memcpy(&table[first], saved.data(), saved.size() * sizeof saved[0]);

    // The last entry made a read one, after the run of read-write ones.
    table[last].access = COMP_ACCESS_READ;
    std::snprintf(table[last].text, sizeof table[last].text, "%s", "show ip arp *");
    EXPECT_EQ(decide(arp, "read entry after the read-write ones"), CLI_PERM_PERMIT);
    // Read-write entries with access words of no kind, and one for both kinds, inside the run.
    for (const uint32_t access : {0u, 4u, 7u, COMP_ACCESS_BOTH}) {
        for (int32_t i = first + 8; i < last; i += 3)
            table[i].access = access;
        const std::string what = "access " + std::to_string(access) + " inside the run";
        EXPECT_EQ(decide(arp, what), CLI_PERM_PERMIT) << what;
        expect_same_on_every_command(what);
    }
}

}  // namespace
}  // namespace decision_test
