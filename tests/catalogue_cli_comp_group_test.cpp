// The CLI feature-group list: system group "L3", the role daemon's groups at the head, each
// feature resolved to its family and first component entry, and the two listings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalogue/cli_comp_group.hpp"
#include "cli_system.h"
#include "common/alloc_testing.hpp"

using cli::testing::AllocFailure;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Only 0 and 1 are told apart; any other type reads as fc. An unresolved record therefore still
// gets a table here, and a caller must know that the record is valid before using it.
const comp_info_entry_t *info_table(uint32_t type)
{
    switch (type) {
    case 0:
        return comp_table_core_info;
    case 1:
        return comp_table_eth_info;
    default:
        return comp_table_fc_info;
    }
}
// Has to map the types exactly as info_table does, because a comp_id read from one family's
// component table is a row number in the same family's info table.
const comp_entry_t *component_table(uint32_t type)
{
    switch (type) {
    case 0:
        return comp_table_core;
    case 1:
        return comp_table_eth;
    default:
        return comp_table_fc;
    }
}

// The name of the feature a resolved record points at.
std::string resolved_name(const cli_comp_group_feature_t &f)
{
    // Two hops: first_entry is a row of the component table, and that row's comp_id is a row of
    // the info table. Neither index is range-checked, so the record must have been resolved.
    return info_table(f.type)[component_table(f.type)[f.first_entry].comp_id].name;
}

// Copies the names from head to tail, so the result shows the order of the list as well as its
// contents.
std::vector<std::string> cli_group_names()
{
    std::vector<std::string> out;
    for (const cli_comp_group_entry_t *e = cli_comp_group_list.head; e != nullptr; e = e->next)
        out.emplace_back(e->name);
    return out;
}

// Gives each test a freshly initialised daemon list, and hands both that list and the global CLI
// list back for release afterwards.
class CliCompGroupList : public testing::Test {
protected:
    void SetUp() override
    {
        // The index tables have to be set before a feature is resolved, since resolving yields a
        // position in one of them.
        ASSERT_EQ(set_component_index_tables(), 0);
        // The platform mask is a global that a test may overwrite, so it is put back in TearDown.
        saved_mask = role_platform_info_bitmask;
        init_comp_group_list(&daemon);
    }
    void TearDown() override
    {
        role_platform_info_bitmask = saved_mask;
        cleanup_comp_group_list(&daemon);
        cli::release_cli_comp_group_list(cli_comp_group_list);
        cli_alloc_reset();
    }
    // Appends a group as the role daemon's list holds it: first received first.
    void receive(const char *name, const std::vector<std::string> &features)
    {
        comp_group_entry_t *entry = get_new_comp_group_entry(0, name);
        for (const std::string &f : features)
            ASSERT_EQ(add_component(entry, f.c_str()), 0);
        // Walks the links rather than the entries: on an empty list tail is the address of
        // daemon.head, so the first group needs no special case.
        comp_group_entry_t **tail = &daemon.head;
        while (*tail != nullptr)
            tail = &(*tail)->next;
        *tail = entry;
        // The entry is linked in by hand, so the count has to be stepped by hand too.
        daemon.count++;
    }
    comp_group_list_t daemon{};
    uint32_t saved_mask = 0;
};

}  // namespace

TEST_F(CliCompGroupList, WithoutDaemonGroupsOnlyTheSystemGroupIsThere)
{
    EXPECT_EQ(init_cli_comp_group_list(nullptr), 0);
    ASSERT_EQ(cli_group_names(), std::vector<std::string>{"L3"});
    const cli_comp_group_entry_t *l3 = cli_comp_group_list.head;
    // The list's count is 0 although one group is linked in, so it can't serve as the number of
    // groups; walk the links instead.
    EXPECT_EQ(cli_comp_group_list.count, 0u);
    EXPECT_EQ(l3->in_use, 1u);
    EXPECT_EQ(l3->kind, CLI_COMP_GROUP_KIND_SYSTEM);
    EXPECT_EQ(l3->count, 5u);
    EXPECT_EQ(l3->feature_count, 5u);
    const char *expected[] = {"router-bgp", "router-eigrp", "router-isis", "router-ospf", "router-rip"};
    for (uint32_t k = 0; k < 5; ++k) {
        const cli_comp_group_feature_t &f = l3->features[k];
        EXPECT_STREQ(f.name, expected[k]);
        EXPECT_EQ(f.valid, 1u) << expected[k];
        EXPECT_EQ(f.type, CLI_COMP_FEATURE_TYPE_ETH) << expected[k];
        // Matching the name stored in the record isn't enough. Going through both tables shows
        // that first_entry really leads to a row of that feature.
        EXPECT_EQ(resolved_name(f), expected[k]);
    }
    EXPECT_EQ(find_comp_group_entry("L3"), l3);
    EXPECT_EQ(cli_role_is_system_comp_group("L3"), 1);
    // The names are compared with case, so "l3" is neither found nor taken for a system group.
    EXPECT_EQ(find_comp_group_entry("l3"), nullptr);
    EXPECT_EQ(cli_role_is_system_comp_group("l3"), 0);
    EXPECT_EQ(find_comp_group_entry(nullptr), nullptr);
}

// The lookup by name compares the name with the name field's text as a caller may have
// written it: bytes after the terminator, a field filled without one, a name holding a NUL.
TEST_F(CliCompGroupList, LookupByNameMatchesExactlyTheFieldsText)
{
    init_cli_comp_group_list(nullptr);
    cli_comp_group_entry_t *group = cli_comp_group_list.head;
    ASSERT_NE(group, nullptr);
    constexpr size_t kField = sizeof group->name;
    // Fills the whole field and leaves no room for a terminator, so the field's text must end at
    // the field's size.
    const std::string full(kField, 'g');
    struct Case {
        std::string field;  // the field's bytes; the rest of the field is filled with fill
        char fill;
        // A std::string rather than a C string, because some of the names searched for contain a
        // NUL and their length has to reach the lookup.
        std::string name;
        bool found;
    };
    // With field "L3\0" and fill 'x' the bytes are L, 3, NUL, x, x and so on. The text is "L3", so
    // the two-byte name matches, while "L3x" and the three-byte name "L3\0" do not, even though
    // the latter equals the field's first three bytes. The rows built from full try the same at
    // the field's size: one byte shorter, equal, and one byte longer.
    const std::vector<Case> cases = {
        {std::string("L3\0", 3), 'x', "L3", true},
        {std::string("L3\0", 3), 'x', "L", false},
        {std::string("L3\0", 3), 'x', "L3x", false},
        {std::string("L3\0", 3), 'x', std::string("L3\0", 3), false},
        {std::string("L3\0", 3), '\0', std::string("L3\0", 3), false},
        {std::string("L3\0", 3), 'x', std::string("L3\0x", 4), false},
        {std::string("L3\0", 3), '\0', "", false},
        {std::string(1, '\0'), '\0', "", true},
        {full, 'g', full, true},
        {full, 'g', full.substr(1), false},
        {full, 'g', full + "g", false},
        {full.substr(1) + std::string(1, '\0'), 'g', full.substr(1), true},
    };
    for (const Case &c : cases) {
        // The fill comes first and the case's bytes are laid over it; the other way round the fill
        // would wipe them out.
        std::memset(group->name, c.fill, kField);
        std::memcpy(group->name, c.field.data(), c.field.size());
        EXPECT_EQ(cli::find_comp_group_entry(c.name) == group, c.found)
            << "field '" << c.field << "' name '" << c.name << "' (" << c.name.size() << " bytes)";
    }
    // An entry not in use is never found.
    std::memcpy(group->name, "L3", 3);
    // Shows that the entry is found again under its restored name, so that the null result below
    // can only come from clearing in_use.
    ASSERT_EQ(cli::find_comp_group_entry("L3"), group);
    group->in_use = 0;
    EXPECT_EQ(cli::find_comp_group_entry("L3"), nullptr);
}

TEST_F(CliCompGroupList, DaemonGroupsGoAheadOfTheSystemGroupInReverse)
{
    receive("A", {"aaa", "snmp"});
    receive("B", {"interface"});
    init_cli_comp_group_list(&daemon);
    // Each daemon group is put at the head: A goes before L3, then B before A, which gives B, A,
    // L3.
    EXPECT_EQ(cli_group_names(), (std::vector<std::string>{"B", "A", "L3"}));
    const cli_comp_group_entry_t *a = find_comp_group_entry("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->kind, CLI_COMP_GROUP_KIND_DAEMON);
    EXPECT_EQ(a->count, 2u);
    EXPECT_EQ(a->features[0].type, CLI_COMP_FEATURE_TYPE_CORE);
    EXPECT_EQ(resolved_name(a->features[0]), "aaa");
    EXPECT_EQ(resolved_name(a->features[1]), "snmp");
    EXPECT_EQ(resolved_name(find_comp_group_entry("B")->features[0]), "interface");
    EXPECT_EQ(cli_role_is_system_comp_group("A"), 0);
}

// Both groups stay in the list. The lookup returns the first match from the head, which is the
// daemon's, and the system-group question is answered from that entry, hence 0.
TEST_F(CliCompGroupList, DaemonGroupNamedL3HidesTheSystemGroup)
{
    receive("L3", {"aaa"});
    init_cli_comp_group_list(&daemon);
    EXPECT_EQ(cli_group_names(), (std::vector<std::string>{"L3", "L3"}));
    EXPECT_EQ(find_comp_group_entry("L3")->kind, CLI_COMP_GROUP_KIND_DAEMON);
    EXPECT_EQ(cli_role_is_system_comp_group("L3"), 0);
}

TEST_F(CliCompGroupList, FcFeaturesResolveOnlyWhereThePlatformHasThem)
{
    receive("G", {"zone", "no-such-feature", "aaa"});
    // Bit 8 alone is enough to let fc features resolve.
    role_platform_info_bitmask = 8;
    init_cli_comp_group_list(&daemon);
    const cli_comp_group_entry_t *g = find_comp_group_entry("G");
    EXPECT_EQ(g->features[0].valid, 1u);
    EXPECT_EQ(g->features[0].type, CLI_COMP_FEATURE_TYPE_FC);
    EXPECT_EQ(resolved_name(g->features[0]), "zone");
    // An unknown name is kept as an invalid record in its place and does not stop the features
    // after it from being resolved.
    EXPECT_EQ(g->features[1].valid, 0u);
    EXPECT_EQ(g->features[2].valid, 1u);

    role_platform_info_bitmask = 3;  // neither 4 nor 8
    // Validity is settled when the list is built, so a changed mask shows only after a rebuild
    // from the same daemon list.
    init_cli_comp_group_list(&daemon);
    // The rebuild replaced the entries, so the old pointer must not be used and the group is
    // looked up again.
    g = find_comp_group_entry("G");
    EXPECT_EQ(g->features[0].valid, 0u);
    EXPECT_STREQ(g->features[0].name, "zone");  // kept for display
    EXPECT_EQ(g->features[2].valid, 1u);
    CaptureStdout();
    show_cli_comp_group_list(&cli_comp_group_list);
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("feature group: G\n  zone\n  no-such-feature\n  aaa\n"), std::string::npos) << out;
}

TEST_F(CliCompGroupList, ResolvingOneFeatureGivesItsIndexPosition)
{
    cli_comp_group_feature_t f{};
    // The return value is the position in the family's index table, here eth, while first_entry is
    // what that index row holds. The two numbers are not interchangeable.
    const int32_t pos = set_comp_grp_comp_index_info(&f, "interface");
    ASSERT_GE(pos, 0);
    EXPECT_STREQ(comp_index_table_eth[pos].name, "interface");
    EXPECT_EQ(f.first_entry, comp_index_table_eth[pos].first_entry);
    EXPECT_EQ(f.valid, 1u);
    // A miss returns -1 and clears valid, yet still stores the new name in the record.
    EXPECT_EQ(set_comp_grp_comp_index_info(&f, "nothing"), -1);
    EXPECT_EQ(f.valid, 0u);
    EXPECT_STREQ(f.name, "nothing");
    // Source and destination are the same bytes here, so storing the name has to leave it intact
    // when it is copied onto itself.
    EXPECT_EQ(set_comp_grp_comp_index_info(&f, f.name), -1);  // its own name field
    EXPECT_STREQ(f.name, "nothing");
}

TEST(SysCompGroupTable, RowsOfOneGroupAreCounted)
{
    EXPECT_EQ(get_sys_comp_group_entry_count(0, 0), 5u);
    // Counting begins at the given row: group 0 has rows 0 to 4, so from row 3 only rows 3 and 4
    // are left.
    EXPECT_EQ(get_sys_comp_group_entry_count(0, 3), 2u);
    EXPECT_EQ(get_sys_comp_group_entry_count(1, 0), 0u);
    // A start row just past the table's end gives 0.
    EXPECT_EQ(get_sys_comp_group_entry_count(0, SYS_COMP_GROUP_TABLE_SIZE), 0u);
    EXPECT_STREQ(sys_comp_group_table[4].feature_name, "router-rip");
}

TEST_F(CliCompGroupList, ListingsPrintEveryGroupAndFeature)
{
    init_cli_comp_group_list(nullptr);
    CaptureStdout();
    show_cli_comp_group_list(&cli_comp_group_list);
    EXPECT_EQ(GetCapturedStdout(),
              "feature group: L3\n  router-bgp\n  router-eigrp\n  router-isis\n  router-ospf\n  router-rip\n");

    // The daemon's own list prints in the order received, g2 before g1, unlike the CLI list, which
    // reverses it. A group without features prints just its heading.
    receive("g2", {});
    receive("g1", {"aaa", "snmp"});
    CaptureStdout();
    show_comp_group_list(&daemon);
    EXPECT_EQ(GetCapturedStdout(), "component group: g2\ncomponent group: g1\n  aaa\n  snmp\n");
}

// The system group is allocated first and the daemon groups after it. Losing the first allocation
// costs only L3, and both daemon groups are still added; losing the third leaves L3 and A, but not
// B.
TEST_F(CliCompGroupList, OutOfMemoryKeepsTheGroupsAddedSoFar)
{
    receive("A", {"aaa"});
    receive("B", {"aaa"});
    {
        AllocFailure fail(1);  // the system group
        CaptureStdout();
        init_cli_comp_group_list(&daemon);
        EXPECT_EQ(GetCapturedStdout(), "Can't add cli comp group entry.");
    }
    EXPECT_EQ(cli_group_names(), (std::vector<std::string>{"B", "A"}));
    {
        AllocFailure fail(3);  // the second daemon group: the walk stops there
        CaptureStdout();
        init_cli_comp_group_list(&daemon);
        EXPECT_EQ(GetCapturedStdout(), "Can't add cli comp group entry.");
    }
    EXPECT_EQ(cli_group_names(), (std::vector<std::string>{"A", "L3"}));
}

// The second build starts from nothing: A is gone and L3 is there once, not twice.
TEST_F(CliCompGroupList, RebuildingReplacesTheList)
{
    receive("A", {"aaa"});
    init_cli_comp_group_list(&daemon);
    init_cli_comp_group_list(nullptr);
    EXPECT_EQ(cli_group_names(), std::vector<std::string>{"L3"});
}

TEST_F(CliCompGroupList, ConvertingANullListAddsNothing)
{
    // Uses a local list head, so the global list plays no part; a null source counts as success
    // and leaves the head null.
    cli_comp_group_list_t head{};
    EXPECT_EQ(convert_to_cli_comp_group_list(&head, nullptr), 0);
    EXPECT_EQ(head.head, nullptr);
}
