// Range records are read by their count and pairs alone: a caller's record that leaves its
// capacity word at 0 while counting pairs is converted, copied, compared, tested, encoded
// and taken into a role with every pair it counts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "scope_fixture.hpp"

namespace {

using namespace scope_test;

// An interface list owning its entries.
struct List {
    role_intf_list_t l;
    List() { init_role_intf_list(&l); }
    ~List() { cleanup_role_intf_list(&l); }
    List(const List &) = delete;
    List &operator=(const List &) = delete;
    void put(uint32_t slot, EntryPtr e)
    {
        std::free(l.slots[slot]);
        l.slots[slot] = e.p;
        e.p = nullptr;
    }
};

// The caller's record: ports 1-2 and 5-9 of slot 1, counted, with capacity 0.
EntryPtr uncapped_record()
{
    EntryPtr e = ports({{1, 2}, {5, 9}});
    e->capacity = 0;
    return e;
}
const Ranges kRecordPorts{{1, 2}, {5, 9}};

class RangeRecord : public ::testing::Test {
protected:
    void SetUp() override { cli_platform_reset(); }
    void TearDown() override { cli_platform_reset(); }
};

TEST_F(RangeRecord, ConversionTakesEveryCountedPair)
{
    EntryPtr record = uncapped_record();
    EntryPtr e(convert_intf_range_to_role_intf_range(record.p));
    ASSERT_NE(e.p, nullptr);
    EXPECT_EQ(e->capacity, 32u);
    EXPECT_EQ(port_pairs(e.p), kRecordPorts);
}

TEST_F(RangeRecord, EntryCopyNeedsRoomForTheCountOnly)
{
    EntryPtr record = uncapped_record();
    EntryPtr roomy(get_new_intf_list_entry(2));
    EXPECT_EQ(copy_role_intf_list_entry(roomy.p, record.p), 0);
    EXPECT_EQ(port_pairs(roomy.p), kRecordPorts);

    EntryPtr small = ports({{11, 11}});
    EXPECT_EQ(copy_role_intf_list_entry(small.p, record.p), -1);
    EXPECT_EQ(port_pairs(small.p), (Ranges{{11, 11}}));  // refused, unchanged
}

TEST_F(RangeRecord, ListsHoldingTheRecordCompareAndTestByItsPairs)
{
    List a;
    a.put(IF_INDEX_TYPE_ETH, uncapped_record());
    EXPECT_EQ(role_cmp_intf_list(&a.l, &a.l), 1);

    List empty;
    EXPECT_EQ(role_is_intf_list_subset(&a.l, &empty.l), 0);  // names interfaces the empty list lacks
    EXPECT_EQ(role_is_intf_list_subset(&empty.l, &a.l), 1);

    List wide;
    wide.put(IF_INDEX_TYPE_ETH, ports({{1, 9}}));
    EXPECT_EQ(role_is_intf_list_subset(&a.l, &wide.l), 1);
    List narrow;
    narrow.put(IF_INDEX_TYPE_ETH, ports({{1, 2}}));
    EXPECT_EQ(role_is_intf_list_subset(&a.l, &narrow.l), 0);
}

TEST_F(RangeRecord, RoleTakesAndEncodesEveryCountedPair)
{
    role_attr_table_t scope;
    init_role_attribute_table(&scope);
    init_role_attribute_bitset(&scope);
    scope.attr_type = ATTR_INTF;
    scope.intf_list.policy = 1;
    EntryPtr record = uncapped_record();
    scope.intf_list.slots[IF_INDEX_TYPE_ETH] = record.p;  // the table owns both entries now
    record.p = nullptr;
    EntryPtr other = raw_entry({{0x05000001u, 0x05000004u}});  // a type without stepping rules
    other->capacity = 0;
    scope.intf_list.slots[5] = other.p;
    other.p = nullptr;

    role_entry_t *role = get_new_role_entry(7, "r", "", &scope);
    ASSERT_NE(role, nullptr);
    ASSERT_NE(role->attr.intf_list.slots[IF_INDEX_TYPE_ETH], nullptr);
    EXPECT_EQ(port_pairs(role->attr.intf_list.slots[IF_INDEX_TYPE_ETH]), kRecordPorts);
    ASSERT_NE(role->attr.intf_list.slots[5], nullptr);
    EXPECT_EQ(raw_pairs(role->attr.intf_list.slots[5]), (Ranges{{0x05000001u, 0x05000004u}}));
    cleanup_role_entry(role);

    // The scope written straight from the caller's records keeps both slots' pairs.
    role_entry_t *holder = get_new_role_entry(8, "h", "", nullptr);
    ASSERT_NE(holder, nullptr);
    std::memcpy(&holder->attr, &scope, sizeof scope);  // borrowed: not released through holder
    uint8_t *buf = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(convert_role_entry_to_msg(holder, &buf, &size, 0), 0);
    EXPECT_EQ(size, 176u + 1052u + (8u + 16u) + (8u + 8u));
    role_entry_t *decoded = nullptr;
    EXPECT_EQ(build_role_entry_from_msg(buf, size, &decoded), static_cast<int32_t>(size));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(port_pairs(decoded->attr.intf_list.slots[IF_INDEX_TYPE_ETH]), kRecordPorts);
    EXPECT_EQ(raw_pairs(decoded->attr.intf_list.slots[5]), (Ranges{{0x05000001u, 0x05000004u}}));
    cleanup_role_entry(decoded);
    std::free(buf);
    init_role_attribute_table(&holder->attr);
    cleanup_role_entry(holder);
    cleanup_role_attribute_table(&scope);
}

}  // namespace
