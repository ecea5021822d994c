// Checks shared by the message fuzz harnesses: a failed check prints what differs and aborts,
// which the fuzzer reports as a finding.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli_system.h"

namespace fuzzcheck {

// noreturn lets callers treat a failed check as the end of the run. The two numbers are only
// context for the message and stay 0 where a check has none to give.
[[noreturn]] inline void fail(const char *what, uint64_t a = 0, uint64_t b = 0)
{
    std::fprintf(stderr, "round trip differs: %s (%llu vs %llu)\n", what, static_cast<unsigned long long>(a),
                 static_cast<unsigned long long>(b));
    std::abort();
}

// The arguments are evaluated even when ok is true, so an expression passed here can't rely on ok
// to guard it.
inline void check(bool ok, const char *what, uint64_t a = 0, uint64_t b = 0)
{
    if (!ok)
        fail(what, a, b);
}

inline std::vector<std::string> vrf_names(const role_vrf_list_t &l)
{
    std::vector<std::string> out;
    // Walks the whole capacity, not count, because used slots may have free ones between them.
    // strnlen keeps a name that fills its field without a terminator from being read past its end.
    for (uint32_t i = 0; l.entries != nullptr && i < l.capacity; ++i)
        if (l.entries[i].in_use != 0)
            out.emplace_back(l.entries[i].name, strnlen(l.entries[i].name, sizeof l.entries[i].name));
    return out;
}

// Every part of a role that travels in a role-list message; the scope only with attr_type.
inline void same_role(const role_entry_t *a, const role_entry_t *b)
{
    check(a->id == b->id, "role id", a->id, b->id);
    check(std::strcmp(a->name, b->name) == 0, "role name", a->id);
    check(std::strcmp(a->description, b->description) == 0, "role description", a->id);
    check(a->attr.attr_type == b->attr.attr_type, "attr_type", a->attr.attr_type, b->attr.attr_type);
    if (a->attr.attr_type != 0) {
        check(std::memcmp(&a->attr.vsan_set, &b->attr.vsan_set, sizeof a->attr.vsan_set) == 0, "VSAN set", a->id);
        check(std::memcmp(a->attr.vlan_mask, b->attr.vlan_mask, sizeof a->attr.vlan_mask) == 0, "VLAN mask", a->id);
        // Here 1 means equal, unlike the memcmp checks around it, where 0 does.
        check(role_cmp_intf_list(&a->attr.intf_list, &b->attr.intf_list) == 1, "interface list", a->id);
        check(a->attr.vrf_list.policy == b->attr.vrf_list.policy, "VRF policy", a->id);
        check(a->attr.vrf_list.count == b->attr.vrf_list.count, "VRF count", a->attr.vrf_list.count,
              b->attr.vrf_list.count);
        // Only the order of the used slots matters: a, free, b and a, b, free both give a, b.
        check(vrf_names(a->attr.vrf_list) == vrf_names(b->attr.vrf_list), "VRF names", a->id);
    }
    check(a->rule_count == b->rule_count, "rule count", a->rule_count, b->rule_count);
    const rule_entry_t *ra = a->rules, *rb = b->rules;
    // Stops at the shorter list. If one holds three rules and the other two, ra or rb is still set
    // afterwards and the length check fails, even where the rule_count fields agree.
    for (; ra != nullptr && rb != nullptr; ra = ra->next, rb = rb->next) {
        check(ra->id == rb->id, "rule id", ra->id, rb->id);
        check(ra->perm == rb->perm && ra->type == rb->type && ra->entity == rb->entity, "rule words", ra->id);
        // Compares the whole array, so stale bytes after the terminator count as a difference too.
        check(std::memcmp(ra->rule_str, rb->rule_str, sizeof ra->rule_str) == 0, "rule text", ra->id);
    }
    check(ra == nullptr && rb == nullptr, "rule list length", a->id);
}

inline void same_roles(const role_list_t *a, const role_list_t *b)
{
    check(a->count == b->count, "role count", a->count, b->count);
    const role_entry_t *ra = a->head, *rb = b->head;
    for (; ra != nullptr && rb != nullptr; ra = ra->next, rb = rb->next)
        same_role(ra, rb);
    check(ra == nullptr && rb == nullptr, "role list length");
}

}  // namespace fuzzcheck
