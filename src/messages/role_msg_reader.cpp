// Role-list message reader. The message comes from another process and is never trusted:
// every record is read through a ByteCursor over [msg, msg + length), every count is checked
// against the bytes left before anything is allocated, slot numbers must be below 93 and
// name a slot not yet filled, and texts are cut at their field size. A bad record ends the
// read with -1; whatever was being built for it is released.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "cli_system/messages.h"
#include "common/alloc.hpp"
#include "common/util.hpp"
#include "messages/msg_layout.hpp"

using namespace cli::msg;

namespace {

enum class Rd { ok, bad, no_memory };

// The text a type-4 rule gets when its message text is empty: every feature. Held in a full
// rule-text field, since an oid entity copies the whole field.
constexpr char kAnyFeature[kRuleTextField] = "*";

inline uint32_t be32(const uint8_t *p) noexcept { return cli::load_be32(p); }

// Appends to an ordered singly linked list without walking it for every insertion. When the
// list is ordered and the new element goes after the last one (equal keys go after those
// present), it is linked at the tail; otherwise the list's own insertion runs. The result is
// the same as inserting every element with that insertion.
template <typename Node, typename Goes, typename Insert>
class OrderedAppender {
public:
    OrderedAppender(Node *head, Goes goes_after, Insert insert) noexcept
        : goes_after_(goes_after), insert_(insert)
    {
        tail_ = head;
        for (Node *n = head; n != nullptr && n->next != nullptr; n = n->next) {
            if (!goes_after_(n->id, n->next->id))
                ordered_ = false;
            tail_ = n->next;
        }
    }
    // link(tail, node) links node after tail and counts it.
    template <typename Link>
    void add(Node *node, Link link) noexcept
    {
        if (ordered_ && tail_ != nullptr && goes_after_(tail_->id, node->id)) {
            node->next = nullptr;
            link(tail_, node);
            tail_ = node;
            return;
        }
        insert_(node);
        if (node->next == nullptr)
            tail_ = node;
    }

private:
    Goes goes_after_;
    Insert insert_;
    Node *tail_ = nullptr;
    bool ordered_ = true;
};

// ---- rules ----

rule_entry_t *read_rule(const uint8_t *p) noexcept
{
    const uint32_t type = be32(p + kRuleTypeOff);
    const char *text = reinterpret_cast<const char *>(p + kRuleTextOff);
    if (type == ROLE_RULE_TYPE_ACCESS_SCOPE && text[0] == '\0')
        text = kAnyFeature;
    // The rule constructor reads at most the field's 129 bytes.
    return get_new_rule_entry(be32(p + kRuleIdOff), be32(p + kRulePermOff), type, be32(p + kRuleEntityOff), text);
}

Rd read_rules(cli::ByteCursor &c, role_entry_t *role, uint32_t count, uint32_t flags) noexcept
{
    if (uint64_t{count} * kRuleRecordSize > c.left())
        return Rd::bad;
    const bool ascending = (flags & ROLE_MSG_READ_RULES_ASCENDING) != 0;
    auto goes_after = [ascending](uint32_t tail, uint32_t id) noexcept { return ascending ? tail <= id : tail >= id; };
    auto insert = [role, ascending](rule_entry_t *r) noexcept {
        return ascending ? insert_rule_entry_ascending_id_order(role, r) : insert_role_rule_entry(role, r);
    };
    OrderedAppender<rule_entry_t, decltype(goes_after), decltype(insert)> app(role->rules, goes_after, insert);
    auto link = [role](rule_entry_t *tail, rule_entry_t *r) noexcept {
        tail->next = r;
        ++role->rule_count;
    };
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t *p = nullptr;
        c.take(kRuleRecordSize, p);  // fits: checked above
        rule_entry_t *rule = read_rule(p);
        if (rule == nullptr) {
            std::printf("Failure in insert rule entry, role id: %d\n", static_cast<int>(role->id));
            return Rd::no_memory;
        }
        app.add(rule, link);
    }
    return Rd::ok;
}

// ---- scope ----

Rd read_intf(cli::ByteCursor &c, role_intf_list_t &list, bool swap, uint32_t &record_size) noexcept
{
    const uint8_t *h;
    if (!c.take(kIntfHeaderSize, h))
        return Rd::bad;
    const uint32_t slot = be32(h);
    const uint32_t n = be32(h + 4);
    const uint64_t bytes = uint64_t{n} * kIntfPairSize;
    if (slot >= ROLE_INTF_SLOT_COUNT || list.slots[slot] != nullptr || bytes > c.left())
        return Rd::bad;
    // A count whose capacity an entry cannot hold (possible only for the record readers,
    // which size their cursor from the count) is refused, never cut to 32 bits.
    const uint64_t capacity = intf_capacity_for(n);
    if (capacity > UINT32_MAX)
        return Rd::bad;
    role_intf_range_entry_t *e = get_new_intf_list_entry(static_cast<uint32_t>(capacity));
    if (e == nullptr)
        return Rd::no_memory;
    const uint8_t *p = nullptr;
    c.take(static_cast<size_t>(bytes), p);  // fits: checked above
    if (swap) {
        for (uint32_t i = 0; i < n; ++i) {
            e->pairs[i].first = be32(p + size_t{i} * kIntfPairSize);
            e->pairs[i].last = be32(p + size_t{i} * kIntfPairSize + 4);
        }
    } else if (n != 0) {
        std::memcpy(e->pairs, p, static_cast<size_t>(bytes));
    }
    e->count = n;
    list.slots[slot] = e;
    record_size = static_cast<uint32_t>(kIntfHeaderSize + bytes);
    return Rd::ok;
}

Rd read_vrf(cli::ByteCursor &c, role_vrf_list_t &list, uint32_t count, uint32_t &area_size) noexcept
{
    const uint64_t bytes = uint64_t{count} * kVrfSlotSize;
    const uint64_t capacity = vrf_capacity_for(count);
    if (bytes > c.left() || capacity > UINT32_MAX)
        return Rd::bad;  // as for interface records: a capacity is never cut to 32 bits
    role_vrf_entry_t *entries = get_new_vrf_list_entry(static_cast<uint32_t>(capacity));
    if (entries == nullptr)
        return Rd::no_memory;
    c.copy(entries, static_cast<size_t>(bytes));
    // The in-use word stays as it came (tested only for zero); a name keeps the bytes that
    // travel and is terminated.
    for (uint32_t i = 0; i < count; ++i)
        std::memset(entries[i].name + kVrfNameMax, 0, kVrfNameField - kVrfNameMax);
    cli::mem_free(list.entries);
    list.entries = entries;
    list.capacity = static_cast<uint32_t>(capacity);
    list.count = count;
    area_size = static_cast<uint32_t>(bytes);
    return Rd::ok;
}

Rd read_attr(cli::ByteCursor &c, role_attr_table_t &t) noexcept
{
    const uint8_t *p;
    if (!c.take(kAttrBlockSize, p))
        return Rd::bad;
    const uint32_t intf_records = be32(p + kAttrIntfCountOff);
    const uint32_t vrf_count = be32(p + kAttrVrfCountOff);
    // Both areas must fit what is left before anything is allocated.
    if (intf_records > ROLE_INTF_SLOT_COUNT ||
        uint64_t{intf_records} * kIntfHeaderSize + uint64_t{vrf_count} * kVrfSlotSize > c.left())
        return Rd::bad;

    t.attr_type = be32(p + kAttrTypeOff);
    vsan_bitset_t set;  // aligned copy: the block may sit anywhere in the caller's buffer
    std::memcpy(&set, p + kAttrVsanOff, sizeof set);
    vsan_bitset_copy(&t.vsan_set, &set);
    std::memcpy(t.vlan_mask, p + kAttrVlanMaskOff, ROLE_VLAN_MASK_SIZE);
    t.intf_list.policy = be32(p + kAttrIntfPolicyOff);
    for (uint32_t i = 0; i < intf_records; ++i) {
        uint32_t size;
        if (Rd st = read_intf(c, t.intf_list, false, size); st != Rd::ok)
            return st;
    }
    t.vrf_list.policy = be32(p + kAttrVrfPolicyOff);
    if (vrf_count == 0) {
        t.vrf_list.count = 0;
        return Rd::ok;
    }
    uint32_t size;
    return read_vrf(c, t.vrf_list, vrf_count, size);
}

// ---- roles ----

role_entry_t *read_header(const uint8_t *h) noexcept
{
    // The role constructor keeps at most 31 and 127 characters of the two fields.
    return get_new_role_entry(be32(h + kRoleIdOff), reinterpret_cast<const char *>(h + kRoleNameOff),
                              reinterpret_cast<const char *>(h + kRoleDescrOff), nullptr);
}

Rd read_role(cli::ByteCursor &c, uint32_t flags, role_entry_t *&out) noexcept
{
    const uint8_t *h;
    if (!c.take(kRoleHeaderSize, h))
        return Rd::bad;
    const uint32_t attr_type = be32(h + kRoleAttrTypeOff);
    const uint32_t rule_count = be32(h + kRoleRuleCountOff);
    // A header announcing more rules than bytes are left is refused before anything is made.
    if (uint64_t{rule_count} * kRuleRecordSize > c.left())
        return Rd::bad;
    role_entry_t *role = read_header(h);
    if (role == nullptr)
        return Rd::no_memory;
    Rd st = Rd::ok;
    if (attr_type != ATTR_NONE)
        st = read_attr(c, role->attr);
    if (st == Rd::ok && rule_count != 0)
        st = read_rules(c, role, rule_count, flags);
    if (st != Rd::ok) {
        cleanup_role_entry(role);
        return st;
    }
    out = role;
    return Rd::ok;
}

bool id_in_range(uint32_t id) noexcept
{
    const auto signed_id = static_cast<int32_t>(id);
    return signed_id >= ROLE_MSG_ID_RANGE_MIN && signed_id <= ROLE_MSG_ID_RANGE_MAX;
}

// The bytes a scope block announces, read from its own counts (for the readers that get no
// length); 0 when the counts cannot describe a block.
uint64_t announced_attr_size(const uint8_t *p) noexcept
{
    const uint32_t records = be32(p + kAttrIntfCountOff);
    if (records > ROLE_INTF_SLOT_COUNT)
        return 0;
    uint64_t size = kAttrBlockSize;
    for (uint32_t i = 0; i < records; ++i) {
        size += kIntfHeaderSize + uint64_t{be32(p + size + 4)} * kIntfPairSize;
        if (size > UINT32_MAX)
            return 0;
    }
    return size + uint64_t{be32(p + kAttrVrfCountOff)} * kVrfSlotSize;
}

}  // namespace

// ---- record readers -----------------------------------------------------------------------

role_entry_t *convert_msg_to_role_entry(const void *header)
{
    if (header == nullptr)
        return nullptr;
    return read_header(static_cast<const uint8_t *>(header));
}

rule_entry_t *convert_msg_to_role_rule_entry(const void *record)
{
    if (record == nullptr)
        return nullptr;
    return read_rule(static_cast<const uint8_t *>(record));
}

int convert_msg_to_role_rule_list2(const void *first_record, role_entry_t *role, int32_t count,
                                   uint32_t *consumed, uint32_t flags)
{
    if (first_record == nullptr || role == nullptr)
        return -1;
    if (count <= 0)
        return 0;
    const auto n = static_cast<uint32_t>(count);
    cli::ByteCursor c(first_record, size_t{n} * kRuleRecordSize);
    if (read_rules(c, role, n, flags) != Rd::ok)
        return -1;
    if (consumed != nullptr)
        *consumed += n * kRuleRecordSize;
    return 0;
}

int convert_msg_to_role_rule_list(const void *first_record, role_entry_t *role, int32_t count, uint32_t *consumed)
{
    return convert_msg_to_role_rule_list2(first_record, role, count, consumed, 0);
}

int convert_msg_to_intf_list_entry2(const void *record, role_intf_list_t *list, uint32_t *record_size, uint8_t swap)
{
    if (record == nullptr || list == nullptr)
        return -1;
    const auto *p = static_cast<const uint8_t *>(record);
    cli::ByteCursor c(p, kIntfHeaderSize + size_t{be32(p + 4)} * kIntfPairSize);
    uint32_t size = 0;
    if (read_intf(c, *list, swap != 0, size) != Rd::ok)
        return -1;
    if (record_size != nullptr)
        *record_size = size;
    return 0;
}

int convert_msg_to_intf_list_entry(const void *record, role_intf_list_t *list, uint32_t *record_size)
{
    return convert_msg_to_intf_list_entry2(record, list, record_size, 0);
}

int convert_msg_to_vrf_list_entry(const void *area, role_vrf_list_t *list, uint32_t *area_size)
{
    if (area == nullptr || list == nullptr)
        return -1;
    uint32_t size = 0;
    if (list->count != 0) {
        cli::ByteCursor c(area, size_t{list->count} * kVrfSlotSize);
        if (read_vrf(c, *list, list->count, size) != Rd::ok)
            return -1;
    }
    if (area_size != nullptr)
        *area_size = size;
    return 0;
}

int convert_msg_to_role_attr_table(const void *block, role_entry_t *role, uint32_t *consumed)
{
    if (block == nullptr || role == nullptr)
        return -1;
    const uint64_t size = announced_attr_size(static_cast<const uint8_t *>(block));
    if (size == 0 || size > UINT32_MAX)
        return -1;
    cli::ByteCursor c(block, static_cast<size_t>(size));
    if (read_attr(c, role->attr) != Rd::ok)
        return -1;
    if (consumed != nullptr)
        *consumed = static_cast<uint32_t>(c.offset());
    return 0;
}

// ---- role and role-list readers -----------------------------------------------------------

int32_t build_role_entry_from_msg2(const void *record, uint32_t length, role_entry_t **role, uint32_t flags)
{
    if (record == nullptr || role == nullptr)
        return -1;
    cli::ByteCursor c(record, length);
    role_entry_t *made = nullptr;
    if (read_role(c, flags, made) != Rd::ok)
        return -1;
    if (c.offset() > INT32_MAX) {
        cleanup_role_entry(made);
        return -1;
    }
    *role = made;
    return static_cast<int32_t>(c.offset());
}

int32_t build_role_entry_from_msg(const void *record, uint32_t length, role_entry_t **role)
{
    return build_role_entry_from_msg2(record, length, role, 0);
}

int build_role_list_from_msg2(const void *msg, uint32_t length, role_list_t *list, uint32_t flags)
{
    if (msg == nullptr || list == nullptr)
        return -1;
    auto goes_after = [](uint32_t tail, uint32_t id) noexcept { return tail <= id; };
    auto insert = [list](role_entry_t *r) noexcept { return insert_role_entry(r, list); };
    OrderedAppender<role_entry_t, decltype(goes_after), decltype(insert)> app(list->head, goes_after, insert);
    auto link = [list](role_entry_t *tail, role_entry_t *r) noexcept {
        tail->next = r;
        ++list->count;
    };

    cli::ByteCursor c(msg, length);
    while (c.left() != 0) {
        const size_t at = c.offset();
        role_entry_t *role = nullptr;
        const Rd st = read_role(c, flags, role);
        if (st == Rd::bad)
            std::printf("Malformed role list message: bad role record at byte %zu.\n", at);
        if (st != Rd::ok)
            return -1;
        if ((flags & ROLE_MSG_READ_ID_RANGE) != 0 && !id_in_range(role->id)) {
            cleanup_role_entry(role);
            continue;
        }
        app.add(role, link);
    }
    return 0;
}

int build_role_list_from_msg(const void *msg, uint32_t length, role_list_t *list)
{
    return build_role_list_from_msg2(msg, length, list, 0);
}
