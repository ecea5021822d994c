/* Scope printing: VSAN, VLAN, interface and VRF policy lines. */
#ifndef CLI_SYSTEM_DISPLAY_SCOPE_H
#define CLI_SYSTEM_DISPLAY_SCOPE_H

#include "cli_system/common.h"
#include "cli_system/role.h"

CLI_BEGIN_DECLS
CLI_VISIBILITY_PUSH

/* Size of the text buffers of the VSAN and VLAN lines and of one interface range text. */
#define ROLE_SCOPE_TEXT_SIZE 16384
#define ROLE_INTF_RANGE_TEXT_SIZE 128

/* Each prints through print (printf when print is null) and does nothing for a null record. */

/* "  Vsan policy: permit (default)\n", or the deny line and the permitted VSANs. */
void role_print_vsan_mask(const vsan_bitset_t *set, role_print_fn print);
/* The VLAN mask record starts at vlan_mask_len (pass &table->vlan_mask_len); the 512 mask
 * bytes follow it. Prints the permit line, or the deny line and the permitted VLAN runs. */
void role_print_vlan_mask(const void *vlan_mask_record, role_print_fn print);
/* One line: two blanks, then the entry's range texts separated by commas. */
void role_print_intf_range_entry(const role_intf_range_entry_t *entry, role_print_fn print);
/* The interface policy line and, when restricted, one line per interface type. */
void role_print_intf_list(const role_intf_list_t *list, role_print_fn print);
/* The VRF policy line and, when restricted, the in-use names separated by commas. */
void role_print_vrf_list(const role_vrf_list_t *list, role_print_fn print);
/* All four policies of the table, with printf. */
void role_print_attr_table(const role_attr_table_t *table);

CLI_VISIBILITY_POP
CLI_END_DECLS

#endif
