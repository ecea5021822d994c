// Resetting the scratch scope tables between checks.
#include <cstring>

#include "cli_system/state.h"
#include "common/alloc.hpp"
#include "decision/decision.hpp"

namespace cli {
namespace {

bool g_scratch_ready = false;

// Frees the list's range entries and leaves it unrestricted with every slot empty. Every
// slot is looked at, whatever slot_count says: a copy of a caller's list may have taken over
// a smaller count, and its entries are released all the same. Writes only the slots that
// held an entry.
void release_intf_list(role_intf_list_t &list) noexcept
{
    for (role_intf_range_entry_t *&slot : list.slots) {
        if (slot != nullptr) {
            mem_free(slot);
            slot = nullptr;
        }
    }
    list.policy = 0;
}

bool vrf_list_is_empty(const role_vrf_list_t &list) noexcept
{
    return list.policy == 0 && list.capacity == 0 && list.count == 0 && list.entries == nullptr;
}

}  // namespace

void reset_scope_table(role_attr_table_t &table) noexcept
{
    // Every part is filled only together with its kind bit (the command's copy and the
    // gathering of the roles' scopes both set the bit first), so the bits say what to reset
    // and an empty table costs nothing. A zero-filled table (as the scratch tables start)
    // holds nothing to release; its two header words are set here like those of any table.
    const uint32_t kinds = table.attr_type;
    if (kinds & ATTR_VSAN)
        vsan_bitset_init(&table.vsan_set);
    if (kinds & ATTR_VLAN)
        std::memset(table.vlan_mask, 0, sizeof table.vlan_mask);
    if ((kinds & ATTR_INTF) || table.intf_list.policy != 0)
        release_intf_list(table.intf_list);
    if ((kinds & ATTR_VRF) || !vrf_list_is_empty(table.vrf_list)) {
        cleanup_role_vrf_list(&table.vrf_list);
        init_role_vrf_list(&table.vrf_list);
    }
    table.attr_type = ATTR_NONE;
    table.vlan_mask_len = ROLE_VLAN_MASK_SIZE;
    table.intf_list.slot_count = ROLE_INTF_SLOT_COUNT;
}

void ensure_scratch_tables() noexcept
{
    if (g_scratch_ready)
        return;
    reset_scope_table(cmd_attr_info);
    reset_scope_table(user_attr_perm);
    g_scratch_ready = true;
}

}  // namespace cli
