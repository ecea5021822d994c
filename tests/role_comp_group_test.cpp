// Feature-group lists: names arrays in steps of 16 slots, editing of groups and names,
// copies, the compiled system groups, and every out-of-memory path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_system.h"
#include "common/alloc_testing.hpp"

using cli::testing::AllocFailure;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Copies the counted names into strings in slot order. The entry needs an array with at least
// count slots.
std::vector<std::string> names_of(const comp_group_entry_t *entry)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < entry->count; ++i)
        out.emplace_back(entry->names[i]);
    return out;
}

// Lists the groups from the head on, which is the newest first when they were added one by one.
std::vector<std::string> group_names(const comp_group_list_t &list)
{
    std::vector<std::string> out;
    for (const comp_group_entry_t *e = list.head; e != nullptr; e = e->next)
        out.emplace_back(e->name);
    return out;
}

// An entry holding the given names, made through the public operations.
comp_group_entry_t *entry_with(const std::vector<std::string> &names, const char *group = "g")
{
    // The caller owns the entry and hands it either to free_entry or to a list, not to both.
    comp_group_entry_t *entry = get_new_comp_group_entry(0, group);
    for (const std::string &n : names)
        EXPECT_EQ(add_component(entry, n.c_str()), 0);
    return entry;
}

// Releases an entry together with its names by making it the only member of a temporary list. It
// must not belong to another list, which would be left pointing to freed memory.
void free_entry(comp_group_entry_t *entry)
{
    comp_group_list_t list;
    init_comp_group_list(&list);
    add_new_comp_group_to_list(&list, entry);
    cleanup_comp_group_list(&list);
}

// Gives f0 up to f(n-1), so numbered(17) is numbered(16) plus "f16".
std::vector<std::string> numbered(int n)
{
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        out.push_back("f" + std::to_string(i));
    return out;
}

// Tests may leave groups in the list, since TearDown releases them. An entry added to it must not
// be freed by the test as well.
class CompGroupList : public testing::Test {
protected:
    void SetUp() override { init_comp_group_list(&list); }
    void TearDown() override
    {
        cleanup_comp_group_list(&list);
        cli_alloc_reset();
    }
    comp_group_list_t list{};
};

}  // namespace

TEST(CompGroupNames, CapacityIsTheNextMultipleOf16AboveN)
{
    struct Case {
        int32_t n;
        uint32_t capacity;
    } cases[] = {{0, 16}, {15, 16}, {16, 32}, {17, 32}, {31, 32}, {32, 48}, {-5, 16}};
    for (const Case &c : cases) {
        uint32_t capacity = 0;
        comp_group_feature_name_t *names = get_new_comp_list(c.n, &capacity);
        ASSERT_NE(names, nullptr) << c.n;
        EXPECT_EQ(capacity, c.capacity) << c.n;
        // Reading the last slot also shows that the array really is as long as the reported
        // capacity.
        EXPECT_EQ(names[c.capacity - 1][0], '\0');  // zero-filled to the last slot
        free(names);
    }
}

TEST(CompGroupNames, NewEntryHasRoomBeyondItsCount)
{
    comp_group_entry_t *entry = get_new_comp_group_entry(16, "a-group-name-that-is-longer-than-32-chars");
    ASSERT_NE(entry, nullptr);
    // The count is set to 16 at once although the slots are still blank; the caller is expected to
    // fill them.
    EXPECT_EQ(entry->count, 16u);
    EXPECT_EQ(entry->capacity, 32u);
    // The first 32 characters of a group name are kept, one more than the 31 kept of a feature
    // name.
    EXPECT_STREQ(entry->name, "a-group-name-that-is-longer-than");
    EXPECT_EQ(entry->next, nullptr);
    free_entry(entry);
}

TEST(CompGroupNames, AddKeepsOneCopyOfEachName)
{
    comp_group_entry_t *entry = entry_with({"a", "b", "c"});
    EXPECT_EQ(entry->count, 3u);
    EXPECT_EQ(entry->capacity, 16u);
    // A name already present counts as success and not as an error.
    EXPECT_EQ(add_component(entry, "a"), 0);
    EXPECT_EQ(names_of(entry), (std::vector<std::string>{"a", "b", "c"}));
    // The search returns the slot index, or -1, so 0 is a valid hit and the result can't be used
    // as a truth value.
    EXPECT_EQ(find_component_by_name(entry, "b"), 1);
    EXPECT_EQ(find_component_by_name(entry, "B"), -1);
    EXPECT_EQ(find_component_by_name(entry, "d"), -1);
    free_entry(entry);
}

TEST(CompGroupNames, SeventeenthNameGrowsTheArrayKeepingEveryName)
{
    // Adding one by one fills all 16 slots before the array grows, whereas an entry created with a
    // count of 16 starts with 32.
    comp_group_entry_t *entry = entry_with(numbered(16));
    EXPECT_EQ(entry->capacity, 16u);
    EXPECT_EQ(add_component(entry, "f16"), 0);
    EXPECT_EQ(entry->capacity, 32u);
    EXPECT_EQ(names_of(entry), numbered(17));
    free_entry(entry);
}

TEST(CompGroupNames, AddToAnEntryWithoutNamesArrayGivesItOne)
{
    // A caller-built entry may claim room it has no array for: every reader takes it as
    // empty, and adding a name makes the array instead of writing through the null pointer.
    struct Case {
        uint32_t count;
        uint32_t capacity;
        std::vector<std::string> names;  // after adding "a"
    } cases[] = {{0, 16, {"a"}}, {2, 16, {"", "", "a"}}, {0, 0, {"a"}}};
    for (const Case &c : cases) {
        // In the case {2, 16} the claimed count is kept: slots 0 and 1 come out as empty names and
        // "a" lands in slot 2, which is why the index found equals the old count.
        comp_group_entry_t *entry = get_new_comp_group_entry(0, "g");
        ASSERT_NE(entry, nullptr);
        // The array is freed before its pointer is cleared, or it would leak. add_component then
        // supplies a new one, which free_entry releases.
        free(entry->names);
        entry->names = nullptr;
        entry->count = c.count;
        entry->capacity = c.capacity;
        EXPECT_EQ(find_component_by_name(entry, "a"), -1);
        EXPECT_EQ(add_component(entry, "a"), 0) << c.count << "/" << c.capacity;
        ASSERT_NE(entry->names, nullptr);
        EXPECT_EQ(entry->capacity, 16u);
        EXPECT_EQ(names_of(entry), c.names);
        EXPECT_EQ(find_component_by_name(entry, "a"), static_cast<int>(c.count));
        free_entry(entry);
    }
}

TEST(CompGroupNames, LongNameIsStoredCutAndNotAddedTwice)
{
    const std::string long_name(40, 'x');
    // The second add finds the first only if the name is cut to 31 characters before the
    // comparison; 40 characters would never match the stored form. Deleting by the long name needs
    // the same cut.
    comp_group_entry_t *entry = entry_with({long_name, long_name});
    EXPECT_EQ(entry->count, 1u);
    EXPECT_EQ(std::string(entry->names[0]), std::string(31, 'x'));
    EXPECT_EQ(del_component(entry, long_name.c_str()), 0);
    EXPECT_EQ(entry->count, 0u);
    free_entry(entry);
}

TEST(CompGroupNames, DeleteMovesTheLastNameIntoTheGap)
{
    struct Case {
        // Removing "a" moves "c" into slot 0 and leaves c, b, so the order of names isn't kept and
        // an index found earlier may be out of date.
        const char *deleted;
        std::vector<std::string> left;
    } cases[] = {{"a", {"c", "b"}}, {"b", {"a", "c"}}, {"c", {"a", "b"}}};
    for (const Case &c : cases) {
        comp_group_entry_t *entry = entry_with({"a", "b", "c"});
        EXPECT_EQ(del_component(entry, c.deleted), 0);
        EXPECT_EQ(names_of(entry), c.left) << c.deleted;
        EXPECT_EQ(del_component(entry, c.deleted), -1);
        free_entry(entry);
    }
}

TEST(CompGroupNames, DeleteShrinksOnceTwoStepsStandFree)
{
    // Asking for 33 names gives 48 slots. Ten are then filled by hand and the count is lowered,
    // which leaves 38 slots free without any deletion having had a chance to shrink the array.
    comp_group_entry_t *entry = get_new_comp_group_entry(33, "g");
    ASSERT_EQ(entry->capacity, 48u);
    for (uint32_t i = 0; i < 10; ++i)
        snprintf(entry->names[i], sizeof entry->names[i], "f%u", i);
    entry->count = 10;
    // At least 32 slots are free when the deletion starts, so the array shrinks to 16. f9, the
    // last name, takes the place of f0.
    EXPECT_EQ(del_component(entry, "f0"), 0);
    EXPECT_EQ(entry->capacity, 16u);
    EXPECT_EQ(entry->count, 9u);
    EXPECT_STREQ(entry->names[0], "f9");
    EXPECT_STREQ(entry->names[8], "f8");
    free_entry(entry);
}

TEST(CompGroupNames, DeleteFromSixteenSlotsNeverAllocates)
{
    comp_group_entry_t *entry = entry_with({"a", "b"});
    {
        // Sixteen slots can never have two steps of 16 free, so the name is removed in place and
        // the deletion succeeds while allocation fails.
        AllocFailure fail(1, true);
        EXPECT_EQ(del_component(entry, "a"), 0);
    }
    EXPECT_EQ(names_of(entry), std::vector<std::string>{"b"});
    EXPECT_EQ(entry->capacity, 16u);
    free_entry(entry);
}

TEST(CompGroupNames, FailedGrowthLeavesTheEntryAsItWas)
{
    comp_group_entry_t *entry = entry_with(numbered(16));
    // The old pointer is checked as well as the names: the entry must still own its first array,
    // because free_entry will release it.
    comp_group_feature_name_t *before = entry->names;
    {
        AllocFailure fail(1);
        EXPECT_EQ(add_component(entry, "f16"), -1);
    }
    EXPECT_EQ(entry->names, before);
    EXPECT_EQ(entry->capacity, 16u);
    EXPECT_EQ(names_of(entry), numbered(16));
    free_entry(entry);
}

TEST(CompGroupNames, FailedShrinkLeavesTheEntryAsItWas)
{
    comp_group_entry_t *entry = entry_with(numbered(33));
    ASSERT_EQ(entry->capacity, 48u);
    // The free slots are measured before the name is removed. The last deletion in this loop
    // starts with 17 names, so 48 - 17 = 31 are free and the array stays at 48.
    for (int i = 32; i >= 16; --i)
        ASSERT_EQ(del_component(entry, ("f" + std::to_string(i)).c_str()), 0);
    ASSERT_EQ(entry->capacity, 48u);  // 16 names in 48 slots: exactly two steps free
    {
        AllocFailure fail(1);
        // Now 48 - 16 = 32 slots are free and a shrink is due. When its allocation fails the name
        // is kept too, so -1 can mean out of memory as well as name not found.
        EXPECT_EQ(del_component(entry, "f3"), -1);
    }
    EXPECT_EQ(entry->capacity, 48u);
    EXPECT_EQ(names_of(entry), numbered(16));
    free_entry(entry);
}

TEST(CompGroupNames, OutOfMemoryOnCreationIsReported)
{
    struct Case {
        // The first allocation is the entry, the second its names array, and each has its own
        // message. Either failure yields null.
        uint64_t failing;
        const char *message;
    } cases[] = {{1, "Can't create feature group entry. Out of memory.\n"},
                 {2, "Can't create feature list. Out of memory.\n"}};
    for (const Case &c : cases) {
        AllocFailure fail(c.failing);
        CaptureStdout();
        EXPECT_EQ(get_new_comp_group_entry(3, "g"), nullptr);
        EXPECT_EQ(GetCapturedStdout(), c.message);
    }
}

TEST_F(CompGroupList, AddFindAndDeleteGroups)
{
    EXPECT_EQ(add_comp_group_entry(&list, "A"), 0);
    EXPECT_EQ(add_comp_group_entry(&list, "B"), 0);
    // New groups go in at the head, so this is B. Adding A again must leave both the head and the
    // count alone.
    comp_group_entry_t *head = list.head;
    EXPECT_EQ(add_comp_group_entry(&list, "A"), 0);  // present: nothing changes
    EXPECT_EQ(list.head, head);
    EXPECT_EQ(list.count, 2u);
    EXPECT_EQ(group_names(list), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(list.head->count, 0u);

    EXPECT_EQ(find_comp_group_by_name(&list, "A"), list.head->next);
    EXPECT_EQ(find_comp_group_by_name(&list, "a"), nullptr);

    EXPECT_EQ(del_comp_group_entry(&list, "C"), -1);
    // A is the last group and B, deleted next, is the head, so both ways of unlinking are covered.
    EXPECT_EQ(del_comp_group_entry(&list, "A"), 0);
    EXPECT_EQ(list.count, 1u);
    EXPECT_EQ(group_names(list), std::vector<std::string>{"B"});
    EXPECT_EQ(del_comp_group_entry(&list, "B"), 0);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.count, 0u);
}

TEST_F(CompGroupList, EditingNamesThroughTheList)
{
    ASSERT_EQ(add_comp_group_entry(&list, "A"), 0);
    EXPECT_EQ(add_comp_to_comp_group_entry(&list, "A", "aaa"), 0);
    EXPECT_EQ(add_comp_to_comp_group_entry(&list, "A", "snmp"), 0);
    // An unknown group is an error and isn't created on the way.
    EXPECT_EQ(add_comp_to_comp_group_entry(&list, "Z", "aaa"), -1);
    EXPECT_EQ(names_of(list.head), (std::vector<std::string>{"aaa", "snmp"}));
    EXPECT_EQ(del_comp_from_comp_group_entry(&list, "A", "ping"), -1);
    EXPECT_EQ(del_comp_from_comp_group_entry(&list, "Z", "aaa"), -1);
    EXPECT_EQ(del_comp_from_comp_group_entry(&list, "A", "aaa"), 0);
    EXPECT_EQ(names_of(list.head), std::vector<std::string>{"snmp"});
}

TEST_F(CompGroupList, OutOfMemoryWhenAddingAGroupChangesNothing)
{
    ASSERT_EQ(add_comp_group_entry(&list, "A"), 0);
    // The failure stays armed to the end of the test; the checks below only read the list.
    AllocFailure fail(1);
    CaptureStdout();
    EXPECT_EQ(add_comp_group_entry(&list, "B"), -1);
    EXPECT_EQ(GetCapturedStdout(), "Can't create feature group entry. Out of memory.\n");
    EXPECT_EQ(group_names(list), std::vector<std::string>{"A"});
    EXPECT_EQ(list.count, 1u);
}

TEST_F(CompGroupList, CopyReversesTheOrderAndKeepsTheNames)
{
    comp_group_list_t src;
    init_comp_group_list(&src);
    // Each insertion goes to the head, so adding B and then A gives A, B. The copy walks the
    // source from its head and inserts the same way, which turns the order round.
    add_new_comp_group_to_list(&src, entry_with({"snmp"}, "B"));
    add_new_comp_group_to_list(&src, entry_with({"aaa", "ping"}, "A"));
    ASSERT_EQ(group_names(src), (std::vector<std::string>{"A", "B"}));
    // A group already in the destination, which the copy has to discard and not merge.
    ASSERT_EQ(add_comp_group_entry(&list, "old"), 0);

    EXPECT_EQ(role_copy_comp_group_list(&list, &src), 0);
    EXPECT_EQ(group_names(list), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(list.count, 2u);
    EXPECT_EQ(names_of(list.head), std::vector<std::string>{"snmp"});
    EXPECT_EQ(names_of(list.head->next), (std::vector<std::string>{"aaa", "ping"}));
    // Because of the reversed order, the source of the first copied group is the second one in
    // src.
    EXPECT_NE(list.head->names, src.head->next->names);

    // An allocation failing half way leaves the destination empty.
    {
        // Each group takes two allocations, entry and names, so the third is the entry of the
        // second group. The group copied before it is dropped again.
        AllocFailure fail(3);
        CaptureStdout();
        EXPECT_EQ(role_copy_comp_group_list(&list, &src), -1);
        EXPECT_EQ(GetCapturedStdout(), "Can't create feature group entry. Out of memory.\n");
    }
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.count, 0u);

    ASSERT_EQ(role_copy_comp_group_list(&list, &src), 0);
    // A null source counts as an empty one: the destination is cleared and the call succeeds.
    EXPECT_EQ(role_copy_comp_group_list(&list, nullptr), 0);
    EXPECT_EQ(list.head, nullptr);
    cleanup_comp_group_list(&src);
}

TEST_F(CompGroupList, SystemGroupsAreBuiltFromTheCompiledTable)
{
    EXPECT_EQ(build_system_comp_group_list(&list), 0);
    ASSERT_EQ(group_names(list), std::vector<std::string>{"L3"});
    EXPECT_EQ(list.count, 1u);
    EXPECT_EQ(names_of(list.head), (std::vector<std::string>{"router-bgp", "router-eigrp", "router-isis",
                                                             "router-ospf", "router-rip"}));
}

TEST_F(CompGroupList, SystemGroupOutOfMemoryIsReported)
{
    AllocFailure fail(1);
    CaptureStdout();
    EXPECT_EQ(build_system_comp_group_list(&list), -1);
    // Two messages in a row, one from the creation of the entry and one from the builder that
    // called it; the second ends without a newline.
    EXPECT_EQ(GetCapturedStdout(), "Can't create feature group entry. Out of memory.\nCan't add comp group entry.");
    EXPECT_EQ(list.head, nullptr);
}

TEST(CompGroupInUse, AnyRuleNamingTheGroupCounts)
{
    role_list_t roles;
    init_role_list(&roles);
    EXPECT_EQ(role_is_comp_group_in_use(nullptr, "L3"), 0);
    role_entry_t *role = get_new_role_entry(10, "r", "", nullptr);
    // The same role names G1 as a feature and G2 as a group, so the lookup has to check the entity
    // type of a rule and not just its text.
    insert_role_rule_entry(role, get_new_rule_entry(1, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ_WRITE,
                                                    ROLE_RULE_ENTITY_FEATURE, "G1"));
    insert_role_rule_entry(role, get_new_rule_entry(2, ROLE_RULE_DENY, ROLE_RULE_TYPE_READ,
                                                    ROLE_RULE_ENTITY_FEATURE_GROUP, "G2"));
    // From here the list owns the role and, through it, both rules, so one cleanup of the list
    // releases them all.
    insert_role_entry(role, &roles);
    EXPECT_EQ(role_is_comp_group_in_use(&roles, "G2"), 1);  // named by a deny rule
    EXPECT_EQ(role_is_comp_group_in_use(&roles, "G1"), 0);  // a feature, not a group
    EXPECT_EQ(role_is_comp_group_in_use(&roles, "g2"), 0);
    cleanup_role_list(&roles);
}

TEST(CompGroupListNull, CleanupAcceptsNull) { EXPECT_EQ(cleanup_comp_group_list(nullptr), 0); }
