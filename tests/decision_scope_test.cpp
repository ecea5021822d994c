// Scope permissions: copying the command's scopes, gathering the roles' scopes, the
// interface-type rule and the interface pre-verification.
#include "decision/decision.hpp"
#include "decision_fixture.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// GCC defines __SANITIZE_ADDRESS__ when the address sanitizer is on, so the leak-checker header
// and the call guarded by this macro are compiled only there. In other builds the leak test still
// runs its other expectations.
#define DECISION_SCOPE_LSAN 1
#endif

namespace decision_test {
namespace {

// Fixture for tests that fill the global tables cmd_attr_info and user_attr_perm directly or
// through a check. The tables outlive a single test, so whatever one test leaves in them would
// count as scopes in the next.
class DecisionScope : public DecisionTest {
protected:
    // The two globals own interface and VRF records, so they are released through
    // reset_scope_table rather than overwritten. This happens before the base fixture's own
    // teardown.
    void TearDown() override
    {
        cli::reset_scope_table(cmd_attr_info);
        cli::reset_scope_table(user_attr_perm);
        DecisionTest::TearDown();
    }
    // Reads exactly count pairs, not capacity, and gives an empty vector for a null slot. A
    // missing slot and an entry without pairs therefore compare alike, and tests that care about
    // the difference look at the slot pointer itself.
    static std::vector<Range> pairs_of(const role_intf_range_entry_t *e)
    {
        std::vector<Range> out;
        for (uint32_t i = 0; e != nullptr && i < e->count; ++i)
            out.emplace_back(e->pairs[i].first, e->pairs[i].last);
        return out;
    }
};

TEST_F(DecisionScope, CommandScopesAreCopiedOnlyForTheNamedKinds)
{
    CmdScope src;
    src.vlan(7).intf(eth(3)).vrf("red");
    // Written after the builder calls so that the interface and VRF data stay in the source while
    // only VLAN is named. The null slot and null VRF entries expected below show that attr_type
    // decides what is copied, not the presence of data.
    src.t.attr_type = ATTR_VLAN;  // the table holds more than it names

    role_attr_table_t dst;
    init_role_attribute_table(&dst);
    EXPECT_EQ(set_cmd_attr_info(&dst, &src.t), 0);
    EXPECT_EQ(dst.attr_type, ATTR_VLAN);
    EXPECT_EQ(std::memcmp(dst.vlan_mask, src.t.vlan_mask, sizeof dst.vlan_mask), 0);
    EXPECT_EQ(dst.intf_list.slots[IF_INDEX_TYPE_ETH], nullptr);
    EXPECT_EQ(dst.vrf_list.entries, nullptr);
    cleanup_role_attribute_table(&dst);

    // The same source with the names swapped: VLAN 7 is still set in its mask but no longer named,
    // so the copy's mask must stay zero in every byte.
    src.t.attr_type = ATTR_INTF | ATTR_VRF;
    init_role_attribute_table(&dst);
    EXPECT_EQ(set_cmd_attr_info(&dst, &src.t), 0);
    ASSERT_NE(dst.intf_list.slots[IF_INDEX_TYPE_ETH], nullptr);
    // The slot pointers must differ although the pairs are equal. With a shared entry, cleaning up
    // the copy would free a record that the source still holds.
    EXPECT_NE(dst.intf_list.slots[IF_INDEX_TYPE_ETH], src.t.intf_list.slots[IF_INDEX_TYPE_ETH]);
    EXPECT_EQ(pairs_of(dst.intf_list.slots[IF_INDEX_TYPE_ETH]), (std::vector<Range>{{eth(3), eth(3)}}));
    EXPECT_EQ(role_cmp_vrf_list(&dst.vrf_list, &src.t.vrf_list), 1);
    for (uint8_t b : dst.vlan_mask)
        ASSERT_EQ(b, 0);
    cleanup_role_attribute_table(&dst);

    EXPECT_EQ(set_cmd_attr_info(nullptr, &src.t), -1);
    EXPECT_EQ(set_cmd_attr_info(&dst, nullptr), -1);
}

TEST_F(DecisionScope, RoleScopesAccumulateWithTheLastRolesPolicy)
{
    // With 3 the VSAN test further down sees no ATTR_VSAN bit added to an interface command, which
    // is what lets attr_type be compared with exactly ATTR_INTF here.
    role_platform_info_bitmask = 3;
    role_entry_t *a = add_role(1);
    restrict_intfs(a->attr, {{eth(1), eth(2)}});
    restrict_vrfs(a->attr, {"red"});
    role_entry_t *b = add_role(2);
    add_ranges(b->attr.intf_list, {{eth(5), eth(6)}});  // ranges held, policy off
    b->attr.attr_type |= ATTR_INTF;

    cli::reset_scope_table(cmd_attr_info);
    cli::reset_scope_table(user_attr_perm);
    // Must be set before the roles are gathered: set_user_attr_perm takes from a role only what
    // the command names. Role 1 also restricts VRFs, but with ATTR_INTF alone its "red" never
    // reaches user_attr_perm.
    cmd_attr_info.attr_type = ATTR_INTF;  // the command names interfaces only
    EXPECT_EQ(set_user_attr_perm(a), 0);
    EXPECT_EQ(user_attr_perm.attr_type, ATTR_INTF);
    EXPECT_EQ(user_attr_perm.intf_list.policy, 1u);
    EXPECT_EQ(user_attr_perm.vrf_list.entries, nullptr) << "VRFs are not named by the command";
    // There is no reset between the two calls, so the second adds to the first: 1-2 from role 1
    // and 5-6 from role 2 stand side by side. The policy is replaced instead, going from 1 to 0.
    EXPECT_EQ(set_user_attr_perm(b), 0);
    EXPECT_EQ(user_attr_perm.intf_list.policy, 0u) << "the flag is the last role's";
    EXPECT_EQ(pairs_of(user_attr_perm.intf_list.slots[IF_INDEX_TYPE_ETH]),
              (std::vector<Range>{{eth(1), eth(2)}, {eth(5), eth(6)}}));
    EXPECT_EQ(set_user_attr_perm(nullptr), -1);
}

TEST_F(DecisionScope, InterfaceCommandCarriesTheRolesVsansOnFibreChannelPlatforms)
{
    role_entry_t *r = add_role(1);
    restrict_vsans(r->attr, 1, 10);
    // Both tables are reset in each round because gathering accumulates. Platform 11 runs first
    // and puts VSANs into user_attr_perm; without the reset they would still be there for platform
    // 3, where none are expected.
    for (uint32_t platform : {11u, 3u}) {
        role_platform_info_bitmask = platform;
        cli::reset_scope_table(cmd_attr_info);
        cli::reset_scope_table(user_attr_perm);
        cmd_attr_info.attr_type = ATTR_INTF;
        set_user_attr_perm(r);
        const bool fc_platform = platform == 11u;
        EXPECT_EQ((user_attr_perm.attr_type & ATTR_VSAN) != 0, fc_platform) << platform;
        // VSAN 5 lies inside the role's 1-10, so this shows that the VSAN numbers themselves are
        // carried over and not just the ATTR_VSAN bit.
        EXPECT_EQ(vsan_bitset_test(&user_attr_perm.vsan_set, 5) == 1, fc_platform) << platform;
    }
}

TEST_F(DecisionScope, CheckAttrPermissionReadsOnlyTheNamedKinds)
{
    cli::reset_scope_table(cmd_attr_info);
    cli::reset_scope_table(user_attr_perm);
    // The user's tables are empty: whatever the command does not name cannot fail.
    set_vlan(cmd_attr_info.vlan_mask, 9);
    // VLAN 9 and VSAN 9 are now in the command's table while attr_type is still 0, so the check
    // passes with 1 against an empty user table. Naming VLAN turns the same data into 16.
    vsan_bitset_add(&cmd_attr_info.vsan_set, 9);
    EXPECT_EQ(check_attr_permission(), 1);
    cmd_attr_info.attr_type = ATTR_VLAN;
    EXPECT_EQ(check_attr_permission(), 16);
    set_vlan(user_attr_perm.vlan_mask, 9);
    user_attr_perm.attr_type |= ATTR_VLAN;
    EXPECT_EQ(check_attr_permission(), 1);
    cmd_attr_info.attr_type |= ATTR_VSAN;
    // VLAN 9 is granted by now, so the result comes from VSAN 9 alone, which the user's set lacks.
    // The result tells the kinds apart: 16 for VLAN, 8 for VSAN.
    EXPECT_EQ(check_attr_permission(), 8);
}

TEST_F(DecisionScope, InterfaceRestrictionIndexType)
{
    struct Row {
        const char *label;
        std::function<void(role_intf_list_t &)> fill;
        // 1 when the scan meets no fibre channel port or VSAN interface, 0 as soon as one counts.
        // One such range among ethernet ranges is enough, as in the third row.
        int expected;
    } rows[] = {
        {"empty list", [](role_intf_list_t &) {}, 1},
        {"ethernet only", [](role_intf_list_t &l) { add_ranges(l, {{eth(1), eth(4)}}); }, 1},
        {"fibre channel port", [](role_intf_list_t &l) { add_ranges(l, {{eth(1), eth(4)}, {fc(2), fc(2)}}); }, 0},
        {"vsan interface", [](role_intf_list_t &l) { add_ranges(l, {{vsan_intf(3), vsan_intf(3)}}); }, 0},
        {"entry without pairs is passed over",
         [](role_intf_list_t &l) {
             // The slot is not null but holds no pair. The scan must neither read its unused pairs
             // nor stop there, because the VSAN interface added next still has to bring the result
             // to 0.
             l.slots[IF_INDEX_TYPE_FC] = get_new_intf_list_entry(4);  // count 0
             add_ranges(l, {{vsan_intf(3), vsan_intf(3)}});
         },
         0},
        {"undecodable index ends the scan",
         [](role_intf_list_t &l) {
             // Built by hand, with count raised to 1 so that the zero pair is really read. The
             // fc(2) range would give 0 on its own, so the expected 1 shows that it is not
             // reached.
             l.slots[0] = get_new_intf_list_entry(4);
             l.slots[0]->pairs[0] = role_intf_range_t{0, 0};
             l.slots[0]->count = 1;
             add_ranges(l, {{fc(2), fc(2)}});
         },
         1},
    };
    for (const Row &row : rows) {
        // Each row gets a freshly initialised list and releases it at the end, so entries
        // allocated by one fill function cannot influence the next row.
        role_intf_list_t list;
        init_role_intf_list(&list);
        row.fill(list);
        EXPECT_EQ(cli::check_intf_restriction_index_type(&list), row.expected) << row.label;
        cleanup_role_intf_list(&list);
    }
    EXPECT_EQ(cli::check_intf_restriction_index_type(nullptr), 1);
}

TEST_F(DecisionScope, ResetReleasesWhatAFilledTableHolds)
{
    // The first reset runs on a table that never went through init_role_attribute_table, so null
    // pointers and zero counts must be accepted. The second runs after VSANs, VLANs, two interface
    // slots and a VRF list are filled.
    role_attr_table_t t{};  // zero-filled, as the scratch tables start
    cli::reset_scope_table(t);
    EXPECT_TRUE(is_empty_table(t));
    restrict_vsans(t, 1, 2);
    restrict_vlans(t, 1, 2);
    restrict_intfs(t, {{eth(1), eth(2)}, {fc(1), fc(1)}});
    restrict_vrfs(t, {"red"});
    cli::reset_scope_table(t);
    EXPECT_TRUE(is_empty_table(t));
}

TEST_F(DecisionScope, CommandListOfFewerSlotsIsReleasedByEveryCheck)
{
    // The shell's table declares 5 slots; the copy in cmd_attr_info takes that slot count
    // over, and every check must still release the slot it copied.
    permit_all(add_role(1));
    CmdScope s;
    s.intf(eth(3));
    // Lowered only after the ethernet slot is filled. The assertion below keeps the test
    // meaningful: the ethernet slot must lie under the declared count of 5, or it would not belong
    // to the command's list at all.
    s.t.intf_list.slot_count = 5;
    ASSERT_LT(IF_INDEX_TYPE_ETH, 5u);
    // Repeated so that a slot left behind by one call would meet the next one. A full check and a
    // pre-verification run in each round because both fill the two global tables and both must
    // leave them empty.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(config_cmd({"interface ethernet1/3"}, "shutdown").scope(s).check(), 1);
        EXPECT_EQ(config_cmd({}, "interface ethernet1/3").scope(s).pre_verify(), 1);
        EXPECT_TRUE(is_empty_table(cmd_attr_info));
        EXPECT_TRUE(is_empty_table(user_attr_perm));
    }
#if defined(DECISION_SCOPE_LSAN)
    // The call returns non-zero when it finds unreachable heap blocks. It catches a slot whose
    // pointer was cleared without being freed, which is_empty_table cannot see.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "a copied slot was not released";
#endif
}

TEST_F(DecisionScope, CommandRangeRecordIsJudgedByItsCountedPairs)
{
    // The shell's range record counts two pairs and leaves its capacity word at 0.
    CmdScope s;
    s.intf(eth(3), eth(4)).intf(eth(8));
    // The entry still counts two pairs, 3-4 and 8. A reader that trusted capacity would find no
    // interface in the command and have nothing to refuse, so the last expectation of this test
    // would fail.
    s.t.intf_list.slots[IF_INDEX_TYPE_ETH]->capacity = 0;
    Cmd cmd = config_cmd({"interface ethernet1/3-4, ethernet1/8"}, "shutdown");

    role_entry_t *open = add_role(1);
    permit_all(open);
    EXPECT_EQ(cmd.scope(s).check(), 1);  // no interface restriction: nothing to refuse

    restrict_intfs(open->attr, {{eth(1), eth(8)}});
    EXPECT_EQ(cmd.scope(s).check(), 1);
    // The first restriction has to go before the narrower one is added, otherwise ethernet1/8
    // could still be covered by the old range 1-8. The table is initialised again because cleanup
    // ends its use.
    cleanup_role_attribute_table(&open->attr);
    init_role_attribute_table(&open->attr);
    init_role_attribute_bitset(&open->attr);
    restrict_intfs(open->attr, {{eth(1), eth(4)}});  // ethernet1/8 lies outside
    EXPECT_EQ(cmd.scope(s).check(), CLI_PERM_INTF);
}

TEST_F(DecisionScope, RoleNameWithoutNulIsTracedWithinItsField)
{
    role_entry_t *r = add_role(1);
    std::memset(r->name, 'x', sizeof r->name);  // no NUL: the description follows
    // The trace must close its quote after exactly sizeof name characters. If it ran on to the
    // next NUL, "tail" would appear before the quote and the search below would fail.
    std::snprintf(r->description, sizeof r->description, "%s", "tail");
    cli::reset_scope_table(cmd_attr_info);
    cli::reset_scope_table(user_attr_perm);
    cmd_attr_info.attr_type = ATTR_VLAN;
    FILE *fp = std::tmpfile();
    ASSERT_NE(fp, nullptr);
    g_cli_lib_debug_fp = fp;
    g_cli_lib_debug_filter = CLI_TRACE_BIT_ROLE;
    testing::internal::CaptureStdout();
    EXPECT_EQ(set_user_attr_perm(r), 0);
    testing::internal::GetCapturedStdout();
    // The globals are put back before the stream is closed, so the library never holds a pointer
    // to a closed file. The rewind then allows reading from a stream that was just written.
    g_cli_lib_debug_filter = 0;
    g_cli_lib_debug_fp = nullptr;
    std::rewind(fp);
    std::string text;
    char buf[512];
    while (std::fgets(buf, sizeof buf, fp))
        text += buf;
    std::fclose(fp);
    EXPECT_NE(text.find("role '" + std::string(sizeof r->name, 'x') + "' attr perm\n"), std::string::npos) << text;
}

TEST_F(DecisionScope, TracesAndDumpsOfTheScopeStage)
{
    role_entry_t *r = add_role(1);
    permit_all(r);
    restrict_vsans(r->attr, 1, 10);
    restrict_intfs(r->attr, {{eth(1), eth(4)}});
    CmdScope s;
    s.intf(eth(2));
    FILE *fp = std::tmpfile();
    ASSERT_NE(fp, nullptr);
    g_cli_lib_debug_fp = fp;
    g_cli_lib_debug_filter = CLI_TRACE_BIT_ROLE;
    testing::internal::CaptureStdout();
    // ethernet1/2 lies inside the role's 1-4 and the rules permit, yet the result is 32. The
    // refusal comes from the interface-type rule, whose own line "interface restricted" is among
    // those expected below.
    EXPECT_EQ(config_cmd({"interface ethernet1/2"}, "shutdown").scope(s).check(), 32);
    const std::string dumps = testing::internal::GetCapturedStdout();
    g_cli_lib_debug_filter = 0;
    g_cli_lib_debug_fp = nullptr;
    std::rewind(fp);
    std::string text;
    char buf[512];
    while (std::fgets(buf, sizeof buf, fp))
        text += buf;
    std::fclose(fp);
    // Each line is searched for on its own, so neither their order nor further trace lines matter.
    // The final 0x20 is the result 32 in hexadecimal.
    for (const char *line : {"cmd attr info: 0x4\n", "role 'role1' attr perm\n", "before: user attr perm\n",
                             "interface found in the command: set vsan mask\n", "after: user attr perm\n",
                             "check interface restriction index type: 0x2\n",
                             "check_interface_type_permission: interface restricted\n", "User perm no  permit 0x20\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // The scope tables are dumped on standard output: the command's, then the role's and
    // the user's before and after.
    EXPECT_NE(dumps.find("  Interface policy: deny\n"), std::string::npos) << dumps;
    EXPECT_TRUE(is_empty_table(cmd_attr_info));
    EXPECT_TRUE(is_empty_table(user_attr_perm));
}

// ---- pre-verification ----

class DecisionPreVerify : public DecisionScope {};

TEST_F(DecisionPreVerify, CommandNamingNoInterfacePassesWithoutTrace)
{
    // A role that denies everything and both trace bits make the silence meaningful: a VLAN-only
    // scope, no scope at all and a null command must each return 1 before any role is looked at or
    // anything is dumped.
    deny_all(add_role(1));
    g_cli_lib_debug_filter = CLI_TRACE_BIT_PRE_VERIFY | CLI_TRACE_BIT_ROLE;
    CmdScope s;
    s.vlan(3);
    testing::internal::CaptureStdout();
    EXPECT_EQ(exec_cmd("x").scope(s).pre_verify(), 1);
    EXPECT_EQ(exec_cmd("x").pre_verify(), 1);
    EXPECT_EQ(check_user_permission_pre_verify(nullptr), 1);
    g_cli_lib_debug_filter = 0;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(DecisionPreVerify, RolesScopesAccumulateInIdOrder)
{
    // Role 1 covers only ethernet1/1 and role 2 only ethernet1/2. The scopes are judged after each
    // role is added, so a command on ethernet1/2 is refused with 32 before role 2 contributes,
    // while ethernet1/1 passes.
    restrict_intfs(add_role(1)->attr, {{eth(1), eth(1)}});
    restrict_intfs(add_role(2)->attr, {{eth(2), eth(2)}});
    {
        CmdScope b;
        b.intf(eth(2));
        Cmd c = config_cmd({}, "interface ethernet1/2").scope(b);
        EXPECT_EQ(c.pre_verify(), 32) << "stops after role 1";
        EXPECT_EQ(c.reason(), "Interface permission denied");
    }
    {
        CmdScope a;
        a.intf(eth(1));
        Cmd c = config_cmd({}, "interface ethernet1/1").scope(a);
        EXPECT_EQ(c.pre_verify(), 1);
        EXPECT_EQ(c.reason(), "");
    }
    EXPECT_TRUE(is_empty_table(cmd_attr_info));
    EXPECT_TRUE(is_empty_table(user_attr_perm));
}

TEST_F(DecisionPreVerify, NoRuleIsAskedAndOnlyInterfacesRefuse)
{
    role_platform_info_bitmask = 3;
    role_entry_t *r = add_role(1);
    permit_all(r);
    restrict_vlans(r->attr, 1, 10);
    restrict_intfs(r->attr, {{eth(1), eth(4)}});
    CmdScope s;
    // VLAN 20 is outside the role's 1-10 and ethernet1/2 is inside 1-4. The same command therefore
    // passes pre-verification, which weighs only the interface, and fails the full check with 16.
    s.vlan(20).intf(eth(2));
    Cmd c = config_cmd({"interface ethernet1/2"}, "switchport access vlan 20").scope(s);
    EXPECT_EQ(c.pre_verify(), 1) << "VLAN findings wait for the full check";
    EXPECT_EQ(c.check(), 16);
    EXPECT_EQ(c.reason(), "VLAN permission denied");

    // A role whose rules deny everything still counts with its scopes.
    role_cleanup_rule_list(r);
    deny_all(r);
    EXPECT_EQ(c.pre_verify(), 1);
}

TEST_F(DecisionPreVerify, TracesUnderItsOwnBitOnly)
{
    restrict_intfs(add_role(1)->attr, {{eth(1), eth(1)}});
    permit_all(roles_.head);
    CmdScope s;
    s.intf(eth(1));
    FILE *fp = std::tmpfile();
    ASSERT_NE(fp, nullptr);
    g_cli_lib_debug_fp = fp;
    g_cli_lib_debug_filter = CLI_TRACE_BIT_PRE_VERIFY;
    testing::internal::CaptureStdout();
    EXPECT_EQ(config_cmd({"interface ethernet1/1"}, "shutdown").scope(s).check(), 1);
    // Taken between the two calls on the same stream: position 0 means the check wrote nothing, so
    // the text read back later belongs to the pre-verification alone.
    const long after_check = std::ftell(fp);
    EXPECT_EQ(config_cmd({"interface ethernet1/1"}, "shutdown").scope(s).pre_verify(), 1);
    g_cli_lib_debug_filter = 0;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no dump without bit 21";
    EXPECT_EQ(after_check, 0) << "a command check writes no bit-3 trace";
    std::rewind(fp);
    std::string text;
    char buf[256];
    while (std::fgets(buf, sizeof buf, fp))
        text += buf;
    std::fclose(fp);
    g_cli_lib_debug_fp = nullptr;
    // Compared as a whole, so one extra trace line would fail the test. The 4 and 0x4 are both
    // ATTR_INTF, the only kind this command names.
    EXPECT_EQ(text,
              "check_user_permission_pre_verify: Check permissions for attr type: 4\n"
              "cmd attr info: 0x4\n"
              "ATTR_NONE = 0x0 , ATTR_INTF = 0x4\n");
}

}  // namespace
}  // namespace decision_test
