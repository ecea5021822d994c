// Rule entries of a role: creation, ordered insertion, search, removal, copy and release.
#include <cstdio>
#include <cstring>

#include "cli_system/role.h"
#include "common/alloc.hpp"
#include "common/util.hpp"
#include "role/role_records.hpp"

namespace {

using cli::kRuleTextMax;

// Links rule into the role's list in the order that precedes keeps; equal ids go after those
// already present. A first rule restarts the count, whatever it held.
template <typename Precedes>
void insert_rule_ordered(role_entry_t *role, rule_entry_t *rule, Precedes precedes) noexcept
{
    role->rule_count = role->rules == nullptr ? 1 : role->rule_count + 1;
    cli::insert_ordered(role->rules, rule, precedes);
}

bool higher_first(const rule_entry_t &a, const rule_entry_t &b) noexcept { return a.id > b.id; }
bool lower_first(const rule_entry_t &a, const rule_entry_t &b) noexcept { return a.id < b.id; }

// Inserts rule as insert_rule_ordered does, remembering where: last is the rule inserted
// before into the same role, with nothing else changing the list since (null at first).
// Every rule ahead of last is followed by one that a rule not preceding last does not
// precede either, so for such a rule the walk from the first rule would pass them all:
// it starts at last instead. Rules arriving in list order are thus linked in one step each
// and the order is exactly that of the plain insertion.
template <typename Precedes>
void insert_rule_after(role_entry_t *role, rule_entry_t *rule, rule_entry_t *&last, Precedes precedes) noexcept
{
    if (last == nullptr || precedes(*rule, *last)) {
        insert_rule_ordered(role, rule, precedes);
    } else {
        rule_entry_t *at = last;
        while (at->next != nullptr && !precedes(*rule, *at->next))
            at = at->next;
        rule->next = at->next;
        at->next = rule;
        ++role->rule_count;
    }
    last = rule;
}

}  // namespace

rule_entry_t *get_new_rule_entry2(uint32_t id, uint32_t perm, uint32_t type, uint32_t entity,
                                  const char *rule_str, uint32_t /*extra*/)
{
    auto *rule = cli::mem_new_zeroed<rule_entry_t>();
    if (rule == nullptr) {
        std::fputs("Out of memory. Cannot create role rule entry out of msg.\n", stdout);
        return nullptr;
    }
    rule->next = nullptr;
    rule->id = id;
    rule->perm = perm;
    rule->type = type;
    rule->entity = entity;
    if (rule_str != nullptr && entity != ROLE_RULE_ENTITY_ALL) {
        if (entity == ROLE_RULE_ENTITY_OID)
            std::memcpy(rule->rule_str, rule_str, sizeof rule->rule_str);  // binary oid form
        else
            cli::copy_field(rule->rule_str, sizeof rule->rule_str,
                            cli::bounded_view(rule_str, kRuleTextMax), kRuleTextMax);
    }
    return rule;
}

rule_entry_t *get_new_rule_entry(uint32_t id, uint32_t perm, uint32_t type, uint32_t entity,
                                 const char *rule_str)
{
    return get_new_rule_entry2(id, perm, type, entity, rule_str, 0);
}

int insert_role_rule_entry(role_entry_t *role, rule_entry_t *rule)
{
    if (role == nullptr || rule == nullptr)
        return -1;
    return insert_rule_entry_desc_id_order(role, rule);
}

int insert_rule_entry_desc_id_order(role_entry_t *role, rule_entry_t *rule)
{
    if (role == nullptr || rule == nullptr)
        return -1;
    insert_rule_ordered(role, rule, higher_first);
    return 0;
}

int insert_rule_entry_ascending_id_order(role_entry_t *role, rule_entry_t *rule)
{
    if (role == nullptr || rule == nullptr)
        return -1;
    insert_rule_ordered(role, rule, lower_first);
    return 0;
}

int remove_role_rule_entry(role_entry_t *role, uint32_t id)
{
    if (role == nullptr || role->rules == nullptr)
        return -1;
    cli::remove_first(role->rules, role->rule_count, cli::id_is(id), cli::mem_free);
    return 0;
}

int find_role_rule_entry_by_id(role_entry_t *role, uint32_t id, rule_entry_t **rule)
{
    if (role == nullptr || role->rules == nullptr)
        return -1;
    cli::find_node_into(role->rules, rule, cli::id_is(id));
    return 0;
}

int copy_role_rule_entry(rule_entry_t *dst, const rule_entry_t *src)
{
    if (dst == nullptr || src == nullptr)
        return -1;
    dst->perm = src->perm;
    dst->type = src->type;
    dst->entity = src->entity;
    std::memcpy(dst->rule_str, src->rule_str, sizeof dst->rule_str);
    return 0;
}

int role_copy_rule_list(role_entry_t *dst, const role_entry_t *src)
{
    if (dst == nullptr)
        return -1;
    role_cleanup_rule_list(dst);
    if (src == nullptr)
        return 0;
    rule_entry_t *last = nullptr;  // where the previous copy went
    for (const rule_entry_t *s : cli::nodes(src->rules)) {
        // The source's text may fill its field without a NUL: the constructor reads it
        // bounded (and copies the oid form of entity 21 whole).
        rule_entry_t *copy = get_new_rule_entry(s->id, s->perm, s->type, s->entity, s->rule_str);
        if (copy == nullptr)
            return -1;
        insert_rule_after(dst, copy, last, higher_first);  // as insert_role_rule_entry
    }
    return 0;
}

int role_cleanup_rule_list(role_entry_t *role)
{
    if (role == nullptr)
        return 0;
    role->rules = cli::free_nodes(role->rules, [](rule_entry_t *r) { cli::mem_free(r); });
    role->rule_count = 0;
    return 0;
}
