// Role-list message writer: sizes of the records and the encoders of a role list, one role,
// its scope and its rules. Sizes are computed first and every record is written through a
// ByteWriter bounded by them, so a role whose counts disagree with its lists fails instead
// of writing past the buffer.
#include <cstdint>
#include <cstring>

#include "cli_system/messages.h"
#include "common/alloc.hpp"
#include "common/util.hpp"
#include "messages/builtin_role_table.hpp"
#include "messages/builtin_roles.hpp"
#include "messages/msg_layout.hpp"
#include "messages/role_msg.hpp"
#include "role/scope_limits.hpp"

using namespace cli::msg;

namespace {

using cli::pairs_in_use;  // range pairs of an entry that hold values

// Only filled slots cost bytes: a header each plus the pairs in use, the same count
// put_intf_records writes. Two filled slots with 1 and 3 pairs take two headers and four pairs.
uint64_t intf_list_size(const role_intf_list_t *list) noexcept
{
    if (list == nullptr)
        return 0;
    uint64_t size = 0;
    for (const role_intf_range_entry_t *e : list->slots)
        if (e != nullptr)
            size += kIntfHeaderSize + uint64_t{kIntfPairSize} * pairs_in_use(e);
    return size;
}

// The VRF area is sized from the list's count, not from the entries in use, because put_vrf_area
// pads up to that count. attr_type is not looked at here; role_record_size and
// convert_attr_table_to_msg test it first.
uint64_t attr_block_size(const role_entry_t *role) noexcept
{
    return kAttrBlockSize + intf_list_size(&role->attr.intf_list) +
           uint64_t{kVrfSlotSize} * role->attr.vrf_list.count;
}

uint64_t role_record_size(const role_entry_t *role, bool header_only) noexcept
{
    uint64_t size = kRoleHeaderSize;
    if (header_only)
        return size;
    if (role->attr.attr_type != ATTR_NONE)
        size += attr_block_size(role);
    // Rules are sized from rule_count without walking the list. put_rules later checks that the
    // list really has that many.
    return size + uint64_t{kRuleRecordSize} * role->rule_count;
}

// Record sizes of every role of a list (null: none).
uint64_t roles_size(const role_list_t *list) noexcept
{
    uint64_t size = 0;
    if (list != nullptr)
        for (const role_entry_t *r : cli::nodes(list->head))
            size += role_record_size(r, false);
    return size;
}

// Saturates instead of wrapping: 4294967296 becomes 4294967295, not 0. The encoders do not use it;
// they compare the 64-bit size and refuse one that is too large.
inline uint32_t clamp32(uint64_t v) noexcept { return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v); }

void put_header(uint8_t *p, const role_entry_t *role) noexcept
{
    // The destination may be fresh heap memory, so bytes that no store below reaches must be
    // cleared before they travel.
    std::memset(p, 0, kRoleHeaderSize);
    cli::store_be32(p + kRoleIdOff, role->id);
    // The view ends at kRoleNameMax characters, one less than the room given, which leaves a byte
    // for the terminator. The description is treated alike.
    cli::copy_bounded(reinterpret_cast<char *>(p + kRoleNameOff), kRoleNameMax + 1,
                      cli::bounded_view(role->name, kRoleNameMax));
    cli::copy_bounded(reinterpret_cast<char *>(p + kRoleDescrOff), kRoleDescrMax + 1,
                      cli::bounded_view(role->description, kRoleDescrMax));
    cli::store_be32(p + kRoleAttrTypeOff, role->attr.attr_type);
    cli::store_be32(p + kRoleRuleCountOff, role->rule_count);
}

void put_rule(uint8_t *p, const rule_entry_t *rule) noexcept
{
    cli::store_be32(p + kRuleIdOff, rule->id);
    cli::store_be32(p + kRulePermOff, rule->perm);
    cli::store_be32(p + kRuleTypeOff, rule->type);
    cli::store_be32(p + kRuleEntityOff, rule->entity);
    // The whole field travels, not just the text up to its first zero byte, since an oid entity
    // uses all of it.
    std::memcpy(p + kRuleTextOff, rule->rule_str, kRuleTextField);
    // Clears what follows the text up to the record's end; put_rule, unlike put_header, does not
    // zero the record first.
    std::memset(p + kRuleTextOff + kRuleTextField, 0, kRuleRecordSize - kRuleTextOff - kRuleTextField);
}

// Empty slots are skipped, so each record names its slot for the reader to put it back: with slots
// 2 and 5 filled, two records go out, numbered 2 and 5. Slot and count are big-endian, but the
// pairs go out as they lie in memory, which is how read_attr has them read.
bool put_intf_records(cli::ByteWriter &w, const role_intf_list_t *list) noexcept
{
    for (uint32_t slot = 0; slot < ROLE_INTF_SLOT_COUNT; ++slot) {
        const role_intf_range_entry_t *e = list->slots[slot];
        if (e == nullptr)
            continue;
        const uint32_t n = pairs_in_use(e);
        if (!w.be32(slot) || !w.be32(n) || !w.bytes(e->pairs, size_t{n} * kIntfPairSize))
            return false;
    }
    return true;
}

// The in-use entries in array order, then zero slots up to the list's count.
bool put_vrf_area(cli::ByteWriter &w, const role_vrf_list_t *list) noexcept
{
    uint8_t *area = w.reserve(size_t{kVrfSlotSize} * list->count);
    if (area == nullptr)
        return false;
    // Supplies the zero bytes after each name as well as the padding slots. With a count of 3 and
    // two entries in use, the third slot stays all zero.
    std::memset(area, 0, size_t{kVrfSlotSize} * list->count);
    uint32_t written = 0;
    if (list->entries != nullptr) {
        // Stops at the count even if more entries are in use, because only that many slots were
        // reserved.
        for (uint32_t i = 0; i < list->capacity && written < list->count; ++i) {
            const role_vrf_entry_t &e = list->entries[i];
            if (e.in_use == 0)
                continue;
            uint8_t *slot = area + size_t{written} * kVrfSlotSize;
            // Any non-zero in_use goes out as 1.
            cli::store_be32(slot, 1);
            const std::string_view name = cli::bounded_view(e.name, kVrfNameMax);
            std::memcpy(slot + kVrfNameOff, name.data(), name.size());
            ++written;
        }
    }
    return true;
}

// Writes the fixed block, then the interface records, then the VRF area. read_attr takes them in
// this order and finds where each ends only from the counts, so the order cannot change on one
// side alone.
bool put_attr_block(cli::ByteWriter &w, const role_attr_table_t *t) noexcept
{
    uint8_t *p = w.reserve(kAttrBlockSize);
    if (p == nullptr)
        return false;
    std::memset(p, 0, kAttrBlockSize);
    cli::store_be32(p + kAttrTypeOff, t->attr_type);
    // The set goes through an aligned copy: the block may sit anywhere in a caller's buffer.
    vsan_bitset_t set;
    vsan_bitset_init(&set);
    vsan_bitset_copy(&set, &t->vsan_set);
    std::memcpy(p + kAttrVsanOff, &set, sizeof set);
    // Stored in host order, unlike the big-endian words around it. read_attr does not read this
    // word.
    cli::store_host32(p + kAttrVlanLenOff, ROLE_VLAN_MASK_SIZE);
    std::memcpy(p + kAttrVlanMaskOff, t->vlan_mask, ROLE_VLAN_MASK_SIZE);
    cli::store_be32(p + kAttrIntfPolicyOff, t->intf_list.policy);
    // Must equal the number of records put_intf_records emits; both count exactly the non-null
    // slots.
    cli::store_be32(p + kAttrIntfCountOff, get_effective_intf_entry_count(&t->intf_list));
    cli::store_be32(p + kAttrVrfPolicyOff, t->vrf_list.policy);
    cli::store_be32(p + kAttrVrfCountOff, t->vrf_list.count);
    return put_intf_records(w, &t->intf_list) && put_vrf_area(w, &t->vrf_list);
}

bool put_rules(cli::ByteWriter &w, const role_entry_t *role) noexcept
{
    uint32_t written = 0;
    for (const rule_entry_t *r : cli::nodes(role->rules)) {
        uint8_t *p = w.reserve(kRuleRecordSize);
        if (p == nullptr)
            return false;
        put_rule(p, r);
        ++written;
    }
    // The header has already announced rule_count, so any other number would make a reader
    // misplace the next record. Within a role list a surplus rule may still fit, in the room meant
    // for later roles, so the writer's bound alone would not catch it.
    return written == role->rule_count;
}

// Writes need bytes with write(ByteWriter &) into *buf, which is allocated when it is null.
// *size reports need before the allocation; a buffer allocated here is freed again when the
// write fails.
template <typename Write>
int encode(uint8_t **buf, uint32_t *size, uint64_t need, Write write) noexcept
{
    // Refused before *size is touched, so a size that does not fit is never reported cut to 32
    // bits.
    if (need > UINT32_MAX)
        return -1;
    if (size)
        *size = static_cast<uint32_t>(need);
    // A buffer passed in must hold need bytes: *size is only written here, never read as a
    // capacity.
    const bool allocated = *buf == nullptr;
    if (allocated && (*buf = static_cast<uint8_t *>(cli::mem_malloc(static_cast<size_t>(need)))) == nullptr)
        return -1;
    cli::ByteWriter w(*buf, need);
    if (write(w))
        return 0;
    // A caller's own buffer is kept on failure and may hold a partly written record.
    if (allocated) {
        cli::mem_free(*buf);
        *buf = nullptr;
    }
    return -1;
}

// The answer of an encoder with nothing to write: size 0, buffer untouched.
int encode_nothing(uint32_t *size) noexcept
{
    if (size)
        *size = 0;
    return 0;
}

}  // namespace

namespace cli::msg {

bool write_role(ByteWriter &w, const role_entry_t *role, bool header_only) noexcept
{
    uint8_t *h = w.reserve(kRoleHeaderSize);
    if (h == nullptr)
        return false;
    put_header(h, role);
    // The header still carries the role's attr_type and rule_count, though no scope block or rules
    // follow it.
    if (header_only)
        return true;
    if (role->attr.attr_type != ATTR_NONE && !put_attr_block(w, &role->attr))
        return false;
    return put_rules(w, role);
}

uint64_t role_size(const role_entry_t *role) noexcept { return role_record_size(role, false); }

}  // namespace cli::msg

// ---- sizes ------------------------------------------------------------------------------

uint32_t get_intf_list_msg_size(const role_intf_list_t *list) { return clamp32(intf_list_size(list)); }

uint32_t get_vrf_list_msg_size(const role_vrf_list_t *list)
{
    return list ? clamp32(uint64_t{kVrfSlotSize} * list->count) : 0;
}

uint32_t get_attr_table_msg_size(const role_entry_t *role) { return role ? clamp32(attr_block_size(role)) : 0; }

uint32_t get_role_entry_msg_size(const role_entry_t *role, uint32_t header_only)
{
    return role ? clamp32(role_record_size(role, header_only != 0)) : 0;
}

uint32_t get_role_list_msg_size(const role_list_t *list)
{
    if (list == nullptr)
        return 0;
    return clamp32(roles_size(list));
}

// ---- record writers ---------------------------------------------------------------------

int copy_role_entry_to_msg_wrapper(void *dst, const role_entry_t *role)
{
    if (dst == nullptr || role == nullptr)
        return -1;
    put_header(static_cast<uint8_t *>(dst), role);
    return 0;
}

int copy_rule_entry_to_msg_wrapper(void *dst, const rule_entry_t *rule)
{
    if (dst == nullptr || rule == nullptr)
        return -1;
    put_rule(static_cast<uint8_t *>(dst), rule);
    return 0;
}

uint32_t get_effective_intf_entry_count(const role_intf_list_t *list)
{
    if (list == nullptr)
        return 0;
    uint32_t n = 0;
    for (const role_intf_range_entry_t *e : list->slots)
        n += e != nullptr;
    return n;
}

int copy_intf_list_to_msg_wrapper(void *dst, const role_intf_list_t *list)
{
    if (dst == nullptr || list == nullptr)
        return -1;
    // The bound comes from the list itself, so dst must have at least get_intf_list_msg_size
    // bytes.
    cli::ByteWriter w(dst, intf_list_size(list));
    return put_intf_records(w, list) ? 0 : -1;
}

int copy_vrf_list_to_msg_wrapper(void *dst, const role_vrf_list_t *list)
{
    // A null argument counts as nothing to write and gives 0, where the other record writers give
    // -1.
    if (dst == nullptr || list == nullptr)
        return 0;
    cli::ByteWriter w(dst, size_t{kVrfSlotSize} * list->count);
    return put_vrf_area(w, list) ? 0 : -1;
}

int copy_attr_table_to_msg_wrapper(void *dst, const role_attr_table_t *table, uint32_t size)
{
    if (dst == nullptr || table == nullptr)
        return -1;
    // size is the room at dst. All of it is cleared, so bytes past the scope block are zero; a
    // block that does not fit gives -1.
    std::memset(dst, 0, size);
    cli::ByteWriter w(dst, size);
    return put_attr_block(w, table) ? 0 : -1;
}

// ---- encoders ---------------------------------------------------------------------------

int convert_attr_table_to_msg(const role_entry_t *role, uint8_t **buf, uint32_t *size)
{
    if (role == nullptr || buf == nullptr)
        return -1;
    // A role without scope is a success with size 0, and *buf keeps what it held.
    if (role->attr.attr_type == ATTR_NONE)
        return encode_nothing(size);
    return encode(buf, size, attr_block_size(role),
                  [role](cli::ByteWriter &w) { return put_attr_block(w, &role->attr); });
}

int convert_rule_list_to_msg(const role_entry_t *role, uint8_t **buf, uint32_t *size)
{
    if (role == nullptr || buf == nullptr)
        return -1;
    if (role->rules == nullptr)
        return encode_nothing(size);
    return encode(buf, size, uint64_t{kRuleRecordSize} * role->rule_count,
                  [role](cli::ByteWriter &w) { return put_rules(w, role); });
}

int convert_role_entry_to_msg(const role_entry_t *role, uint8_t **buf, uint32_t *size, uint32_t header_only)
{
    if (role == nullptr || buf == nullptr)
        return -1;
    const bool header = header_only != 0;
    return encode(buf, size, role_record_size(role, header),
                  [role, header](cli::ByteWriter &w) { return cli::msg::write_role(w, role, header); });
}

// Encodes the list's roles, then the built-in roles picked by flags. It drops whatever *buf held
// and always allocates, and *buf and *size are filled in only on success; a failure leaves them
// null and 0.
int convert_role_list_to_msg2(const role_list_t *list, uint8_t **buf, uint32_t *size, uint32_t flags)
{
    if (buf == nullptr)
        return -1;
    *buf = nullptr;
    if (size)
        *size = 0;

    // Built-in roles are kept from sizing to writing, so both passes see the same object. Entries
    // not picked or not built stay null.
    role_entry_t *extra[cli::builtin::kRoleCount] = {};
    auto release_extra = [&extra]() noexcept {
        for (role_entry_t *&r : extra) {
            cleanup_role_entry(r);
            r = nullptr;
        }
    };

    uint64_t total = roles_size(list);
    for (size_t i = 0; i < cli::builtin::kRoleCount; ++i) {
        if ((flags & cli::builtin::kRoles[i].flag) == 0)
            continue;
        extra[i] = cli::builtin::build_role(i);  // a role that cannot be built is left out
        if (extra[i] != nullptr)
            total += role_record_size(extra[i], false);
    }
    if (total > UINT32_MAX) {
        release_extra();
        return -1;
    }
    auto *out = static_cast<uint8_t *>(cli::mem_malloc(static_cast<size_t>(total)));
    if (out == nullptr) {
        release_extra();
        return -1;
    }
    cli::ByteWriter w(out, total);
    bool ok = true;
    // After the first failure the && skips the remaining writes.
    if (list != nullptr)
        for (const role_entry_t *r : cli::nodes(list->head))
            ok = ok && cli::msg::write_role(w, r, false);
    for (const role_entry_t *r : extra)
        if (r != nullptr)
            ok = ok && cli::msg::write_role(w, r, false);
    // Released before the result is tested, so success and failure both free the built-in roles.
    release_extra();
    // A message shorter than its computed size is refused too, as its tail would be unwritten
    // memory.
    if (!ok || w.offset() != total) {
        cli::mem_free(out);
        return -1;
    }
    *buf = out;
    if (size)
        *size = static_cast<uint32_t>(total);
    return 0;
}

int convert_role_list_to_msg(const role_list_t *list, uint8_t **buf, uint32_t *size)
{
    return convert_role_list_to_msg2(list, buf, size, 0);
}

// Returns 0 whatever happens, so success shows only in *buf and *size. When no role matches the
// name, both are left as they came. flags matter only when role_name is null.
int get_msg_from_role_list2(const char *role_name, const role_list_t *list, uint8_t **buf, uint32_t *size,
                            uint32_t flags)
{
    if (buf == nullptr)
        return 0;
    if (role_name == nullptr) {
        // The result can be dropped, since a failure leaves *buf null and *size 0.
        convert_role_list_to_msg2(list, buf, size, flags);
        return 0;
    }
    const std::string_view name(role_name);
    // Built-in names are tried first, so a listed role with the same name is not reached, even
    // when the built-in one cannot be built.
    const int builtin = cli::builtin::find_role(name);
    if (builtin >= 0) {
        role_entry_t *role = cli::builtin::build_role(static_cast<size_t>(builtin));
        if (role != nullptr) {
            convert_role_entry_to_msg(role, buf, size, 0);
            cleanup_role_entry(role);
        }
        return 0;
    }
    if (list == nullptr)
        return 0;
    if (const role_entry_t *found = cli::find_node(list->head, cli::name_is(name)))
        convert_role_entry_to_msg(found, buf, size, 0);
    return 0;
}

int get_msg_from_role_list(const char *role_name, const role_list_t *list, uint8_t **buf, uint32_t *size)
{
    return get_msg_from_role_list2(role_name, list, buf, size, 0);
}
