// Role-list message: golden byte layouts, round trips, reader and writer flags, and the
// reader's refusal of malformed messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/alloc_testing.hpp"
#include "messages_fixture.hpp"

using namespace msgtest;

namespace {

// A role with every part of a scope: VSANs, VLANs, two interface slots, three VRF entries of
// which the middle one was cleared.
role_entry_t *scoped_role(uint32_t id = 42)
{
    role_entry_t *r = make_role(id, "scoped", "a role with a scope",
                                {{3, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, "show *"},
                                 {1, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ, ROLE_RULE_ENTITY_ALL, ""}});
    role_attr_table_t &t = r->attr;
    // ATTR_VLAN is left out although the mask is filled below: once attr_type is nonzero the block
    // carries the mask regardless, and the golden test compares it.
    t.attr_type = ATTR_VSAN | ATTR_INTF | ATTR_VRF;
    vsan_bitset_init(&t.vsan_set);
    vsan_bitset_add(&t.vsan_set, 10);
    vsan_bitset_add(&t.vsan_set, 4000);
    std::memset(t.vlan_mask, 0, sizeof t.vlan_mask);
    // The bits run from the most significant one: VLAN v is bit 0x80 >> (v % 8) of byte v / 8.
    // VLAN 1 gives byte 0 and 0x40; VLAN 4095 gives byte 511 and 0x01.
    t.vlan_mask[0] = 0x40;    // VLAN 1
    t.vlan_mask[511] = 0x01;  // VLAN 4095
    t.intf_list.policy = 1;
    // Two pairs here and one in slot 5 make records of 24 and 16 bytes. The offset constants of
    // the malformed-message tests depend on these numbers.
    add_intf_slot(t, 1, {{0x1000, 0x1003}, {0x1010, 0x1010}});
    add_intf_slot(t, 5, {{0x5000, 0x5fff}});
    set_vrfs(t, 1, {"red", "", "green"});
    return r;
}

// No scope and two rules, so its record takes 176 + 2 * 148 = 472 bytes, a size that several tests
// state literally.
role_entry_t *plain_role(uint32_t id = 7, const char *name = "admin")
{
    return make_role(id, name, "plain role",
                     {{2, ROLE_RULE_DENY, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, "show running-config *"},
                      {1, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ_WRITE, ROLE_RULE_ENTITY_ALL, ""}});
}

// Encodes one role in full. A failed conversion is reported here and gives an empty vector, since
// m.data stays null.
std::vector<uint8_t> encode(const role_entry_t *role)
{
    Msg m;
    EXPECT_EQ(0, convert_role_entry_to_msg(role, &m.data, &m.size, 0));
    return m.bytes();
}

// The same for a list; flags choose the built-in roles that the writer appends.
std::vector<uint8_t> encode(const role_list_t *list, uint32_t flags = 0)
{
    Msg m;
    EXPECT_EQ(0, convert_role_list_to_msg2(list, &m.data, &m.size, flags));
    return m.bytes();
}

// Ids of the records of a message, in message order.
std::vector<uint32_t> message_ids(const std::vector<uint8_t> &msg)
{
    std::vector<uint32_t> ids;
    size_t at = 0;
    while (at < msg.size()) {
        role_entry_t *r = nullptr;
        // The reader returns the number of bytes it used, which is the step to the next record.
        // Zero or a negative result ends the walk, so a damaged tail cannot loop forever but shows
        // up as missing ids.
        int32_t used = build_role_entry_from_msg2(msg.data() + at, uint32_t(msg.size() - at), &r, 0);
        if (used <= 0)
            break;
        ids.push_back(r->id);
        cleanup_role_entry(r);
        at += size_t(used);
    }
    return ids;
}

// Clears the allocation bookkeeping after each test, as several tests here count allocations or
// make them fail.
class RoleListMessage : public ::testing::Test {
protected:
    void TearDown() override { cli_alloc_reset(); }
};

// ---- golden layouts ----------------------------------------------------------------------

TEST_F(RoleListMessage, RoleWithoutScopeHasHeaderAndRulesOnly)
{
    RolePtr role(plain_role());
    Layout want;
    // With attr_type 0 no scope block follows, so the rules start right at 176.
    want.role_header(7, "admin", "plain role", 0, 2);
    want.rule(2, ROLE_RULE_DENY, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, "show running-config *");
    want.rule(1, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ_WRITE, ROLE_RULE_ENTITY_ALL, "");
    // Checks the hand-built layout itself, so that a mistake in the helper is not blamed on the
    // writer.
    ASSERT_EQ(want.size(), 176u + 2 * 148u);
    EXPECT_EQ(encode(role.get()), want.b);
    EXPECT_EQ(get_role_entry_msg_size(role.get(), 0), 472u);
}

// Pins the order of the parts: header, scope block, interface records by slot, VRF slots, rules.
// In bytes that is 176 + 1052 + 24 + 16 + 120 + 296 = 1684.
TEST_F(RoleListMessage, RoleWithScopeCarriesInterfaceRecordsAndVrfArea)
{
    RolePtr role(scoped_role());
    const role_attr_table_t &t = role->attr;
    Layout want;
    want.role_header(42, "scoped", "a role with a scope", ATTR_VSAN | ATTR_INTF | ATTR_VRF, 2);
    want.attr_block(ATTR_VSAN | ATTR_INTF | ATTR_VRF, t.vsan_set, t.vlan_mask, 1, 2, 1, 3);
    want.intf_record(1, {{0x1000, 0x1003}, {0x1010, 0x1010}});
    want.intf_record(5, {{0x5000, 0x5fff}});
    // Used entries come first, so green moves from index 2 up to the second slot.
    want.vrf_slot("red");
    want.vrf_slot("green");
    want.vrf_slot("");  // the cleared entry stays counted, as a zero slot at the end
    want.rule(3, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, "show *");
    want.rule(1, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ, ROLE_RULE_ENTITY_ALL, "");
    EXPECT_EQ(encode(role.get()), want.b);

    RoleList list;
    // The list takes the role over, hence release(). A list message has no header of its own, so
    // one role gives the same bytes either way.
    insert_role_entry(role.release(), list.get());
    EXPECT_EQ(encode(list.get()), want.b);
    EXPECT_EQ(get_role_list_msg_size(list.get()), want.size());
}

// One slot with two pairs takes 8 + 2 * 8 = 24 bytes and one VRF 40, so the scope is 1116 bytes
// and the whole role, which has no rules, 1292.
TEST_F(RoleListMessage, SizesFollowTheRecords)
{
    RolePtr role(make_role(1, "r", "d"));
    role->attr.attr_type = ATTR_INTF;
    add_intf_slot(role->attr, 1, {{1, 2}, {5, 6}});
    set_vrfs(role->attr, 1, {"blue"});
    EXPECT_EQ(get_intf_list_msg_size(&role->attr.intf_list), 24u);
    EXPECT_EQ(get_vrf_list_msg_size(&role->attr.vrf_list), 40u);
    EXPECT_EQ(get_attr_table_msg_size(role.get()), 1052u + 24u + 40u);
    EXPECT_EQ(get_role_entry_msg_size(role.get(), 0), 176u + 1052u + 24u + 40u);
    // A last argument of 1 asks for the header alone, whatever scope or rules the role has.
    EXPECT_EQ(get_role_entry_msg_size(role.get(), 1), 176u);
    // Counts the slots that hold an entry, not the pairs in them: two pairs in one slot count as
    // one.
    EXPECT_EQ(get_effective_intf_entry_count(&role->attr.intf_list), 1u);
    EXPECT_EQ(role_entry_msg_wrapper_size, 176u);
    EXPECT_EQ(rule_entry_msg_wrapper_size, 148u);
    EXPECT_EQ(attr_table_msg_wrapper_size, 1052u);
    EXPECT_EQ(intf_entry_msg_wrapper_size, 8u);
    EXPECT_EQ(vrf_entry_msg_wrapper_size, 40u);
}

TEST_F(RoleListMessage, HeaderOnlyAndCallerBufferWriteTheSameBytes)
{
    RolePtr role(scoped_role());
    const std::vector<uint8_t> full = encode(role.get());

    Msg header;
    ASSERT_EQ(0, convert_role_entry_to_msg(role.get(), &header.data, &header.size, 1));
    ASSERT_EQ(header.size, 176u);
    // The shortened form still states the role's attr_type and rule count, although neither scope
    // nor rules follow. It must therefore not be read as a complete record.
    EXPECT_EQ(0, std::memcmp(header.data, full.data(), 176));

    // The 0xAA filling would show any padding byte that the writer skips; a freshly allocated
    // buffer might hide that.
    std::vector<uint8_t> mine(full.size(), 0xAA);
    uint8_t *buf = mine.data();
    uint32_t size = 0;
    // Reset here so that the allocations of the two conversions above are not counted.
    cli_alloc_reset();
    ASSERT_EQ(0, convert_role_entry_to_msg(role.get(), &buf, &size, 0));
    EXPECT_EQ(cli_alloc_count(), 0u) << "a caller's buffer is written in place";
    EXPECT_EQ(buf, mine.data());
    EXPECT_EQ(mine, full);
}

TEST_F(RoleListMessage, EmptyListAndEmptyMessage)
{
    RoleList list;
    Msg m;
    ASSERT_EQ(0, convert_role_list_to_msg(list.get(), &m.data, &m.size));
    EXPECT_EQ(m.size, 0u);
    // A valid pointer with length 0 is an empty message and succeeds, unlike the null pointer
    // below. The array has one element because C++ has no arrays of size zero.
    const uint8_t none[1] = {0};
    EXPECT_EQ(0, build_role_list_from_msg(none, 0, list.get()));
    EXPECT_EQ(list.list.count, 0u);
    EXPECT_EQ(-1, build_role_list_from_msg(nullptr, 10, list.get()));
}

// ---- round trips -----------------------------------------------------------------------

TEST_F(RoleListMessage, EveryRuleKindAndScopeSurvivesARoundTrip)
{
    RoleList src;
    // Covers each entity kind, plus a command text of 128 characters, the longest that the reader
    // keeps.
    role_entry_t *kinds = make_role(
        1, "all-kinds", "one rule of each kind",
        {{1, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ, ROLE_RULE_ENTITY_ALL, ""},
         {2, ROLE_RULE_DENY, ROLE_RULE_TYPE_READ_WRITE, ROLE_RULE_ENTITY_FEATURE, "aaa"},
         {3, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ, ROLE_RULE_ENTITY_FEATURE_GROUP, "L3"},
         {4, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, "config t ; interface * ; ip access-group *"},
         {5, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_ACCESS_SCOPE, ROLE_RULE_ENTITY_SCOPE_SHOW, "*"},
         {6, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_ACCESS_SCOPE, ROLE_RULE_ENTITY_SCOPE_CONFIG, "interface"},
         {7, ROLE_RULE_DENY, ROLE_RULE_TYPE_ACCESS_SCOPE, ROLE_RULE_ENTITY_SCOPE_CLEAR, "counters"},
         {8, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_ACCESS_SCOPE, ROLE_RULE_ENTITY_SCOPE_DEBUG, "*"},
         {9, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_ACCESS_SCOPE, ROLE_RULE_ENTITY_SCOPE_EXEC, "copy"},
         {11, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, std::string(128, 'x')}});
    // Puts a wildcard next to the largest subidentifier, so the round trip shows that the two stay
    // distinct. The value also holds NUL bytes in the middle of the text field.
    insert_role_rule_entry(kinds, make_oid_rule(10, {1, 3, 6, -1, 0xFFFFFFFF}));
    insert_role_entry(kinds, src.get());
    insert_role_entry(scoped_role(20000), src.get());
    // 31 and 127 characters are the longest name and description that the reader keeps whole.
    insert_role_entry(make_role(3, std::string(31, 'n').c_str(), std::string(127, 'd').c_str()), src.get());
    role_entry_t *all_vlans = make_role(4, "vlans", "restricted to no vlan");
    // A nonzero attr_type makes the writer send the block, so the empty mask has to come back
    // empty. Without the flag the role would be read back with every VLAN allowed.
    all_vlans->attr.attr_type = ATTR_VLAN;
    std::memset(all_vlans->attr.vlan_mask, 0, sizeof all_vlans->attr.vlan_mask);
    insert_role_entry(all_vlans, src.get());

    // Two checks complement each other: the structural one points at the field that differs, and
    // encoding again catches differences that it does not look at.
    const std::vector<uint8_t> first = encode(src.get());
    RoleList back;
    ASSERT_EQ(0, build_role_list_from_msg(first.data(), uint32_t(first.size()), back.get()));
    expect_same_list(src.get(), back.get());
    EXPECT_EQ(encode(back.get()), first) << "a decoded list encodes to the same bytes";
}

// A record without a scope block has to decode to full sets, not zeroed ones. Zeros would turn an
// unrestricted role into one that may use no VSAN and no VLAN.
TEST_F(RoleListMessage, DecodedRoleWithoutScopeIsUnrestricted)
{
    RolePtr role(plain_role());
    const std::vector<uint8_t> msg = encode(role.get());
    RoleList back;
    ASSERT_EQ(0, build_role_list_from_msg(msg.data(), uint32_t(msg.size()), back.get()));
    const role_entry_t *r = back.at(0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->attr.attr_type, 0u);
    EXPECT_TRUE(vsan_bitset_is_full(&r->attr.vsan_set));
    EXPECT_EQ(std::vector<uint8_t>(r->attr.vlan_mask, r->attr.vlan_mask + 512), std::vector<uint8_t>(512, 0xFF));
    EXPECT_EQ(r->attr.intf_list.policy, 0u);
    EXPECT_EQ(rule_ids(r), (std::vector<uint32_t>{2, 1}));
}

// The message carries counts but no capacities, so the reader picks them: two pairs get an entry
// of 32 and three VRFs an area of 16.
TEST_F(RoleListMessage, DecodedScopeHoldsItsEntriesWithTheirCapacities)
{
    RolePtr role(scoped_role());
    const std::vector<uint8_t> msg = encode(role.get());
    RoleList back;
    ASSERT_EQ(0, build_role_list_from_msg(msg.data(), uint32_t(msg.size()), back.get()));
    const role_attr_table_t &t = back.at(0)->attr;
    EXPECT_EQ(t.attr_type, ATTR_VSAN | ATTR_INTF | ATTR_VRF);
    EXPECT_TRUE(vsan_bitset_test(&t.vsan_set, 10));
    EXPECT_TRUE(vsan_bitset_test(&t.vsan_set, 4000));
    EXPECT_FALSE(vsan_bitset_test(&t.vsan_set, 11));
    EXPECT_EQ(t.vlan_mask[0], 0x40);
    EXPECT_EQ(t.vlan_mask[511], 0x01);
    ASSERT_NE(t.intf_list.slots[1], nullptr);
    EXPECT_EQ(t.intf_list.slots[1]->capacity, 32u);
    EXPECT_EQ(t.intf_list.slots[1]->count, 2u);
    EXPECT_EQ(t.intf_list.slots[1]->pairs[1].first, 0x1010u);
    ASSERT_NE(t.intf_list.slots[5], nullptr);
    EXPECT_EQ(t.intf_list.slots[5]->pairs[0].last, 0x5fffu);
    EXPECT_EQ(t.vrf_list.policy, 1u);
    EXPECT_EQ(t.vrf_list.count, 3u);
    EXPECT_EQ(t.vrf_list.capacity, 16u);
    EXPECT_NE(t.vrf_list.entries[0].in_use, 0u);
    EXPECT_STREQ(t.vrf_list.entries[0].name, "red");
    // This was entry 2 of the source role; packing by the writer made it entry 1.
    EXPECT_NE(t.vrf_list.entries[1].in_use, 0u);
    EXPECT_STREQ(t.vrf_list.entries[1].name, "green");
    EXPECT_EQ(t.vrf_list.entries[2].in_use, 0u) << "the cleared slot comes last";
}

// The same message is read with and without the flag. By default the rules end up highest id
// first, which is sorting and not mere reversal: other tests send 2, 1 and get 2, 1 back.
TEST_F(RoleListMessage, ReaderRuleOrderFlag)
{
    RolePtr role(make_role(9, "asc", "rules kept ascending"));
    // The ascending insert is used so that the message holds 1, 2, 3 and both results differ in a
    // visible way.
    for (uint32_t id : {1u, 2u, 3u})
        insert_rule_entry_ascending_id_order(role.get(), get_new_rule_entry(id, 1, 1, 5, ""));
    const std::vector<uint8_t> msg = encode(role.get());  // rules 1, 2, 3 in message order
    RoleList desc, asc;
    ASSERT_EQ(0, build_role_list_from_msg2(msg.data(), uint32_t(msg.size()), desc.get(), 0));
    ASSERT_EQ(0, build_role_list_from_msg2(msg.data(), uint32_t(msg.size()), asc.get(), ROLE_MSG_READ_RULES_ASCENDING));
    EXPECT_EQ(rule_ids(desc.at(0)), (std::vector<uint32_t>{3, 2, 1}));
    EXPECT_EQ(rule_ids(asc.at(0)), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(asc.at(0)->rule_count, 3u);
}

// The flag keeps ids from 10000 to 20000, both ends included, and skips the others without an
// error. The two ids with the top bit set drop out; in the unfiltered list they come last, so the
// list orders ids as unsigned.
TEST_F(RoleListMessage, ReaderIdRangeFlagComparesSignedIds)
{
    const std::vector<uint32_t> ids = {9999, 10000, 15000, 20000, 20001, 0x80000000u + 15000, 0xFFFFFFFFu, 5};
    Layout msg;
    // Bare headers with no scope and no rules are complete records of 176 bytes, so they can
    // simply follow one another.
    for (uint32_t id : ids)
        msg.role_header(id, "r", "", 0, 0);
    RoleList all, ranged;
    ASSERT_EQ(0, build_role_list_from_msg2(msg.b.data(), uint32_t(msg.size()), all.get(), 0));
    ASSERT_EQ(0, build_role_list_from_msg2(msg.b.data(), uint32_t(msg.size()), ranged.get(), ROLE_MSG_READ_ID_RANGE));
    EXPECT_EQ(role_ids(all.get()),
              (std::vector<uint32_t>{5, 9999, 10000, 15000, 20000, 20001, 0x80000000u + 15000, 0xFFFFFFFFu}));
    EXPECT_EQ(role_ids(ranged.get()), (std::vector<uint32_t>{10000, 15000, 20000}));
    EXPECT_EQ(ranged.list.count, 3u);
}

// Each role read is put in its place among those present: 5, 15 joined by 20, 1, 15, 10, 30 gives
// 1, 5, 10, 15, 15, 20, 30. Existing roles are neither replaced nor merged, even when the id is
// the same.
TEST_F(RoleListMessage, RolesJoinAListInIdOrderAfterTheRolesItHolds)
{
    RoleList list;
    insert_role_entry(make_role(15, "old-15", ""), list.get());
    insert_role_entry(make_role(5, "old-5", ""), list.get());
    Layout msg;
    for (uint32_t id : {20u, 1u, 15u, 10u, 30u})
        msg.role_header(id, "new", "", 0, 0);
    ASSERT_EQ(0, build_role_list_from_msg(msg.b.data(), uint32_t(msg.size()), list.get()));
    EXPECT_EQ(role_ids(list.get()), (std::vector<uint32_t>{1, 5, 10, 15, 15, 20, 30}));
    EXPECT_STREQ(list.at(3)->name, "old-15") << "an equal id goes after the roles present";
    EXPECT_EQ(list.list.count, 7u);
    EXPECT_EQ(get_num_roles(list.get()), 7);
}

// The reader fills in "*" for an access-scope rule whose text is empty. The command rule beside
// it, also empty, shows that the substitution depends on the rule type.
TEST_F(RoleListMessage, AccessScopeRuleWithoutTextMeansEveryFeature)
{
    Layout msg;
    msg.role_header(1, "r", "", 0, 2);
    // This rule has the higher id, so it is at the head of the list after reading and the command
    // rule is next.
    msg.rule(2, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_ACCESS_SCOPE, ROLE_RULE_ENTITY_SCOPE_SHOW, "");
    msg.rule(1, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, "");
    RoleList list;
    ASSERT_EQ(0, build_role_list_from_msg(msg.b.data(), uint32_t(msg.size()), list.get()));
    EXPECT_STREQ(list.at(0)->rules->rule_str, "*");
    EXPECT_STREQ(list.at(0)->rules->next->rule_str, "") << "only access-scope rules get the wildcard";
}

// First a name of the greatest length, which survives whole, then fields filled to the last byte.
// The reader cuts those and terminates them: 33 name bytes give 31 characters, 129 description
// bytes give 127, and 129 rule bytes give 128.
TEST_F(RoleListMessage, TextsAreCutAtTheirFields)
{
    {
        RolePtr role(make_role(1, std::string(31, 'a').c_str(), "d"));
        const std::vector<uint8_t> msg = encode(role.get());
        RoleList back;
        ASSERT_EQ(0, build_role_list_from_msg(msg.data(), uint32_t(msg.size()), back.get()));
        EXPECT_EQ(std::string(back.at(0)->name), std::string(31, 'a'));
    }
    // Fields with no NUL at all.
    Layout msg;
    size_t at = msg.role_header(1, "", "", 0, 1);
    std::memset(&msg.b[at + 4], 'n', 33);
    std::memset(&msg.b[at + 37], 'd', 129);
    // Appending the rule may move the bytes, which is harmless because positions are kept as
    // offsets.
    size_t rule = msg.rule(1, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, "");
    std::memset(&msg.b[rule + 16], 'c', 129);
    RoleList back;
    ASSERT_EQ(0, build_role_list_from_msg(msg.b.data(), uint32_t(msg.size()), back.get()));
    EXPECT_EQ(std::string(back.at(0)->name), std::string(31, 'n'));
    EXPECT_EQ(std::string(back.at(0)->description), std::string(127, 'd'));
    EXPECT_EQ(std::string(back.at(0)->rules->rule_str), std::string(128, 'c'));
}

TEST_F(RoleListMessage, VrfNamesReadAreTerminated)
{
    RolePtr role(make_role(1, "r", ""));
    role->attr.attr_type = ATTR_VRF;
    set_vrfs(role->attr, 1, {"blue"});
    std::vector<uint8_t> msg = encode(role.get());
    // The role has no interface records, so the VRF area follows the block directly; 4 skips the
    // in-use word of its first slot.
    const size_t name = 176 + 1052 + 4;
    std::memset(&msg[name], 'v', 36);  // a name filling the whole field
    RoleList back;
    ASSERT_EQ(0, build_role_list_from_msg(msg.data(), uint32_t(msg.size()), back.get()));
    // 32 of the 36 bytes are kept, so the name in memory has its end even though the one in the
    // message had none.
    EXPECT_EQ(std::string(back.at(0)->attr.vrf_list.entries[0].name), std::string(32, 'v'));
}

// ---- writer flags and single-role requests ------------------------------------------------

TEST_F(RoleListMessage, WriterFlagsAppendBuiltInRolesInTheirOrder)
{
    // The list's own ids lie above those of the built-in roles, so the message order 200, 300,
    // 100, 101 proves that built-in roles are appended and not sorted in.
    RoleList list;
    insert_role_entry(plain_role(200, "two-hundred"), list.get());
    insert_role_entry(plain_role(300, "three-hundred"), list.get());
    EXPECT_EQ(message_ids(encode(list.get(), 3)), (std::vector<uint32_t>{200, 300, 100, 101}));
    EXPECT_EQ(message_ids(encode(list.get(), 0xF)), (std::vector<uint32_t>{200, 300, 100, 101, 102, 103}));
    EXPECT_EQ(message_ids(encode(list.get(), ROLE_MSG_ADD_YRDB_OPERATOR)), (std::vector<uint32_t>{200, 300, 103}));

    const std::vector<uint8_t> msg = encode(list.get(), 0xF);
    RoleList back;
    ASSERT_EQ(0, build_role_list_from_msg(msg.data(), uint32_t(msg.size()), back.get()));
    role_entry_t *built = nullptr;
    int (*const populate[])(role_entry_t **) = {role_populate_server_admin_role, role_populate_linux_shell_user_role,
                                                 role_populate_yrdb_admin_role, role_populate_yrdb_operator_role};
    // The reader sorts by id, so the appended roles 100 to 103 come out at indexes 0 to 3, in the
    // order of the populate functions.
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(0, populate[i](&built));
        expect_same_role(built, back.at(i));
        // Each populate call makes a new role, so the previous one is released before the pointer
        // is used again.
        cleanup_role_entry(built);
    }
}

// A built-in name is answered with the built-in role even if the list holds one of the same name:
// "dev-ops" yields id 101 and not the 7 inserted here. "operator" is not built in, so it comes
// from the list.
TEST_F(RoleListMessage, SingleRoleRequests)
{
    RoleList list;
    insert_role_entry(make_role(7, "dev-ops", "an impostor"), list.get());
    insert_role_entry(plain_role(8, "operator"), list.get());

    struct Case {
        const char *name;
        std::vector<uint32_t> ids;
        size_t rules;
    } cases[] = {
        {"dev-ops", {101}, 6}, {"server-admin", {100}, 2}, {"yrdb-admin", {102}, 1},
        {"yrdb-operator", {103}, 1}, {"operator", {8}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Msg m;
        EXPECT_EQ(0, get_msg_from_role_list(c.name, list.get(), &m.data, &m.size));
        ASSERT_NE(m.data, nullptr);
        EXPECT_EQ(message_ids(m.bytes()), c.ids);
        RoleList back;
        ASSERT_EQ(0, build_role_list_from_msg(m.data, m.size, back.get()));
        EXPECT_EQ(back.at(0)->rule_count, c.rules);
    }

    // An unknown name is no error: the result is 0 and no buffer, even with all four flags set.
    Msg none;
    EXPECT_EQ(0, get_msg_from_role_list2("nobody", list.get(), &none.data, &none.size, 0xF));
    EXPECT_EQ(none.data, nullptr);

    // A null name means the whole list, and here the flags do add roles at the end.
    Msg whole;
    EXPECT_EQ(0, get_msg_from_role_list2(nullptr, list.get(), &whole.data, &whole.size, ROLE_MSG_ADD_SERVER_ADMIN));
    EXPECT_EQ(message_ids(whole.bytes()), (std::vector<uint32_t>{7, 8, 100}));
}

// The count goes into the header and tells the reader how many rule records follow, so writing a
// wrong one would corrupt the rest of the message. Both too many (5) and too few (1) are refused,
// and no buffer is handed out.
TEST_F(RoleListMessage, WriterRefusesARoleWhoseRuleCountDisagreesWithItsRules)
{
    RoleList list;
    insert_role_entry(plain_role(), list.get());
    list.at(0)->rule_count = 5;  // two rules held
    Msg m;
    EXPECT_EQ(-1, convert_role_list_to_msg(list.get(), &m.data, &m.size));
    EXPECT_EQ(m.data, nullptr);
    list.at(0)->rule_count = 1;
    EXPECT_EQ(-1, convert_role_list_to_msg(list.get(), &m.data, &m.size));
    EXPECT_EQ(m.data, nullptr);
    // Matches the two rules again before the list is released.
    list.at(0)->rule_count = 2;
}

// ---- malformed messages ----------------------------------------------------------------

// Two roles: a plain one, then a scoped one with two interface records and a VRF area.
struct TwoRoles {
    std::vector<uint8_t> msg;
    size_t first_size = 0;
    size_t second = 0;  // offset of the second record
    TwoRoles()
    {
        // The list lives only in the constructor; msg is a copy and stays valid after it.
        RoleList list;
        insert_role_entry(plain_role(1, "first"), list.get());
        insert_role_entry(scoped_role(2), list.get());
        msg = encode(list.get());
        first_size = get_role_entry_msg_size(list.at(0), 0);
        // Records follow each other without a gap, so the second starts where the first ends, at
        // 472.
        second = first_size;
    }
    // Overwrites a word in network order at an offset counted from the start of the whole message.
    void put(size_t off, uint32_t v)
    {
        msg[off] = uint8_t(v >> 24), msg[off + 1] = uint8_t(v >> 16), msg[off + 2] = uint8_t(v >> 8), msg[off + 3] = uint8_t(v);
    }
};

// These offsets describe the record that scoped_role makes and have to change with it: 176, 1228,
// 1252, 1268 and 1388, with the two rules ending at 1684.
constexpr size_t kBlock = 176;                  // scope block within a scoped record
constexpr size_t kIntf1 = kBlock + 1052;        // first interface record (slot 1, 2 pairs)
constexpr size_t kIntf2 = kIntf1 + 8 + 16;      // second interface record (slot 5, 1 pair)
constexpr size_t kVrfArea = kIntf2 + 8 + 8;     // three VRF slots
constexpr size_t kRules = kVrfArea + 3 * 40;    // two rule records

TEST_F(RoleListMessage, MalformedRecordsAreRefusedAndEarlierRolesStay)
{
    // Each case damages a single word. There are 93 interface slots, numbered 0 to 92, so slot 93
    // and a count of 94 are the first values out of range. Three rules would need 444 bytes where
    // 296 remain, and 1000 pairs would need 8000 where 424 remain.
    struct Case {
        const char *what;
        size_t off;  // within the second record
        uint32_t value;
    } cases[] = {
        {"slot 93", kIntf1, 93},
        {"slot far out of range", kIntf1, 0xFFFFFFFF},
        {"slot given twice", kIntf2, 1},
        {"pair count past the end", kIntf1 + 4, 0x10000000},
        {"pair count one too many", kIntf2 + 4, 1000},
        {"more interface records than slots", kBlock + 1040, 94},
        {"VRF count past the end", kBlock + 1048, 0x7FFFFFFF},
        {"rule count past the end", 172, 3},
        {"rule count negative", 172, 0xFFFFFFFF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TwoRoles m;
        // The case offsets are relative to the scoped record, so the plain role before it stays
        // intact.
        m.put(m.second + c.off, c.value);
        RoleList list;
        testing::internal::CaptureStdout();
        EXPECT_EQ(-1, build_role_list_from_msg(m.msg.data(), uint32_t(m.msg.size()), list.get()));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Malformed role list message"), std::string::npos) << out;
        // The damaged role is not added in part, and the role read before it is kept despite the
        // -1.
        EXPECT_EQ(role_ids(list.get()), (std::vector<uint32_t>{1}));
    }
}

// Cuts the message at each length short of the full one. Only 0 and 472 fall on a record boundary
// and are valid messages; any other cut runs through a record.
TEST_F(RoleListMessage, EveryTruncationIsRefused)
{
    const TwoRoles m;
    for (size_t len = 0; len < m.msg.size(); ++len) {
        SCOPED_TRACE(len);
        RoleList list;
        testing::internal::CaptureStdout();
        const int rc = build_role_list_from_msg(m.msg.data(), uint32_t(len), list.get());
        // Ends the capture and drops the text. Google Test permits one stdout capture at a time,
        // so the next pass could not start its own otherwise.
        testing::internal::GetCapturedStdout();
        if (len == 0 || len == m.first_size) {
            EXPECT_EQ(rc, 0);
        } else {
            EXPECT_EQ(rc, -1);
        }
        // The first role appears as soon as its 472 bytes are complete, whatever happens to the
        // rest.
        EXPECT_EQ(role_ids(list.get()), len < m.first_size ? std::vector<uint32_t>{} : std::vector<uint32_t>{1});
    }
}

// A count from the message must be checked against the bytes left before memory is requested for
// it. The rule count is in the header, so it is refused before the role entry exists; the other
// counts come after that single allocation.
TEST_F(RoleListMessage, CountsAreCheckedBeforeAnythingIsAllocated)
{
    RolePtr role(scoped_role(2));
    const std::vector<uint8_t> good = encode(role.get());
    struct Case {
        const char *what;
        size_t off;
        uint32_t value;
        // The 60 interface records are fewer than the 93 slots, yet even empty ones would need 60
        // * 8 = 480 bytes where 1684 - 1228 = 456 follow the block.
        uint64_t allocations;  // the role entry alone, or nothing
    } cases[] = {
        {"rule count", 172, 0x01000000, 0},
        {"interface records", kBlock + 1040, 60, 1},
        {"VRF count", kBlock + 1048, 0x01000000, 1},
        {"pair count", kIntf1 + 4, 0x01000000, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> msg = good;
        // Copies the message into a Layout to borrow be32 for the patch; good stays as it was for
        // the next case.
        Layout patch{msg};
        patch.be32(c.off, c.value);
        RoleList list;
        cli_alloc_reset();
        testing::internal::CaptureStdout();
        EXPECT_EQ(-1, build_role_list_from_msg(patch.b.data(), uint32_t(patch.size()), list.get()));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(cli_alloc_count(), c.allocations);
    }
}

// The 20 extra bytes cannot hold a 176-byte header, so the call fails but keeps the role already
// read. The locale reader differs here: it ignores such a tail.
TEST_F(RoleListMessage, TrailingBytesShorterThanARecordAreRefused)
{
    RolePtr role(plain_role());
    std::vector<uint8_t> msg = encode(role.get());
    msg.resize(msg.size() + 20, 0);
    RoleList list;
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, build_role_list_from_msg(msg.data(), uint32_t(msg.size()), list.get()));
    // 472 is the end of the first record, the point where reading stopped.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("at byte 472"), std::string::npos);
    EXPECT_EQ(role_ids(list.get()), (std::vector<uint32_t>{7}));
}

// ---- allocation failures -------------------------------------------------------------------

TEST_F(RoleListMessage, RuleThatCannotBeMadeIsReported)
{
    RolePtr role(make_role(7, "r", "", {{1, 1, 1, 5, ""}}));
    const std::vector<uint8_t> msg = encode(role.get());
    RoleList list;
    testing::internal::CaptureStdout();
    {
        cli::testing::AllocFailure fail(2);  // the role entry, then its rule
        EXPECT_EQ(-1, build_role_list_from_msg(msg.data(), uint32_t(msg.size()), list.get()));
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Out of memory. Cannot create role rule entry out of msg.\n"
              "Failure in insert rule entry, role id: 7\n");
    // The role whose rule failed is dropped and does not enter the list without it.
    EXPECT_EQ(list.list.count, 0u);
}

// A first, undisturbed read counts the allocations. The loop then repeats the read and makes the
// first, second, third and so on fail, so each error path runs once.
TEST_F(RoleListMessage, EveryFailedAllocationWhileReadingEndsCleanly)
{
    const TwoRoles m;
    cli_alloc_reset();
    {
        RoleList list;
        ASSERT_EQ(0, build_role_list_from_msg(m.msg.data(), uint32_t(m.msg.size()), list.get()));
    }
    const uint64_t needed = cli_alloc_count();
    // Guards the loop below: with a count near zero it would pass without testing anything.
    ASSERT_GT(needed, 4u);
    for (uint64_t n = 1; n <= needed; ++n) {
        SCOPED_TRACE(n);
        RoleList list;
        testing::internal::CaptureStdout();
        {
            cli::testing::AllocFailure fail(n);
            EXPECT_EQ(-1, build_role_list_from_msg(m.msg.data(), uint32_t(m.msg.size()), list.get()));
        }
        testing::internal::GetCapturedStdout();
        // The first role may have been finished before the failure; the second must not be there,
        // since the read as a whole failed.
        EXPECT_LE(list.list.count, 1u);
    }
}

TEST_F(RoleListMessage, EveryFailedAllocationWhileWritingEndsCleanly)
{
    RoleList list;
    insert_role_entry(scoped_role(), list.get());
    // Unlike the reading test, the bound is a fixed number. If n exceeds the allocations made, the
    // conversion simply succeeds and goes through the decoding checks.
    for (uint64_t n = 1; n < 40; ++n) {
        SCOPED_TRACE(n);
        Msg m;
        testing::internal::CaptureStdout();
        int rc;
        {
            cli::testing::AllocFailure fail(n);
            // All four flags are set so that failures also hit the making of the built-in roles.
            rc = convert_role_list_to_msg2(list.get(), &m.data, &m.size, 0xF);
        }
        testing::internal::GetCapturedStdout();
        if (rc != 0) {
            // After an error the output must stay null, or Msg would free a buffer that it does
            // not own.
            EXPECT_EQ(m.data, nullptr);
            continue;
        }
        // A built-in role that could not be built is left out; the rest decodes.
        RoleList back;
        EXPECT_EQ(0, build_role_list_from_msg(m.data, m.size, back.get()));
        // 42 is below the built-in ids from 100 up, so the list's own role comes first however
        // many of the others are missing.
        EXPECT_EQ(back.at(0)->id, 42u);
    }
}

// ---- the record readers ------------------------------------------------------------------

TEST_F(RoleListMessage, RecordReaders)
{
    RolePtr role(scoped_role(2));
    const std::vector<uint8_t> msg = encode(role.get());

    // Reads the 176-byte header only. The entry comes back without rules, and the calls below add
    // the scope and the rules to it.
    RolePtr header(convert_msg_to_role_entry(msg.data()));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->id, 2u);
    EXPECT_STREQ(header->name, "scoped");
    EXPECT_EQ(header->rules, nullptr);

    uint32_t consumed = 0;
    ASSERT_EQ(0, convert_msg_to_role_attr_table(msg.data() + kBlock, header.get(), &consumed));
    // 1388 - 176 = 1212 bytes: the block of 1052, interface records of 24 and 16, and three VRF
    // slots of 40.
    EXPECT_EQ(consumed, kRules - kBlock);
    EXPECT_EQ(1, role_cmp_intf_list(&header->attr.intf_list, &role->attr.intf_list));

    // Starts at 10 to show that the rule reader adds to the counter and does not set it: 10 + 296
    // = 306.
    uint32_t rules_consumed = 10;
    ASSERT_EQ(0, convert_msg_to_role_rule_list(msg.data() + kRules, header.get(), 2, &rules_consumed));
    EXPECT_EQ(rules_consumed, 10u + 2 * 148u);
    EXPECT_EQ(rule_ids(header.get()), (std::vector<uint32_t>{3, 1}));

    rule_entry_t *rule = convert_msg_to_role_rule_entry(msg.data() + kRules);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->id, 3u);
    EXPECT_STREQ(rule->rule_str, "show *");
    // This rule was never attached to a role, so no role cleanup will release it.
    std::free(rule);

    role_entry_t *whole = nullptr;
    EXPECT_EQ(build_role_entry_from_msg(msg.data(), uint32_t(msg.size()), &whole), int32_t(msg.size()));
    expect_same_role(role.get(), whole);
    cleanup_role_entry(whole);
    // Set back to null so that the check after the failing call means something.
    whole = nullptr;
    EXPECT_EQ(build_role_entry_from_msg(msg.data(), uint32_t(msg.size() - 1), &whole), -1);
    EXPECT_EQ(whole, nullptr);
    EXPECT_EQ(build_role_entry_from_msg(nullptr, 100, &whole), -1);
}

TEST_F(RoleListMessage, InterfaceRecordReader)
{
    Layout rec;
    // Writes just the 8-byte header; the 16 bytes for two pairs are added next and the count is
    // patched from 0 to 2. The pairs are filled by hand because intf_record would write them in
    // host order.
    rec.intf_record(4, {});
    rec.grow(16);
    rec.be32(4, 2);
    rec.be32(8, 0x100), rec.be32(12, 0x1FF), rec.be32(16, 0x300), rec.be32(20, 0x300);  // network order

    role_intf_list_t list;
    init_role_intf_list(&list);
    uint32_t size = 0;
    // The last argument of 1 tells the reader that the pairs are in network order too.
    ASSERT_EQ(0, convert_msg_to_intf_list_entry2(rec.b.data(), &list, &size, 1));
    EXPECT_EQ(size, 24u);
    ASSERT_NE(list.slots[4], nullptr);
    EXPECT_EQ(list.slots[4]->pairs[0].last, 0x1FFu);
    EXPECT_EQ(list.slots[4]->pairs[1].first, 0x300u);
    EXPECT_EQ(-1, convert_msg_to_intf_list_entry(rec.b.data(), &list, &size)) << "slot 4 is filled already";
    // One past the last slot, so the range check refuses it before the slot table is looked at.
    rec.be32(0, 93);
    EXPECT_EQ(-1, convert_msg_to_intf_list_entry(rec.b.data(), &list, &size));
    cleanup_role_intf_list(&list);
}

TEST_F(RoleListMessage, RecordReadersRefuseCountsNoEntryCanHold)
{
    // Counts whose entry capacity does not fit 32 bits. The readers are given no length, so
    // the count alone decides; nothing past the header may be read or written.
    for (uint32_t n : {0xFFFFFFE0u, 0xFFFFFFFFu}) {
        Layout rec;
        rec.intf_record(4, {});
        rec.be32(4, n);
        role_intf_list_t list;
        init_role_intf_list(&list);
        // A refused record must leave the caller's size alone, which a start value other than 0
        // makes visible.
        uint32_t size = 7;
        EXPECT_EQ(-1, convert_msg_to_intf_list_entry2(rec.b.data(), &list, &size, 0)) << n;
        // The refusal must not depend on the byte order chosen for the pairs.
        EXPECT_EQ(-1, convert_msg_to_intf_list_entry2(rec.b.data(), &list, &size, 1)) << n;
        EXPECT_EQ(list.slots[4], nullptr);
        EXPECT_EQ(size, 7u);
    }
    // The same edge with steps of 16: 0xFFFFFFF0 + 16 is 2^32.
    for (uint32_t count : {0xFFFFFFF0u, 0xFFFFFFFFu}) {
        Layout area;
        area.vrf_slot("red");
        role_vrf_list_t list;
        init_role_vrf_list(&list);
        // The VRF area has no count of its own; the reader takes it from the list, where the
        // caller must have stored it beforehand.
        list.count = count;
        uint32_t size = 7;
        EXPECT_EQ(-1, convert_msg_to_vrf_list_entry(area.b.data(), &list, &size)) << count;
        EXPECT_EQ(list.entries, nullptr);
        EXPECT_EQ(list.capacity, 0u);
        EXPECT_EQ(size, 7u);
    }
}

// Two slots are consumed as 2 * 40 = 80 bytes, the cleared one included, and the two entries get
// an area of 16. The cleared slot keeps its place but is not marked in use.
TEST_F(RoleListMessage, VrfAreaReader)
{
    Layout area;
    area.vrf_slot("red");
    area.vrf_slot("");
    role_vrf_list_t list;
    init_role_vrf_list(&list);
    list.count = 2;
    uint32_t size = 0;
    ASSERT_EQ(0, convert_msg_to_vrf_list_entry(area.b.data(), &list, &size));
    EXPECT_EQ(size, 80u);
    EXPECT_EQ(list.capacity, 16u);
    EXPECT_STREQ(list.entries[0].name, "red");
    EXPECT_NE(list.entries[0].in_use, 0u);
    EXPECT_EQ(list.entries[1].in_use, 0u);
    // The list is a plain local without an owning wrapper, so its entries are released by hand.
    cleanup_role_vrf_list(&list);
}

}  // namespace
