// Builders and snapshots shared by the out-of-memory sweeps: scoped roles, interface and
// VRF lists made through the public operations, and plain views of lists to compare the
// state before and after a failing operation.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "cli_system.h"

namespace oom {

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

// Puts an entry holding the pairs into slot t of the list (pairs are taken as given: the
// copies and the message format do not look at what the indexes mean).
inline void put_slot(role_intf_list_t &list, uint32_t t, const Pairs &pairs, uint32_t capacity = 32)
{
    role_intf_range_entry_t *e = get_new_intf_list_entry(capacity);
    for (const auto &[first, last] : pairs)
        e->pairs[e->count++] = role_intf_range_t{first, last};
    list.slots[t] = e;
}

inline void put_vrfs(role_vrf_list_t &list, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        insert_new_vrf_entry(&list, name);
}

// A scope restricted to two interface slots and two VRFs.
inline void restrict_scope(role_attr_table_t &attr)
{
    attr.attr_type = ATTR_INTF | ATTR_VRF;
    attr.intf_list.policy = 1;
    put_slot(attr.intf_list, 1, {{10, 12}, {20, 20}});
    put_slot(attr.intf_list, 7, {{5, 6}}, 64);
    attr.vrf_list.policy = 1;
    put_vrfs(attr.vrf_list, {"red", "blue"});
}

// A scope restricted to one interface slot and one VRF: one allocation for each list.
inline void restrict_scope_one_each(role_attr_table_t &attr)
{
    attr.attr_type = ATTR_INTF | ATTR_VRF;
    attr.intf_list.policy = 1;
    put_slot(attr.intf_list, 3, {{1, 4}});
    attr.vrf_list.policy = 1;
    put_vrfs(attr.vrf_list, {"green"});
}

inline role_entry_t *role_with_rules(uint32_t id, const char *name, std::initializer_list<uint32_t> rule_ids,
                                     const role_attr_table_t *attr = nullptr)
{
    role_entry_t *role = get_new_role_entry(id, name, "sweep role", attr);
    for (uint32_t r : rule_ids) {
        const std::string text = "show rule " + std::to_string(r);
        insert_role_rule_entry(role, get_new_rule_entry(r, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_COMMAND,
                                                        ROLE_RULE_ENTITY_COMMAND, text.c_str()));
    }
    return role;
}

// ---- snapshots ---------------------------------------------------------------------------

inline std::vector<uint32_t> rule_ids(const role_entry_t *role)
{
    std::vector<uint32_t> out;
    for (const rule_entry_t *r = role->rules; r != nullptr; r = r->next)
        out.push_back(r->id);
    return out;
}

struct RoleView {
    uint32_t id;
    std::string name;
    std::vector<uint32_t> rules;
    uint32_t rule_count;
    bool operator==(const RoleView &) const = default;
};

inline std::vector<RoleView> view(const role_list_t &list)
{
    std::vector<RoleView> out;
    for (const role_entry_t *r = list.head; r != nullptr; r = r->next)
        out.push_back({r->id, r->name, rule_ids(r), r->rule_count});
    return out;
}

inline Pairs pairs_of(const role_intf_range_entry_t *e)
{
    Pairs out;
    for (uint32_t i = 0; e != nullptr && i < e->count; ++i)
        out.emplace_back(e->pairs[i].first, e->pairs[i].last);
    return out;
}

// Slot number and pairs of every filled slot.
inline std::vector<std::pair<uint32_t, Pairs>> slots_of(const role_intf_list_t &list)
{
    std::vector<std::pair<uint32_t, Pairs>> out;
    for (uint32_t t = 0; t < ROLE_INTF_SLOT_COUNT; ++t)
        if (list.slots[t] != nullptr)
            out.emplace_back(t, pairs_of(list.slots[t]));
    return out;
}

// Names of the VRF entries in use, in array order.
inline std::vector<std::string> vrf_names(const role_vrf_list_t &list)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; list.entries != nullptr && i < list.count; ++i)
        if (list.entries[i].in_use != 0)
            out.emplace_back(list.entries[i].name);
    return out;
}

inline std::vector<std::string> group_names(const comp_group_list_t &list)
{
    std::vector<std::string> out;
    for (const comp_group_entry_t *e = list.head; e != nullptr; e = e->next)
        out.emplace_back(e->name);
    return out;
}

inline std::vector<std::string> feature_names(const comp_group_entry_t *e)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < e->count; ++i)
        out.emplace_back(e->names[i]);
    return out;
}

inline std::vector<std::string> cli_group_names(const cli_comp_group_list_t &list)
{
    std::vector<std::string> out;
    for (const cli_comp_group_entry_t *e = list.head; e != nullptr; e = e->next)
        out.emplace_back(e->name);
    return out;
}

}  // namespace oom
