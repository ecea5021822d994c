// Helpers of the message tests: owning wrappers, role builders, an independent byte layout
// builder for golden messages, and a structural comparison of role lists.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli_system.h"

namespace msgtest {

// A message buffer that the library allocated; freed with free().
struct Msg {
    // Starts null, which makes the library's writers allocate the buffer; a non-null pointer
    // handed to them is written in place instead. Tests pass the addresses of both fields as the
    // output arguments.
    uint8_t *data = nullptr;
    uint32_t size = 0;
    Msg() = default;
    // Two copies would own the same buffer and free it twice.
    Msg(const Msg &) = delete;
    Msg &operator=(const Msg &) = delete;
    ~Msg() { std::free(data); }
    // Returns a copy that outlives this object. A null buffer gives an empty vector whatever size
    // says, so a failed or empty conversion can still be compared.
    std::vector<uint8_t> bytes() const { return data ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>(); }
};

// A role list released at the end of the scope.
struct RoleList {
    role_list_t list{};
    RoleList() { init_role_list(&list); }
    RoleList(const RoleList &) = delete;
    RoleList &operator=(const RoleList &) = delete;
    ~RoleList() { cleanup_role_list(&list); }
    role_list_t *get() { return &list; }
    // Follows i links from the head and gives null when the list is shorter than that, so callers
    // check the result where the length is in question.
    role_entry_t *at(size_t i) const
    {
        role_entry_t *r = list.head;
        while (r && i--)
            r = r->next;
        return r;
    }
};

// Releases a role through the library's own cleanup instead of delete. A role that goes into a
// RoleList must leave its RolePtr by release(), because the list's cleanup takes over from there.
struct RoleDeleter {
    void operator()(role_entry_t *r) const { cleanup_role_entry(r); }
};
using RolePtr = std::unique_ptr<role_entry_t, RoleDeleter>;

// One rule in the order in which get_new_rule_entry takes its arguments, so a role can be written
// as nested braces.
struct RuleDef {
    uint32_t id, perm, type, entity;
    std::string text;
};

// Inserts the rules one by one in the order given. The golden tests pass them highest id first,
// which is also the order in which the written message holds them.
inline role_entry_t *make_role(uint32_t id, const char *name, const char *descr, std::initializer_list<RuleDef> rules = {})
{
    role_entry_t *role = get_new_role_entry(id, name, descr, nullptr);
    for (const RuleDef &r : rules)
        insert_role_rule_entry(role, get_new_rule_entry(r.id, r.perm, r.type, r.entity, r.text.c_str()));
    return role;
}

// Binary object identifier of an SNMP-object rule; a negative value is a wildcard.
inline std::string oid_text(std::initializer_list<long long> subids)
{
    // The string is zero-filled to the full rule field, so the bytes after the last subidentifier
    // are defined and whole-field comparisons work. For {1, 3, 6, -1, 0xFFFFFFFF} the first byte
    // is 5 and the four-byte groups start at 1, 5, 9, 13 and 17. The list must fit the field: 1 +
    // 4 * n bytes.
    std::string s(ROLE_RULE_STR_SIZE, '\0');
    s[0] = static_cast<char>(subids.size());
    size_t at = 1;
    for (long long v : subids) {
        // The parameter is long long so that 0xFFFFFFFF, a valid subidentifier, stays distinct
        // from the negative wildcard mark.
        if (v < 0) {
            std::memcpy(&s[at], "****", 4);
        } else {
            uint32_t w = static_cast<uint32_t>(v);
            std::memcpy(&s[at], &w, 4);
        }
        at += 4;
    }
    return s;
}

inline rule_entry_t *make_oid_rule(uint32_t id, std::initializer_list<long long> subids)
{
    std::string oid = oid_text(subids);
    return get_new_rule_entry(id, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ, ROLE_RULE_ENTITY_OID, oid.data());
}

// Stores the new entry straight into the slot, so the slot must be empty beforehand and there may
// be at most capacity pairs.
inline void add_intf_slot(role_attr_table_t &t, uint32_t slot, std::initializer_list<role_intf_range_t> pairs,
                          uint32_t capacity = 32)
{
    role_intf_range_entry_t *e = get_new_intf_list_entry(capacity);
    uint32_t i = 0;
    for (const role_intf_range_t &p : pairs)
        e->pairs[i++] = p;
    e->count = i;
    t.intf_list.slots[slot] = e;
}

// VRF entries: an empty name is a cleared entry.
inline void set_vrfs(role_attr_table_t &t, uint32_t policy, std::initializer_list<const char *> names,
                     uint32_t capacity = 16)
{
    // The fields below are overwritten, so entries from an earlier call have to be released first.
    cleanup_role_vrf_list(&t.vrf_list);
    t.vrf_list.entries = get_new_vrf_list_entry(capacity);
    t.vrf_list.capacity = capacity;
    t.vrf_list.policy = policy;
    uint32_t i = 0;
    for (const char *n : names) {
        // The index advances for an empty name too: {"red", "", "green"} fills entries 0 and 2 and
        // leaves a hole at 1.
        role_vrf_entry_t &e = t.vrf_list.entries[i++];
        if (n[0] != '\0') {
            e.in_use = 1;
            std::strncpy(e.name, n, sizeof e.name - 1);
        }
    }
    // Counts cleared entries as well, so the example above gives 3, not 2.
    t.vrf_list.count = i;
}

// Builds a message byte by byte, independently of the library's writer.
struct Layout {
    std::vector<uint8_t> b;
    size_t size() const { return b.size(); }
    // Appends n zero bytes and returns their offset. Zero filling supplies the padding after short
    // texts. An offset stays valid when a later call moves the vector's storage, where a pointer
    // would not.
    size_t grow(size_t n)
    {
        size_t at = b.size();
        b.resize(at + n, 0);
        return at;
    }
    // Network order whatever the host: 0x00000102 becomes the bytes 00 00 01 02.
    void be32(size_t off, uint32_t v)
    {
        b[off] = uint8_t(v >> 24), b[off + 1] = uint8_t(v >> 16), b[off + 2] = uint8_t(v >> 8), b[off + 3] = uint8_t(v);
    }
    // A few words travel in the host's own byte order: the one at 520 of the scope block and the
    // bounds of interface pairs.
    void host32(size_t off, uint32_t v) { std::memcpy(&b[off], &v, 4); }
    void text(size_t off, std::string_view s) { std::memcpy(&b[off], s.data(), s.size()); }
    void raw(size_t off, const void *p, size_t n) { std::memcpy(&b[off], p, n); }

    // Fixed part of a role, 176 bytes: id at 0, name at 4 (33 bytes), description at 37 (129
    // bytes, up to 166), two bytes of padding, then attr_type and the rule count.
    size_t role_header(uint32_t id, std::string_view name, std::string_view descr, uint32_t attr_type, uint32_t rules)
    {
        size_t at = grow(176);
        be32(at, id);
        text(at + 4, name);
        text(at + 37, descr);
        be32(at + 168, attr_type);
        be32(at + 172, rules);
        return at;
    }
    // Four words, then the text from offset 16 to the end of the 148-byte record.
    size_t rule(uint32_t id, uint32_t perm, uint32_t type, uint32_t entity, std::string_view s)
    {
        size_t at = grow(148);
        be32(at, id), be32(at + 4, perm), be32(at + 8, type), be32(at + 12, entity);
        text(at + 16, s);
        return at;
    }
    // Fixed part of a scope: 4 + 516 + 4 + 512 + 4 * 4 = 1052 bytes. The two counts say how many
    // interface records and VRF slots the caller has to append after it.
    size_t attr_block(uint32_t attr_type, const vsan_bitset_t &set, const uint8_t *mask, uint32_t intf_policy,
                      uint32_t intf_records, uint32_t vrf_policy, uint32_t vrf_count)
    {
        size_t at = grow(1052);
        be32(at, attr_type);
        raw(at + 4, &set, 516);
        host32(at + 520, 512);
        raw(at + 524, mask, 512);
        be32(at + 1036, intf_policy);
        be32(at + 1040, intf_records);
        be32(at + 1044, vrf_policy);
        be32(at + 1048, vrf_count);
        return at;
    }
    // The slot and pair count are in network order, the pairs in host order. Two pairs take 8 + 2
    // * 8 = 24 bytes.
    size_t intf_record(uint32_t slot, std::initializer_list<role_intf_range_t> pairs)
    {
        size_t at = grow(8 + 8 * pairs.size());
        be32(at, slot);
        be32(at + 4, uint32_t(pairs.size()));
        size_t p = at + 8;
        for (const role_intf_range_t &r : pairs) {
            host32(p, r.first), host32(p + 4, r.last);
            p += 8;
        }
        return at;
    }
    // An empty name leaves all 40 bytes zero, which is how a cleared entry looks in a message.
    size_t vrf_slot(std::string_view name)
    {
        size_t at = grow(40);
        if (!name.empty()) {
            be32(at, 1);
            text(at + 4, name);
        }
        return at;
    }
};

// ---- structural comparison -------------------------------------------------------------

inline std::vector<std::string> vrf_names_in_use(const role_vrf_list_t &l)
{
    std::vector<std::string> out;
    // Scans the whole capacity and skips holes, so {"red", "", "green"} and {"red", "green", ""}
    // compare equal. That is needed because the writer moves cleared entries to the end.
    for (uint32_t i = 0; l.entries && i < l.capacity; ++i)
        if (l.entries[i].in_use)
            out.emplace_back(l.entries[i].name, strnlen(l.entries[i].name, sizeof l.entries[i].name));
    return out;
}

// The part of a role that travels in a message. The scope travels only with attr_type.
inline void expect_same_role(const role_entry_t *a, const role_entry_t *b)
{
    // A failed ASSERT returns from this helper only; the calling test runs on.
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->id, b->id);
    EXPECT_STREQ(a->name, b->name);
    EXPECT_STREQ(a->description, b->description);
    EXPECT_EQ(a->attr.attr_type, b->attr.attr_type);
    if (a->attr.attr_type != 0) {
        EXPECT_EQ(0, std::memcmp(&a->attr.vsan_set, &b->attr.vsan_set, sizeof a->attr.vsan_set));
        EXPECT_EQ(0, std::memcmp(a->attr.vlan_mask, b->attr.vlan_mask, sizeof a->attr.vlan_mask));
        EXPECT_EQ(1, role_cmp_intf_list(&a->attr.intf_list, &b->attr.intf_list));
        EXPECT_EQ(a->attr.vrf_list.policy, b->attr.vrf_list.policy);
        EXPECT_EQ(a->attr.vrf_list.count, b->attr.vrf_list.count);
        EXPECT_EQ(vrf_names_in_use(a->attr.vrf_list), vrf_names_in_use(b->attr.vrf_list));
    }
    EXPECT_EQ(a->rule_count, b->rule_count);
    const rule_entry_t *ra = a->rules, *rb = b->rules;
    for (; ra && rb; ra = ra->next, rb = rb->next) {
        EXPECT_EQ(ra->id, rb->id);
        EXPECT_EQ(ra->perm, rb->perm);
        EXPECT_EQ(ra->type, rb->type);
        EXPECT_EQ(ra->entity, rb->entity);
        // Compares the whole field, since an object identifier contains NUL bytes at which a
        // string comparison would stop.
        EXPECT_EQ(0, std::memcmp(ra->rule_str, rb->rule_str, sizeof ra->rule_str)) << "rule " << ra->id;
    }
    // The loop ends with the shorter list, so a leftover on either side means that the lengths
    // differ.
    EXPECT_EQ(ra, nullptr);
    EXPECT_EQ(rb, nullptr);
}

// Compares pairwise in list order, so the same roles in another order do not match.
inline void expect_same_list(const role_list_t *a, const role_list_t *b)
{
    EXPECT_EQ(a->count, b->count);
    const role_entry_t *ra = a->head, *rb = b->head;
    for (; ra && rb; ra = ra->next, rb = rb->next)
        expect_same_role(ra, rb);
    EXPECT_EQ(ra, nullptr);
    EXPECT_EQ(rb, nullptr);
}

// Follows the links, so comparing the result checks order as well as content.
inline std::vector<uint32_t> rule_ids(const role_entry_t *role)
{
    std::vector<uint32_t> ids;
    for (const rule_entry_t *r = role->rules; r; r = r->next)
        ids.push_back(r->id);
    return ids;
}

inline std::vector<uint32_t> role_ids(const role_list_t *list)
{
    std::vector<uint32_t> ids;
    for (const role_entry_t *r = list->head; r; r = r->next)
        ids.push_back(r->id);
    return ids;
}

}  // namespace msgtest
