// The scope attribute table: initialisation, list copies, comparisons, release, and the copy
// of a whole table when an allocation fails.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "cli_system.h"
#include "common/alloc_testing.hpp"

namespace {

// Compared with the whole captured output, so one extra or missing character fails the test.
constexpr const char *kIntfOom = "Out of memory. Cannot create new role interface list.\n";
constexpr const char *kVrfOom = "Out of memory. Cannot create new role vrf list.\n";

// A range entry of the given capacity holding the given pairs.
role_intf_range_entry_t *range_entry(uint32_t capacity, std::vector<role_intf_range_t> pairs)
{
    // The pairs are written without a bounds check, so the capacity must be at least their number.
    // The caller owns the entry, until it is put into a slot of a list whose cleanup then releases
    // it.
    role_intf_range_entry_t *e = get_new_intf_list_entry(capacity);
    for (const auto &p : pairs)
        e->pairs[e->count++] = p;
    return e;
}

void set_vrf(role_vrf_entry_t &entry, const char *name)
{
    // Only the entry is filled here; the list's count is the caller's to set, and a name longer
    // than the field is cut by snprintf.
    entry.in_use = 1;
    std::snprintf(entry.name, sizeof entry.name, "%s", name);
}

bool vsan_full(const vsan_bitset_t &set)
{
    vsan_bitset_t full;
    vsan_bitset_init(&full);
    vsan_bitset_fill(&full);
    // No set can exceed the full one, so containing the full set means being full.
    return vsan_bitset_subset(&full, &set) != 0;
}

bool vsan_empty(const vsan_bitset_t &set)
{
    vsan_bitset_t empty;
    vsan_bitset_init(&empty);
    // Only an empty set fits inside the empty one. Both helpers rest on the subset test alone.
    return vsan_bitset_subset(&set, &empty) != 0;
}

// A table restricted in all four kinds: VSANs and VLANs as given by the sets, interfaces in
// slots 7 and 20, two VRFs out of a capacity of 16.
class ScopeTable : public ::testing::Test {
protected:
    // The order in which these parts are filled doesn't matter, but the numbers do: the failure
    // tests count one allocation for each filled slot and one for the VRF array. Adding a slot
    // here shifts the allocation numbers they use.
    void SetUp() override
    {
        init_role_attribute_table(&src);
        init_role_attribute_table(&dst);
        src.attr_type = ATTR_VSAN | ATTR_VLAN | ATTR_INTF | ATTR_VRF;
        vsan_bitset_fill(&src.vsan_set);
        // Bits run from the high end of each byte: VLAN v sits in byte v / 8 under the mask 0x80
        // >> (v % 8). VLAN 9 is therefore byte 1, 0x80 >> 1 = 0x40.
        src.vlan_mask[0] = 0x40;  // VLAN 1
        src.vlan_mask[1] = 0x40;  // VLAN 9
        src.intf_list.policy = 1;
        // Capacity 64 for three pairs lets a copy test tell whether the capacity or merely the
        // count was carried over.
        src.intf_list.slots[7] = range_entry(64, {{10, 12}, {20, 20}, {30, 40}});
        src.intf_list.slots[20] = range_entry(8, {{5, 6}});
        src.vrf_list.policy = 1;
        src.vrf_list.capacity = 16;
        src.vrf_list.entries = get_new_vrf_list_entry(16);
        set_vrf(src.vrf_list.entries[0], "red");
        set_vrf(src.vrf_list.entries[1], "blue");
        src.vrf_list.count = 2;
    }
    // Both tables are released after every test, so a test may leave them filled but must not free
    // a slot or an array they still point to. A test that has already cleaned one up is fine,
    // because cleanup leaves an initialised table behind.
    void TearDown() override
    {
        cli_alloc_reset();
        cleanup_role_attribute_table(&src);
        cleanup_role_attribute_table(&dst);
    }

    // Copies src into dst with allocation n failing; returns the result and what was printed.
    int copy_failing(uint64_t n, std::string &printed)
    {
        testing::internal::CaptureStdout();
        int rc;
        {
            // The inner braces end the life of the failure object straight after the copy, before
            // the captured output is fetched. Allocations are counted from its construction, so
            // whatever a test allocated earlier doesn't shift n.
            cli::testing::AllocFailure fail(n);
            rc = copy_attr_table(&dst, &src);
        }
        printed = testing::internal::GetCapturedStdout();
        return rc;
    }

    role_attr_table_t src{};
    role_attr_table_t dst{};
};

TEST(ScopeInit, NewTableThenFullSets)
{
    role_attr_table_t t;
    // A non-zero pattern makes every field that init forgets show up, the slot pointers above all,
    // since cleanup would later follow them.
    std::memset(&t, 0xAB, sizeof t);
    EXPECT_EQ(init_role_attribute_table(&t), 0);
    EXPECT_EQ(t.attr_type, ATTR_NONE);
    EXPECT_TRUE(vsan_empty(t.vsan_set));
    // 512 bytes of 8 bits give one bit for each of 4096 VLAN numbers.
    EXPECT_EQ(t.vlan_mask_len, 512u);
    for (uint8_t b : t.vlan_mask)
        ASSERT_EQ(b, 0);
    EXPECT_EQ(t.intf_list.policy, 0u);
    EXPECT_EQ(t.intf_list.slot_count, 93u);
    for (auto *slot : t.intf_list.slots)
        ASSERT_EQ(slot, nullptr);
    EXPECT_EQ(t.vrf_list.policy, 0u);
    EXPECT_EQ(t.vrf_list.capacity, 0u);
    EXPECT_EQ(t.vrf_list.count, 0u);
    EXPECT_EQ(t.vrf_list.entries, nullptr);

    // The second step turns the two sets from empty to full and touches nothing else: the type
    // stays ATTR_NONE and the lists keep their state. "No restriction yet" is thus a matter of
    // both calls, in this order, as the first one clears the sets.
    EXPECT_EQ(init_role_attribute_bitset(&t), 0);
    EXPECT_TRUE(vsan_full(t.vsan_set));
    for (uint8_t b : t.vlan_mask)
        ASSERT_EQ(b, 0xFF);
    EXPECT_EQ(t.attr_type, ATTR_NONE);
    EXPECT_EQ(t.intf_list.slot_count, 93u);
}

TEST(ScopeInit, NewIntfEntryAndVrfArray)
{
    role_intf_range_entry_t *e = get_new_intf_list_entry(5);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->capacity, 5u);
    EXPECT_EQ(e->count, 0u);
    // Index 4 is the last of 5 pairs; an allocation sized too small would be written past its end
    // here.
    e->pairs[4] = {1, 2};  // the whole capacity is usable
    free(e);

    role_vrf_entry_t *v = get_new_vrf_list_entry(3);
    ASSERT_NE(v, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(v[i].in_use, 0u);
        EXPECT_STREQ(v[i].name, "");
    }
    free(v);
}

// One constructor and the message it must print; intf picks which of the two is called.
struct OomCase {
    const char *name;
    bool intf;
    const char *message;
};
// Shown by name in test output.
void PrintTo(const OomCase &c, std::ostream *os) { *os << c.name; }

class ScopeConstructorOom : public ::testing::TestWithParam<OomCase> {};

TEST_P(ScopeConstructorOom, PrintsMessageAndReturnsNull)
{
    const OomCase &c = GetParam();
    testing::internal::CaptureStdout();
    void *p;
    {
        cli::testing::AllocFailure fail(1);
        // The two constructors return unrelated pointer types, which the conditional operator
        // can't combine, hence the casts to void pointer. Only the single allocation of either
        // call is made to fail, and the expected null leaves nothing to free.
        p = c.intf ? static_cast<void *>(get_new_intf_list_entry(4)) : static_cast<void *>(get_new_vrf_list_entry(4));
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    EXPECT_EQ(p, nullptr);
}

// The last argument names each instance after its case, so a failure reads .../vrf_array instead
// of .../1. gtest needs these names to be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(Constructors, ScopeConstructorOom,
                         ::testing::Values(OomCase{"interface_entry", true, kIntfOom},
                                           OomCase{"vrf_array", false, kVrfOom}),
                         [](const ::testing::TestParamInfo<OomCase> &info) { return std::string(info.param.name); });

TEST(ScopeCopy, IntfEntryRefusesTooSmallDestination)
{
    role_intf_range_entry_t *src = get_new_intf_list_entry(40);
    // Pair i is {10i, 10i + 1}, so the last one, index 39, is {390, 391}, which is the value
    // checked after the copy.
    for (uint32_t i = 0; i < 40; ++i)
        src->pairs[src->count++] = {i * 10, i * 10 + 1};
    // 40 pairs can't go into room for 32. The refusal must come before the first write, or the
    // destination would be left with a mixture of both.
    role_intf_range_entry_t *small = range_entry(32, {{1, 1}});
    EXPECT_EQ(copy_role_intf_list_entry(small, src), -1);
    EXPECT_EQ(small->count, 1u);  // unchanged
    EXPECT_EQ(small->pairs[0].first, 1u);

    // Room for exactly the source's count is enough.
    role_intf_range_entry_t *exact = get_new_intf_list_entry(40);
    EXPECT_EQ(copy_role_intf_list_entry(exact, src), 0);
    EXPECT_EQ(exact->count, 40u);
    EXPECT_EQ(exact->capacity, 40u);
    EXPECT_EQ(exact->pairs[39].last, 391u);
    free(src);
    free(small);
    free(exact);
}

TEST_F(ScopeTable, IntfListCopyKeepsCapacityAndPairs)
{
    // Each filled slot gets an entry of its own, with the source's capacity of 64 and not just
    // room for its 3 pairs; empty slots stay null.
    EXPECT_EQ(copy_role_intf_list(&dst.intf_list, &src.intf_list), 0);
    EXPECT_EQ(dst.intf_list.policy, 1u);
    EXPECT_EQ(dst.intf_list.slot_count, 93u);
    const role_intf_range_entry_t *e = dst.intf_list.slots[7];
    ASSERT_NE(e, nullptr);
    EXPECT_NE(e, src.intf_list.slots[7]);
    EXPECT_EQ(e->capacity, 64u);
    EXPECT_EQ(e->count, 3u);
    EXPECT_EQ(e->pairs[2].first, 30u);
    EXPECT_EQ(e->pairs[2].last, 40u);
    EXPECT_EQ(role_cmp_intf_list(&dst.intf_list, &src.intf_list), 1);
    EXPECT_EQ(dst.intf_list.slots[8], nullptr);
}

TEST_F(ScopeTable, IntfListCopyFailureReportsAndKeepsEarlierSlots)
{
    testing::internal::CaptureStdout();
    int rc;
    {
        // Slots are copied in rising order, so allocation 1 serves slot 7 and allocation 2 slot
        // 20. This function keeps what it has copied so far and returns -1; tidying up is left to
        // its caller, as copy_attr_table does further down.
        cli::testing::AllocFailure fail(2);
        rc = copy_role_intf_list(&dst.intf_list, &src.intf_list);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kIntfOom);
    EXPECT_EQ(rc, -1);
    EXPECT_NE(dst.intf_list.slots[7], nullptr);
    EXPECT_EQ(dst.intf_list.slots[20], nullptr);
}

TEST_F(ScopeTable, VrfListCopyCopiesWholeArray)
{
    // Ownership passes to the destination list. The copy frees this array when it installs the new
    // one, so it must not be freed here as well.
    role_vrf_entry_t *old = get_new_vrf_list_entry(2);
    dst.vrf_list.entries = old;  // released by the copy
    dst.vrf_list.capacity = 2;
    EXPECT_EQ(copy_role_vrf_list(&dst.vrf_list, &src.vrf_list), 0);
    EXPECT_EQ(dst.vrf_list.policy, 1u);
    EXPECT_EQ(dst.vrf_list.capacity, 16u);
    EXPECT_EQ(dst.vrf_list.count, 2u);
    ASSERT_NE(dst.vrf_list.entries, src.vrf_list.entries);
    // All 16 entries are compared, the 14 unused ones included, because the array is copied by
    // capacity and not by count.
    EXPECT_EQ(std::memcmp(dst.vrf_list.entries, src.vrf_list.entries, 16 * sizeof(role_vrf_entry_t)), 0);
    EXPECT_EQ(role_cmp_vrf_list(&dst.vrf_list, &src.vrf_list), 1);
}

TEST_F(ScopeTable, VrfListCopyFailureLeavesDestinationUnchanged)
{
    // An odd value that neither init nor the source holds, so that a policy written ahead of the
    // failed allocation would be noticed.
    dst.vrf_list.policy = 5;
    testing::internal::CaptureStdout();
    int rc;
    {
        cli::testing::AllocFailure fail(1);
        rc = copy_role_vrf_list(&dst.vrf_list, &src.vrf_list);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kVrfOom);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(dst.vrf_list.policy, 5u);
    EXPECT_EQ(dst.vrf_list.entries, nullptr);
}

TEST_F(ScopeTable, CopyAttrTableCopiesEverythingDeeply)
{
    // The comparison functions show equal content and the pointer checks show separate storage; it
    // takes both to prove a deep copy.
    EXPECT_EQ(copy_attr_table(&dst, &src), 0);
    EXPECT_EQ(dst.attr_type, src.attr_type);
    EXPECT_TRUE(vsan_full(dst.vsan_set));
    EXPECT_EQ(std::memcmp(dst.vlan_mask, src.vlan_mask, sizeof src.vlan_mask), 0);
    EXPECT_EQ(role_cmp_intf_list(&dst.intf_list, &src.intf_list), 1);
    EXPECT_EQ(role_cmp_vrf_list(&dst.vrf_list, &src.vrf_list), 1);
    EXPECT_NE(dst.intf_list.slots[7], src.intf_list.slots[7]);
    EXPECT_NE(dst.vrf_list.entries, src.vrf_list.entries);
    // Releasing the source leaves the copy whole (ASan would see any sharing).
    cleanup_role_attribute_table(&src);
    EXPECT_EQ(dst.intf_list.slots[20]->pairs[0].last, 6u);
    EXPECT_STREQ(dst.vrf_list.entries[1].name, "blue");
}

// Allocations of a copy of this table: slot 7, slot 20, the VRF array.
TEST_F(ScopeTable, CopyAttrTableFailedIntfCopyLeavesNoHalfList)
{
    // n = 1 fails before any slot is copied, n = 2 after slot 7 is done. Either way the copy
    // returns 0, so the caller learns of the loss only from the printed message and the empty
    // list.
    for (uint64_t n : {1u, 2u}) {
        SCOPED_TRACE(n);
        std::string printed;
        EXPECT_EQ(copy_failing(n, printed), 0);
        EXPECT_EQ(printed, kIntfOom);
        // Nothing of the source, nothing half-copied; still as restrictive as the source.
        for (auto *slot : dst.intf_list.slots)
            ASSERT_EQ(slot, nullptr);
        // The policy is carried over although the slots are gone. Had it stayed 0, as init leaves
        // it, the failed copy would look like a table without an interface restriction.
        EXPECT_EQ(dst.intf_list.policy, 1u);
        EXPECT_EQ(dst.intf_list.slot_count, 93u);
        // The other parts are copied all the same.
        EXPECT_EQ(dst.attr_type, src.attr_type);
        EXPECT_EQ(dst.vlan_mask[1], 0x40);
        EXPECT_EQ(role_cmp_vrf_list(&dst.vrf_list, &src.vrf_list), 1);
        // The VRF array copied in this round must go before the next one; init alone would
        // overwrite the pointer and leak it.
        cleanup_role_attribute_table(&dst);
        init_role_attribute_table(&dst);
    }
}

TEST_F(ScopeTable, CopyAttrTableFailedVrfCopyLeavesEmptyRestrictedList)
{
    // The destination held an array of its own: it is released, not kept half-valid.
    dst.vrf_list.entries = get_new_vrf_list_entry(4);
    // This array exists before the failure is armed, so the third allocation counted is still the
    // VRF copy, after slots 7 and 20.
    dst.vrf_list.capacity = 4;
    dst.vrf_list.count = 1;
    std::string printed;
    EXPECT_EQ(copy_failing(3, printed), 0);
    EXPECT_EQ(printed, kVrfOom);
    EXPECT_EQ(dst.vrf_list.entries, nullptr);
    EXPECT_EQ(dst.vrf_list.capacity, 0u);
    EXPECT_EQ(dst.vrf_list.count, 0u);
    // As with interfaces, the list ends up restricted and empty, and never points to the old array
    // with a new count.
    EXPECT_EQ(dst.vrf_list.policy, 1u);
    EXPECT_EQ(role_cmp_intf_list(&dst.intf_list, &src.intf_list), 1);
}

TEST_F(ScopeTable, NewRoleWithScopeSurvivesFailedScopeCopy)
{
    testing::internal::CaptureStdout();
    role_entry_t *role;
    {
        // The role itself takes the first allocation, which moves the slots to numbers 2 and 3.
        // Losing part of the scope doesn't lose the role: it is returned with an empty but
        // restricted interface list.
        cli::testing::AllocFailure fail(3);  // the role, slot 7, then slot 20
        role = get_new_role_entry(1, "r", "d", &src);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kIntfOom);
    ASSERT_NE(role, nullptr);
    EXPECT_EQ(role->attr.intf_list.policy, 1u);
    for (auto *slot : role->attr.intf_list.slots)
        ASSERT_EQ(slot, nullptr);
    cleanup_role_entry(role);
}

TEST_F(ScopeTable, CleanupReleasesAndReinitialisesLists)
{
    // Cleanup frees the slots and the array, then sets the lists up afresh, with slot_count back
    // at 93. That is what makes the second call, and the one in TearDown, harmless.
    EXPECT_EQ(cleanup_role_attribute_table(&src), 0);
    EXPECT_EQ(src.intf_list.slots[7], nullptr);
    EXPECT_EQ(src.vrf_list.entries, nullptr);
    EXPECT_EQ(src.intf_list.slot_count, 93u);
    EXPECT_EQ(cleanup_role_attribute_table(&src), 0);  // a second release is harmless
    EXPECT_EQ(cleanup_role_attribute_table(nullptr), 0);
    EXPECT_EQ(cleanup_role_intf_list(nullptr), 0);
    EXPECT_EQ(cleanup_role_vrf_list(nullptr), 0);
}

// ---- comparisons ----

TEST(ScopeCompare, InterfaceLists)
{
    // The comparisons return 1 for equal and 0 for different, the reverse of memcmp and strcmp. A
    // null list equals nothing.
    role_intf_list_t a, b;
    init_role_intf_list(&a);
    init_role_intf_list(&b);
    EXPECT_EQ(role_cmp_intf_list(&a, &b), 1);
    EXPECT_EQ(role_cmp_intf_list(&a, nullptr), 0);
    EXPECT_EQ(role_cmp_intf_list(nullptr, &b), 0);

    a.slots[1] = range_entry(4, {{0x1000, 0x1000}});
    EXPECT_EQ(role_cmp_intf_list(&a, &b), 0);  // filled in one only
    b.slots[1] = range_entry(16, {{0x1000, 0x1001}});
    EXPECT_EQ(role_cmp_intf_list(&a, &b), 0);  // different pairs
    b.slots[1]->pairs[0].last = 0x1000;
    EXPECT_EQ(role_cmp_intf_list(&a, &b), 1);  // capacities are not compared
    // Written into spare room: the entry holds one pair out of 16.
    b.slots[1]->pairs[b.slots[1]->count++] = {0x2000, 0x2000};
    EXPECT_EQ(role_cmp_intf_list(&a, &b), 0);  // different counts
    // Back to one pair, so that the policy is the only difference left.
    b.slots[1]->count = 1;
    b.policy = 1;
    EXPECT_EQ(role_cmp_intf_list(&a, &b), 0);  // different policies
    cleanup_role_intf_list(&a);
    cleanup_role_intf_list(&b);
}

TEST(ScopeCompare, EntriesCompareByTheirCountedPairsWhateverTheirCapacity)
{
    role_intf_list_t a, b;
    init_role_intf_list(&a);
    init_role_intf_list(&b);
    a.slots[3] = range_entry(2, {{0x1000, 0x1000}, {0x1002, 0x1004}});
    b.slots[3] = range_entry(2, {{0x1000, 0x1000}, {0x1002, 0x1004}});
    EXPECT_EQ(role_cmp_intf_list(&a, &b), 1);
    a.slots[3]->capacity = 0;  // a caller's record that leaves its capacity unset
    // With capacity 0 and two counted pairs, a comparison bounded by capacity would look at no
    // pairs. Comparing with itself and with b shows that count alone sets the range.
    EXPECT_EQ(role_cmp_intf_list(&a, &a), 1);
    EXPECT_EQ(role_cmp_intf_list(&a, &b), 1);
    a.slots[3]->count = 1;
    // The first pairs agree, so only the count, 1 against 2, tells them apart; both directions are
    // tried because a shorter list must not pass as equal to a longer one.
    EXPECT_EQ(role_cmp_intf_list(&a, &b), 0);
    EXPECT_EQ(role_cmp_intf_list(&b, &a), 0);
    cleanup_role_intf_list(&a);
    cleanup_role_intf_list(&b);
}

TEST(ScopeCompare, VrfLists)
{
    role_vrf_list_t a, b;
    init_role_vrf_list(&a);
    init_role_vrf_list(&b);
    EXPECT_EQ(role_cmp_vrf_list(&a, &b), 1);
    EXPECT_EQ(role_cmp_vrf_list(&a, nullptr), 0);

    a.entries = get_new_vrf_list_entry(4);
    a.capacity = 4;
    b.entries = get_new_vrf_list_entry(2);
    b.capacity = 2;
    set_vrf(a.entries[0], "red");
    // Capacities 4 and 2 stay different throughout, so each later result of 1 also shows that the
    // capacity is ignored.
    set_vrf(a.entries[1], "blue");
    set_vrf(b.entries[0], "blue");
    set_vrf(b.entries[1], "red");
    a.count = b.count = 2;
    EXPECT_EQ(role_cmp_vrf_list(&a, &b), 0);  // same names, other order
    set_vrf(b.entries[0], "red");
    set_vrf(b.entries[1], "blue");
    b.entries[1].in_use = 0;
    EXPECT_EQ(role_cmp_vrf_list(&a, &b), 1);  // in_use and capacity are not compared
    set_vrf(b.entries[1], "Blue");
    EXPECT_EQ(role_cmp_vrf_list(&a, &b), 0);  // case matters
    // Names filling their field without a NUL are compared within it.
    std::memset(a.entries[1].name, 'z', sizeof a.entries[1].name);
    // Both fields are filled to their last byte, so an unbounded string comparison would run on
    // beyond the name.
    std::memset(b.entries[1].name, 'z', sizeof b.entries[1].name);
    EXPECT_EQ(role_cmp_vrf_list(&a, &b), 1);
    cleanup_role_vrf_list(&a);
    cleanup_role_vrf_list(&b);
}

}  // namespace
