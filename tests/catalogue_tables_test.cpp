// The compiled feature tables, the name order, and building and checking the index tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalogue_fixture.hpp"
#include "cli_system.h"

namespace {

using namespace catalogue_test;

// Building an index sorts the compiled entry tables in place, and several tests below edit them on
// purpose. Such tests use this fixture so that the next one meets the tables unchanged; the
// CatalogueContents tests only read and do without it.
class CatalogueTables : public ::testing::Test {
protected:
    TableSnapshot snapshot;  // the tables go back to their state before the test
};

// ---- compiled contents ---------------------------------------------------------------

TEST(CatalogueContents, SizeWordsAndRecordSizes)
{
    // These numbers return further down: the entry and feature counts appear in the messages of a
    // failed build, and the feature counts add up to 25 + 29 + 36 = 90, the total checked for
    // unique names.
    EXPECT_EQ(component_entry_size, 144u);
    EXPECT_EQ(comp_table_core_entry_count, 104);
    EXPECT_EQ(comp_table_eth_entry_count, 109);
    EXPECT_EQ(comp_table_fc_entry_count, 72);
    EXPECT_EQ(role_comp_core_count, 25);
    EXPECT_EQ(role_comp_eth_count, 29);
    EXPECT_EQ(role_comp_fc_count, 36);
}

// Rows where a careful transcription is easily "corrected" by mistake: odd spacing,
// duplicated rows, read-only keywords, patterns of both accesses, misspelt descriptions.
TEST(CatalogueContents, DistinctiveRowsAreKeptAsCompiled)
{
    // A row is looked up by feature and text together; access and kind are then expected of every
    // match, and occurrences is the exact number of matches.
    struct Row {
        int type;
        const char *feature;
        const char *text;
        uint32_t access;
        uint32_t kind;
        int occurrences;
    };
    const Row rows[] = {
        {COMP_TYPE_CORE, "aaa", "aaa", COMP_ACCESS_BOTH, COMP_MATCH_KEYWORD, 1},
        {COMP_TYPE_CORE, "arp", "config t; ip arp *", COMP_ACCESS_WRITE, COMP_MATCH_PATTERN, 1},
        {COMP_TYPE_CORE, "platform", "sprom", COMP_ACCESS_BOTH, COMP_MATCH_KEYWORD, 2},
        {COMP_TYPE_CORE, "syslog", "terminal *", COMP_ACCESS_WRITE, COMP_MATCH_PATTERN, 1},
        {COMP_TYPE_CORE, "tcap", "terminal *", COMP_ACCESS_WRITE, COMP_MATCH_PATTERN, 1},
        {COMP_TYPE_CORE, "trapRegEntry", "trap", COMP_ACCESS_BOTH, COMP_MATCH_KEYWORD, 1},
        {COMP_TYPE_CORE, "snmpTargetAddrEntry", "trap", COMP_ACCESS_BOTH, COMP_MATCH_KEYWORD, 1},
        {COMP_TYPE_CORE, "snmpTargetParamsEntry", "trap", COMP_ACCESS_BOTH, COMP_MATCH_KEYWORD, 1},
        {COMP_TYPE_CORE, "access-list", "config s ; interface * ; errdisable port detect cause acl-exception",
         COMP_ACCESS_WRITE, COMP_MATCH_PATTERN, 1},
        {COMP_TYPE_ETH, "ethanalyzer", "ethanalyzer", COMP_ACCESS_BOTH, COMP_MATCH_PATTERN, 2},
        {COMP_TYPE_ETH, "router-rip", "overload rip *", COMP_ACCESS_WRITE, COMP_MATCH_PATTERN, 1},
        {COMP_TYPE_ETH, "eth-port-sec", "eth_port_sec", COMP_ACCESS_BOTH, COMP_MATCH_KEYWORD, 1},
        {COMP_TYPE_FC, "fcmgmt", "fc", COMP_ACCESS_READ, COMP_MATCH_KEYWORD, 1},
        {COMP_TYPE_FC, "fcfe", "fc", COMP_ACCESS_READ, COMP_MATCH_KEYWORD, 1},
        {COMP_TYPE_FC, "fspf", "conf t ; fspf *", COMP_ACCESS_BOTH, COMP_MATCH_PATTERN, 1},
        {COMP_TYPE_FC, "sme-kmc-admin", "sme-fm-connect", COMP_ACCESS_BOTH, COMP_MATCH_PATTERN, 1},
        {COMP_TYPE_FC, "vsan-assign-intf", "conf t ; vsan database ; vsan * interface *", COMP_ACCESS_WRITE,
         COMP_MATCH_PATTERN, 1},
    };
    // Indexing by row.type works because the families are listed in the order of their type
    // values.
    const auto families = compiled_families();
    for (const Row &row : rows) {
        const Family &f = families[row.type];
        int seen = 0;
        for (int32_t i = 0; i < f.entries; ++i) {
            const comp_entry_t &e = f.table[i];
            // The text alone would not do: "trap" stands under three features of the core family
            // and "terminal *" under two, and each of those rows expects a single match.
            if (feature_name(f, e) == row.feature && text(e.text) == row.text) {
                ++seen;
                EXPECT_EQ(e.access, row.access) << row.feature << " " << row.text;
                EXPECT_EQ(e.match_kind, row.kind) << row.feature << " " << row.text;
            }
        }
        // An exact count catches a missing row (0 seen) as well as a duplicate that was merged:
        // "sprom" under platform must be seen twice.
        EXPECT_EQ(seen, row.occurrences) << row.feature << " \"" << row.text << "\"";
    }

    // The position in an info table is the feature id, so these lines pin which feature has the id
    // as well as the spelling of its strings.
    EXPECT_EQ(text(comp_table_core_info[19].description), "Copy related commads");
    EXPECT_EQ(text(comp_table_fc_info[12].name), "fc-qos");
    EXPECT_EQ(text(comp_table_fc_info[12].description), "FC Quality of Service related comamnds");
    EXPECT_EQ(text(comp_table_eth_info[27].description), "PTP (IEEE 1588) related commands");
}

TEST(CatalogueContents, OnlyVandoIsHidden)
{
    for (const Family &f : compiled_families())
        for (int32_t id = 0; id < f.features; ++id) {
            const comp_info_entry_t &info = f.info[id];
            // Entries refer to their feature by comp_id, and the tests here use that number
            // directly as a subscript of the info table. This holds only while each id equals its
            // position.
            EXPECT_EQ(info.id, static_cast<uint32_t>(id));
            EXPECT_EQ(info.enabled, text(info.name) == "vando" ? 0u : 1u) << text(info.name);
        }
    // Without this line the loop would also pass if no feature were called vando at all.
    EXPECT_EQ(text(comp_table_eth_info[10].name), "vando");
}

TEST(CatalogueContents, FeatureNamesAreUniqueAcrossFamilies)
{
    // The set drops repeated names while total counts every feature, so one shared name leaves the
    // set smaller than total. A lookup by name stops at the first family that has the name, so a
    // second feature of that name could not be reached.
    std::set<std::string> names;
    size_t total = 0;
    for (const Family &f : compiled_families())
        for (int32_t id = 0; id < f.features; ++id, ++total)
            names.insert(text(f.info[id].name));
    EXPECT_EQ(names.size(), total);
    EXPECT_EQ(total, 90u);
}

// ---- name order ----------------------------------------------------------------------

TEST(CatalogueNameOrder, LengthFirstThenBytes)
{
    struct Case {
        const char *a;
        const char *b;
        int sign;
    };
    // "zone" follows "acl" because 4 characters are more than 3, whatever the letters. With equal
    // lengths the bytes decide: 'Z' (0x5a) comes before 'z' (0x7a), and the two sme names, 13
    // characters each, differ first at 'k' against 's'.
    const Case cases[] = {
        {"zone", "acl", 1},   {"acl", "zone", -1}, {"acl", "arp", -1}, {"arp", "acl", 1},
        {"acl", "acl", 0},    {"", "", 0},         {"", "a", -1},      {"Zdp", "zdp", -1},
        {"sme-kmc-admin", "sme-stg-admin", -1},
    };
    for (const Case &c : cases) {
        const int r = comp_name_cmp(c.a, c.b);
        // Only the sign of the result is compared, so the comparison may return any negative or
        // positive number.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

// ---- building the index tables -----------------------------------------------------------

TEST_F(CatalogueTables, BuildSortsStablyAndIndexesEachFeatureOnce)
{
    for (const Family &f : compiled_families()) {
        SCOPED_TRACE(f.label);
        // Each feature's entries in compiled order, before building.
        std::map<uint32_t, std::vector<std::string>> compiled;
        // The texts are copied now because the build reorders this same table; afterwards the
        // compiled order could no longer be read from it.
        for (int32_t i = 0; i < f.entries; ++i)
            compiled[f.table[i].comp_id].push_back(text(f.table[i].text));

        ASSERT_EQ(build_comp_index_table(f.type), 0);

        std::map<uint32_t, std::vector<std::string>> sorted;
        for (int32_t i = 0; i < f.entries; ++i) {
            sorted[f.table[i].comp_id].push_back(text(f.table[i].text));
            if (i > 0) {
                // Neighbours may compare equal, since the entries of one feature share its name;
                // only a step backwards in name order is an error.
                EXPECT_LE(comp_name_cmp(f.info[f.table[i - 1].comp_id].name, f.info[f.table[i].comp_id].name), 0);
            }
        }
        EXPECT_EQ(sorted, compiled);  // same entries per feature, same order within it

        for (int32_t k = 0; k < f.features; ++k) {
            const comp_index_entry_t &ix = f.index[k];
            // The subscripts below rely on this bound, so a bad index ends the test here instead
            // of reading outside the table.
            ASSERT_LT(ix.first_entry, static_cast<uint32_t>(f.entries));
            EXPECT_EQ(feature_name(f, f.table[ix.first_entry]), text(ix.name));
            // The entry before first_entry must belong to another feature; otherwise the index
            // would point into the middle of a run and a scan from there would miss its first
            // entries. Entry 0 has no predecessor.
            if (ix.first_entry > 0) {
                EXPECT_NE(f.table[ix.first_entry - 1].comp_id, f.table[ix.first_entry].comp_id);
            }
            if (k > 0) {
                // Strictly less, unlike the entries above: an equal pair would mean that a feature
                // was indexed twice.
                EXPECT_LT(comp_name_cmp(f.index[k - 1].name, ix.name), 0);
            }
        }
    }
    // Three-letter names lead in core because shorter names sort first, and "aaa" comes before
    // "arp" by its second byte.
    EXPECT_EQ(text(comp_index_table_core[0].name), "aaa");
    EXPECT_EQ(text(comp_index_table_core[1].name), "arp");
    EXPECT_EQ(text(comp_index_table_fc[0].name), "acl");
    EXPECT_EQ(text(comp_index_table_eth[0].name), "eou");
}

TEST_F(CatalogueTables, BuildingTwiceChangesNothing)
{
    // The first build may still move entries. The second starts from sorted tables, where a stable
    // sort has nothing left to move, so the copies taken in between must match byte for byte.
    ASSERT_EQ(set_component_index_tables(), 0);
    std::vector<comp_entry_t> core(comp_table_core, comp_table_core + COMP_CORE_ENTRY_COUNT);
    std::vector<comp_index_entry_t> fc_index(comp_index_table_fc, comp_index_table_fc + COMP_FC_INDEX_SIZE);
    ASSERT_EQ(set_component_index_tables(), 0);
    EXPECT_EQ(std::memcmp(core.data(), comp_table_core, sizeof comp_table_core), 0);
    EXPECT_EQ(std::memcmp(fc_index.data(), comp_index_table_fc, sizeof comp_index_table_fc), 0);
}

TEST_F(CatalogueTables, UnknownTypeIsNotSetProperly)
{
    // Type 3 is the tev family and is left out; 4 is the first value past it, and 7 and -1 lie
    // further outside the range on either side.
    for (int type : {4, 7, -1}) {
        StdoutCapture out;
        EXPECT_EQ(build_comp_index_table(type), -1);
        EXPECT_EQ(out.take(), "feature table or feature index table not set properly\n");
    }
}

// A family whose table holds fewer features than its index size fails the count check and
// keeps what was built.
TEST_F(CatalogueTables, CountCheckReportsFewerFeatures)
{
    for (int32_t i = 0; i < COMP_CORE_ENTRY_COUNT; ++i)
        if (comp_table_core[i].comp_id == 3)  // callhome joins aaa
            comp_table_core[i].comp_id = 0;
    StdoutCapture out;
    // All 104 entries are still walked, so the first pair of numbers agrees. The second pair is
    // the index size and the number of runs found: 25 slots, but 24 features once callhome has
    // none of its own.
    EXPECT_EQ(build_comp_index_table(COMP_TYPE_CORE), -1);
    EXPECT_EQ(out.take(),
              "feature type 0 feature table: 104 104 feature index table: 25 24\n"
              "Incompatible number of elements between feature and index table\n");
    EXPECT_EQ(text(comp_index_table_core[0].name), "aaa");
    // The 24 remaining features fill slots 0 to 23, which leaves the last slot with an empty name.
    EXPECT_EQ(text(comp_index_table_core[24].name), "");
}

// Runs of entries beyond the index size are counted, never written past the index table.
TEST_F(CatalogueTables, CountCheckReportsMoreRunsThanIndexEntries)
{
    // fspf takes the name of fcsp and one entry of fcsp: the two features interleave.
    cli::copy_field(comp_table_fc_info[7].name, sizeof comp_table_fc_info[7].name, "fcsp", COMP_NAME_MAX_LEN);
    int moved = 0;
    for (int32_t i = 0; i < COMP_FC_ENTRY_COUNT && moved == 0; ++i)
        if (comp_table_fc[i].comp_id == 4 && comp_table_fc[i + 1].comp_id == 4) {
            // With equal names the stable sort keeps the compiled order of features 4 and 7, and a
            // new run starts wherever comp_id changes. The moved entry splits the run of feature 4
            // and stands apart from the other entries of feature 7, so the two features give four
            // runs instead of two: 36 + 2 = 38.
            comp_table_fc[i + 1].comp_id = 7;
            moved = 1;
        }
    // Without two neighbouring entries of feature 4 nothing would interleave and the expected 38
    // would not come about.
    ASSERT_EQ(moved, 1);
    // Kept for comparison after the build: the two surplus runs must not show up in the index
    // table of another family.
    const comp_index_entry_t tev_before = comp_index_table_tev[0];
    StdoutCapture out;
    EXPECT_EQ(build_comp_index_table(COMP_TYPE_FC), -1);
    EXPECT_EQ(out.take(),
              "feature type 2 feature table: 72 72 feature index table: 36 38\n"
              "Incompatible number of elements between feature and index table\n");
    EXPECT_EQ(std::memcmp(&tev_before, &comp_index_table_tev[0], sizeof tev_before), 0);
}

TEST_F(CatalogueTables, SetComponentIndexTablesStopsAtFirstFailure)
{
    struct Case {
        int broken;
        const char *message;
    };
    // The families are built in the order core, eth, fc. Those before the broken one succeed
    // without output, so each message holds only the two lines of the failed build and a third
    // that names the family.
    const Case cases[] = {
        {COMP_TYPE_CORE, "feature type 0 feature table: 104 104 feature index table: 25 24\n"
                         "Incompatible number of elements between feature and index table\n"
                         "Build component index table core failed.\n"},
        {COMP_TYPE_ETH, "feature type 1 feature table: 109 109 feature index table: 29 28\n"
                        "Incompatible number of elements between feature and index table\n"
                        "Build component index table eth failed.\n"},
        {COMP_TYPE_FC, "feature type 2 feature table: 72 72 feature index table: 36 35\n"
                       "Incompatible number of elements between feature and index table\n"
                       "Build component index table fc failed.\n"},
    };
    for (const Case &c : cases) {
        // One snapshot per case, taken before anything is edited: the fixture restores only at the
        // end of the test, and the next case would otherwise still contain the family broken by
        // this one.
        TableSnapshot restore;
        const Family f = compiled_families()[c.broken];
        for (int32_t i = 0; i < f.entries; ++i)  // feature 1 joins feature 0
            if (f.table[i].comp_id == 1)
                f.table[i].comp_id = 0;
        // Cleared so that a name in slot 0 can only come from this call and not from an earlier
        // build.
        std::memset(comp_index_table_fc, 0, sizeof comp_index_table_fc);
        StdoutCapture out;
        EXPECT_EQ(set_component_index_tables(), -1);
        EXPECT_EQ(out.take(), c.message);
        // When fc itself is the broken family, its index is filled as far as the features go, so
        // an empty first slot is expected only for core and eth.
        if (c.broken < COMP_TYPE_FC) {
            EXPECT_EQ(text(comp_index_table_fc[0].name), "") << "fc must not be built after a failure";
        }
    }
}

// ---- family access -----------------------------------------------------------------------

TEST_F(CatalogueTables, SetCompTableInfoGivesEachCompiledFamily)
{
    for (const Family &f : compiled_families()) {
        comp_entry_t *table = nullptr;
        comp_info_entry_t *info = nullptr;
        comp_index_entry_t *index = nullptr;
        int32_t count = -5, size = -5;
        // For these families the return value is the type itself, not a status. The tev family
        // differs: it returns 0 on the call that loads it and 1 afterwards.
        EXPECT_EQ(set_comp_table_info(f.type, &table, &info, &count, &index, &size), f.type);
        EXPECT_EQ(table, f.table);
        EXPECT_EQ(info, f.info);
        EXPECT_EQ(count, f.entries);
        EXPECT_EQ(index, f.index);
        EXPECT_EQ(size, f.features);
    }
}

TEST_F(CatalogueTables, SetCompTableInfoLeavesOutputsOfUnknownTypes)
{
    // The outputs start at addresses and counts the library would not supply, so any write shows
    // up, even one of null or zero. The two counts differ so that a swap would be noticed too.
    comp_entry_t sentinel_entry{};
    comp_info_entry_t sentinel_info{};
    comp_index_entry_t sentinel_index{};
    for (int type : {4, 100, -2}) {
        comp_entry_t *table = &sentinel_entry;
        comp_info_entry_t *info = &sentinel_info;
        comp_index_entry_t *index = &sentinel_index;
        int32_t count = 77, size = 78;
        EXPECT_EQ(set_comp_table_info(type, &table, &info, &count, &index, &size), type);
        EXPECT_EQ(table, &sentinel_entry);
        EXPECT_EQ(info, &sentinel_info);
        EXPECT_EQ(index, &sentinel_index);
        EXPECT_EQ(count, 77);
        EXPECT_EQ(size, 78);
    }
}

TEST_F(CatalogueTables, GetCompTableByTypeOfCompiledAndUnknownTypes)
{
    for (const Family &f : compiled_families()) {
        comp_entry_t *table = nullptr;
        int32_t count = -1;
        EXPECT_EQ(get_comp_table_by_type(f.type, &table, &count), 0);
        EXPECT_EQ(table, f.table);
        EXPECT_EQ(count, f.entries);
    }
    comp_entry_t *table = nullptr;
    int32_t count = 9;
    // Here an unknown type is reported as -1 rather than handed back, and both outputs keep the
    // values they had before the call.
    EXPECT_EQ(get_comp_table_by_type(4, &table, &count), -1);
    EXPECT_EQ(get_comp_table_by_type(-1, &table, &count), -1);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(count, 9);
}

// ---- printing ------------------------------------------------------------------------------

TEST_F(CatalogueTables, PrintIndexTable)
{
    // The names and positions printed below exist only once the index has been built.
    ASSERT_EQ(set_component_index_tables(), 0);
    StdoutCapture out;
    const int last = print_comp_index_table(comp_index_table_core, COMP_CORE_INDEX_SIZE);
    const std::string printed = out.take();
    // One header line and 25 features.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 26);
    EXPECT_EQ(printed.rfind("name\t\tindex\naaa             0\narp             ", 0), 0u) << printed;
    // The search starts at the second to last character to skip the final newline; the one it
    // finds ends the line before, and + 1 steps to the start of the last line.
    const std::string last_line = printed.substr(printed.rfind('\n', printed.size() - 2) + 1);
    // The return value is the length of the last line only, its newline included, not of
    // everything printed.
    EXPECT_EQ(last, static_cast<int>(last_line.size()));
    EXPECT_EQ(last_line.rfind("snmpTargetParamsEntry", 0), 0u);  // longer than the column: not cut

    StdoutCapture none;
    // With a null table the size of 5 is not used for reading: the header is printed and nothing
    // else.
    print_comp_index_table(nullptr, 5);
    EXPECT_EQ(none.take(), "name\t\tindex\n");
}

}  // namespace
