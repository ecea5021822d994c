// VRF list set operations: sizing, search, insertion, removal, union and subset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/alloc_testing.hpp"
#include "scope_fixture.hpp"

namespace {

// Builds small VRF name lists, applies insert, remove, union and subset calls, and checks the
// entries that result. Entries sit in an array in insertion order, with count marking the searched
// part and capacity the allocated part. Removal only clears an entry's in_use mark, so its name
// and position stay and count does not fall. The tests therefore compare names, order and cleared
// marks together, as strings from filled.
struct Vrfs {
    role_vrf_list_t l{};
    Vrfs() { init_role_vrf_list(&l); }
    // Delegating to the default constructor sets the list up before the first insertion. Names
    // take their positions in the order given.
    Vrfs(std::initializer_list<const char *> names) : Vrfs()
    {
        for (const char *n : names)
            EXPECT_EQ(insert_new_vrf_entry(&l, n), 0);
    }
    ~Vrfs() { cleanup_role_vrf_list(&l); }
    // Copying would make two destructors clean up the same entry array.
    Vrfs(const Vrfs &) = delete;
    Vrfs &operator=(const Vrfs &) = delete;

    // "name" for an entry in use, "-name" for a cleared one, of entries 0 .. count - 1.
    std::vector<std::string> filled() const
    {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < l.count; ++i)
            out.push_back((l.entries[i].in_use ? "" : "-") + std::string(l.entries[i].name));
        return out;
    }
    // Every entry in use lies below count.
    bool in_use_below_count() const
    {
        // An entry marked here would be lost to lookups, because they stop at count.
        for (uint32_t i = l.count; i < l.capacity; ++i)
            if (l.entries[i].in_use != 0)
                return false;
        return true;
    }
};

using Names = std::vector<std::string>;

class VrfOps : public ::testing::Test {
protected:
    void TearDown() override { cli_alloc_reset(); }
};

TEST_F(VrfOps, SizingIsTheNextMultipleOf16)
{
    struct Case {
        int32_t a, b;
        uint32_t capacity;
    };
    // An exact multiple still moves up: 16 gives 32, as does 10 + 6, so there is always a spare
    // entry. The sum -5 + 3 is negative and yet gives the minimum of 16.
    for (const Case c : {Case{0, 0, 16}, Case{15, 0, 16}, Case{16, 0, 32}, Case{10, 6, 32}, Case{-5, 3, 16}}) {
        uint32_t capacity = 0;
        role_vrf_entry_t *e = get_new_vrf_list_entry_combined(c.a, c.b, &capacity);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(capacity, c.capacity) << c.a << "+" << c.b;
        for (uint32_t i = 0; i < capacity; ++i)
            EXPECT_EQ(e[i].in_use, 0u);
        std::free(e);
    }
    cli::testing::AllocFailure fail(1);
    testing::internal::CaptureStdout();
    uint32_t capacity = 0;
    EXPECT_EQ(get_new_vrf_list_entry_combined(20, 0, &capacity), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Out of memory. Cannot create new role vrf list.\n");
    EXPECT_EQ(capacity, 32u);  // written even when the allocation fails
}

TEST_F(VrfOps, UnionIntoAnEmptyListKeepsOrder)
{
    Vrfs src{"red", "blue"}, dst;
    EXPECT_EQ(role_vrf_list_union(&dst.l, &src.l), 0);
    EXPECT_EQ(dst.filled(), (Names{"red", "blue"}));
    EXPECT_EQ(dst.l.count, 2u);
    EXPECT_EQ(dst.l.capacity, 16u);
    EXPECT_EQ(role_vrf_list_union(&dst.l, &src.l), 0);  // nothing new
    EXPECT_EQ(dst.l.count, 2u);
}

TEST_F(VrfOps, UnionAddsOnlyInUseNames)
{
    Vrfs src{"red", "blue", "green"}, dst{"green"};
    // The cleared name must not travel to the destination, and green is already there, so red is
    // the only name added.
    role_vrf_entry_subtract(&src.l, "blue");
    EXPECT_EQ(role_vrf_list_union(&dst.l, &src.l), 0);
    EXPECT_EQ(dst.filled(), (Names{"green", "red"}));
}

TEST_F(VrfOps, RemovalClearsAndReinsertionReusesTheEntry)
{
    Vrfs l{"red", "blue"};
    EXPECT_EQ(role_vrf_entry_subtract(&l.l, "red"), 0);
    EXPECT_EQ(l.filled(), (Names{"-red", "blue"}));
    EXPECT_EQ(find_vrf_entry(&l.l, "red"), 0);  // a cleared entry is still found
    EXPECT_EQ(role_vrf_entry_subtract(&l.l, "absent"), 0);
    // Because the cleared entry is found, it is marked again in place. Otherwise red would be
    // appended as a third entry.
    EXPECT_EQ(role_vrf_entry_union(&l.l, "red"), 0);
    EXPECT_EQ(l.filled(), (Names{"red", "blue"}));
    EXPECT_EQ(l.l.count, 2u);
}

TEST_F(VrfOps, SeventeenthNameGrowsTo32)
{
    Vrfs l;
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(insert_new_vrf_entry(&l.l, ("vrf" + std::to_string(i)).c_str()), 0);
    EXPECT_EQ(l.l.capacity, 16u);
    // Clearing one entry before the growth shows that the mark is copied along, and that a
    // different name does not take over the cleared place: count still rises to 17.
    role_vrf_entry_subtract(&l.l, "vrf3");
    const Names before = l.filled();
    ASSERT_EQ(insert_new_vrf_entry(&l.l, "vrf16"), 0);
    EXPECT_EQ(l.l.capacity, 32u);
    EXPECT_EQ(l.l.count, 17u);
    Names after = l.filled();
    // Without the new last name, the list must match the old one exactly.
    after.pop_back();
    EXPECT_EQ(after, before);
    EXPECT_TRUE(l.in_use_below_count());
}

TEST_F(VrfOps, FailedGrowthLeavesTheList)
{
    Vrfs l;
    for (int i = 0; i < 16; ++i)
        insert_new_vrf_entry(&l.l, ("vrf" + std::to_string(i)).c_str());
    role_vrf_entry_t *entries = l.l.entries;
    // The source is filled before the failure is armed, since its own insertion needs memory too.
    Vrfs src{"new"};
    cli::testing::AllocFailure fail(1, true);
    testing::internal::CaptureStdout();
    EXPECT_EQ(insert_new_vrf_entry(&l.l, "x"), -1);
    EXPECT_EQ(role_vrf_entry_union(&l.l, "x"), -1);
    // The list union returns 0 even though its insertion fails, while the single-name calls above
    // report -1.
    EXPECT_EQ(role_vrf_list_union(&l.l, &src.l), 0);
    testing::internal::GetCapturedStdout();
    // The old array must still be in place, so it may be given up only after the larger one
    // exists.
    EXPECT_EQ(l.l.entries, entries);
    EXPECT_EQ(l.l.count, 16u);
    EXPECT_EQ(l.l.capacity, 16u);
}

TEST_F(VrfOps, Subset)
{
    // The last list holds its names in reverse order, so red is at a different position than in
    // the first list and has to be searched for by name.
    Vrfs red{"red"}, red_cleared_blue{"red", "blue"}, nothing, red_blue{"blue", "red"};
    role_vrf_entry_subtract(&red_cleared_blue.l, "red");
    // A cleared name does not count on the containing side. On the contained side it is ignored,
    // as the last check of this test shows.
    EXPECT_EQ(role_is_vrf_list_subset(&red.l, &red_cleared_blue.l), 0);
    EXPECT_EQ(role_is_vrf_list_subset(&red.l, &nothing.l), 0);
    EXPECT_EQ(role_is_vrf_list_subset(&nothing.l, &red.l), 1);
    EXPECT_EQ(role_is_vrf_list_subset(&red_cleared_blue.l, &nothing.l), 0);  // blue is in use
    EXPECT_EQ(role_is_vrf_list_subset(&red.l, &red_blue.l), 1);
    EXPECT_EQ(role_is_vrf_list_subset(&red_blue.l, &red.l), 0);
    Vrfs all_cleared{"red"};
    role_vrf_entry_subtract(&all_cleared.l, "red");
    EXPECT_EQ(role_is_vrf_list_subset(&all_cleared.l, &nothing.l), 1);
}

TEST_F(VrfOps, NamesAreCaseSensitive)
{
    Vrfs l{"red"};
    EXPECT_EQ(find_vrf_entry(&l.l, "Red"), -1);
    Vrfs upper{"Red"};
    EXPECT_EQ(role_is_vrf_list_subset(&upper.l, &l.l), 0);
    insert_new_vrf_entry(&l.l, "Red");
    EXPECT_EQ(l.filled(), (Names{"red", "Red"}));
}

TEST_F(VrfOps, LongNamesAreCutTo31)
{
    const std::string full(40, 'v');
    Vrfs l{full.c_str()};
    EXPECT_EQ(l.filled(), (Names{std::string(31, 'v')}));
    // Lookups compare the full name given with the stored 31 characters, so the uncut name of 40
    // does not match.
    EXPECT_EQ(find_vrf_entry(&l.l, full.c_str()), -1);
    EXPECT_EQ(find_vrf_entry(&l.l, std::string(31, 'v').c_str()), 0);
    EXPECT_EQ(insert_new_vrf_entry(&l.l, full.c_str()), 0);
    EXPECT_EQ(l.l.count, 2u);
}

TEST_F(VrfOps, EmptyNameNeverMarksAnUncountedEntry)
{
    Vrfs l{"red"};
    EXPECT_EQ(find_vrf_entry(&l.l, ""), -1);  // the zero entries beyond count are not searched
    // If an empty name matched a zeroed spare entry, that entry would be marked in use at or
    // beyond count. Refusing the name prevents this.
    EXPECT_EQ(insert_new_vrf_entry(&l.l, ""), -1);
    EXPECT_EQ(role_vrf_entry_union(&l.l, ""), -1);
    EXPECT_EQ(l.l.count, 1u);
    EXPECT_TRUE(l.in_use_below_count());
    EXPECT_EQ(insert_new_vrf_entry(&l.l, nullptr), -1);
    EXPECT_EQ(find_vrf_entry(&l.l, nullptr), -1);
    EXPECT_EQ(insert_new_vrf_entry(nullptr, "red"), -1);
    EXPECT_EQ(find_vrf_entry(nullptr, "red"), -1);
}

TEST_F(VrfOps, UnionOfAListWithItselfChangesNothing)
{
    Vrfs l;
    // Sixteen names fill the array exactly, so a single needless insertion would force a growth
    // and replace the array while the union is still reading it as its source.
    for (int i = 0; i < 16; ++i)
        insert_new_vrf_entry(&l.l, ("vrf" + std::to_string(i)).c_str());
    const Names before = l.filled();
    EXPECT_EQ(role_vrf_list_union(&l.l, &l.l), 0);
    EXPECT_EQ(l.filled(), before);
}

}  // namespace
