// Feature-group message: one record per group, each telling whether it is the last one.
// The reader walks the records through a cursor over the given length: a record that would
// reach past it is not read, and every name it takes is cut at its field and terminated.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "cli_system/comp_group.h"
#include "cli_system/messages.h"
#include "common/alloc.hpp"
#include "common/util.hpp"
#include "messages/msg_layout.hpp"

using namespace cli::msg;

namespace {

// The one walk of get_next_comp_group_msg_entry.
const uint8_t *g_walk = nullptr;

// Turns feature groups into variable-length records and back: a fixed header with last flag, name
// and count, then one 33-byte slot per feature name. Writers compute the full size first, obtain a
// buffer and fill it through put_record, whose return value moves the write position on. Readers
// derive each record's length from its count to find the next one. The stepping reader keeps its
// place in g_walk, shared by all callers, so two walks cannot be interleaved.
inline uint64_t record_size(uint32_t count) noexcept
{
    // The product is taken in 64 bits: 200,000,000 features need 6,600,000,000 bytes, which would
    // wrap in 32 bits.
    return kGroupHeaderSize + uint64_t{count} * kGroupFeatureSize;
}

inline uint64_t list_size(const comp_group_list_t &list) noexcept
{
    uint64_t size = 0;
    for (const comp_group_entry_t *e : cli::nodes(list.head))
        size += record_size(e->count);
    return size;
}

// Name slots of an entry that hold names: never more than were allocated.
inline uint32_t names_held(const comp_group_entry_t *e) noexcept
{
    return e->names != nullptr ? std::min(e->count, e->capacity) : 0;
}

uint32_t put_record(uint8_t *p, const comp_group_entry_t *e, bool last) noexcept
{
    // Clearing the header also zeroes the gap between the name field, which ends at offset 37, and
    // the count at 40, so no old buffer bytes travel.
    std::memset(p, 0, kGroupHeaderSize);
    // The flag is in host byte order but the count below is big-endian. The readers load them the
    // same way, so a change here must be made on both sides.
    cli::store_host32(p + kGroupLastOff, last ? 1u : 0u);
    cli::copy_bounded(reinterpret_cast<char *>(p + kGroupNameOff), kGroupNameField,
                      cli::bounded_view(e->name, kGroupNameMax));
    cli::store_be32(p + kGroupCountOff, e->count);
    const uint32_t held = names_held(e);
    uint8_t *names = p + kGroupHeaderSize;
    if (held != 0)
        std::memcpy(names, e->names, size_t{held} * kGroupFeatureSize);
    // The record's length follows count, even when fewer slots are held. With count 5 and capacity
    // 3, three names are copied and the last 66 bytes are zeroed.
    if (held < e->count)
        std::memset(names + size_t{held} * kGroupFeatureSize, 0, size_t{e->count - held} * kGroupFeatureSize);
    return static_cast<uint32_t>(record_size(e->count));
}

// Makes an entry from a record whose whole length the caller has checked.
comp_group_entry_t *entry_from_record(const uint8_t *p) noexcept
{
    const uint32_t count = cli::load_be32(p + kGroupCountOff);
    char name[kGroupNameField];
    cli::copy_bounded(name, cli::bounded_view(reinterpret_cast<const char *>(p + kGroupNameOff), kGroupNameMax));
    comp_group_entry_t *e = get_new_comp_group_entry(count, name);
    if (e == nullptr)
        return nullptr;
    if (count != 0) {
        std::memcpy(e->names, p + kGroupHeaderSize, size_t{count} * kGroupFeatureSize);
        // A slot may arrive with no NUL in its 33 bytes; forcing the last one leaves at most 32
        // characters.
        for (uint32_t i = 0; i < count; ++i)
            e->names[i][kGroupFeatureSize - 1] = '\0';
    }
    return e;
}

}  // namespace

uint32_t get_comp_group_entry_msg_size(const comp_group_entry_t *entry)
{
    if (entry == nullptr)
        return 0;
    const uint64_t size = record_size(entry->count);
    // A size that does not fit is reported as UINT32_MAX; the convert functions refuse such a size
    // with -1.
    return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

uint32_t get_comp_group_list_msg_size(const comp_group_list_t *list)
{
    if (list == nullptr)
        return 0;
    const uint64_t size = list_size(*list);
    return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

// The last flag comes from the entry's own next link, so the entry should be in its final place in
// the list. The record needs room for get_comp_group_entry_msg_size bytes.
uint32_t copy_comp_group_entry_to_msg(void *record, const comp_group_entry_t *entry)
{
    if (record == nullptr || entry == nullptr)
        return 0;
    return put_record(static_cast<uint8_t *>(record), entry, entry->next == nullptr);
}

// A null entry counts as success and leaves msg and size untouched. Otherwise a new buffer is
// always allocated and replaces *msg, which the caller then owns.
int convert_comp_group_entry_to_msg(const comp_group_entry_t *entry, uint8_t **msg, uint32_t *size)
{
    if (entry == nullptr)
        return 0;
    if (msg == nullptr)
        return -1;
    const uint64_t need = record_size(entry->count);
    if (need > UINT32_MAX)
        return -1;
    auto *buf = static_cast<uint8_t *>(cli::mem_malloc(static_cast<size_t>(need)));
    if (buf == nullptr)
        return -1;
    put_record(buf, entry, true);  // the only record of its message
    *msg = buf;
    if (size != nullptr)
        *size = static_cast<uint32_t>(need);
    return 0;
}

int convert_comp_group_list_to_msg(const comp_group_list_t *list, uint8_t **msg, uint32_t *size)
{
    if (list == nullptr)
        return 0;
    if (msg == nullptr)
        return -1;
    const uint64_t need = list_size(*list);
    if (need > UINT32_MAX)
        return -1;
    // Unlike the single-entry writer, this one fills a buffer the caller already has. *msg must
    // therefore be null or point to at least get_comp_group_list_msg_size bytes.
    if (*msg == nullptr) {
        *msg = static_cast<uint8_t *>(cli::mem_malloc(static_cast<size_t>(need)));
        if (*msg == nullptr)
            return -1;
    }
    uint8_t *p = *msg;
    for (const comp_group_entry_t *e : cli::nodes(list->head))
        p += put_record(p, e, e->next == nullptr);
    if (size != nullptr)
        *size = static_cast<uint32_t>(need);
    return 0;
}

// A non-null record starts a walk and is returned itself; null calls then step onward. After the
// record with the last flag they return null until a new walk starts.
const void *get_next_comp_group_msg_entry(const void *record)
{
    if (record != nullptr) {
        g_walk = static_cast<const uint8_t *>(record);
        return g_walk;
    }
    if (g_walk == nullptr)
        return nullptr;
    if (cli::load_host32(g_walk + kGroupLastOff) != 0) {
        g_walk = nullptr;
        return nullptr;
    }
    // With a count of 2 the step is the header size plus 66 bytes.
    g_walk += record_size(cli::load_be32(g_walk + kGroupCountOff));
    return g_walk;
}

comp_group_entry_t *get_new_comp_group_entry_from_msg(const void *record)
{
    if (record == nullptr)
        return nullptr;
    return entry_from_record(static_cast<const uint8_t *>(record));
}

int build_comp_group_list_from_msg(const void *msg, int32_t length, comp_group_list_t *list)
{
    if (msg == nullptr || length < 1 || list == nullptr)
        return 0;
    cli::ByteCursor c(msg, static_cast<size_t>(length));
    // The header must be known to fit before its count is read, and the record's full size before
    // entry_from_record copies the names. A cut-off tail ends the loop with success, keeping the
    // groups read so far.
    while (c.has(kGroupHeaderSize)) {
        const uint8_t *p = c.here();
        const uint64_t size = record_size(cli::load_be32(p + kGroupCountOff));
        if (size > c.left())
            break;  // a record reaching past the length is not read
        comp_group_entry_t *e = entry_from_record(p);
        if (e == nullptr) {
            // The whole list is handed to the cleanup, including groups it held before this call.
            cleanup_comp_group_list(list);
            return -1;
        }
        add_new_comp_group_to_list(list, e);
        // The last flag ends the reading even when bytes are left over.
        if (cli::load_host32(p + kGroupLastOff) != 0)
            break;
        c.skip(static_cast<size_t>(size));
    }
    return 0;
}
