// Scope permissions: the command's VSANs, VLANs, interfaces and VRFs against the user's.
#include <cstring>

#include "cli_system/display_scope.h"
#include "cli_system/match.h"
#include "cli_system/platform.h"
#include "cli_system/predefined.h"
#include "cli_system/scope.h"
#include "cli_system/state.h"
#include "common/trace.hpp"
#include "decision/decision.hpp"
#include "decision/reasons.hpp"
#include "role/scope_limits.hpp"

namespace cli {
namespace {

// Interface types that a VSAN-restricted user may configure.
constexpr uint8_t kIfTypeFcPort = 1;
constexpr uint8_t kIfTypeVsan = 8;


void dump_scope_table(const role_attr_table_t &table) noexcept
{
    role_print_attr_table(&table);
}

// True when every bit of the command's VLAN mask is in the user's.
bool vlan_mask_covered(const uint8_t *cmd, const uint8_t *user) noexcept
{
    // Command bits are kept only where the user's mask has a zero, so any nonzero byte is a VLAN
    // the user lacks. With a command byte of 0x06 and a user byte of 0x02, 0x06 & 0xFD leaves 0x04
    // and the answer is false; an all-zero command mask is covered by any user mask.
    for (size_t i = 0; i < ROLE_VLAN_MASK_SIZE; ++i)
        if ((cmd[i] & static_cast<uint8_t>(~user[i])) != 0)
            return false;
    return true;
}

}  // namespace

// Copies only the parts whose kind bit is set in src; the other parts of dst keep their old
// content. A failed list copy does not stop the rest, so the returned mask can name both ATTR_INTF
// and ATTR_VRF, and 0 means every named part was copied.
uint32_t copy_cmd_scopes(role_attr_table_t &dst, const role_attr_table_t &src) noexcept
{
    uint32_t failed = 0;
    // The kind bits go in before the parts, and stay in when a list copy fails, because
    // reset_scope_table uses them to decide what to release.
    dst.attr_type = src.attr_type;
    if (src.attr_type & ATTR_VSAN)
        vsan_bitset_copy(&dst.vsan_set, &src.vsan_set);
    if (src.attr_type & ATTR_VLAN)
        std::memcpy(dst.vlan_mask, src.vlan_mask, sizeof dst.vlan_mask);
    if ((src.attr_type & ATTR_INTF) && copy_role_intf_list(&dst.intf_list, &src.intf_list) != 0)
        failed |= ATTR_INTF;
    if ((src.attr_type & ATTR_VRF) && copy_role_vrf_list(&dst.vrf_list, &src.vrf_list) != 0)
        failed |= ATTR_VRF;
    return failed;
}

// Reads the VSANs that set_user_attr_perm gathered into user_attr_perm, so it depends on that
// table being filled for the current command. Only a command that is not a show command, from a
// user with VSAN scope and a restricted VSAN set, gets as far as the interface test; everything
// else is permitted.
int check_interface_type_permission() noexcept
{
    if ((user_attr_perm.attr_type & ATTR_VSAN) != 0 &&
        static_cast<uint8_t>(ush_is_user_vsan_restricted(&user_attr_perm.vsan_set)) == 1 &&
        cmd_line_info.cmd_class != CMD_CLASS_SHOW) {
        // A command that names no interface has no type to judge, so the restriction does not
        // apply to it.
        if ((cmd_attr_info.attr_type & ATTR_INTF) == 0)
            return CLI_PERM_PERMIT;
        if (check_intf_restriction_index_type(&cmd_attr_info.intf_list) == 0)
            return CLI_PERM_PERMIT;
        CLI_TRACE_ROLE("%s: interface restricted\n", "check_interface_type_permission");
        return CLI_PERM_INTF;
    }
    CLI_TRACE_ROLE("%s: no vsan restriction\n", "check_interface_type_permission");
    return CLI_PERM_PERMIT;
}

// Returns 0 when a permitted interface type is found and 1 otherwise, including for a null list, a
// list without usable entries and an index whose type cannot be read. The first matching slot
// settles the answer and later slots are not looked at.
int check_intf_restriction_index_type(const role_intf_list_t *list) noexcept
{
    if (list == nullptr)
        return 1;
    const uint32_t slots = used_slots(list);
    for (uint32_t t = 0; t < slots; ++t) {
        const role_intf_range_entry_t *entry = list->slots[t];
        // An entry without pairs names no interface (its pairs are not even initialised).
        if (pairs_in_use(entry) == 0)
            continue;
        uint8_t type = 0;
        // Only the first index of the slot's first pair is looked up; it stands for the whole
        // entry.
        if (if_index_get_type(entry->pairs[0].first, &type) != 0)
            return 1;
        CLI_TRACE_ROLE("check interface restriction index type: 0x%x\n", static_cast<unsigned>(type));
        if (type == kIfTypeFcPort || type == kIfTypeVsan)
            return 0;
    }
    return 1;
}

// Rebuilds user_attr_perm role by role and judges the command again after each one, so the answer
// is that of the last judgement. If the command needs VLAN bits 0x06, a first role with 0x02 gives
// CLI_PERM_VLAN, and a second with 0x04 widens the union to 0x06 and gives CLI_PERM_PERMIT.
int check_role_list_attr_permission() noexcept
{
    // The table is shared between checks and the gathering only adds to it, so scopes left from an
    // earlier check would widen this one.
    reset_scope_table(user_attr_perm);
    // This value stands when there is no role list, the list is empty, the command names no scope
    // or it is a show command.
    int result = CLI_PERM_PERMIT;
    if (cli_role_list != nullptr) {
        for (role_entry_t *role : nodes(cli_role_list->head)) {
            CLI_TRACE(CLI_TRACE_BIT_PRE_VERIFY, "cmd attr info: 0x%x\n", cmd_attr_info.attr_type);
            CLI_TRACE(CLI_TRACE_BIT_PRE_VERIFY, "ATTR_NONE = 0x%x , ATTR_INTF = 0x%x\n", ATTR_NONE, ATTR_INTF);
            if (cmd_attr_info.attr_type != ATTR_NONE && cmd_line_info.cmd_class != CMD_CLASS_SHOW) {
                // The roles' scopes accumulate: each role widens what the next is judged on.
                set_user_attr_perm(role);
                result = check_attr_permission();
            }
            // An interface refusal ends the gathering, so the roles after this one are not added;
            // after any other refusal the loop goes on and a later role can still lift it.
            if (result == CLI_PERM_INTF)
                break;
        }
    }
    CLI_TRACE_ROLE("User perm %s permit 0x%x\n", result == CLI_PERM_PERMIT ? "" : "no ",
                   static_cast<unsigned>(result));
    return result;
}

}  // namespace cli

using namespace cli;

int set_cmd_attr_info(role_attr_table_t *dst, const role_attr_table_t *src)
{
    if (dst == nullptr || src == nullptr)
        return -1;
    // The mask of failed kinds is reduced to 0 or -1 here. After -1, dst may still hold the kind
    // bits and the parts that were copied.
    return copy_cmd_scopes(*dst, *src) == 0 ? 0 : -1;
}

// Adds one role's scopes to user_attr_perm without clearing it, so a caller that starts a new
// check must reset the table first. A null role gives -1 and leaves the table as it was.
int set_user_attr_perm(role_entry_t *role)
{
    if (role == nullptr)
        return -1;
    // The trace bit is read once, so the dumps before and after the merge appear together or not
    // at all.
    const bool tracing = trace_on(CLI_TRACE_BIT_ROLE);
    if (tracing) {
        const std::string_view name = bounded_view(role->name);
        CLI_TRACE_ROLE("role '%.*s' attr perm\n", static_cast<int>(name.size()), name.data());
        dump_scope_table(role->attr);
        CLI_TRACE_ROLE("before: user attr perm\n");
        dump_scope_table(user_attr_perm);
    }

    role_attr_table_t &user = user_attr_perm;
    // The command's kinds, not the role's, choose what is gathered: a scope the command does not
    // name would never be compared.
    const uint32_t named = cmd_attr_info.attr_type;
    if (named & ATTR_VSAN) {
        user.attr_type |= ATTR_VSAN;
        vsan_bitset_union(&user.vsan_set, &role->attr.vsan_set);
    }
    if (named & ATTR_VLAN) {
        user.attr_type |= ATTR_VLAN;
        for (size_t i = 0; i < ROLE_VLAN_MASK_SIZE; ++i)
            user.vlan_mask[i] |= role->attr.vlan_mask[i];
    }
    if (named & ATTR_INTF) {
        // The restriction flag is the role's own, not a combination of the roles'.
        user.intf_list.policy = role->attr.intf_list.policy;
        user.attr_type |= ATTR_INTF;
        role_intf_list_union(&user.intf_list, &role->attr.intf_list);
        // On the Fibre Channel platforms an interface command also carries the role's VSANs,
        // for the interface-type check of VSAN-restricted users.
        if ((role_platform_info_bitmask & kPlatformFcMask) != 0 && (role->attr.attr_type & ATTR_VSAN) != 0) {
            // This bit does not cause a VSAN comparison in check_attr_permission, which goes by
            // the command's kinds; check_interface_type_permission is what reads it.
            user.attr_type |= ATTR_VSAN;
            vsan_bitset_union(&user.vsan_set, &role->attr.vsan_set);
            CLI_TRACE_ROLE("interface found in the command: set vsan mask\n");
        }
    }
    if (named & ATTR_VRF) {
        // As with interfaces, the policy of the role merged last replaces the earlier one, while
        // the entries accumulate.
        user.vrf_list.policy = role->attr.vrf_list.policy;
        user.attr_type |= ATTR_VRF;
        role_vrf_list_union(&user.vrf_list, &role->attr.vrf_list);
    }

    if (tracing) {
        CLI_TRACE_ROLE("after: user attr perm\n");
        dump_scope_table(user_attr_perm);
    }
    return 0;
}

// Compares cmd_attr_info with user_attr_perm as they stand, so both must be filled beforehand.
// Kinds the command does not name are skipped, and a command that fails on both VLAN and VRF
// reports CLI_PERM_VRF.
int check_attr_permission(void)
{
    const role_attr_table_t &cmd = cmd_attr_info;
    const role_attr_table_t &user = user_attr_perm;
    // Each later failure overwrites an earlier one: VRF over interface over VLAN over VSAN.
    int result = CLI_PERM_PERMIT;
    if ((cmd.attr_type & ATTR_VSAN) && !vsan_bitset_subset(&cmd.vsan_set, &user.vsan_set))
        result = CLI_PERM_VSAN;
    if ((cmd.attr_type & ATTR_VLAN) && !vlan_mask_covered(cmd.vlan_mask, user.vlan_mask))
        result = CLI_PERM_VLAN;
    // A policy of 0 means the user's list is unrestricted, so its entries are not compared at all;
    // the VRF test below works the same way.
    if ((cmd.attr_type & ATTR_INTF) && user.intf_list.policy != 0 &&
        !role_is_intf_list_subset(&cmd.intf_list, &user.intf_list))
        result = CLI_PERM_INTF;
    if ((cmd.attr_type & ATTR_VRF) && user.vrf_list.policy != 0 &&
        !role_is_vrf_list_subset(&cmd.vrf_list, &user.vrf_list))
        result = CLI_PERM_VRF;
    return result;
}
