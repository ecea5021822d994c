// Scopes as the library holds them: a command's scope table built from the interfaces,
// VLANs, VSANs and VRFs it names, and a role's scope from its policies.
//
// What a command names is read from the words of its mode path (after the configure step)
// and of the command, up to a "|" or ">":
//   interface NAME[, NAME ...]   interfaces and ranges (ethernet1/1, eth1/1-8, fc1/1, po5)
//   vlan LIST                    VLANs (10, 1-10,20); "vlan id LIST", "vlan add|remove LIST"
//   vsan LIST                    VSANs
//   vrf NAME                     a VRF; "vrf context NAME", "vrf member NAME"
// So "shutdown" in the mode "config t ; interface ethernet1/1" names ethernet1/1, and
// "switchport access vlan 10" names VLAN 10.
#pragma once

#include <string_view>

#include "command_model.hpp"
#include "config_model.hpp"

namespace policy {

// The scopes that a command names.
ScopeSet command_scope(const ModePath &mode, std::string_view command);

// Owns a scope attribute table for one use: initialised on construction, released with the
// library's cleanup on destruction.
class AttrTable {
public:
    AttrTable() noexcept;
    ~AttrTable();
    AttrTable(const AttrTable &) = delete;
    AttrTable &operator=(const AttrTable &) = delete;

    role_attr_table_t *get() noexcept { return &table_; }

private:
    role_attr_table_t table_;
};

// Fills a command's table: attr_type names the kinds of the set that are not empty.
// Returns false when the library could not allocate.
bool fill_command_table(role_attr_table_t &table, const ScopeSet &named);

// Restricts a role's table (full VSAN and VLAN sets, no interface or VRF restriction, as a
// new role has) to what the set permits, for the kinds in `restricted`.
bool restrict_role_table(role_attr_table_t &table, uint32_t restricted, const ScopeSet &permitted);

} // namespace policy
