// Interface index ordering: successor and predecessor of every stepped type, the position
// codes of two ranges, the type of an entry, and the entry building blocks.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/alloc_testing.hpp"
#include "scope/range_entry.hpp"
#include "scope_fixture.hpp"

namespace {

using namespace scope_test;

// Checks how interface indexes are stepped and compared, and the entry functions that store index
// ranges. Small builders turn the library's init functions, which write through a pointer, into
// functions that return an index, so expected neighbours can be written as ordinary port, channel
// or sub-interface numbers. The step table feeds one index to the successor and predecessor
// functions and compares both results with indexes built the same way. The remaining tests cover
// range positions and then allocation, appending and walking of entries, with forced allocation
// failures.
uint32_t fc(uint8_t slot, uint16_t port, uint16_t sub = 0)
{
    uint32_t i = 0;
    if_index_phy_fc_port_init(&i, slot, port, sub);
    return i;
}
// Uses a different init function from eth() in the fixture. The table relies on this to show that
// a step keeps the index in the type it came from.
uint32_t phy(uint8_t slot, uint16_t port, uint16_t sub = 0)
{
    uint32_t i = 0;
    if_index_phy_ethernet_init(&i, slot, port, sub);
    return i;
}
uint32_t sat(uint8_t fex, uint8_t slot, uint16_t port, uint16_t sub = 0)
{
    uint32_t i = 0;
    if_index_sat_phy_eth_port_init(&i, fex, slot, port, sub);
    return i;
}
uint32_t san_pc(uint16_t number, uint8_t second = 0, uint16_t third = 0)
{
    uint32_t i = 0;
    if_index_port_channel_init_internal(&i, number, second, third);
    return i;
}
// The init function is a template argument, so the interface types that consist of just a slot and
// a port share this one builder.
template <int (*Build)(uint32_t *, uint8_t, uint16_t)>
uint32_t slot_port(uint8_t slot, uint16_t port)
{
    uint32_t i = 0;
    Build(&i, slot, port);
    return i;
}
// The number comes first here although the init function takes it last, so that slot and port can
// default to 0.
uint32_t vsan(int32_t v, uint8_t slot = 0, uint16_t port = 0)
{
    uint32_t i = 0;
    if_index_vsan_port_init(&i, slot, port, v);
    return i;
}
uint32_t loopback(uint16_t n)
{
    uint32_t i = 0;
    if_index_loopback_port_init(&i, n);
    return i;
}
uint32_t pc(uint16_t n, uint16_t sub = 0)
{
    uint32_t i = 0;
    if_index_eth_port_channel_init_subintf(&i, n, sub);
    return i;
}
uint32_t sif(uint32_t n)
{
    uint32_t i = 0;
    if_index_fc_server_interface_init(&i, n);
    return i;
}
uint32_t overlay(uint8_t kind, uint32_t n)
{
    uint32_t i = 0;
    if_index_overlay_init(&i, kind, n);
    return i;
}
uint32_t nve(uint32_t n)
{
    uint32_t i = 0;
    if_index_nve_port_init(&i, n);
    return i;
}

// The platform is reset on both sides of each test. The sub-interface bound test changes a global
// and does not restore it itself, so it depends on this.
class IndexOrder : public ::testing::Test {
protected:
    void SetUp() override { cli_platform_reset(); }
    void TearDown() override { cli_platform_reset(); }
};

// The indexes are held as functions, so each is built only when its case runs and a failure is
// reported under that case's name.
struct StepCase {
    const char *what;
    std::function<uint32_t()> index;
    std::function<uint32_t()> successor;
    std::function<uint32_t()> predecessor;
};

// A step that would leave the range returns the index unchanged instead of failing, so code that
// walks upward has to compare the result with its input to notice the end. Steps stay within one
// slot, and a sub-interface never turns into its port.
TEST_F(IndexOrder, SuccessorAndPredecessorOfEveryStepRule)
{
    // Which field moves depends on the index: eth port 3 goes to 4 or 2, while fc sub-interface 5
    // of port 3 goes to 6 or 4 and keeps its port. For a san port channel with second field 0 the
    // number moves, 10 to 11 or 9; with a non-zero second field that field moves instead, between
    // 1 and 3. Limits differ by type: port 511, loopback 1024, port channel 4095 but its
    // sub-interface 4093, server interface 61440, overlay 65503 and nve 65.
    const StepCase cases[] = {
        {"fc port", [] { return fc(1, 3); }, [] { return fc(1, 4); }, [] { return fc(1, 2); }},
        {"fc last port stays", [] { return fc(1, 511); }, [] { return fc(1, 511); }, [] { return fc(1, 510); }},
        {"fc first port stays, no step into slot 1", [] { return fc(2, 0); }, [] { return fc(2, 1); },
         [] { return fc(2, 0); }},
        {"fc sub-interface", [] { return fc(1, 3, 5); }, [] { return fc(1, 3, 6); }, [] { return fc(1, 3, 4); }},
        {"fc sub-interface 1 never steps to the port", [] { return fc(1, 3, 1); }, [] { return fc(1, 3, 2); },
         [] { return fc(1, 3, 1); }},
        {"fc highest sub-interface stays", [] { return fc(1, 3, 511); }, [] { return fc(1, 3, 511); },
         [] { return fc(1, 3, 510); }},
        {"eth port steps to next port, not sub-interface 1", [] { return eth(3); }, [] { return eth(4); },
         [] { return eth(2); }},
        {"eth port 0 of slot 2", [] { return eth(0, 0, 2); }, [] { return eth(1, 0, 2); },
         [] { return eth(0, 0, 2); }},
        {"eth port 511", [] { return eth(511); }, [] { return eth(511); }, [] { return eth(510); }},
        {"phy-ethernet is built again as its own type", [] { return phy(4, 7); }, [] { return phy(4, 8); },
         [] { return phy(4, 6); }},
        {"phy-ethernet sub-interface", [] { return phy(4, 7, 9); }, [] { return phy(4, 7, 10); },
         [] { return phy(4, 7, 8); }},
        {"satellite port", [] { return sat(101, 1, 5); }, [] { return sat(101, 1, 6); },
         [] { return sat(101, 1, 4); }},
        {"satellite sub-interface", [] { return sat(101, 1, 5, 1); }, [] { return sat(101, 1, 5, 2); },
         [] { return sat(101, 1, 5, 1); }},
        {"san port channel number", [] { return san_pc(10); }, [] { return san_pc(11); },
         [] { return san_pc(9); }},
        {"san port channel 4095 / 0", [] { return san_pc(4095); }, [] { return san_pc(4095); },
         [] { return san_pc(4094); }},
        {"san port channel second field 3 stays", [] { return san_pc(10, 3, 7); },
         [] { return san_pc(10, 3, 7); }, [] { return san_pc(10, 2, 7); }},
        {"san port channel second field 1 stays down", [] { return san_pc(10, 1, 7); },
         [] { return san_pc(10, 2, 7); }, [] { return san_pc(10, 1, 7); }},
        {"mgmt", [] { return slot_port<if_index_mgmt_sup_port_init>(1, 0); },
         [] { return slot_port<if_index_mgmt_sup_port_init>(1, 1); },
         [] { return slot_port<if_index_mgmt_sup_port_init>(1, 0); }},
        {"iscsi", [] { return slot_port<if_index_iscsi_port_init>(2, 511); },
         [] { return slot_port<if_index_iscsi_port_init>(2, 511); },
         [] { return slot_port<if_index_iscsi_port_init>(2, 510); }},
        {"corvel", [] { return slot_port<if_index_corvel_port_init>(2, 8); },
         [] { return slot_port<if_index_corvel_port_init>(2, 9); },
         [] { return slot_port<if_index_corvel_port_init>(2, 7); }},
        {"faport", [] { return slot_port<if_index_faport_init>(3, 8); },
         [] { return slot_port<if_index_faport_init>(3, 9); }, [] { return slot_port<if_index_faport_init>(3, 7); }},
        {"sme", [] { return slot_port<if_index_sme_port_init>(3, 8); },
         [] { return slot_port<if_index_sme_port_init>(3, 9); },
         [] { return slot_port<if_index_sme_port_init>(3, 7); }},
        {"ioa", [] { return slot_port<if_index_ioa_port_init>(3, 8); },
         [] { return slot_port<if_index_ioa_port_init>(3, 9); },
         [] { return slot_port<if_index_ioa_port_init>(3, 7); }},
        {"vsan", [] { return vsan(100, 1, 2); }, [] { return vsan(101, 1, 2); }, [] { return vsan(99, 1, 2); }},
        {"vsan 4095", [] { return vsan(4095); }, [] { return vsan(4095); }, [] { return vsan(4094); }},
        {"vsan 0", [] { return vsan(0); }, [] { return vsan(1); }, [] { return vsan(0); }},
        {"loopback 1023", [] { return loopback(1023); }, [] { return loopback(1024); },
         [] { return loopback(1022); }},
        {"loopback 1024", [] { return loopback(1024); }, [] { return loopback(1024); },
         [] { return loopback(1023); }},
        {"loopback 0", [] { return loopback(0); }, [] { return loopback(1); }, [] { return loopback(0); }},
        {"port channel number", [] { return pc(5); }, [] { return pc(6); }, [] { return pc(4); }},
        {"port channel 4095", [] { return pc(4095); }, [] { return pc(4095); }, [] { return pc(4094); }},
        {"port channel sub-interface", [] { return pc(5, 4092); }, [] { return pc(5, 4093); },
         [] { return pc(5, 4091); }},
        {"port channel sub-interface 4093 / 1", [] { return pc(5, 4093); }, [] { return pc(5, 4093); },
         [] { return pc(5, 4092); }},
        {"port channel sub-interface 1", [] { return pc(5, 1); }, [] { return pc(5, 2); }, [] { return pc(5, 1); }},
        {"server interface", [] { return sif(61439); }, [] { return sif(61440); }, [] { return sif(61438); }},
        {"server interface 61440", [] { return sif(61440); }, [] { return sif(61440); },
         [] { return sif(61439); }},
        {"overlay", [] { return overlay(1, 65502); }, [] { return overlay(1, 65503); },
         [] { return overlay(1, 65501); }},
        {"overlay 65503 / 0", [] { return overlay(2, 65503); }, [] { return overlay(2, 65503); },
         [] { return overlay(2, 65502); }},
        {"overlay 0", [] { return overlay(2, 0); }, [] { return overlay(2, 1); }, [] { return overlay(2, 0); }},
        {"nve 64", [] { return nve(64); }, [] { return nve(65); }, [] { return nve(63); }},
        {"nve 65", [] { return nve(65); }, [] { return nve(65); }, [] { return nve(64); }},
        {"nve 1", [] { return nve(1); }, [] { return nve(2); }, [] { return nve(0); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t index = c.index();
        // A builder that failed would leave 0, for which both step functions also return 0. The
        // comparison could then pass without testing any step.
        ASSERT_NE(index, 0u);
        EXPECT_EQ(role_get_if_index_successor(index), c.successor());
        EXPECT_EQ(role_get_if_index_predecessor(index), c.predecessor());
    }
}

TEST_F(IndexOrder, TypesWithoutRuleAndUndecodableIndexesGiveZero)
{
    uint8_t type = 0;
    // Confirms that the first index does decode, as type 6, so its 0 result comes from a type
    // without a step rule and not from a failed decode.
    ASSERT_EQ(if_index_get_type(0x06000001u, &type), 0);
    ASSERT_EQ(type, 6);
    // Here 0 means that there is no neighbour to give, unlike at the end of a range, where the
    // index itself comes back.
    for (uint32_t index : {0x06000001u, 0x60000000u, 0u}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(role_get_if_index_successor(index), 0u);
        EXPECT_EQ(role_get_if_index_predecessor(index), 0u);
    }
}

TEST_F(IndexOrder, SubInterfaceBoundIsTheSignedVariable)
{
    // With the bound at 5, sub-interface 4 still steps to 5, and 5 stays where it is. The bound is
    // read at each call, so a change takes effect at once.
    g_if_index_sub_intf_max = 5;
    EXPECT_EQ(role_get_if_index_successor(eth(3, 4)), eth(3, 5));
    EXPECT_EQ(role_get_if_index_successor(eth(3, 5)), eth(3, 5));
    g_if_index_sub_intf_max = -1;  // compared as a signed number: no sub-interface steps up
    EXPECT_EQ(role_get_if_index_successor(eth(3, 4)), eth(3, 4));
    // The bound limits upward steps only: going down from 4 gives 3 even while it is -1.
    EXPECT_EQ(role_get_if_index_predecessor(eth(3, 4)), eth(3, 3));
}

TEST_F(IndexOrder, PositionCodes)
{
    struct Case {
        role_intf_range_t a, b;
        uint32_t code;
    };
    // The code tells where a lies relative to b, with both ends inclusive. Equal ranges count as
    // WITHIN. CONTAINS needs a to reach past b on both sides: [1,9] against [3,5] qualifies, but
    // [1,9] against [1,5] shares the start and is OVERLAP_END, and [1,5] against [3,5] shares the
    // end and is OVERLAP_START.
    const Case cases[] = {
        {{1, 5}, {6, 9}, ROLE_INTF_RANGE_BEFORE},
        {{6, 9}, {1, 5}, ROLE_INTF_RANGE_AFTER},
        {{1, 5}, {1, 5}, ROLE_INTF_RANGE_WITHIN},
        {{2, 4}, {1, 5}, ROLE_INTF_RANGE_WITHIN},
        {{1, 9}, {3, 5}, ROLE_INTF_RANGE_CONTAINS},
        {{3, 9}, {1, 5}, ROLE_INTF_RANGE_OVERLAP_END},
        {{1, 9}, {1, 5}, ROLE_INTF_RANGE_OVERLAP_END},
        {{1, 4}, {3, 5}, ROLE_INTF_RANGE_OVERLAP_START},
        {{1, 5}, {3, 5}, ROLE_INTF_RANGE_OVERLAP_START},
        {{5, 5}, {5, 9}, ROLE_INTF_RANGE_WITHIN},
        // Unsigned: the high indexes lie after the low ones.
        {{0x80000000u, 0xFFFFFFFFu}, {1, 0x7FFFFFFFu}, ROLE_INTF_RANGE_AFTER},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "[" << c.a.first << "," << c.a.last << "] vs [" << c.b.first
                                          << "," << c.b.last << "]");
        EXPECT_EQ(role_intf_range_compare(&c.a, &c.b), c.code);
    }
    EXPECT_EQ(role_intf_range_compare(nullptr, &cases[0].b), ROLE_INTF_RANGE_NO_POSITION);
}

TEST_F(IndexOrder, TypeOfAnEntryReadsOnlyPairsInUse)
{
    // The temporary EntryPtr lives until the end of the full expression, so the raw pointer stays
    // valid during the call.
    EXPECT_EQ(role_get_if_index_type(ports({{1, 4}}).p), IF_INDEX_TYPE_ETH);
    EXPECT_EQ(role_get_if_index_type(nullptr), ROLE_INTF_TYPE_NONE);
    // A stale pair beyond count is not looked at.
    EntryPtr empty(get_new_intf_list_entry(4));
    // The pair is written without raising count. A function that read pairs[0] unconditionally
    // would report the ethernet type here.
    empty->pairs[0] = role_intf_range_t{eth(1), eth(2)};
    EXPECT_EQ(role_get_if_index_type(empty.p), ROLE_INTF_TYPE_NONE);
    EXPECT_EQ(role_get_if_index_type(raw_entry({{0x60000000u, 0x60000001u}}).p), ROLE_INTF_TYPE_NONE);
}

TEST_F(IndexOrder, AllocRoundsAboveToMultiplesOf32)
{
    struct Case {
        uint32_t a, b, capacity;
    };
    // The capacity is the next multiple of 32 strictly above a + b: 31 gives 32, but 32 and 20 +
    // 12 both give 64. A new entry thus has room for at least one pair more than was asked for.
    for (const Case c : {Case{0, 0, 32}, Case{31, 0, 32}, Case{32, 0, 64}, Case{20, 12, 64}, Case{0, 95, 96}}) {
        EntryPtr e(cli::role_intf_range_entry_alloc(c.a, c.b));
        ASSERT_NE(e.p, nullptr);
        EXPECT_EQ(e->capacity, c.capacity) << c.a << "+" << c.b;
        EXPECT_EQ(e->count, 0u);
    }
}

TEST_F(IndexOrder, AllocFailureGivesNullWithMessage)
{
    cli::testing::AllocFailure fail(1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(cli::role_intf_range_entry_alloc(3, 4), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Out of memory. Cannot create new role interface list.\n");
}

// Append takes the address of the pointer because growing may put the entry elsewhere. The first
// 32 pairs fill the initial capacity and the 33rd raises it to 64.
TEST_F(IndexOrder, AppendGrowsAFullEntryBy32)
{
    role_intf_range_entry_t *e = cli::role_intf_range_entry_alloc(0, 0);
    ASSERT_NE(e, nullptr);
    for (uint32_t n = 0; n < 33; ++n)
        ASSERT_EQ(cli::role_intf_range_entry_append(&e, 2 * n, 2 * n + 1), 0);
    // Ownership is taken only after the loop, since until then an append may have replaced e and
    // an earlier owner would hold the old address.
    EntryPtr owner(e);
    EXPECT_EQ(e->capacity, 64u);
    ASSERT_EQ(e->count, 33u);
    // Reading all the pairs back shows that the first 32 survived the growth along with the new
    // one.
    for (uint32_t n = 0; n < 33; ++n) {
        EXPECT_EQ(e->pairs[n].first, 2 * n);
        EXPECT_EQ(e->pairs[n].last, 2 * n + 1);
    }
}

TEST_F(IndexOrder, AppendThatCannotGrowLeavesTheEntry)
{
    // Two pairs in a capacity of 2 leave no room, so the next append has to allocate and meets the
    // forced failure.
    EntryPtr full = raw_entry({{1, 1}, {3, 3}}, 2);
    role_intf_range_entry_t *before = full.p;
    {
        cli::testing::AllocFailure fail(1);
        testing::internal::CaptureStdout();
        EXPECT_EQ(cli::role_intf_range_entry_append(&full.p, 5, 5), -1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Out of memory. Cannot create new role interface list.\n");
    }
    // The pointer must still be the old one: the EntryPtr frees whatever full.p holds, and the
    // caller keeps using the entry with its two pairs.
    EXPECT_EQ(full.p, before);
    EXPECT_EQ(raw_pairs(full.p), (Ranges{{1, 1}, {3, 3}}));
}

// The cursor goes 0, 1, 2 and then stays at 2, the pair count. The end has to be recognised by the
// cursor reaching count, because current keeps the last pair, {4,5}, and looks no different from a
// valid position.
TEST_F(IndexOrder, CursorStopsAtCountAndLeavesTheLastPair)
{
    EntryPtr e = raw_entry({{1, 2}, {4, 5}});
    // The caller loads the first pair itself. The function only moves on from a position, so
    // cursor 0 and pairs[0] have to be set together.
    role_intf_range_t current = e->pairs[0];
    uint32_t cursor = 0;
    cli::role_intf_range_entry_next(current, e.p, cursor);
    EXPECT_EQ(cursor, 1u);
    EXPECT_EQ(current.first, 4u);
    cli::role_intf_range_entry_next(current, e.p, cursor);
    EXPECT_EQ(cursor, 2u);
    cli::role_intf_range_entry_next(current, e.p, cursor);
    EXPECT_EQ(cursor, 2u);
    EXPECT_EQ(current.first, 4u);
}

}  // namespace
