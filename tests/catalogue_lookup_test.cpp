// Feature lookup by name: exact lookups with the platform gating of fc, the listing lookups
// that skip hidden features, and the walk over all listed features in name order.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "catalogue_fixture.hpp"
#include "cli_system.h"

namespace {

using namespace catalogue_test;

class CatalogueLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_mask_ = role_platform_info_bitmask;
        saved_filter_ = g_cli_lib_debug_filter;
        saved_fp_ = g_cli_lib_debug_fp;
        // Rebuilds the index tables, which the lookups under test search.
        ASSERT_EQ(set_component_index_tables(), 0);
    }
    void TearDown() override
    {
        role_platform_info_bitmask = saved_mask_;
        g_cli_lib_debug_filter = saved_filter_;
        g_cli_lib_debug_fp = saved_fp_;
    }

    // A name longer than the field is cut to fit and stays terminated. The first_entry given here
    // lets a test see whether the lookup wrote that field.
    static comp_index_entry_t named(const char *name, uint32_t first_entry = 12345)
    {
        comp_index_entry_t e{};
        std::snprintf(e.name, sizeof e.name, "%s", name);
        e.first_entry = first_entry;
        return e;
    }
    // Identifies a family by the address of its component table, and gives null for any other
    // table. The vector is static because the returned pointer refers into it.
    static const Family *family_of(const comp_entry_t *table)
    {
        static const std::vector<Family> families = compiled_families();
        for (const Family &f : families)
            if (f.table == table)
                return &f;
        return nullptr;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so it also undoes the
    // index tables that SetUp writes, along with any change a test makes.
    TableSnapshot snapshot;

private:
    uint32_t saved_mask_ = 0;
    uint32_t saved_filter_ = 0;
    FILE *saved_fp_ = nullptr;
};

// ---- exact lookups ---------------------------------------------------------------------

TEST_F(CatalogueLookup, FindCompIndexByNameFindsEveryIndexEntry)
{
    // Expecting position k for every k also requires the names to be unique within a family, since
    // one name can give only one position.
    for (const Family &f : compiled_families())
        for (int32_t k = 0; k < f.features; ++k)
            EXPECT_EQ(find_comp_index_by_name(f.index[k].name, f.index, f.features), k) << f.index[k].name;

    const std::string too_long(40, 'a');
    // Near misses of "aaa": a prefix, a longer name, another case and a trailing space. The match
    // has to be exact in length and in case.
    for (const char *absent : {"", "aa", "aaaa", "zzz", "Aaa", "aaa ", too_long.c_str()})
        EXPECT_EQ(find_comp_index_by_name(absent, comp_index_table_core, COMP_CORE_INDEX_SIZE), -1) << absent;
    // A null name, a null table and a length of zero all count as not found.
    EXPECT_EQ(find_comp_index_by_name(nullptr, comp_index_table_core, COMP_CORE_INDEX_SIZE), -1);
    EXPECT_EQ(find_comp_index_by_name("aaa", nullptr, COMP_CORE_INDEX_SIZE), -1);
    EXPECT_EQ(find_comp_index_by_name("aaa", comp_index_table_core, 0), -1);
}

TEST_F(CatalogueLookup, GetCompTableInfoByNameByFamilyAndPlatformMask)
{
    struct Case {
        const char *name;
        uint32_t mask;
        int family;  // -1: not found
    };
    // An fc name needs bit 4 or bit 8 of the mask. 11 is 8 + 2 + 1, so "zone" is found; 3 is 2 +
    // 1, so it isn't; 0xFFFFFFF3 has every bit except those two, so it isn't either. Core and eth
    // names are found even with mask 0.
    const Case cases[] = {
        {"aaa", 11, COMP_TYPE_CORE},        {"snmpTargetParamsEntry", 0, COMP_TYPE_CORE},
        {"interface", 11, COMP_TYPE_ETH},   {"vando", 0, COMP_TYPE_ETH},
        {"zone", 11, COMP_TYPE_FC},         {"zone", 8, COMP_TYPE_FC},
        {"zone", 4, COMP_TYPE_FC},          {"fcdomain", 12, COMP_TYPE_FC},
        {"zone", 3, -1},                    {"zone", 0, -1},
        {"zone", 0xFFFFFFF3u, -1},          {"nosuch", 11, -1},
        {"", 11, -1},                       {"interfaces", 11, -1},
        {"router-bgp-and-more-than-36-characters-long", 11, -1},
    };
    const auto families = compiled_families();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " mask " + std::to_string(c.mask));
        role_platform_info_bitmask = c.mask;
        comp_entry_t sentinel{};
        comp_info_entry_t sentinel_info{};
        // The outputs start at recognisable values so that a miss can be shown to leave all four
        // alone.
        comp_entry_t *table = &sentinel;
        comp_info_entry_t *info = &sentinel_info;
        int32_t count = -7, first = -7;
        const int32_t pos = get_comp_table_info_by_name(c.name, &table, &info, &count, &first);
        if (c.family < 0) {
            EXPECT_EQ(pos, -1);
            EXPECT_EQ(table, &sentinel);
            EXPECT_EQ(info, &sentinel_info);
            EXPECT_EQ(count, -7);
            EXPECT_EQ(first, -7);
            continue;
        }
        const Family &f = families[c.family];
        // The position returned counts within the family's own index, not across the three
        // families.
        EXPECT_EQ(pos, find_comp_index_by_name(c.name, f.index, f.features));
        ASSERT_GE(pos, 0);
        EXPECT_EQ(table, f.table);
        EXPECT_EQ(info, f.info);
        EXPECT_EQ(count, f.entries);
        EXPECT_EQ(first, static_cast<int32_t>(f.index[pos].first_entry));
        // Follows first back through the component and info tables, which shows that the row
        // belongs to the feature asked for.
        EXPECT_EQ(feature_name(f, f.table[first]), c.name);
    }
}

TEST_F(CatalogueLookup, GetCompTableInfoByNameTracesUnderBit21)
{
    FILE *trace = std::tmpfile();
    ASSERT_NE(trace, nullptr);
    g_cli_lib_debug_fp = trace;
    role_platform_info_bitmask = 11;
    comp_entry_t *table = nullptr;
    comp_info_entry_t *info = nullptr;
    int32_t count = 0, first = 0;

    // Every trace bit except the role bit is on, so this lookup must write nothing. The expected
    // text has a single line for "aaa", and a line written here would make a second.
    g_cli_lib_debug_filter = 0xFFFFFFFFu & ~CLI_TRACE_BIT_ROLE;
    get_comp_table_info_by_name("aaa", &table, &info, &count, &first);
    g_cli_lib_debug_filter = CLI_TRACE_BIT_ROLE;
    // The mask set above includes bit 8, so "zone" is found and traced. "nosuch" is not found and
    // adds no line.
    for (const char *name : {"aaa", "interface", "zone", "nosuch"})
        get_comp_table_info_by_name(name, &table, &info, &count, &first);

    // The fc line has no family word in front of "Component", unlike the core and eth lines.
    const std::string expected = "Core Component index found: " +
                                 std::to_string(find_comp_index_by_name("aaa", comp_index_table_core, 25)) +
                                 " for aaa\nEth Component index found: " +
                                 std::to_string(find_comp_index_by_name("interface", comp_index_table_eth, 29)) +
                                 " for interface\nComponent index found: " +
                                 std::to_string(find_comp_index_by_name("zone", comp_index_table_fc, 36)) +
                                 " for zone\n";
    // A stream opened for update must be repositioned between writing and reading.
    std::rewind(trace);
    std::string written;
    // The character is held in an int, so that EOF differs from every byte value.
    for (int ch; (ch = std::fgetc(trace)) != EOF;)
        written += static_cast<char>(ch);
    std::fclose(trace);
    // The stream is closed, so the global must stop pointing to it.
    g_cli_lib_debug_fp = nullptr;
    EXPECT_EQ(written, expected);
}

// This check ignores the platform: with mask 0 get_comp_table_info_by_name does not find "zone",
// yet here it is valid. The hidden "vando" is valid as well.
TEST_F(CatalogueLookup, IsValidComponentSeesAllThreeFamiliesWhateverTheMask)
{
    role_platform_info_bitmask = 0;
    EXPECT_EQ(cli_role_is_valid_component("zone"), 1);
    EXPECT_EQ(cli_role_is_valid_component("aaa"), 1);
    EXPECT_EQ(cli_role_is_valid_component("interface"), 1);
    EXPECT_EQ(cli_role_is_valid_component("vando"), 1);
    EXPECT_EQ(cli_role_is_valid_component("nosuch"), 0);
    EXPECT_EQ(cli_role_is_valid_component(""), 0);
    EXPECT_EQ(cli_role_is_valid_component(nullptr), 0);
}

// ---- listing lookups -------------------------------------------------------------------

TEST_F(CatalogueLookup, BestLookupFindsListedFeaturesOnly)
{
    struct Case {
        const char *name;
        int family;  // -1: not found
    };
    // Despite the word "best" in the function's name, a name that is not empty has to match
    // exactly: "aa" is not rounded up to "aaa". "vando" exists, but it is hidden and so not found.
    const Case cases[] = {
        {"aaa", COMP_TYPE_CORE}, {"nat", COMP_TYPE_CORE}, {"interface", COMP_TYPE_ETH},
        {"zone", COMP_TYPE_FC},  {"vando", -1},           {"nosuch", -1},
        {"aa", -1},              {"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", -1},
    };
    role_platform_info_bitmask = 0;  // the listing lookups do not depend on the mask
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        comp_index_entry_t entry = named(c.name);
        const comp_index_entry_t before = entry;
        comp_entry_t sentinel{};
        comp_entry_t *table = &sentinel;
        int32_t count = -3;
        int defaulted = 42;
        get_best_comp_index_by_name(&entry, 0, &defaulted, &table, &count);
        // The flag is written only when the default is taken, so it keeps its 42 on a hit as well
        // as on a miss.
        EXPECT_EQ(defaulted, 42);
        if (c.family < 0) {
            EXPECT_EQ(std::memcmp(&entry, &before, sizeof entry), 0);
            EXPECT_EQ(table, &sentinel);
            EXPECT_EQ(count, -3);
            continue;
        }
        // Copied by value because the vector is a temporary; a reference to its element would
        // dangle after this statement.
        const Family f = compiled_families()[c.family];
        EXPECT_EQ(table, f.table);
        EXPECT_EQ(count, f.entries);
        EXPECT_EQ(text(entry.name), c.name);
        ASSERT_LT(entry.first_entry, static_cast<uint32_t>(f.entries));
        EXPECT_EQ(feature_name(f, f.table[entry.first_entry]), c.name);
    }
}

TEST_F(CatalogueLookup, BestLookupDefaultsAnEmptyNameToTheFirstCoreFeature)
{
    comp_index_entry_t entry = named("", 999);
    comp_entry_t *table = nullptr;
    int32_t count = 0;
    int defaulted = 0;
    // The second argument is no_default: 0 lets an empty name fall back to the first core feature,
    // and 1 in the later call makes the same empty name a plain miss.
    get_best_comp_index_by_name(&entry, 0, &defaulted, &table, &count);
    EXPECT_EQ(defaulted, 1);
    EXPECT_EQ(text(entry.name), "aaa");
    EXPECT_EQ(entry.first_entry, comp_index_table_core[0].first_entry);
    EXPECT_EQ(table, comp_table_core);
    EXPECT_EQ(count, COMP_CORE_ENTRY_COUNT);

    // With no_default nothing changes.
    comp_index_entry_t empty = named("", 999);
    const comp_index_entry_t before = empty;
    comp_entry_t *untouched = nullptr;
    int32_t untouched_count = -1;
    int flag = 5;
    get_best_comp_index_by_name(&empty, 1, &flag, &untouched, &untouched_count);
    EXPECT_EQ(std::memcmp(&empty, &before, sizeof empty), 0);
    EXPECT_EQ(flag, 5);
    EXPECT_EQ(untouched, nullptr);
    EXPECT_EQ(untouched_count, -1);
}

TEST_F(CatalogueLookup, NextBestStepsAcrossFamiliesInNameOrder)
{
    struct Case {
        const char *after;
        const char *next;
        comp_entry_t *table;
    };
    // Name order puts shorter names first and compares characters only at equal length, which is
    // why "tcpudp" is followed by "install" and "msdp" by "ping". The starting name need not be a
    // feature: "svi" and "uuu" both lead to "vtp".
    const Case cases[] = {
        {"aaa", "acl", comp_table_fc},       {"acl", "arp", comp_table_core},
        {"", "aaa", comp_table_core},        {"eou", "ivr", comp_table_fc},
        {"vsan", "wccp", comp_table_eth},    {"svi", "vtp", comp_table_eth},
        {"uuu", "vtp", comp_table_eth},      {"tcpudp", "install", comp_table_core},
        {"msdp", "ping", comp_table_core},   {"vand", "vlan", comp_table_eth},
        {"valid", "bridge", comp_table_eth},  // the hidden "vando" lies between
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.after);
        comp_index_entry_t entry = named(c.after);
        comp_entry_t *table = nullptr;
        int32_t count = 0;
        get_next_best_comp_index_by_name(&entry, &table, &count);
        EXPECT_EQ(text(entry.name), c.next);
        EXPECT_EQ(table, c.table);
        // The table can change from one step to the next, so the count is checked against the
        // family that the returned table belongs to.
        const Family *f = family_of(table);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(count, f->entries);
        ASSERT_LT(entry.first_entry, static_cast<uint32_t>(f->entries));
        EXPECT_EQ(feature_name(*f, table[entry.first_entry]), c.next);
    }
}

TEST_F(CatalogueLookup, NextBestAfterTheGreatestNameEndsTheListing)
{
    for (const char *last : {"snmpTargetParamsEntry", "zzzzzzzzzzzzzzzzzzzzzz"}) {
        comp_index_entry_t entry = named(last, 3);
        comp_entry_t sentinel{};
        comp_entry_t *table = &sentinel;
        int32_t count = 11;
        get_next_best_comp_index_by_name(&entry, &table, &count);
        // The end is signalled by first_entry alone. Name, table and count keep their old values,
        // so a caller has to test first_entry before using them.
        EXPECT_EQ(entry.first_entry, static_cast<uint32_t>(-1));
        EXPECT_EQ(text(entry.name), last);
        EXPECT_EQ(table, &sentinel);
        EXPECT_EQ(count, 11);
    }
}

// The shell's listing: best with an empty name, then next-best until first_entry is -1,
// meets every listed feature exactly once, in name order, and never a hidden one.
TEST_F(CatalogueLookup, WalkMeetsEveryListedFeatureOnceInNameOrder)
{
    // A multiset, so that a name listed twice, or present in two families, is counted as often as
    // it occurs.
    std::multiset<std::string> expected;
    for (const Family &f : compiled_families())
        for (int32_t id = 0; id < f.features; ++id)
            if (f.info[id].enabled)
                expected.insert(text(f.info[id].name));
    // The fixed number catches a change in the compiled tables that would otherwise alter the
    // expected and the walked names alike.
    ASSERT_EQ(expected.size(), 89u);

    role_platform_info_bitmask = 0;
    comp_index_entry_t entry = named("");
    comp_entry_t *table = nullptr;
    int32_t count = 0;
    int defaulted = 0;
    get_best_comp_index_by_name(&entry, 0, &defaulted, &table, &count);
    ASSERT_EQ(defaulted, 1);

    std::vector<std::string> walked;
    // The size bound ends a walk that goes round in circles. It lets one name more than expected
    // through, so with 89 expected such a walk stops at 90 and the comparison below fails.
    while (entry.first_entry != static_cast<uint32_t>(-1) && walked.size() <= expected.size()) {
        const Family *f = family_of(table);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(count, f->entries);
        ASSERT_LT(entry.first_entry, static_cast<uint32_t>(f->entries));
        EXPECT_EQ(feature_name(*f, table[entry.first_entry]), text(entry.name));
        if (!walked.empty()) {
            // Strictly less, so a repeated name fails too. comp_name_cmp is needed because plain
            // alphabetical order would disagree with the shorter-first listing.
            EXPECT_LT(comp_name_cmp(walked.back().c_str(), entry.name), 0) << walked.back() << " " << entry.name;
        }
        // The name is copied before the next call overwrites the entry, which serves as both the
        // cursor and the result.
        walked.push_back(text(entry.name));
        get_next_best_comp_index_by_name(&entry, &table, &count);
    }
    EXPECT_EQ(std::multiset<std::string>(walked.begin(), walked.end()), expected);
    EXPECT_EQ(walked.front(), "aaa");
    EXPECT_EQ(walked.back(), "snmpTargetParamsEntry");
}

// A feature hidden at run time disappears from the listing and from the best lookup, and is
// still found by exact name.
TEST_F(CatalogueLookup, HiddenFeatureIsSkippedByListingOnly)
{
    // Changes the live table; the fixture's snapshot puts it back. The index isn't rebuilt, so the
    // lookups must read the flag at the time of the call.
    comp_table_fc_info[0].enabled = 0;  // acl
    comp_index_entry_t entry = named("aaa");
    comp_entry_t *table = nullptr;
    int32_t count = 0;
    get_next_best_comp_index_by_name(&entry, &table, &count);
    EXPECT_EQ(text(entry.name), "arp");

    comp_index_entry_t acl = named("acl", 77);
    int defaulted = 0;
    get_best_comp_index_by_name(&acl, 0, &defaulted, &table, &count);
    // The 77 is still there, so the best lookup treated the hidden name as a miss.
    EXPECT_EQ(acl.first_entry, 77u);

    // An exact lookup of an fc name also depends on the platform mask, so bit 8 is set to leave
    // the hidden flag as the only thing in question.
    role_platform_info_bitmask = 8;
    comp_info_entry_t *info = nullptr;
    int32_t first = -1;
    EXPECT_GE(get_comp_table_info_by_name("acl", &table, &info, &count, &first), 0);
    EXPECT_EQ(cli_role_is_valid_component("acl"), 1);
}

}  // namespace
