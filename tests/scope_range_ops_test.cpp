// Interface range set operations: compaction, the four entry-level operations, the list
// operations, validation and conversion, and property tests against a plain bitset model.
#include <gtest/gtest.h>

#include <bitset>
#include <random>

#include "common/alloc_testing.hpp"
#include "scope_fixture.hpp"

namespace {

using namespace scope_test;

// Builds entries from short lists of number pairs, runs a set operation on them through the role
// interface functions, and compares the pairs that remain with the expected ones. Number pairs
// become entries through ports, fc_ports or raw_entry, and come back through port_pairs or
// raw_pairs. An operation may replace its first entry, so it gets the address of the pointer
// inside the EntryPtr, which stays the owner of whatever is left there. The early tests use
// hand-written cases on single entries, the middle ones work on lists with one slot per interface
// type, and the last ones check random input against bitsets. The fixture resets the platform
// before and after each test, so nothing a test changes there reaches the next one.
class RangeOps : public ::testing::Test {
protected:
    void SetUp() override { cli_platform_reset(); }
    void TearDown() override
    {
        cli_alloc_reset();
        cli_platform_reset();
    }
};

// ---- compaction and validation ----------------------------------------------------------

TEST_F(RangeOps, CompactionJoinsOnlyTouchingRanges)
{
    struct Case {
        Ranges in, out;
    };
    // A pair joins the one before it when it starts exactly one above that pair's end: 6 follows
    // 5, but 11 does not follow 9. The third case needs the grown pair to be compared again, since
    // 1, 2 and 3 become 1-3 only if 3 is checked against the new end 2.
    const Case cases[] = {
        {{{1, 5}, {6, 9}, {11, 12}}, {{1, 9}, {11, 12}}},
        {{{1, 5}, {3, 7}}, {{1, 5}, {3, 7}}},  // overlapping pairs stay apart
        {{{1, 1}, {2, 2}, {3, 3}, {5, 5}}, {{1, 3}, {5, 5}}},
        {{{4, 8}}, {{4, 8}}},
        {{}, {}},
    };
    for (const auto &c : cases) {
        EntryPtr e = ports(c.in);
        EXPECT_EQ(role_intf_range_entry_compact(e.p), 0);
        EXPECT_EQ(port_pairs(e.p), c.out);
    }
    // Compacting null counts as success, while validating null further down gives -1.
    EXPECT_EQ(role_intf_range_entry_compact(nullptr), 0);
}

TEST_F(RangeOps, CompactionNeverJoinsAcrossAPortsSubInterfaces)
{
    // Port 3 and sub-interface 3.1 are neighbours as numbers, not as interfaces.
    EntryPtr e = raw_entry({{eth(2), eth(3)}, {eth(3, 1), eth(3, 4)}});
    role_intf_range_entry_compact(e.p);
    EXPECT_EQ(e->count, 2u);
}

TEST_F(RangeOps, Validation)
{
    // The temporary EntryPtr lives until the end of the full expression, so its pointer is still
    // valid during the call.
    EXPECT_EQ(role_validate_role_intf_range(ports({{1, 4}, {8, 9}}).p), 0);
    EXPECT_EQ(role_validate_role_intf_range(ports({}).p), 0);
    // The bad index is the end of the second pair, so a check of the first pair, or of the starts
    // alone, would miss it.
    EXPECT_EQ(role_validate_role_intf_range(raw_entry({{eth(1), eth(2)}, {eth(4), 0x60000000u}}).p), -1);
    EXPECT_EQ(role_validate_role_intf_range(raw_entry({{0u, eth(2)}}).p), -1);
    EXPECT_EQ(role_validate_role_intf_range(nullptr), -1);
}

// ---- entry-level operations ---------------------------------------------------------------

enum class Op { subtract, intersect, unite };

// The entry a is passed by address because the result takes its place. The entry b keeps its place
// but may be compacted by the call, so callers that reuse b must expect its count to drop.
int apply(Op op, role_intf_range_entry_t **a, role_intf_range_entry_t *b)
{
    switch (op) {
    case Op::subtract:
        return role_intf_range_entry_subtract(a, b);
    case Op::intersect:
        return role_intf_range_entry_intersect(a, b);
    default:
        return role_intf_range_entry_union(a, b);
    }
}

struct OpCase {
    Op op;
    Ranges a, b, result;
};

TEST_F(RangeOps, EntryOperationsOnPortRanges)
{
    // In the longest subtraction, 2-6 cuts the end off 1-3 and the start off 5-9, leaving 1 and
    // 7-9. Then 8 splits 7-9 into 7 and 9, and 11-12 is passed through. One removed range can
    // therefore affect several pairs, and one pair can be cut by several removed ranges.
    const OpCase cases[] = {
        {Op::subtract, {{1, 10}}, {{4, 6}}, {{1, 3}, {7, 10}}},
        {Op::subtract, {{1, 10}}, {{1, 3}}, {{4, 10}}},
        {Op::subtract, {{1, 10}}, {{8, 12}}, {{1, 7}}},
        {Op::subtract, {{1, 10}}, {{1, 10}}, {}},
        {Op::subtract, {{1, 3}}, {{5, 6}}, {{1, 3}}},
        {Op::subtract, {{5, 6}}, {{1, 3}}, {{5, 6}}},
        {Op::subtract, {{1, 3}, {5, 9}, {11, 12}}, {{2, 6}, {8, 8}}, {{1, 1}, {7, 7}, {9, 9}, {11, 12}}},
        {Op::subtract, {{1, 12}}, {{2, 2}, {4, 4}, {6, 6}}, {{1, 1}, {3, 3}, {5, 5}, {7, 12}}},
        {Op::subtract, {{1, 2}}, {}, {{1, 2}}},
        // b is compacted first: (4-5, 6-7) acts as (4-7).
        {Op::subtract, {{1, 10}}, {{4, 5}, {6, 7}}, {{1, 3}, {8, 10}}},
        {Op::intersect, {{1, 10}}, {{4, 6}, {8, 12}}, {{4, 6}, {8, 10}}},
        {Op::intersect, {{1, 3}}, {{5, 6}}, {}},
        {Op::intersect, {{2, 4}, {6, 8}}, {{1, 9}}, {{2, 4}, {6, 8}}},
        {Op::intersect, {{1, 3}, {5, 7}, {9, 11}}, {{2, 5}, {7, 9}}, {{2, 3}, {5, 5}, {7, 7}, {9, 9}}},
        {Op::intersect, {{1, 2}}, {}, {}},
        {Op::unite, {{1, 5}}, {{6, 9}}, {{1, 9}}},
        {Op::unite, {{6, 9}}, {{1, 5}}, {{1, 9}}},
        {Op::unite, {{1, 2}, {8, 9}}, {{3, 7}}, {{1, 9}}},
        {Op::unite, {{1, 5}}, {{3, 8}}, {{1, 8}}},
        {Op::unite, {{3, 8}}, {{1, 5}}, {{1, 8}}},
        {Op::unite, {{1, 2}}, {{5, 6}}, {{1, 2}, {5, 6}}},
        {Op::unite, {{1, 2}, {10, 11}}, {{4, 5}, {7, 8}}, {{1, 2}, {4, 5}, {7, 8}, {10, 11}}},
        {Op::unite, {{1, 12}}, {{3, 4}, {6, 7}}, {{1, 12}}},
        {Op::unite, {}, {{3, 4}}, {{3, 4}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "op " << static_cast<int>(c.op) << " case with " << c.a.size()
                                          << " and " << c.b.size() << " ranges, a first "
                                          << (c.a.empty() ? 0 : c.a[0].first));
        EntryPtr a = ports(c.a);
        EntryPtr b = ports(c.b);
        ASSERT_EQ(apply(c.op, &a.p, b.p), 0);
        EXPECT_EQ(port_pairs(a.p), c.result);
        // This reads a even when everything was removed, so an empty result has to be an entry
        // with no pairs and not a null pointer.
        EXPECT_EQ(a->capacity % 32, 0u);
    }
}

TEST_F(RangeOps, ResultIsNewAndSizedForBothCounts)
{
    // Both entries have room for one pair only, yet the subtraction yields 1-3 and 7-10. The
    // result cannot be written into the old entry and needs a new one.
    EntryPtr a = ports({{1, 10}}, 1);
    EntryPtr b = ports({{4, 6}}, 1);
    ASSERT_EQ(role_intf_range_entry_subtract(&a.p, b.p), 0);
    EXPECT_EQ(a->capacity, 32u);
    Ranges many;
    // The even ports 0 to 78 give 40 single-port ranges. None of them touch, so compaction cannot
    // lower the count that the size is worked out from.
    for (uint32_t p = 0; p < 80; p += 2)
        many.emplace_back(p, p);
    EntryPtr c = ports(many);
    EntryPtr d = ports({{0, 100}});
    ASSERT_EQ(role_intf_range_entry_intersect(&d.p, c.p), 0);
    EXPECT_EQ(d->count, 40u);
    EXPECT_EQ(d->capacity, 64u);  // 1 + 40 pairs rounded above to a multiple of 32
}

TEST_F(RangeOps, UnionIntoEmptySlotCopiesTheCompactedSource)
{
    EntryPtr b = ports({{1, 2}, {3, 4}, {8, 9}}, 50);
    role_intf_range_entry_t *a = nullptr;
    ASSERT_EQ(role_intf_range_entry_union(&a, b.p), 0);
    // The owner is created only after the call, because the union is what fills the null pointer.
    // From here on a is a plain alias and must not be freed separately.
    EntryPtr owner(a);
    ASSERT_NE(a, b.p);
    // A copy keeps the capacity of its source, here 50, and is not rounded to a multiple of 32 as
    // a computed result is.
    EXPECT_EQ(a->capacity, 50u);
    EXPECT_EQ(port_pairs(a), (Ranges{{1, 4}, {8, 9}}));
    // The source itself was compacted in place, from three pairs to two, before it was copied.
    EXPECT_EQ(port_pairs(b.p), (Ranges{{1, 4}, {8, 9}}));
}

TEST_F(RangeOps, SubtractAndIntersectFromNothingLeaveTheSourceUncompacted)
{
    for (Op op : {Op::subtract, Op::intersect}) {
        EntryPtr b = ports({{1, 2}, {3, 4}});
        role_intf_range_entry_t *a = nullptr;
        // A null entry behind a valid address means an empty set, so the call succeeds. A null
        // address is an error, as the next test shows.
        EXPECT_EQ(apply(op, &a, b.p), 0);
        EXPECT_EQ(a, nullptr);
        // The pairs 1-2 and 3-4 touch, so a count of 2 proves that the call returned before
        // compacting b.
        EXPECT_EQ(b->count, 2u);
    }
}

TEST_F(RangeOps, NullArgumentsAreRefused)
{
    EntryPtr a = ports({{1, 2}});
    for (Op op : {Op::subtract, Op::intersect, Op::unite}) {
        EXPECT_EQ(apply(op, nullptr, a.p), -1);
        EXPECT_EQ(apply(op, &a.p, nullptr), -1);
        EXPECT_EQ(port_pairs(a.p), (Ranges{{1, 2}}));
    }
}

TEST_F(RangeOps, FailedAllocationLeavesTheEntryAsItWas)
{
    for (Op op : {Op::subtract, Op::intersect, Op::unite}) {
        EntryPtr a = ports({{1, 10}});
        EntryPtr b = ports({{4, 6}});
        role_intf_range_entry_t *before = a.p;
        {
            // The failure is armed after both entries exist, so it hits the allocation inside the
            // operation and not the setup. The inner block keeps it to this one call.
            cli::testing::AllocFailure fail(1);
            testing::internal::CaptureStdout();
            EXPECT_EQ(apply(op, &a.p, b.p), -1);
            EXPECT_EQ(testing::internal::GetCapturedStdout(),
                      "Out of memory. Cannot create new role interface list.\n");
        }
        // The same pointer must still be there, which requires that the old entry is released only
        // after the new one has been obtained.
        EXPECT_EQ(a.p, before);
        EXPECT_EQ(port_pairs(a.p), (Ranges{{1, 10}}));
    }
    EntryPtr b = ports({{4, 6}});
    role_intf_range_entry_t *a = nullptr;
    // A union into a null pointer takes the copying path, which has its own allocation and must
    // leave the pointer null when that fails.
    cli::testing::AllocFailure fail(1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(role_intf_range_entry_union(&a, b.p), -1);
    // Ends the capture begun above. The text is dropped because the loop has already checked it.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(a, nullptr);
}

TEST_F(RangeOps, EntrySubset)
{
    struct Case {
        Ranges a, b;
        int subset;
    };
    // Each pair of a has to lie within a single pair of b. In the fifth case 1-2 fits but 10 does
    // not, so one misfit decides the answer. The cases that follow stick out below, above, on both
    // sides, or lie wholly outside.
    const Case cases[] = {
        {{{2, 3}}, {{1, 5}}, 1},
        {{{1, 5}}, {{1, 5}}, 1},
        {{{4, 7}}, {{1, 5}, {6, 9}}, 0},  // must fit inside one pair of b
        {{{1, 2}, {7, 8}}, {{1, 5}, {6, 9}}, 1},
        {{{1, 2}, {10, 10}}, {{1, 5}, {6, 9}}, 0},
        {{{0, 1}}, {{1, 5}}, 0},
        {{{5, 6}}, {{1, 5}}, 0},
        {{{0, 9}}, {{1, 5}}, 0},
        {{{7, 8}}, {{1, 5}}, 0},
        {{}, {{1, 5}}, 1},
        {{{1, 1}}, {}, 0},
    };
    for (const auto &c : cases) {
        EntryPtr a = ports(c.a);
        EntryPtr b = ports(c.b);
        EXPECT_EQ(role_is_intf_range_entry_subset(a.p, b.p), c.subset)
            << "a has " << c.a.size() << " ranges, first " << (c.a.empty() ? 0 : c.a[0].first);
        EXPECT_EQ(port_pairs(b.p), c.b);  // nothing compacted
    }
    // An empty a is a subset of any entry in the cases above, but a null b gives 0 even then.
    EXPECT_EQ(role_is_intf_range_entry_subset(ports({}).p, nullptr), 0);
}

// ---- a type without stepping rules, and steps the codec cannot make -----------------------

constexpr uint32_t kNoRuleBase = 0x06000000u;  // type 6 decodes but has no stepping rule

TEST_F(RangeOps, TypeWithoutStepRuleStillGivesExactSets)
{
    // The parameter is taken by value, so the case table keeps its small numbers and the same
    // lambda can shift both the inputs and the expected result.
    auto raw = [](Ranges r) {
        for (auto &[f, l] : r) {
            f += kNoRuleBase;
            l += kNoRuleBase;
        }
        return r;
    };
    // Cutting 4-6 out of 1-10 needs the neighbours 3 and 7. With no stepping rule for this type,
    // they have to equal the plain index minus one and plus one. The unions test the same thing
    // for touching, where 6 must count as the successor of 5.
    const OpCase cases[] = {
        {Op::subtract, {{1, 10}}, {{4, 6}}, {{1, 3}, {7, 10}}},
        {Op::subtract, {{1, 10}}, {{8, 12}}, {{1, 7}}},
        {Op::subtract, {{1, 10}}, {{0, 3}}, {{4, 10}}},
        {Op::unite, {{1, 5}}, {{6, 9}}, {{1, 9}}},
        {Op::unite, {{1, 2}, {8, 9}}, {{3, 7}}, {{1, 9}}},
        {Op::intersect, {{1, 10}}, {{4, 6}, {8, 12}}, {{4, 6}, {8, 10}}},
    };
    for (const auto &c : cases) {
        EntryPtr a = raw_entry(raw(c.a));
        EntryPtr b = raw_entry(raw(c.b));
        ASSERT_EQ(apply(c.op, &a.p, b.p), 0);
        EXPECT_EQ(raw_pairs(a.p), raw(c.result)) << "op " << static_cast<int>(c.op);
    }
}

TEST_F(RangeOps, SubtractionNeverKeepsAnIndexItRemoves)
{
    // Port 0 of slot 2 has no predecessor (no carry into slot 1), and sub-interface 1 has
    // none either; the trimmed range still ends right below the removed one.
    EntryPtr a = raw_entry({{eth(500, 0, 1), eth(10, 0, 2)}});
    // The arguments of eth are port, sub-interface and slot. The expected end is therefore written
    // as an index minus 1, since there is no port before port 0 that eth could name.
    EntryPtr b = raw_entry({{eth(0, 0, 2), eth(5, 0, 2)}});
    ASSERT_EQ(role_intf_range_entry_subtract(&a.p, b.p), 0);
    EXPECT_EQ(raw_pairs(a.p), (Ranges{{eth(500, 0, 1), eth(0, 0, 2) - 1}, {eth(6, 0, 2), eth(10, 0, 2)}}));

    EntryPtr c = raw_entry({{eth(3), eth(3, 5)}});
    EntryPtr d = raw_entry({{eth(3, 1), eth(3, 2)}});
    ASSERT_EQ(role_intf_range_entry_subtract(&c.p, d.p), 0);
    // Taking 3.1 and 3.2 away leaves port 3 itself as a range of one, because its index lies right
    // below that of 3.1. The rest starts at 3.3.
    EXPECT_EQ(raw_pairs(c.p), (Ranges{{eth(3), eth(3)}, {eth(3, 3), eth(3, 5)}}));
}

// ---- list operations -------------------------------------------------------------------

struct List {
    role_intf_list_t l{};
    List() { init_role_intf_list(&l); }
    ~List() { cleanup_role_intf_list(&l); }
    // A copy would hold the same entry pointers, and both destructors would then release them.
    List(const List &) = delete;
    List &operator=(const List &) = delete;
    // Puts an entry into slot t (the list owns it from now on).
    void put(uint32_t t, EntryPtr e)
    {
        // Whatever the slot held is released first, or it would leak. Freeing a null slot does
        // nothing.
        std::free(l.slots[t]);
        l.slots[t] = e.p;
        // Clearing the pointer stops the destructor of e from freeing the entry that the list now
        // owns.
        e.p = nullptr;
    }
};

EntryPtr fc_ports(const Ranges &r)
{
    Ranges pairs;
    for (const auto &[f, l] : r) {
        uint32_t a = 0, b = 0;
        // The cast narrows to 16 bits, so port numbers passed in must not exceed 65535.
        if_index_phy_fc_port_init(&a, 1, static_cast<uint16_t>(f), 0);
        if_index_phy_fc_port_init(&b, 1, static_cast<uint16_t>(l), 0);
        pairs.emplace_back(a, b);
    }
    return raw_entry(pairs);
}

TEST_F(RangeOps, ListUnionAddsEachTypeToItsSlot)
{
    List dst, src;
    dst.put(IF_INDEX_TYPE_ETH, ports({{1, 3}}));
    src.put(IF_INDEX_TYPE_ETH, ports({{4, 6}}));
    src.put(IF_INDEX_TYPE_FC, fc_ports({{2, 2}}));
    ASSERT_EQ(role_intf_list_union(&dst.l, &src.l), 0);
    EXPECT_EQ(port_pairs(dst.l.slots[IF_INDEX_TYPE_ETH]), (Ranges{{1, 6}}));
    ASSERT_NE(dst.l.slots[IF_INDEX_TYPE_FC], nullptr);
    // The destination must hold its own copy. With a shared pointer, the two List destructors
    // would free the same entry twice.
    EXPECT_NE(dst.l.slots[IF_INDEX_TYPE_FC], src.l.slots[IF_INDEX_TYPE_FC]);
    EXPECT_EQ(raw_pairs(dst.l.slots[IF_INDEX_TYPE_FC]), raw_pairs(src.l.slots[IF_INDEX_TYPE_FC]));
    // Subset is decided type by type: 4-6 lies within 1-6 and the other type is equal. In the
    // other direction 1-6 does not fit into 4-6.
    EXPECT_EQ(role_is_intf_list_subset(&src.l, &dst.l), 1);
    EXPECT_EQ(role_is_intf_list_subset(&dst.l, &src.l), 0);
}

TEST_F(RangeOps, ListSubtractionMayLeaveAnEmptyEntry)
{
    List dst, src;
    dst.put(IF_INDEX_TYPE_ETH, ports({{1, 3}}));
    dst.put(IF_INDEX_TYPE_FC, fc_ports({{1, 3}}));
    src.put(IF_INDEX_TYPE_ETH, ports({{1, 3}}));
    ASSERT_EQ(role_intf_list_subtract(&dst.l, &src.l), 0);
    // A type whose ranges are all removed keeps its entry with a count of 0, so code reading a
    // list must check the count as well as the pointer. The type that src lacks is left alone.
    ASSERT_NE(dst.l.slots[IF_INDEX_TYPE_ETH], nullptr);
    EXPECT_EQ(dst.l.slots[IF_INDEX_TYPE_ETH]->count, 0u);
    EXPECT_EQ(dst.l.slots[IF_INDEX_TYPE_FC]->count, 1u);
}

TEST_F(RangeOps, ListIntersectionNarrowsOnlyTypesTheSourceHolds)
{
    List dst, src;
    dst.put(IF_INDEX_TYPE_ETH, ports({{1, 10}}));
    dst.put(IF_INDEX_TYPE_FC, fc_ports({{1, 3}}));
    src.put(IF_INDEX_TYPE_ETH, ports({{4, 6}}));
    // An empty EntryPtr leaves the slot null, which is how a list shows that it has nothing to say
    // about a type.
    src.put(IF_INDEX_TYPE_PHY_ETHERNET, EntryPtr(nullptr));
    ASSERT_EQ(role_intf_list_intersect(&dst.l, &src.l), 0);
    EXPECT_EQ(port_pairs(dst.l.slots[IF_INDEX_TYPE_ETH]), (Ranges{{4, 6}}));
    // A type missing from the source does not narrow the destination. This differs from plain set
    // intersection, where the missing type would leave nothing.
    EXPECT_EQ(dst.l.slots[IF_INDEX_TYPE_FC]->count, 1u);
}

TEST_F(RangeOps, AnEntryGoesToTheSlotOfItsType)
{
    List dst, src;
    src.put(7, ports({{4, 6}}));  // held in slot 7, but of the ethernet type
    ASSERT_EQ(role_intf_list_union(&dst.l, &src.l), 0);
    // The target slot follows from the type encoded in the entry's pairs, not from the slot it was
    // found in.
    EXPECT_EQ(dst.l.slots[7], nullptr);
    EXPECT_EQ(port_pairs(dst.l.slots[IF_INDEX_TYPE_ETH]), (Ranges{{4, 6}}));
}

TEST_F(RangeOps, EntriesWithoutPairsOrOfNoSlotAreSkipped)
{
    List dst, src;
    src.put(3, ports({}));
    src.put(4, raw_entry({{0x60000000u, 0x60000004u}}));  // does not decode
    // The new entry has a count of 0, so the pair written next is leftover data. Reading the type
    // from it without checking the count would wrongly fill the ethernet slot.
    EntryPtr stale(get_new_intf_list_entry(2));
    stale->pairs[0] = role_intf_range_t{eth(1), eth(2)};  // beyond count: not in use
    src.put(5, std::move(stale));
    ASSERT_EQ(role_intf_list_union(&dst.l, &src.l), 0);
    for (auto *slot : dst.l.slots)
        EXPECT_EQ(slot, nullptr);
    // Entries that name no usable interface are skipped here too, so a list made of nothing else
    // is a subset even of an empty list.
    EXPECT_EQ(role_is_intf_list_subset(&src.l, &dst.l), 1);
    EXPECT_EQ(role_is_intf_range_subset(src.l.slots[3], &dst.l), 1);
    EXPECT_EQ(role_is_intf_range_subset(src.l.slots[4], &dst.l), 1);
}

TEST_F(RangeOps, ListAndEntryOperations)
{
    List list;
    EntryPtr e = ports({{4, 6}});
    EXPECT_EQ(role_is_intf_range_subset(e.p, &list.l), 0);  // no entry of that type
    // Nothing to take from or narrow: the list stays empty and the entry uncompacted.
    EntryPtr touching = ports({{1, 2}, {3, 4}});
    EXPECT_EQ(role_intf_range_subtract(&list.l, touching.p), 0);
    EXPECT_EQ(role_intf_range_intersect(&list.l, touching.p), 0);
    EXPECT_EQ(list.l.slots[IF_INDEX_TYPE_ETH], nullptr);
    EXPECT_EQ(touching->count, 2u);

    EXPECT_EQ(role_intf_range_union(&list.l, e.p), 0);
    // The union copied the pairs, so e is still a separate entry owned by this test and can be
    // compared with the list.
    EXPECT_EQ(role_is_intf_range_subset(e.p, &list.l), 1);
    EntryPtr wider = ports({{4, 7}});
    EXPECT_EQ(role_is_intf_range_subset(wider.p, &list.l), 0);
    EntryPtr mid = ports({{5, 5}});
    EXPECT_EQ(role_intf_range_subtract(&list.l, mid.p), 0);
    // Removing 5 from 4-6 splits the stored entry in two, so the slot must end up pointing at the
    // new result.
    EXPECT_EQ(port_pairs(list.l.slots[IF_INDEX_TYPE_ETH]), (Ranges{{4, 4}, {6, 6}}));

    List empty;
    EXPECT_EQ(role_is_intf_list_subset(&empty.l, &list.l), 1);
    EXPECT_EQ(role_is_intf_list_subset(&empty.l, &empty.l), 1);
}

TEST_F(RangeOps, ListOperationsReportNoEntryFailure)
{
    List dst, src;
    dst.put(IF_INDEX_TYPE_ETH, ports({{1, 10}}));
    src.put(IF_INDEX_TYPE_ETH, ports({{4, 6}}));
    cli::testing::AllocFailure fail(1, true);
    testing::internal::CaptureStdout();
    // The list call returns 0 although the work on its entry failed. Only the pairs show that
    // nothing was removed: a successful call would have left 1-3 and 7-10.
    EXPECT_EQ(role_intf_list_subtract(&dst.l, &src.l), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(port_pairs(dst.l.slots[IF_INDEX_TYPE_ETH]), (Ranges{{1, 10}}));
}

TEST_F(RangeOps, ConvertCopiesTheRecordsPairs)
{
    EntryPtr record = ports({{1, 2}, {5, 9}, {11, 11}});
    record->capacity = 7777;  // the new entry is sized for the record's count alone
    EntryPtr e(convert_intf_range_to_role_intf_range(record.p));
    ASSERT_NE(e.p, nullptr);
    EXPECT_NE(e.p, record.p);
    EXPECT_EQ(e->capacity, 32u);
    EXPECT_EQ(port_pairs(e.p), (Ranges{{1, 2}, {5, 9}, {11, 11}}));
    record->capacity = 3;
    // Null comes back both for a null record and, as below, for a failed allocation, so the return
    // value alone does not tell the two apart.
    EXPECT_EQ(convert_intf_range_to_role_intf_range(nullptr), nullptr);
    cli::testing::AllocFailure fail(1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(convert_intf_range_to_role_intf_range(record.p), nullptr);
    testing::internal::GetCapturedStdout();
}

// ---- property tests against a bitset model --------------------------------------------

constexpr uint32_t kSpace = 512;
using Model = std::bitset<kSpace>;

// Numbering of one kind of index: ethernet ports of slot 1, or numbers of a type without
// stepping rules.
struct Space {
    // Put into the failure trace, since the same rounds run for both numberings.
    const char *name;
    // The two functions must undo each other for all numbers below kSpace, or results could not be
    // mapped back to the model.
    uint32_t (*index)(uint32_t n);
    uint32_t (*number)(uint32_t index);
};
const Space kSpaces[] = {
    {"ethernet ports", [](uint32_t n) { return eth(n); }, [](uint32_t i) { return port_of(i); }},
    {"type without step rule", [](uint32_t n) { return kNoRuleBase + n; }, [](uint32_t i) { return i - kNoRuleBase; }},
};

// Random ascending ranges with at least one number between them (touching-free).
Ranges random_ranges(std::mt19937 &rng, uint32_t max_len, uint32_t max_gap)
{
    Ranges r;
    // The first start can be 0. The gaps used by the tests are 60 at most, so it is also below 512
    // and the list is never empty.
    uint32_t n = std::uniform_int_distribution<uint32_t>(0, max_gap)(rng);
    while (n < kSpace) {
        // The length is between 1 and max_len. A max_len of 0 would wrap the unsigned upper bound
        // to a huge value, so callers pass at least 1.
        uint32_t last = n + std::uniform_int_distribution<uint32_t>(0, max_len - 1)(rng);
        if (last >= kSpace)
            last = kSpace - 1;
        r.emplace_back(n, last);
        // After a range ending at 9, the next one starts at 11 or later. Starting at 10 would make
        // the two touch, and compaction would change the count the tests rely on.
        n = last + 2 + std::uniform_int_distribution<uint32_t>(0, max_gap)(rng);
    }
    return r;
}

// Random pieces of the ranges of r (a subset of r).
Ranges random_pieces(std::mt19937 &rng, const Ranges &r)
{
    Ranges out;
    for (const auto &[f, l] : r) {
        // About a third of the ranges are dropped, so whole ranges of r can be missing from the
        // result.
        if (rng() % 3 == 0)
            continue;
        uint32_t a = std::uniform_int_distribution<uint32_t>(f, l)(rng);
        // Drawing the end from a upwards keeps the piece from being reversed. With at most one
        // piece per range, the pieces also stay ascending and apart.
        uint32_t b = std::uniform_int_distribution<uint32_t>(a, l)(rng);
        out.emplace_back(a, b);
    }
    return out;
}

Model model_of(const Ranges &r)
{
    // Setting a bit at 512 or above throws std::out_of_range, so a result that leaves the number
    // space cannot pass unnoticed.
    Model m;
    for (const auto &[f, l] : r)
        for (uint32_t n = f; n <= l; ++n)
            m.set(n);
    return m;
}

EntryPtr entry_in(const Space &s, const Ranges &r)
{
    Ranges pairs;
    for (const auto &[f, l] : r)
        pairs.emplace_back(s.index(f), s.index(l));
    return raw_entry(pairs);
}

// The entry's pairs as numbers, checked to be ascending, apart and not touching.
Ranges canonical_numbers(const Space &s, const role_intf_range_entry_t *e)
{
    // A bitset cannot tell 1-5 and 6-9 from 1-9, so the shape of the result has to be checked
    // here, before the model drops it.
    Ranges out;
    for (const auto &[f, l] : raw_pairs(e)) {
        EXPECT_LE(f, l);
        if (!out.empty()) {
            // The start must exceed the previous end by at least 2: after an end of 5, 6 fails and
            // 7 passes.
            EXPECT_GT(s.number(f), out.back().second + 1) << "ranges overlap or touch";
        }
        out.emplace_back(s.number(f), s.number(l));
    }
    return out;
}

TEST_F(RangeOps, PropertyOperationsAgreeWithTheSetAlgebra)
{
    // The fixed seed makes a failing round repeatable with the same standard library. The engine's
    // sequence is standardised, but the distributions may differ between libraries.
    std::mt19937 rng(20240611);
    for (const Space &s : kSpaces) {
        SCOPED_TRACE(s.name);
        for (int round = 0; round < 400; ++round) {
            const uint32_t len = 1 + rng() % 40, gap = 1 + rng() % 40;
            const Ranges ra = random_ranges(rng, len, gap);
            // In every fourth round b is cut from a, so the subset test below also meets cases
            // where the answer is yes, which two independent random sets would seldom give.
            const Ranges rb = round % 4 == 0 ? random_pieces(rng, ra) : random_ranges(rng, 1 + rng() % 40, gap);
            const Model ma = model_of(ra), mb = model_of(rb);
            struct Expect {
                Op op;
                Model result;
            };
            for (const Expect &x : {Expect{Op::subtract, ma & ~mb}, Expect{Op::intersect, ma & mb},
                                    Expect{Op::unite, ma | mb}}) {
                // Both entries are rebuilt for each operation, because the call before has
                // replaced a.
                EntryPtr a = entry_in(s, ra);
                EntryPtr b = entry_in(s, rb);
                ASSERT_EQ(apply(x.op, &a.p, b.p), 0);
                // One allocation, sized for both counts: the walk never had to grow it.
                EXPECT_EQ(a->capacity, (ra.size() + rb.size()) / 32 * 32 + 32);
                EXPECT_EQ(model_of(canonical_numbers(s, a.p)), x.result)
                    << "round " << round << " op " << static_cast<int>(x.op);
                EXPECT_EQ(raw_pairs(b.p), raw_pairs(entry_in(s, rb).p)) << "a touching-free b stays";
            }
            EntryPtr a = entry_in(s, ra);
            EntryPtr b = entry_in(s, rb);
            // Comparing with plain set inclusion is valid only because the ranges do not touch. An
            // unbroken run of covered numbers then lies within one pair, which is what the entry
            // test demands.
            EXPECT_EQ(role_is_intf_range_entry_subset(b.p, a.p), (mb & ~ma).none() ? 1 : 0) << "round " << round;
            EXPECT_EQ(role_is_intf_range_entry_subset(a.p, b.p), (ma & ~mb).none() ? 1 : 0) << "round " << round;
        }
    }
}

TEST_F(RangeOps, PropertyListUnionThenSubsetHolds)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 100; ++round) {
        List user, role1, role2, cmd;
        const Ranges r1 = random_ranges(rng, 10, 10), r2 = random_ranges(rng, 10, 10);
        role1.put(IF_INDEX_TYPE_ETH, ports(r1));
        role2.put(IF_INDEX_TYPE_ETH, ports(r2));
        // The first union fills an empty slot by copying, and the second merges into it.
        role_intf_list_union(&user.l, &role1.l);
        role_intf_list_union(&user.l, &role2.l);
        const Model mu = model_of(r1) | model_of(r2);
        EXPECT_EQ(model_of(port_pairs(user.l.slots[IF_INDEX_TYPE_ETH])), mu);
        const Ranges rc = random_ranges(rng, 3, 60);
        cmd.put(IF_INDEX_TYPE_ETH, ports(rc));
        // A command range may cross a seam between the two roles. With 1-3 from one and 4-6 from
        // the other, 3-4 passes only if the union was stored as 1-6.
        EXPECT_EQ(role_is_intf_list_subset(&cmd.l, &user.l), (model_of(rc) & ~mu).none() ? 1 : 0);
    }
}

}  // namespace
