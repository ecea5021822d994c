// Shared fixture of the permission decision tests: the user's static-role mask and roles,
// scopes of roles and commands, and commands as the shell hands them to the checks.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "cli_system.h"
#include "command_fixture.hpp"

namespace decision_test {

// ---- static-role masks ----

inline constexpr uint32_t kCliType1 = 0x01000000u;
inline constexpr uint32_t kCliType2 = 0x02000000u;
inline constexpr uint32_t kConfigTerminal = 0x00001000u;
inline constexpr uint32_t kConfigSession = 0x00002000u;
inline constexpr uint32_t kActiveSup = 0x00004000u;
// This mask contains the operator's bits and kAdminOnly. The VDC admin's 0x2F6 is the same mask
// without bits 0x08 and 0x01, and the operator's 0x02F lacks 0x40, so it does not meet kAdminOnly.
inline constexpr uint32_t kNetworkAdmin = 0x2FFu;
inline constexpr uint32_t kNetworkOperator = 0x02Fu;
inline constexpr uint32_t kVdcAdmin = 0x2F6u;
inline constexpr uint32_t kAdminOnly = 0x40u;

// A user of custom roles only, on the active supervisor, in config-terminal mode.
inline constexpr uint32_t kCustomUser = kCliType1 | kActiveSup | kConfigTerminal;
// Role bits that no custom user holds, so commands reach the rule stage.
inline constexpr uint32_t kCmdRoleBits = 0x22u;
// An exec-level command (no mode bits: valid in every mode).
inline constexpr uint32_t kExecCmd = kCliType1 | kActiveSup | kCmdRoleBits;
// A configuration command valid in config-terminal mode.
inline constexpr uint32_t kConfigCmd = kCliType1 | kActiveSup | kConfigTerminal | kCmdRoleBits;

// ---- fully qualified commands ----

using command_fixture::config_fq;
using command_fixture::exec_fq;

// ---- interfaces ----

inline uint32_t eth(uint16_t port, uint8_t slot = 1)
{
    // EXPECT is used in these helpers because ASSERT returns without a value and does not compile
    // in a function that returns one. A failure is therefore reported, but the test goes on with
    // the index as it stands.
    uint32_t index = 0;
    EXPECT_EQ(if_index_phy_eth_port_init(&index, slot, port, 0), 0);
    return index;
}
inline uint32_t fc(uint16_t port, uint8_t slot = 1)
{
    uint32_t index = 0;
    EXPECT_EQ(if_index_phy_fc_port_init(&index, slot, port, 0), 0);
    return index;
}
inline uint32_t vsan_intf(int32_t vsan)
{
    uint32_t index = 0;
    EXPECT_EQ(if_index_vsan_port_init(&index, 0, 0, vsan), 0);
    return index;
}

using Range = std::pair<uint32_t, uint32_t>;

// ---- scope tables ----

// Adds the ranges to the list, each into the slot of its interface type.
inline void add_ranges(role_intf_list_t &list, std::initializer_list<Range> ranges)
{
    // The slot is chosen by the type of the first index alone, so both ends of a range must be of
    // one type. A failed ASSERT leaves only this function; the caller carries on and still sets
    // its attribute flag.
    for (const auto &[first, last] : ranges) {
        uint8_t type = 0;
        ASSERT_EQ(if_index_get_type(first, &type), 0);
        ASSERT_LT(type, ROLE_INTF_SLOT_COUNT);
        role_intf_range_entry_t *&slot = list.slots[type];
        // The slot is taken by reference, so the new entry is stored in the list itself, and later
        // ranges of the same type are appended to it.
        if (slot == nullptr)
            slot = get_new_intf_list_entry(32);
        ASSERT_NE(slot, nullptr);
        // The count is checked before each append, because the entry does not grow: a range beyond
        // its capacity fails the test instead of writing past the pairs.
        ASSERT_LT(slot->count, slot->capacity);
        slot->pairs[slot->count++] = role_intf_range_t{first, last};
    }
}

// Restrictions of a role's scope (a role starts with every VSAN and VLAN, no restriction).
inline void restrict_vsans(role_attr_table_t &t, uint32_t first, uint32_t last)
{
    // The set must be reset first, since a role starts with every VSAN and adding a range to a
    // full set would restrict nothing.
    vsan_bitset_init(&t.vsan_set);
    vsan_bitset_add_range(&t.vsan_set, first, last);
    t.attr_type |= ATTR_VSAN;
}
inline void set_vlan(uint8_t *mask, uint32_t vlan)
{
    // Bits run from the highest down within each byte: VLAN 10 is byte 1, 0x80 >> 2, so 0x20.
    // There is no bounds check, so the VLAN must lie within the mask.
    mask[vlan / 8] |= static_cast<uint8_t>(0x80u >> (vlan % 8));
}
inline void restrict_vlans(role_attr_table_t &t, uint32_t first, uint32_t last)
{
    std::memset(t.vlan_mask, 0, sizeof t.vlan_mask);
    // Both ends are included: 1 to 10 gives 0x7F in byte 0 and 0xE0 in byte 1. With first above
    // last the mask stays empty while the flag is still set, which is a role restricted to no
    // VLAN.
    for (uint32_t v = first; v <= last; ++v)
        set_vlan(t.vlan_mask, v);
    t.attr_type |= ATTR_VLAN;
}
inline void restrict_intfs(role_attr_table_t &t, std::initializer_list<Range> ranges)
{
    // A fresh table has policy 0; a role's restriction sets it to 1 along with the flag. CmdScope
    // fills the same lists but leaves the policy at 0.
    t.intf_list.policy = 1;
    add_ranges(t.intf_list, ranges);
    t.attr_type |= ATTR_INTF;
}
inline void restrict_vrfs(role_attr_table_t &t, std::initializer_list<const char *> names)
{
    // As for interfaces, the policy is set before the names go in, so an empty list of names still
    // leaves a restricted role.
    t.vrf_list.policy = 1;
    for (const char *name : names)
        ASSERT_EQ(role_vrf_entry_union(&t.vrf_list, name), 0);
    t.attr_type |= ATTR_VRF;
}

// The scopes a command names; released on destruction.
struct CmdScope {
    role_attr_table_t t;
    CmdScope() { init_role_attribute_table(&t); }
    ~CmdScope() { cleanup_role_attribute_table(&t); }
    // The table holds pointers to interface slots and VRF entries, so a copy would release them a
    // second time in its destructor.
    CmdScope(const CmdScope &) = delete;
    CmdScope &operator=(const CmdScope &) = delete;

    CmdScope &vsan(uint32_t v)
    {
        // Unlike a role's table, a command's table starts empty, so values are added without a
        // reset and repeated calls accumulate. Each setter returns the scope, so calls can be
        // chained.
        vsan_bitset_add(&t.vsan_set, v);
        t.attr_type |= ATTR_VSAN;
        return *this;
    }
    CmdScope &vlan(uint32_t v)
    {
        set_vlan(t.vlan_mask, v);
        t.attr_type |= ATTR_VLAN;
        return *this;
    }
    CmdScope &intf(uint32_t first, uint32_t last = 0)
    {
        // A last index of 0 means a single interface: intf(eth(9)) adds the range from eth(9) to
        // eth(9).
        add_ranges(t.intf_list, {{first, last ? last : first}});
        t.attr_type |= ATTR_INTF;
        return *this;
    }
    CmdScope &vrf(const char *name)
    {
        role_vrf_entry_union(&t.vrf_list, name);
        t.attr_type |= ATTR_VRF;
        return *this;
    }
};

// True when the table is exactly what init_role_attribute_table leaves.
inline ::testing::AssertionResult is_empty_table(const role_attr_table_t &t)
{
    // The first difference found ends the comparison and becomes the message of the failed
    // expectation.
    if (t.attr_type != 0)
        return ::testing::AssertionFailure() << "attr_type " << t.attr_type;
    if (!vsan_bitset_is_empty(&t.vsan_set))
        return ::testing::AssertionFailure() << "VSAN set not empty";
    // The length describes the size of the mask, not its content, so an empty table still has the
    // full length here, just as slot_count below stays at its fixed value.
    if (t.vlan_mask_len != ROLE_VLAN_MASK_SIZE)
        return ::testing::AssertionFailure() << "vlan_mask_len " << t.vlan_mask_len;
    for (uint8_t b : t.vlan_mask)
        if (b != 0)
            return ::testing::AssertionFailure() << "VLAN mask not empty";
    if (t.intf_list.policy != 0 || t.intf_list.slot_count != ROLE_INTF_SLOT_COUNT)
        return ::testing::AssertionFailure() << "interface list head not initialised";
    for (auto *slot : t.intf_list.slots)
        if (slot != nullptr)
            return ::testing::AssertionFailure() << "interface slot left filled";
    // A list whose names were removed but whose buffer was kept does not pass: capacity and
    // entries must be back to zero and null too.
    if (t.vrf_list.policy != 0 || t.vrf_list.capacity != 0 || t.vrf_list.count != 0 || t.vrf_list.entries != nullptr)
        return ::testing::AssertionFailure() << "VRF list not empty";
    return ::testing::AssertionSuccess();
}

// ---- commands ----

// One command as the shell hands it over, with its own reason buffer.
struct Cmd {
    std::string cmd;
    std::string fq;
    uint32_t mask = kExecCmd;
    uint32_t type = 1;
    uint32_t chmode = 0;
    role_attr_table_t *attr = nullptr;
    std::string help;
    char err[CLI_PERM_REASON_SIZE];

    // The buffer is cleared so that reason() gives an empty string when a check writes none. A
    // copied Cmd gets its own buffer and strings but shares the scope pointer.
    Cmd(std::string c, std::string f, uint32_t m = kExecCmd) : cmd(std::move(c)), fq(std::move(f)), mask(m)
    {
        std::memset(err, 0, sizeof err);
    }
    Cmd &scope(CmdScope &s)
    {
        // Only the address is kept, so the CmdScope must outlive every check of this command.
        attr = &s.t;
        return *this;
    }
    Cmd &enters_mode()
    {
        chmode = 1;
        return *this;
    }
    // The record points into this object's strings and reason buffer, so the Cmd must stay alive
    // and unchanged while the record is in use. An empty help word is passed as null.
    cli_role_parse_info_t info()
    {
        cli_role_parse_info_t i;
        init_cli_role_parse_info(&i);
        set_cli_role_parse_info(&i, type, cmd.c_str(), fq.c_str(), help.empty() ? nullptr : help.c_str(), attr, mask,
                                err);
        // The setter takes no mode-change argument, so the field is filled in separately, after
        // the initialisation.
        i.is_chmode = chmode;
        return i;
    }
    int check()
    {
        // Each call builds a new record, so nothing a check leaves in one reaches the next; the
        // reason buffer, however, is shared by all calls on this Cmd.
        cli_role_parse_info_t i = info();
        return check_user_permission(&i);
    }
    int pre_verify()
    {
        cli_role_parse_info_t i = info();
        return check_user_permission_pre_verify(&i);
    }
    // The length is bounded by the buffer, so a reason that fills it without a terminator is not
    // read past its end.
    std::string reason() const { return std::string(err, strnlen(err, sizeof err)); }
};

inline Cmd exec_cmd(const std::string &cmd, uint32_t mask = kExecCmd)
{
    return Cmd(cmd, exec_fq(cmd), mask);
}
// A command given in the sub-mode path (steps before the command), in configuration mode.
inline Cmd config_cmd(std::initializer_list<std::string> path, const std::string &cmd, uint32_t mask = kConfigCmd)
{
    // Only the qualified form carries the path: for "no shutdown" under an interface, cmd stays
    // "no shutdown" while fq ends in the 0x19 separator and "no shutdown".
    return Cmd(cmd, config_fq(path) + "\x19" + cmd, mask);
}

// ---- process-wide state ----

// Saves and restores everything the decision reads; owns the user's roles.
class DecisionTest : public ::testing::Test {
protected:
    // A derived fixture that overrides this must call it first: the globals are saved before they
    // are changed, and roles_ has to be initialised before add_role can insert into it.
    void SetUp() override
    {
        saved_user_ = cli_user_static_role;
        saved_list_ = cli_role_list;
        saved_filter_ = g_cli_lib_debug_filter;
        saved_fp_ = g_cli_lib_debug_fp;
        saved_platform_ = role_platform_info_bitmask;
        saved_bypass_ = g_cli_role_bypass_global;
        saved_security_ = g_cli_role_security_mode;
        saved_groups_ = cli_comp_group_list.head;
        unsetenv("SYSMGR_VDC_ID");
        // Tracing starts off with no stream; a test that turns it on supplies its own stream and
        // closes it.
        g_cli_lib_debug_filter = 0;
        g_cli_lib_debug_fp = nullptr;
        cli_user_static_role = kCustomUser;
        init_role_list(&roles_);
        cli_role_list = &roles_;
    }
    void TearDown() override
    {
        cleanup_role_list(&roles_);
        for (auto *g : groups_)
            std::free(g);
        // Groups are added at the head of the list, so putting the saved head back drops the freed
        // ones without unlinking them one by one.
        cli_comp_group_list.head = saved_groups_;
        cli_user_static_role = saved_user_;
        cli_role_list = saved_list_;
        g_cli_lib_debug_filter = saved_filter_;
        g_cli_lib_debug_fp = saved_fp_;
        role_platform_info_bitmask = saved_platform_;
        g_cli_role_bypass_global = saved_bypass_;
        g_cli_role_security_mode = saved_security_;
    }

    // The role belongs to roles_ once inserted, so the returned pointer is valid only until the
    // next cleanup_role_list. Without a name the role is called after its id, such as "role1" for
    // id 1.
    role_entry_t *add_role(uint32_t id, const char *name = nullptr)
    {
        std::string n = name ? name : "role" + std::to_string(id);
        role_entry_t *role = get_new_role_entry(id, n.c_str(), "", nullptr);
        EXPECT_NE(role, nullptr);
        EXPECT_EQ(insert_role_entry(role, &roles_), 0);
        return role;
    }
    static void add_rule(role_entry_t *role, uint32_t id, uint32_t perm, uint32_t type, uint32_t entity,
                         const char *text = "")
    {
        rule_entry_t *rule = get_new_rule_entry(id, perm, type, entity, text);
        ASSERT_NE(rule, nullptr);
        // The rule is handed to the role and goes away with it, so callers keep no pointer to it.
        ASSERT_EQ(insert_role_rule_entry(role, rule), 0);
    }
    // Shorthands for the common rules.
    static void permit_all(role_entry_t *role, uint32_t id = 1)
    {
        add_rule(role, id, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ_WRITE, ROLE_RULE_ENTITY_ALL);
    }
    static void deny_all(role_entry_t *role, uint32_t id = 1)
    {
        add_rule(role, id, ROLE_RULE_DENY, ROLE_RULE_TYPE_READ_WRITE, ROLE_RULE_ENTITY_ALL);
    }
    static void permit_cmd(role_entry_t *role, uint32_t id, const char *pattern)
    {
        add_rule(role, id, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, pattern);
    }
    static void deny_cmd(role_entry_t *role, uint32_t id, const char *pattern)
    {
        add_rule(role, id, ROLE_RULE_DENY, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, pattern);
    }

    // A feature group of cli_comp_group_list holding the named features; removed in TearDown.
    void add_feature_group(const char *name, std::initializer_list<const char *> features)
    {
        // The entry is sized for exactly the features given, which is why both counts below are
        // set to the same number.
        cli_comp_group_entry_t *g = get_new_cli_comp_grp_entry(static_cast<uint32_t>(features.size()));
        ASSERT_NE(g, nullptr);
        g->in_use = 1;
        std::snprintf(g->name, sizeof g->name, "%s", name);
        g->count = g->feature_count = static_cast<uint32_t>(features.size());
        g->kind = CLI_COMP_GROUP_KIND_DAEMON;
        uint32_t k = 0;
        // Only the names are filled in, cut to the field's size if too long. That is enough for
        // queries that compare names; a test that walks command tables must also resolve each
        // feature's index.
        for (const char *f : features)
            std::snprintf(g->features[k++].name, sizeof g->features[0].name, "%s", f);
        add_cli_comp_group_entry(&cli_comp_group_list, g);
        groups_.push_back(g);
    }

    // cli_role_list points here from SetUp on, so roles added during a test are seen by the checks
    // at once.
    role_list_t roles_{};

private:
    uint32_t saved_user_ = 0;
    role_list_t *saved_list_ = nullptr;
    uint32_t saved_filter_ = 0;
    FILE *saved_fp_ = nullptr;
    uint32_t saved_platform_ = 0;
    int saved_bypass_ = 0;
    int saved_security_ = 0;
    cli_comp_group_entry_t *saved_groups_ = nullptr;
    std::vector<cli_comp_group_entry_t *> groups_;
};

}  // namespace decision_test
