// Rule entries: construction by entity, ordered insertion, search, removal and copy.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "cli_system.h"
#include "common/alloc_testing.hpp"

namespace {

// Exercises the C rule interface by building roles and rules, changing them through one library
// call, and reading the list back from role->rules. The function here flattens that linked list
// into ids from head to tail, so one vector comparison covers order and length together. A rule
// that has been inserted goes with its role to cleanup_role_entry, while a rule never linked is
// released by the test with free(). Tests about equal ids compare pointers or texts as well, since
// ids alone cannot tell such rules apart.
std::vector<uint32_t> rule_ids(const role_entry_t *role)
{
    std::vector<uint32_t> ids;
    for (const rule_entry_t *r = role->rules; r != nullptr; r = r->next)
        ids.push_back(r->id);
    return ids;
}

// Gives back an unlinked rule, so the caller has to insert it into a role or free it. The text
// matters only to tests that must tell rules with equal ids apart.
rule_entry_t *command_rule(uint32_t id, const char *text = "show *")
{
    return get_new_rule_entry(id, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, text);
}

// Each test gets its own empty role with id 1. Rules inserted into it need no release in the test,
// because TearDown hands the whole role over.
class RoleRuleTest : public ::testing::Test {
protected:
    void SetUp() override { role = get_new_role_entry(1, "role", "", nullptr); }
    void TearDown() override { cleanup_role_entry(role); }
    role_entry_t *role = nullptr;
};

using InsertFn = int (*)(role_entry_t *, rule_entry_t *);
// The function pointer lets one test body run the three insert functions. ids_in is the order of
// the calls, ids_out the list expected from head to tail.
struct OrderCase {
    const char *name;
    InsertFn insert;
    std::vector<uint32_t> ids_in;
    std::vector<uint32_t> ids_out;
};
// Shown by name in test output.
void PrintTo(const OrderCase &c, std::ostream *os) { *os << c.name; }

class RuleOrder : public RoleRuleTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(RuleOrder, KeepsOrderAndCount)
{
    const OrderCase &c = GetParam();
    // ASSERT stops at the first refused insert, so the order check below never runs on a
    // half-built list.
    for (uint32_t id : c.ids_in)
        ASSERT_EQ(c.insert(role, command_rule(id)), 0);
    EXPECT_EQ(rule_ids(role), c.ids_out);
    EXPECT_EQ(role->rule_count, c.ids_in.size());
}

// The first two functions both keep the highest id at the head. In ascending_mixed, 3 goes in
// first, 1 becomes the head, 2 lands between them and 0 becomes the new head, giving 0, 1, 2, 3.
// In desc_unsigned, 0x80000000 must lead: read as a signed number it would be negative and end up
// behind 1.
INSTANTIATE_TEST_SUITE_P(
    Insertions, RuleOrder,
    ::testing::Values(
        OrderCase{"role_rule_entry", insert_role_rule_entry, {1, 2, 3}, {3, 2, 1}},
        OrderCase{"desc_id_order", insert_rule_entry_desc_id_order, {2, 3, 1, 5}, {5, 3, 2, 1}},
        OrderCase{"ascending_id_order", insert_rule_entry_ascending_id_order, {1, 2, 3}, {1, 2, 3}},
        OrderCase{"ascending_mixed", insert_rule_entry_ascending_id_order, {3, 1, 2, 0}, {0, 1, 2, 3}},
        OrderCase{"desc_unsigned", insert_role_rule_entry, {1, 0x80000000u, 7}, {0x80000000u, 7, 1}}),
    [](const ::testing::TestParamInfo<OrderCase> &info) { return std::string(info.param.name); });

// Among equal ids the earlier insert stays in front, whichever way the list is sorted. Copying a
// list depends on this too, as equal rules must keep their relative order.
TEST_F(RoleRuleTest, EqualIdsGoAfterThosePresentInBothOrders)
{
    rule_entry_t *a = command_rule(5, "a");
    rule_entry_t *b = command_rule(5, "b");
    insert_role_rule_entry(role, a);
    insert_role_rule_entry(role, command_rule(9));
    insert_role_rule_entry(role, b);
    EXPECT_EQ(rule_ids(role), (std::vector<uint32_t>{9, 5, 5}));
    // The ids read 9, 5, 5 whichever five comes first, so only the pointers show that a stayed
    // ahead of b.
    EXPECT_EQ(role->rules->next, a);
    EXPECT_EQ(a->next, b);

    role_entry_t *asc = get_new_role_entry(2, "asc", "", nullptr);
    rule_entry_t *c = command_rule(5, "c");
    rule_entry_t *d = command_rule(5, "d");
    insert_rule_entry_ascending_id_order(asc, c);
    insert_rule_entry_ascending_id_order(asc, command_rule(1));
    insert_rule_entry_ascending_id_order(asc, d);
    EXPECT_EQ(rule_ids(asc), (std::vector<uint32_t>{1, 5, 5}));
    EXPECT_EQ(c->next, d);
    cleanup_role_entry(asc);
}

TEST_F(RoleRuleTest, NullRuleIsRefused)
{
    insert_role_rule_entry(role, command_rule(1));
    EXPECT_EQ(insert_role_rule_entry(role, nullptr), -1);
    EXPECT_EQ(role->rule_count, 1u);
}

// The return code separates an empty list from a filled one, not a hit from a miss: -1 means there
// were no rules, while an unknown id in a filled list still gives 0.
TEST_F(RoleRuleTest, RemoveAndFind)
{
    EXPECT_EQ(remove_role_rule_entry(role, 1), -1);  // no rules
    rule_entry_t *out = nullptr;
    EXPECT_EQ(find_role_rule_entry_by_id(role, 1, &out), -1);
    for (uint32_t id : {1u, 2u, 3u})
        insert_role_rule_entry(role, command_rule(id));

    EXPECT_EQ(remove_role_rule_entry(role, 42), 0);
    EXPECT_EQ(role->rule_count, 3u);
    EXPECT_EQ(find_role_rule_entry_by_id(role, 2, &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->id, 2u);
    // The pointer is preset to rule 2 and the search for 42 leaves it so. A caller therefore has
    // to set its pointer to null beforehand and test it afterwards, because the return value of 0
    // is the same for a miss.
    rule_entry_t *kept = out;
    EXPECT_EQ(find_role_rule_entry_by_id(role, 42, &kept), 0);
    EXPECT_EQ(kept, out);

    // Rule 2 sits in the middle of 3, 2, 1, so its neighbours have to be joined. After this call
    // out and kept must not be followed any more.
    EXPECT_EQ(remove_role_rule_entry(role, 2), 0);
    EXPECT_EQ(rule_ids(role), (std::vector<uint32_t>{3, 1}));
    EXPECT_EQ(remove_role_rule_entry(role, 3), 0);  // the first rule
    EXPECT_EQ(rule_ids(role), (std::vector<uint32_t>{1}));
    EXPECT_EQ(role->rule_count, 1u);
}

// The entity decides what happens to the text: ALL drops it and leaves an empty string, COMMAND
// cuts it to 128 characters, and FEATURE stores it with zeros behind it.
TEST(RuleEntry, FieldsAndTextByEntity)
{
    rule_entry_t *all = get_new_rule_entry(1, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ, ROLE_RULE_ENTITY_ALL,
                                           "ignored text");
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->next, nullptr);
    EXPECT_EQ(all->id, 1u);
    EXPECT_EQ(all->perm, ROLE_RULE_PERMIT);
    EXPECT_EQ(all->type, ROLE_RULE_TYPE_READ);
    EXPECT_EQ(all->entity, ROLE_RULE_ENTITY_ALL);
    EXPECT_STREQ(all->rule_str, "");
    free(all);

    const std::string long_text(200, 'c');
    rule_entry_t *cmd = get_new_rule_entry2(2, ROLE_RULE_DENY, ROLE_RULE_TYPE_COMMAND,
                                            ROLE_RULE_ENTITY_COMMAND, long_text.c_str(), 77);
    ASSERT_NE(cmd, nullptr);
    // Of the 200 characters 128 remain. Building a std::string from rule_str also needs a
    // terminator right after them, so a missing one would show up as a longer string.
    EXPECT_EQ(std::string(cmd->rule_str), std::string(128, 'c'));
    free(cmd);

    rule_entry_t *feature = get_new_rule_entry(3, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ_WRITE,
                                               ROLE_RULE_ENTITY_FEATURE, "aaa");
    ASSERT_NE(feature, nullptr);
    EXPECT_STREQ(feature->rule_str, "aaa");
    // EXPECT_STREQ stops at the first zero, so the bytes from index 3, just past "aaa", to the end
    // of the array are checked one by one.
    for (size_t i = 3; i < sizeof feature->rule_str; ++i)
        ASSERT_EQ(feature->rule_str[i], '\0');
    free(feature);
}

// The OID form is binary data, not text. The sub-ids 1, 0 and 6 contain zero bytes in any byte
// order, so a copy that stopped at a zero would lose the rest of them.
TEST(RuleEntry, OidFormIsCopiedWholeWithItsZeroBytes)
{
    char oid[ROLE_RULE_STR_SIZE] = {};
    oid[0] = 3;
    const uint32_t subids[3] = {1, 0, 6};
    // The sub-ids start at offset 1, which is not aligned for uint32_t, hence memcpy instead of a
    // store through a cast pointer.
    std::memcpy(oid + 1, subids, sizeof subids);
    // Index 128 lies just past the 128 characters a command text may use. A non-zero byte there
    // proves that the OID copy neither stops at that limit nor writes a terminator over it.
    oid[128] = 0x5A;
    rule_entry_t *rule = get_new_rule_entry(4, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ, ROLE_RULE_ENTITY_OID, oid);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(std::memcmp(rule->rule_str, oid, sizeof oid), 0);
    free(rule);
}

TEST(RuleEntry, OutOfMemoryPrintsMessageAndReturnsNull)
{
    for (bool second : {false, true}) {
        testing::internal::CaptureStdout();
        rule_entry_t *rule;
        {
            // The inner block ends the forced failure before the checks run, as gtest may allocate
            // memory itself.
            cli::testing::AllocFailure fail(1);
            rule = second ? get_new_rule_entry2(1, 1, 3, 4, "x", 0) : get_new_rule_entry(1, 1, 3, 4, "x");
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Out of memory. Cannot create role rule entry out of msg.\n");
        EXPECT_EQ(rule, nullptr);
    }
}

TEST(RuleEntry, CopyEntryKeepsDestinationIdAndLink)
{
    rule_entry_t *src = get_new_rule_entry(9, ROLE_RULE_DENY, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND,
                                           "conf t ; *");
    rule_entry_t *dst = get_new_rule_entry(1, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ, ROLE_RULE_ENTITY_ALL, "");
    // A link to a stack object is fine here because only its address is compared, and free(dst)
    // releases the one entry without following next.
    rule_entry_t marker{};
    dst->next = &marker;
    EXPECT_EQ(copy_role_rule_entry(dst, src), 0);
    EXPECT_EQ(dst->id, 1u);
    EXPECT_EQ(dst->next, &marker);
    EXPECT_EQ(dst->perm, ROLE_RULE_DENY);
    EXPECT_EQ(dst->type, ROLE_RULE_TYPE_COMMAND);
    EXPECT_EQ(dst->entity, ROLE_RULE_ENTITY_COMMAND);
    EXPECT_EQ(std::memcmp(dst->rule_str, src->rule_str, sizeof src->rule_str), 0);
    EXPECT_EQ(copy_role_rule_entry(nullptr, src), -1);
    EXPECT_EQ(copy_role_rule_entry(dst, nullptr), -1);
    free(src);
    free(dst);
}

// The source list runs 1, 2, 3, 4 but the copy comes out as 4, 3, 2, 1, so the target's order does
// not follow the source's. The earlier rules 60 and 50 are gone: copying replaces, it does not
// merge.
TEST_F(RoleRuleTest, CopyRuleListReplacesRulesInDescendingOrder)
{
    role_entry_t *src = get_new_role_entry(2, "src", "", nullptr);
    for (uint32_t id : {1u, 2u, 3u, 4u})
        insert_rule_entry_ascending_id_order(src, command_rule(id));
    insert_role_rule_entry(role, command_rule(50));
    insert_role_rule_entry(role, command_rule(60));

    EXPECT_EQ(role_copy_rule_list(role, src), 0);
    EXPECT_EQ(rule_ids(role), (std::vector<uint32_t>{4, 3, 2, 1}));
    EXPECT_EQ(role->rule_count, src->rule_count);

    // A null source counts as an empty list: the call succeeds and leaves the role without rules.
    EXPECT_EQ(role_copy_rule_list(role, nullptr), 0);
    EXPECT_EQ(role->rules, nullptr);
    EXPECT_EQ(role->rule_count, 0u);
    cleanup_role_entry(src);
}

// The copy links rules arriving in list order without walking the list each time; whatever
// the source's order (descending, ascending, runs, equal ids, a list linked by hand), the
// copy is exactly what inserting each source rule in turn gives.
TEST_F(RoleRuleTest, CopyRuleListOrdersLikeInsertingEachRuleInTurn)
{
    // In the fourth list the texts r0 to r8 follow the positions. The copy must read 6 r5, 6 r6, 5
    // r0, 5 r1, 5 r2, 5 r4, 5 r8, 4 r3, 1 r7: ids descend and equal ids keep their source order.
    // In the last list 4294967295 has to come first, which again needs unsigned comparison.
    const std::vector<std::vector<uint32_t>> sources = {
        {9, 7, 7, 5, 3, 1},
        {1, 3, 5, 7, 9},
        {8, 6, 4, 9, 7, 5, 3, 10, 2, 2, 1},
        {5, 5, 5, 4, 5, 6, 6, 1, 5},
        {3, 12, 1, 1, 7, 0, 4294967295u, 7},
    };
    for (const auto &ids : sources) {
        // The source linked by hand in exactly this order; each rule's text tells it apart.
        role_entry_t *src = get_new_role_entry(2, "src", "", nullptr);
        // tail is the address of the link to fill next, first role->rules and then each rule's
        // next. The insert functions would sort the rules, so they are bypassed, and rule_count
        // has to be raised by hand.
        rule_entry_t **tail = &src->rules;
        for (size_t k = 0; k < ids.size(); ++k) {
            *tail = command_rule(ids[k], ("show r" + std::to_string(k)).c_str());
            tail = &(*tail)->next;
            ++src->rule_count;
        }
        role_entry_t *expected = get_new_role_entry(3, "expected", "", nullptr);
        for (const rule_entry_t *r = src->rules; r != nullptr; r = r->next)
            insert_role_rule_entry(expected, command_rule(r->id, r->rule_str));

        // The same role receives all five copies, so each round also checks that the previous
        // result is replaced.
        ASSERT_EQ(role_copy_rule_list(role, src), 0);
        std::vector<std::string> got, want;
        for (const rule_entry_t *r = role->rules; r != nullptr; r = r->next)
            got.push_back(std::to_string(r->id) + " " + r->rule_str);
        for (const rule_entry_t *r = expected->rules; r != nullptr; r = r->next)
            want.push_back(std::to_string(r->id) + " " + r->rule_str);
        EXPECT_EQ(got, want);
        EXPECT_EQ(role->rule_count, ids.size());
        cleanup_role_entry(expected);
        cleanup_role_entry(src);
    }
}

// The source holds 3, 2, 1 and the third allocation fails, so 3 and 2 are already linked. The call
// returns -1 without undoing them, and rule_count matches what is there.
TEST_F(RoleRuleTest, CopyRuleListFailureKeepsRulesCopiedSoFar)
{
    role_entry_t *src = get_new_role_entry(2, "src", "", nullptr);
    for (uint32_t id : {1u, 2u, 3u})
        insert_role_rule_entry(src, command_rule(id));
    testing::internal::CaptureStdout();
    int rc;
    {
        cli::testing::AllocFailure fail(3);
        rc = role_copy_rule_list(role, src);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Out of memory. Cannot create role rule entry out of msg.\n");
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(rule_ids(role), (std::vector<uint32_t>{3, 2}));
    EXPECT_EQ(role->rule_count, 2u);
    cleanup_role_entry(src);
}

TEST_F(RoleRuleTest, CopyRuleListCutsUnterminatedText)
{
    role_entry_t *src = get_new_role_entry(2, "src", "", nullptr);
    rule_entry_t *rule = command_rule(1);
    // Fills the array to its last byte and leaves no terminator. The copy must bound its read by
    // length and end its own text after 128 characters.
    std::memset(rule->rule_str, 'p', sizeof rule->rule_str);
    insert_role_rule_entry(src, rule);
    ASSERT_EQ(role_copy_rule_list(role, src), 0);
    EXPECT_EQ(std::string(role->rules->rule_str), std::string(128, 'p'));
    cleanup_role_entry(src);
}

TEST(RuleRelease, CleanupRuleListEmptiesRole)
{
    role_entry_t *role = get_new_role_entry(1, "r", "", nullptr);
    insert_role_rule_entry(role, command_rule(1));
    insert_role_rule_entry(role, command_rule(2));
    EXPECT_EQ(role_cleanup_rule_list(role), 0);
    EXPECT_EQ(role->rules, nullptr);
    EXPECT_EQ(role->rule_count, 0u);
    // Emptying a role that has no rules, or passing null, succeeds as well. The role itself
    // outlives the call and still needs cleanup_role_entry.
    EXPECT_EQ(role_cleanup_rule_list(role), 0);
    EXPECT_EQ(role_cleanup_rule_list(nullptr), 0);
    cleanup_role_entry(role);
}

}  // namespace
