// Scope printing: the VSAN, VLAN, interface and VRF policy lines of a scope attribute
// table, written through the caller's print function (printf when it gives none).
#include <cstdio>
#include <cstring>

#include "cli_system/display_scope.h"
#include "cli_system/platform.h"
#include "common/util.hpp"
#include "display/scope_vlan_text.hpp"
#include "role/scope_limits.hpp"

namespace {

// Prints which VSANs, VLANs, interfaces and VRFs a role may use. Each policy printer writes
// nothing for a null argument, a single "permit (default)" line when there is no restriction, and
// otherwise a deny line followed by what is still permitted. role_print_attr_table runs the four
// of them in a fixed order over one table with printf; each can also be called alone with another
// print function.
role_print_fn or_printf(role_print_fn print) noexcept { return print != nullptr ? print : &std::printf; }

// The VLAN mask record as the scope table lays it out: the length word, then the mask.
struct VlanMaskRecord {
    uint32_t vlan_mask_len;
    uint8_t vlan_mask[ROLE_VLAN_MASK_SIZE];
};
// role_print_attr_table passes the address of the table's length word, which is then read as a
// VlanMaskRecord. A field or padding added between the two members would shift the mask, so the
// build stops instead.
static_assert(offsetof(role_attr_table_t, vlan_mask) - offsetof(role_attr_table_t, vlan_mask_len) ==
                  offsetof(VlanMaskRecord, vlan_mask),
              "the VLAN mask follows its length word");

}  // namespace

void role_print_vsan_mask(const vsan_bitset_t *set, role_print_fn print)
{
    if (set == nullptr)
        return;
    print = or_printf(print);
    if (ush_is_user_vsan_restricted(set) == 0) {
        print("  Vsan policy: permit (default)\n");
        return;
    }
    char text[ROLE_SCOPE_TEXT_SIZE];
    // Emptied first, so that if nothing is written the test below sees an empty text and prints
    // "None".
    text[0] = '\0';
    (void)vsan_bitset_sprintf(text, set);
    text[sizeof text - 1] = '\0';
    print("  Vsan policy: deny\n");
    if (text[0] == '\0')
        print("  Permitted vsans: None\n");
    else
        print("  Permitted vsans: %s\n", text);
}

void role_print_vlan_mask(const void *vlan_mask_record, role_print_fn print)
{
    if (vlan_mask_record == nullptr)
        return;
    print = or_printf(print);
    if (ush_is_user_vlan_restricted(vlan_mask_record) == 0) {
        print("  Vlan policy: permit (default)\n");
        return;
    }
    // The argument must point at the length word, not at the mask itself.
    const auto *record = static_cast<const VlanMaskRecord *>(vlan_mask_record);
    char text[ROLE_SCOPE_TEXT_SIZE];
    // The callee takes a reference to an array of exactly 512 bytes, so ROLE_VLAN_MASK_SIZE must
    // be 512 for this to compile. VLANs 1 to 10 and 20 print as "1-10,20"; an empty mask leaves
    // the list blank.
    cli::vlan_mask_text(record->vlan_mask, text, sizeof text);
    print("  Vlan policy: deny\n");
    print("  Permitted vlans: %s\n", text);
}

void role_print_intf_range_entry(const role_intf_range_entry_t *entry, role_print_fn print)
{
    if (entry == nullptr)
        return;
    print = or_printf(print);
    const uint32_t count = cli::pairs_in_use(entry);
    char text[ROLE_INTF_RANGE_TEXT_SIZE];
    for (uint32_t i = 0; i < count; ++i) {
        // Cleared for each pair, so a conversion that writes nothing cannot repeat the previous
        // interface's text.
        text[0] = '\0';
        (void)snprintf_if_index_range(text, sizeof text, &entry->pairs[i]);
        text[sizeof text - 1] = '\0';
        // The comma goes in front of every pair but the first, so none trails; an entry with no
        // pairs prints just the newline.
        print(i == 0 ? "  %s" : ",%s", text);
    }
    print("\n");
}

void role_print_intf_list(const role_intf_list_t *list, role_print_fn print)
{
    if (list == nullptr)
        return;
    print = or_printf(print);
    // Policy 0 means unrestricted, and the slots are then not looked at.
    if (list->policy == 0) {
        print("  Interface policy: permit (default)\n");
        return;
    }
    print("  Interface policy: deny\n");
    print("  Permitted interfaces:\n");
    const uint32_t slots = cli::used_slots(list);
    for (uint32_t t = 0; t < slots; ++t) {
        // Slots may be empty between used ones; each filled slot gets a line of its own.
        if (list->slots[t] != nullptr)
            role_print_intf_range_entry(list->slots[t], print);
    }
}

void role_print_vrf_list(const role_vrf_list_t *list, role_print_fn print)
{
    if (list == nullptr)
        return;
    print = or_printf(print);
    if (list->policy == 0) {
        print("  Vrf policy: permit (default)\n");
        return;
    }
    print("  Vrf policy: deny\n");
    print("  Permitted vrfs: ");
    const uint32_t n = cli::allocated_vrfs(list);
    // The index cannot decide about the comma, because unused entries are skipped: with entry 0
    // unused and "red" and "blue" in entries 1 and 3, the line must read "red,blue".
    bool first = true;
    for (uint32_t i = 0; i < n; ++i) {
        const role_vrf_entry_t &entry = list->entries[i];
        if (entry.in_use == 0)
            continue;
        char name[ROLE_VRF_NAME_SIZE];
        // A name may fill its field without a NUL, so it is copied within bounds before "%s" reads
        // it.
        cli::copy_bounded(name, cli::bounded_view(entry.name));
        print(first ? "%s" : ",%s", name);
        first = false;
    }
    print("\n");
}

void role_print_attr_table(const role_attr_table_t *table)
{
    if (table == nullptr)
        return;
    role_print_fn print = &std::printf;
    role_print_vsan_mask(&table->vsan_set, print);
    // Passes the length word, where the record expected by role_print_vlan_mask begins.
    role_print_vlan_mask(&table->vlan_mask_len, print);
    role_print_intf_list(&table->intf_list, print);
    role_print_vrf_list(&table->vrf_list, print);
}
