// Role entries and role lists: order, search, removal, copy, release and out-of-memory paths.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "cli_system.h"
#include "common/alloc_testing.hpp"

namespace {

// Walks the next pointers and ignores the list's count, so a test that checks both notices when
// links and counter disagree.
std::vector<uint32_t> role_ids(const role_list_t &list)
{
    std::vector<uint32_t> ids;
    for (const role_entry_t *r = list.head; r != nullptr; r = r->next)
        ids.push_back(r->id);
    return ids;
}

std::vector<uint32_t> rule_ids(const role_entry_t *role)
{
    std::vector<uint32_t> ids;
    for (const rule_entry_t *r = role->rules; r != nullptr; r = r->next)
        ids.push_back(r->id);
    return ids;
}

// Each test starts with an initialised, empty list, and whatever it inserts belongs to that list.
// TearDown releases the entries, so a test must not free a role it got from add().
class RoleListTest : public ::testing::Test {
protected:
    void SetUp() override { init_role_list(&list); }
    void TearDown() override { cleanup_role_list(&list); }

    // The checks here are EXPECT and not ASSERT because gtest's ASSERT macros return without a
    // value and so need a void function. The returned pointer is a borrowed one, valid until the
    // role is removed or the list is cleaned up.
    role_entry_t *add(uint32_t id, const char *name = "r")
    {
        role_entry_t *role = get_new_role_entry(id, name, "d", nullptr);
        EXPECT_NE(role, nullptr);
        EXPECT_EQ(insert_role_entry(role, &list), 0);
        return role;
    }

    role_list_t list{};
};

TEST_F(RoleListTest, InsertKeepsAscendingIdOrderAndCount)
{
    add(20);
    add(10);
    add(30);
    EXPECT_EQ(role_ids(list), (std::vector<uint32_t>{10, 20, 30}));
    EXPECT_EQ(list.count, 3u);
    EXPECT_EQ(get_num_roles(&list), 3);
}

TEST_F(RoleListTest, EqualIdGoesAfterThoseAlreadyPresent)
{
    role_entry_t *first = add(10, "first");
    add(20);
    // The second role 10 has to pass the first one yet stop before 20, so equal ids keep their
    // insertion order. The pointer checks below prove this, since the ids alone look the same
    // either way.
    role_entry_t *second = add(10, "second");
    EXPECT_EQ(role_ids(list), (std::vector<uint32_t>{10, 10, 20}));
    EXPECT_EQ(list.head, first);
    EXPECT_EQ(first->next, second);
}

TEST_F(RoleListTest, IdsCompareUnsigned)
{
    // As signed 32-bit values, 0x80000000 and 0xFFFFFFFF would be negative and sort ahead of 1.
    // The expected order puts 1 first.
    add(0x80000000u);
    add(1);
    add(0xFFFFFFFFu);
    EXPECT_EQ(role_ids(list), (std::vector<uint32_t>{1, 0x80000000u, 0xFFFFFFFFu}));
}

TEST_F(RoleListTest, NullRoleIsRefusedAndListUnchanged)
{
    add(1);
    EXPECT_EQ(insert_role_entry(nullptr, &list), -1);
    EXPECT_EQ(list.count, 1u);
    EXPECT_EQ(get_num_roles(nullptr), 0);
}

TEST_F(RoleListTest, FindById)
{
    role_entry_t *out = nullptr;
    // An empty list gives -1, while an id missing from a filled list gives 0 further down. A
    // caller therefore can't take 0 to mean found and has to preset the out pointer and look at it
    // afterwards.
    EXPECT_EQ(find_role_entry_by_id(&list, 1, &out), -1);  // empty list
    role_entry_t *r2 = add(2);
    add(2);
    EXPECT_EQ(find_role_entry_by_id(&list, 2, &out), 0);
    EXPECT_EQ(out, r2);  // the first of equal ids
    // Starts as a valid pointer, not null, so that a search clearing its out argument on a miss
    // would be noticed.
    role_entry_t *sentinel = r2;
    EXPECT_EQ(find_role_entry_by_id(&list, 99, &sentinel), 0);
    EXPECT_EQ(sentinel, r2);  // untouched when absent
}

TEST_F(RoleListTest, FindByNameIsExactAndCaseSensitive)
{
    // The address 0x1 is just a recognisable marker and is not dereferenced. Searching an empty
    // list by name returns 0, unlike the search by id, which returns -1.
    role_entry_t *out = reinterpret_cast<role_entry_t *>(0x1);
    EXPECT_EQ(find_role_entry_by_name(&list, "admin", &out), 0);
    EXPECT_EQ(out, reinterpret_cast<role_entry_t *>(0x1));  // empty list: untouched
    role_entry_t *admin = add(5, "admin");
    out = nullptr;
    EXPECT_EQ(find_role_entry_by_name(&list, "Admin", &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(find_role_entry_by_name(&list, "adm", &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(find_role_entry_by_name(&list, "admin", &out), 0);
    EXPECT_EQ(out, admin);
}

TEST_F(RoleListTest, FindByNameNeverReadsPastAnUnterminatedName)
{
    role_entry_t *role = add(1);
    // Overwrites the whole array, terminator included. A comparison without a bound would run on
    // into the description "d" and wrongly match the name followed by "d", which is the first
    // search below.
    std::memset(role->name, 'x', sizeof role->name);  // no NUL: the description follows
    std::string full(sizeof role->name, 'x');
    role_entry_t *out = nullptr;
    find_role_entry_by_name(&list, (full + "d").c_str(), &out);
    EXPECT_EQ(out, nullptr);
    // A name that fills the field exactly must still be found although no terminator follows it.
    find_role_entry_by_name(&list, full.c_str(), &out);
    EXPECT_EQ(out, role);
}

TEST_F(RoleListTest, RemoveFirstMatchOnly)
{
    EXPECT_EQ(remove_role_entry(&list, 1), -1);  // empty list
    add(1, "a");
    add(2, "b");
    add(2, "c");
    add(3, "d");
    // Removing an absent id from a filled list also returns 0, so the unchanged count is what
    // shows that nothing was taken out.
    EXPECT_EQ(remove_role_entry(&list, 99), 0);
    EXPECT_EQ(list.count, 4u);
    EXPECT_EQ(remove_role_entry(&list, 2), 0);
    EXPECT_EQ(role_ids(list), (std::vector<uint32_t>{1, 2, 3}));
    // Both candidates had id 2, so only the name tells which went: "b", the earlier one, is gone
    // and "c" has moved up behind the head.
    EXPECT_STREQ(list.head->next->name, "c");
    EXPECT_EQ(list.count, 3u);
    EXPECT_EQ(remove_role_entry(&list, 1), 0);  // the head
    EXPECT_EQ(role_ids(list), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(list.count, 2u);
}

TEST_F(RoleListTest, CleanupTwiceIsHarmless)
{
    add(1);
    add(2);
    // Cleanup resets head and count as well as freeing the entries, which is why a second call
    // finds nothing to free. TearDown then makes a further call on the same list.
    EXPECT_EQ(cleanup_role_list(&list), 0);
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(cleanup_role_list(&list), 0);
    EXPECT_EQ(cleanup_role_list(nullptr), 0);
    EXPECT_EQ(cleanup_role_entry(nullptr), 0);
}

// No list owns the role here, so the test has to release it itself with cleanup_role_entry.
// Passing null as the scope selects the defaults checked below.
TEST(RoleEntry, NewRoleIsUnrestrictedWithFullSetsAndNoRules)
{
    role_entry_t *role = get_new_role_entry(7, "ops", "operators", nullptr);
    ASSERT_NE(role, nullptr);
    EXPECT_EQ(role->next, nullptr);
    EXPECT_EQ(role->id, 7u);
    EXPECT_STREQ(role->name, "ops");
    EXPECT_STREQ(role->description, "operators");
    EXPECT_EQ(role->attr.attr_type, ATTR_NONE);
    vsan_bitset_t full;
    vsan_bitset_init(&full);
    vsan_bitset_fill(&full);
    EXPECT_NE(vsan_bitset_subset(&full, &role->attr.vsan_set), 0);
    // ASSERT stops at the first wrong byte instead of reporting a failure for each remaining byte
    // of the mask.
    for (uint8_t b : role->attr.vlan_mask)
        ASSERT_EQ(b, 0xFF);
    EXPECT_EQ(role->attr.intf_list.policy, 0u);
    EXPECT_EQ(role->attr.intf_list.slot_count, 93u);
    EXPECT_EQ(role->rule_count, 0u);
    EXPECT_EQ(role->rules, nullptr);
    cleanup_role_entry(role);
}

TEST(RoleEntry, TextsAreTruncatedAndNullTextsAreEmpty)
{
    // Both texts are longer than their fields: 40 characters come back as 31 and 200 as 127, each
    // still terminated.
    const std::string name(40, 'n');
    const std::string descr(200, 'd');
    role_entry_t *role = get_new_role_entry(1, name.c_str(), descr.c_str(), nullptr);
    ASSERT_NE(role, nullptr);
    EXPECT_EQ(std::string(role->name), std::string(31, 'n'));
    EXPECT_EQ(std::string(role->description), std::string(127, 'd'));
    cleanup_role_entry(role);

    role = get_new_role_entry(2, nullptr, nullptr, nullptr);
    ASSERT_NE(role, nullptr);
    EXPECT_STREQ(role->name, "");
    EXPECT_STREQ(role->description, "");
    cleanup_role_entry(role);
}

TEST(RoleEntry, ScopeGivenIsCopiedDeeply)
{
    role_attr_table_t scope;
    init_role_attribute_table(&scope);
    scope.attr_type = ATTR_INTF | ATTR_VLAN;
    scope.vlan_mask[0] = 0x40;
    scope.intf_list.policy = 1;
    // This entry is reached through a pointer, so it is where a shallow copy would show.
    scope.intf_list.slots[3] = get_new_intf_list_entry(4);
    scope.intf_list.slots[3]->count = 1;
    scope.intf_list.slots[3]->pairs[0] = {100, 200};

    role_entry_t *role = get_new_role_entry(1, "r", "d", &scope);
    ASSERT_NE(role, nullptr);
    EXPECT_EQ(role->attr.attr_type, ATTR_INTF | ATTR_VLAN);
    EXPECT_EQ(role->attr.vlan_mask[0], 0x40);
    EXPECT_EQ(role->attr.vlan_mask[1], 0x00);  // the scope's mask, not the full one
    ASSERT_NE(role->attr.intf_list.slots[3], nullptr);
    // The addresses must differ while the contents compare equal, for which role_cmp_intf_list
    // gives 1. Were the entry shared, the two cleanup calls at the end would both release it.
    EXPECT_NE(role->attr.intf_list.slots[3], scope.intf_list.slots[3]);
    EXPECT_EQ(role_cmp_intf_list(&role->attr.intf_list, &scope.intf_list), 1);
    cleanup_role_attribute_table(&scope);
    cleanup_role_entry(role);
}

TEST(RoleEntry, OutOfMemoryPrintsMessageAndReturnsNull)
{
    testing::internal::CaptureStdout();
    role_entry_t *role;
    {
        // The braces end the simulated failure before the captured text is fetched and compared,
        // so it covers the creation call alone.
        cli::testing::AllocFailure fail(1);
        role = get_new_role_entry(1, "r", "d", nullptr);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Out of memory. Cannot create new role entry.\n");
    EXPECT_EQ(role, nullptr);
}

// ---- copying role lists ----

class RoleListCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        init_role_list(&src);
        init_role_list(&dst);
        // Id 2 goes in before id 1, yet the source ends up as 1, 2. Role "one" is therefore
        // src.head and the first to be copied.
        for (uint32_t id : {2u, 1u}) {
            role_entry_t *role = get_new_role_entry(id, id == 1 ? "one" : "two", "descr", nullptr);
            role->attr.vrf_list.policy = 1;
            for (uint32_t rule = 1; rule <= 3; ++rule)
                insert_rule_entry_ascending_id_order(
                    role, get_new_rule_entry(rule, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_COMMAND,
                                             ROLE_RULE_ENTITY_COMMAND, "show *"));
            // From here src owns the role together with its three rules, and TearDown releases
            // them through the list.
            insert_role_entry(role, &src);
        }
    }
    void TearDown() override
    {
        cli::testing::AllocFailure off(0);
        cleanup_role_list(&src);
        cleanup_role_list(&dst);
    }
    role_list_t src{};
    role_list_t dst{};
};

TEST_F(RoleListCopyTest, CopyReplacesDestinationAndPutsRulesInDescendingOrder)
{
    // Gives the destination earlier content, so the expected ids 1, 2 also prove that role 9 was
    // dropped and not merged.
    role_entry_t *old = get_new_role_entry(9, "old", "", nullptr);
    insert_role_entry(old, &dst);
    ASSERT_EQ(rule_ids(src.head), (std::vector<uint32_t>{1, 2, 3}));

    EXPECT_EQ(role_copy_role_list(&dst, &src), 0);
    EXPECT_EQ(role_ids(dst), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(dst.count, 2u);
    for (const role_entry_t *r = dst.head; r != nullptr; r = r->next) {
        // The source holds the rules as 1, 2, 3 and the copy as 3, 2, 1, so code that depends on
        // rule order can't treat a copy as identical to its source.
        EXPECT_EQ(rule_ids(r), (std::vector<uint32_t>{3, 2, 1}));
        EXPECT_EQ(r->rule_count, 3u);
        EXPECT_EQ(r->attr.vrf_list.policy, 1u);
        EXPECT_STREQ(r->rules->rule_str, "show *");
    }
    EXPECT_STREQ(dst.head->name, "one");
    EXPECT_NE(dst.head, src.head);
}

TEST_F(RoleListCopyTest, NullSourceEmptiesDestination)
{
    // Fills the destination first, as otherwise the empty result would prove nothing. A null
    // source counts as success and returns 0.
    ASSERT_EQ(role_copy_role_list(&dst, &src), 0);
    EXPECT_EQ(role_copy_role_list(&dst, nullptr), 0);
    EXPECT_EQ(dst.count, 0u);
    EXPECT_EQ(dst.head, nullptr);
}

TEST_F(RoleListCopyTest, UnterminatedSourceTextsAreCutNotOverread)
{
    // Neither text has a terminator now. The copy keeps 31 and 127 characters and ends each with
    // its own terminator.
    std::memset(src.head->name, 'x', sizeof src.head->name);
    std::memset(src.head->description, 'y', sizeof src.head->description);
    ASSERT_EQ(role_copy_role_list(&dst, &src), 0);
    EXPECT_EQ(std::string(dst.head->name), std::string(31, 'x'));
    EXPECT_EQ(std::string(dst.head->description), std::string(127, 'y'));
}

// Allocation order of a copy of this source: role 1, its 3 rules, role 2, its 3 rules.
struct CopyFailureCase {
    const char *what;
    // Counted from 1 within the copy. Role 1 is allocation 1 and its rules are 2 to 4; role 2 is 5
    // and its rules are 6 to 8. So 3 hits the second rule of role 1, and 8 the very last step.
    uint64_t failing_allocation;
    const char *message;
};
// Shown by name in test output.
void PrintTo(const CopyFailureCase &c, std::ostream *os) { *os << c.what; }

// RoleListCopyTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class RoleListCopyFailure : public RoleListCopyTest,
                            public ::testing::WithParamInterface<CopyFailureCase> {};

TEST_P(RoleListCopyFailure, ReleasesDestinationAndFails)
{
    const CopyFailureCase &c = GetParam();
    testing::internal::CaptureStdout();
    int rc;
    {
        // Created after SetUp has built the source, so those allocations don't shift the
        // numbering.
        cli::testing::AllocFailure fail(c.failing_allocation);
        rc = role_copy_role_list(&dst, &src);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    EXPECT_EQ(rc, -1);
    // Nothing partial may remain. When allocation 8 fails, role 1 and most of role 2 have been
    // copied, and the destination must still end up empty.
    EXPECT_EQ(dst.count, 0u);
    EXPECT_EQ(dst.head, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Allocations, RoleListCopyFailure,
    ::testing::Values(
        CopyFailureCase{"first_role", 1, "Out of memory. Cannot create new role entry.\n"},
        CopyFailureCase{"rule_of_first_role", 3, "Out of memory. Cannot create role rule entry out of msg.\n"},
        CopyFailureCase{"second_role", 5, "Out of memory. Cannot create new role entry.\n"},
        CopyFailureCase{"last_rule", 8, "Out of memory. Cannot create role rule entry out of msg.\n"}),
    [](const ::testing::TestParamInfo<CopyFailureCase> &info) { return std::string(info.param.what); });

}  // namespace
