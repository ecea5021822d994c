// Scopes as the library holds them: a command's scope table built from the interfaces,
// VLANs, VSANs and VRFs it names, and a role's scope from its policies.
//
// What a command names is read from the words of its mode path (after the configure step)
// and of the command, up to a "|" or ">":
//   interface NAME[, NAME ...]   interfaces and ranges (ethernet1/1, eth1/1-8, fc1/1, po5),
//                                blanks allowed between the parts ("ethernet1/5 - 30")
//   vlan LIST                    VLANs (10, 1-10,20, "1 - 10 , 20"); "vlan id LIST",
//                                "vlan add|remove LIST"; "vlan all|none|except LIST" set the
//                                membership of every VLAN and name all of them
//   vsan LIST                    VSANs
//   vrf NAME                     a VRF; "vrf context NAME", "vrf member NAME"
// So "shutdown" in the mode "config t ; interface ethernet1/1" names ethernet1/1, and
// "switchport access vlan 10" names VLAN 10. A word after "interface" that is meant as an
// interface name (letters then a digit, or a type word then a number) must read as one, and
// a number list after "vlan" or "vsan" must be a list of 1-4094: otherwise the command line
// is in error. "interface vlan10" and "interface tunnel1" name no interface scope.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "command_model.hpp"
#include "config_model.hpp"

namespace policy {

// The scopes that a command names; nullopt, with error saying which name, when a name in the
// mode path or the command cannot be read.
std::optional<ScopeSet> read_command_scope(const ModePath &mode, std::string_view command, std::string &error);
// As read_command_scope, with nothing named when a name cannot be read.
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
