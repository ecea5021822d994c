// Scope printing: the VSAN, VLAN, interface and VRF policy lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/scope_vlan_text.hpp"
#include "scope_fixture.hpp"

namespace {

using namespace scope_test;

// Prints role scope records and compares the text character for character. SetUp empties the
// collected text and initialises a fresh table; a test then edits that table's masks, slots or
// lists and passes one part of it to a print function. Text sent through record_print gathers in
// printed(), which keeps growing, so a test that prints again clears it first.
// role_print_attr_table and calls with a null print function write to standard output, where the
// capture must start before the call.
class ScopePrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        cli_platform_reset();
        printed().clear();
        init_role_attribute_table(&table);
    }
    void TearDown() override
    {
        cleanup_role_attribute_table(&table);
        cli_platform_reset();
    }
    // Sets the VLANs of each run, both ends included. The highest bit of a byte stands for its
    // lowest VLAN: VLAN 10 is byte 1, 0x80 >> 2 = 0x20. Bits are never cleared here, so runs from
    // an earlier call stay in the mask.
    void set_vlans(const std::vector<std::pair<uint32_t, uint32_t>> &runs)
    {
        for (const auto &[first, last] : runs)
            for (uint32_t v = first; v <= last; ++v)
                table.vlan_mask[v / 8] |= static_cast<uint8_t>(0x80u >> (v % 8));
    }
    role_attr_table_t table{};
};

TEST_F(ScopePrint, VlanRunsOfARestrictedMask)
{
    struct Case {
        Ranges vlans;
        const char *text;
    };
    // Some runs cross a byte or 32-bit border (7-8, 31-32), where a scan by bytes or words could
    // split them. A run of one VLAN prints without a dash.
    const Case cases[] = {
        {{{1, 10}, {20, 20}, {30, 31}}, "1-10,20,30-31"},
        {{{0, 0}}, "0"},
        {{{4095, 4095}}, "4095"},
        {{{31, 32}}, "31-32"},
        {{{0, 31}, {64, 95}}, "0-31,64-95"},
        {{{7, 8}, {4000, 4094}}, "7-8,4000-4094"},
        {{}, ""},
    };
    for (const auto &c : cases) {
        // Each case needs an empty mask, because set_vlans adds to what is there. gtest runs both
        // functions around the whole test too, so cleanup has to accept a table that was already
        // cleaned up.
        SetUp();
        set_vlans(c.vlans);
        role_print_vlan_mask(&table.vlan_mask_len, record_print);
        EXPECT_EQ(printed(), std::string("  Vlan policy: deny\n  Permitted vlans: ") + c.text + "\n");
        TearDown();
    }
}

TEST_F(ScopePrint, VlanTextOfAFullMaskIsOneRun)
{
    uint8_t mask[512];
    std::memset(mask, 0xFF, sizeof mask);
    char text[ROLE_SCOPE_TEXT_SIZE];
    EXPECT_EQ(cli::vlan_mask_text(mask, text, sizeof text), 6u);
    EXPECT_STREQ(text, "0-4095");
    // Every second VLAN: the longest text, still within its buffer.
    std::memset(mask, 0xAA, sizeof mask);
    // 0xAA is 10101010, so with the highest bit first the even VLANs are set; no two are
    // neighbours, and the last is 4094.
    const size_t len = cli::vlan_mask_text(mask, text, sizeof text);
    EXPECT_EQ(len, std::strlen(text));
    EXPECT_EQ(std::string(text).substr(0, 9), "0,2,4,6,8");
    EXPECT_EQ(std::string(text).substr(len - 5), ",4094");
    // A small buffer cuts the text and terminates it.
    char small[8];
    // Eight bytes take seven characters and the NUL; the return value counts what was written, not
    // the length of the full text.
    EXPECT_EQ(cli::vlan_mask_text(mask, small, sizeof small), 7u);
    EXPECT_STREQ(small, "0,2,4,6");
}

TEST_F(ScopePrint, UnrestrictedVlanAndVsanPrintOnlyThePermitLine)
{
    // Replaces the empty masks from SetUp with full ones. A full mask counts as no restriction, so
    // no list follows the policy line.
    init_role_attribute_bitset(&table);
    role_print_vlan_mask(&table.vlan_mask_len, record_print);
    role_print_vsan_mask(&table.vsan_set, record_print);
    EXPECT_EQ(printed(), "  Vlan policy: permit (default)\n  Vsan policy: permit (default)\n");
}

TEST_F(ScopePrint, VsanPolicy)
{
    role_print_vsan_mask(&table.vsan_set, record_print);
    EXPECT_EQ(printed(), "  Vsan policy: deny\n  Permitted vsans: None\n");
    printed().clear();
    vsan_bitset_add_range(&table.vsan_set, 1, 3);
    vsan_bitset_add(&table.vsan_set, 10);
    role_print_vsan_mask(&table.vsan_set, record_print);
    EXPECT_EQ(printed(), "  Vsan policy: deny\n  Permitted vsans: 1-3,10\n");
}

TEST_F(ScopePrint, InterfacePolicy)
{
    role_print_intf_list(&table.intf_list, record_print);
    EXPECT_EQ(printed(), "  Interface policy: permit (default)\n");
    printed().clear();
    table.intf_list.policy = 1;
    role_print_intf_list(&table.intf_list, record_print);
    EXPECT_EQ(printed(), "  Interface policy: deny\n  Permitted interfaces:\n");
    printed().clear();
    EntryPtr eth_ports = ports({{1, 4}, {6, 6}, {8, 9}});
    table.intf_list.slots[IF_INDEX_TYPE_ETH] = eth_ports.p;
    // The table's slot takes over the entry, and TearDown cleans the table up. Clearing p keeps
    // the holder from releasing the same entry a second time.
    eth_ports.p = nullptr;
    uint32_t fc1 = 0;
    if_index_phy_fc_port_init(&fc1, 2, 5, 0);
    EntryPtr fc = raw_entry({{fc1, fc1}});
    table.intf_list.slots[IF_INDEX_TYPE_FC] = fc.p;
    fc.p = nullptr;
    role_print_intf_list(&table.intf_list, record_print);
    // Lines follow the interface type, not the order of assignment: fc comes first though ethernet
    // was stored before it.
    EXPECT_EQ(printed(), "  Interface policy: deny\n  Permitted interfaces:\n"
                         "  fc2/5\n"
                         "  ethernet1/1-4,ethernet1/6,ethernet1/8-9\n");
}

TEST_F(ScopePrint, EntryWithoutPairsPrintsTheNewline)
{
    EntryPtr e = ports({});
    role_print_intf_range_entry(e.p, record_print);
    EXPECT_EQ(printed(), "\n");
}

TEST_F(ScopePrint, VrfPolicy)
{
    role_print_vrf_list(&table.vrf_list, record_print);
    EXPECT_EQ(printed(), "  Vrf policy: permit (default)\n");
    printed().clear();
    table.vrf_list.policy = 1;
    role_print_vrf_list(&table.vrf_list, record_print);
    EXPECT_EQ(printed(), "  Vrf policy: deny\n  Permitted vrfs: \n");
    printed().clear();
    for (const char *name : {"red", "blue", "green"})
        insert_new_vrf_entry(&table.vrf_list, name);
    role_vrf_entry_subtract(&table.vrf_list, "blue");
    role_print_vrf_list(&table.vrf_list, record_print);
    EXPECT_EQ(printed(), "  Vrf policy: deny\n  Permitted vrfs: red,green\n");
    printed().clear();
    // Emptying the list does not bring back the default: the policy stays 1, so deny is printed
    // with no names.
    role_vrf_entry_subtract(&table.vrf_list, "red");
    role_vrf_entry_subtract(&table.vrf_list, "green");
    role_print_vrf_list(&table.vrf_list, record_print);
    EXPECT_EQ(printed(), "  Vrf policy: deny\n  Permitted vrfs: \n");
}

TEST_F(ScopePrint, NullRecordsPrintNothing)
{
    role_print_vsan_mask(nullptr, record_print);
    role_print_vlan_mask(nullptr, record_print);
    role_print_intf_range_entry(nullptr, record_print);
    role_print_intf_list(nullptr, record_print);
    role_print_vrf_list(nullptr, record_print);
    testing::internal::CaptureStdout();
    role_print_attr_table(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(printed(), "");
}

TEST_F(ScopePrint, WholeTableGoesToStandardOutput)
{
    init_role_attribute_bitset(&table);
    testing::internal::CaptureStdout();
    role_print_attr_table(&table);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "  Vsan policy: permit (default)\n  Vlan policy: permit (default)\n"
              "  Interface policy: permit (default)\n  Vrf policy: permit (default)\n");

    // attr_type is not consulted: each part prints from its own data.
    table.attr_type = ATTR_NONE;
    // One missing VSAN turns the full set into a restricted one, printed as the runs on either
    // side of it.
    vsan_bitset_remove(&table.vsan_set, 7);
    table.vlan_mask[0] = 0x7F;  // every VLAN but 0
    table.intf_list.policy = 1;
    table.vrf_list.policy = 1;
    insert_new_vrf_entry(&table.vrf_list, "red");
    testing::internal::CaptureStdout();
    role_print_attr_table(&table);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "  Vsan policy: deny\n  Permitted vsans: 0-6,8-4095\n"
              "  Vlan policy: deny\n  Permitted vlans: 1-4095\n"
              "  Interface policy: deny\n  Permitted interfaces:\n"
              "  Vrf policy: deny\n  Permitted vrfs: red\n");
}

TEST_F(ScopePrint, NullPrintFunctionMeansPrintf)
{
    table.vrf_list.policy = 0;
    testing::internal::CaptureStdout();
    role_print_vrf_list(&table.vrf_list, nullptr);
    role_print_intf_list(&table.intf_list, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "  Vrf policy: permit (default)\n  Interface policy: permit (default)\n");
}

}  // namespace
