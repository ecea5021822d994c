// Locale message: 65-byte records, each a NUL-padded locale name. The reader takes only the
// whole records that lie within the given length.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "cli_system/locale.h"
#include "cli_system/messages.h"
#include "common/alloc.hpp"
#include "common/util.hpp"
#include "messages/msg_layout.hpp"

using namespace cli::msg;

namespace {

// Carries locale names in records of one fixed size, so neither a count nor a last flag is needed:
// 130 bytes are two records. Writers fill each record through put_record, and
// get_msg_from_locale_list chooses between one named entry and the whole list. Readers cut the
// message into records and turn each into a new entry through convert_msg_to_locale_entry.
void put_record(uint8_t *p, const locale_entry_t *e) noexcept
{
    std::memset(p, 0, kLocaleRecordSize);
    // A null entry leaves the record all zero, which reads back as an empty name. At most 63 bytes
    // are copied, so the last two of the 65 stay zero.
    if (e != nullptr)
        cli::copy_bounded(reinterpret_cast<char *>(p), kLocaleNameMax + 1, cli::bounded_view(e->name, kLocaleNameMax));
}

// The view points into the record and need not be NUL-terminated, so it is copied or printed with
// a length.
std::string_view record_name(const uint8_t *p) noexcept
{
    return cli::bounded_view(reinterpret_cast<const char *>(p), kLocaleNameMax);
}

}  // namespace

uint32_t get_locale_entry_msg_size(const locale_entry_t * /*entry*/) { return kLocaleRecordSize; }

uint32_t get_locale_list_msg_size(const locale_list_t *list)
{
    if (list == nullptr)
        return 0;
    const uint64_t size = uint64_t{cli::count_nodes(list->head)} * kLocaleRecordSize;
    return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

int copy_locale_entry_to_msg_wrapper(void *record, const locale_entry_t *entry)
{
    if (record == nullptr)
        return -1;
    put_record(static_cast<uint8_t *>(record), entry);
    return 0;
}

// *size is set before the allocation, so it holds the record size even when that fails. A non-null
// *msg is filled in place and needs room for one record.
int convert_locale_entry_to_msg(const locale_entry_t *entry, uint8_t **msg, uint32_t *size)
{
    if (msg == nullptr)
        return -1;
    if (size != nullptr)
        *size = kLocaleRecordSize;
    if (*msg == nullptr) {
        *msg = static_cast<uint8_t *>(cli::mem_malloc(kLocaleRecordSize));
        if (*msg == nullptr)
            return -1;
    }
    put_record(*msg, entry);
    return 0;
}

int convert_locale_list_to_msg(const locale_list_t *list, uint8_t **msg, uint32_t *size)
{
    if (msg == nullptr)
        return -1;
    const uint32_t total = get_locale_list_msg_size(list);
    if (size != nullptr)
        *size = total;
    // An empty or null list is a success with a null message and size 0. This return also keeps a
    // null list from being dereferenced below.
    if (total == 0) {
        *msg = nullptr;
        return 0;
    }
    *msg = static_cast<uint8_t *>(cli::mem_malloc(total));
    std::fputs("tev-debug: entering convert_locale_list_to_msg\n", stderr);
    if (*msg == nullptr) {
        std::fputs("tev-debug: error: *list_msg == NULL\n", stderr);
        return -1;
    }
    cli::ByteWriter w(*msg, total);
    for (const locale_entry_t *e : cli::nodes(list->head)) {
        uint8_t *p = w.reserve(kLocaleRecordSize);
        // The writer holds only the bytes counted above. If a record does not fit, the message is
        // freed and *msg cleared, so the caller is not left with a dangling pointer.
        if (p == nullptr) {
            cli::mem_free(*msg);
            *msg = nullptr;
            std::fputs("tev-debug: error: while (locale_entry_cur)\n", stderr);
            return -1;
        }
        put_record(p, e);
    }
    std::fputs("tev-debug: exiting convert_locale_list_to_msg\n", stderr);
    return 0;
}

locale_entry_t *convert_msg_to_locale_entry(const void *record)
{
    if (record == nullptr)
        return nullptr;
    char name[kLocaleNameMax + 1];
    cli::copy_bounded(name, record_name(static_cast<const uint8_t *>(record)));
    return get_new_locale_entry(name);
}

int build_locale_list_from_msg(const void *msg, uint32_t length, locale_list_t *list)
{
    if (msg == nullptr || list == nullptr)
        return -1;
    cli::ByteCursor c(msg, length);
    const uint8_t *p;
    // A rest shorter than one record is ignored: of 140 bytes, two records are read and 10 bytes
    // are left.
    while (c.take(kLocaleRecordSize, p)) {
        locale_entry_t *e = convert_msg_to_locale_entry(p);
        if (e == nullptr) {
            const std::string_view name = record_name(p);
            std::printf("Failure in insert locale entry, locale : %.*s\n", static_cast<int>(name.size()), name.data());
            // Entries inserted before the failure stay in the list, which remains the caller's to
            // clean up.
            return -1;
        }
        insert_locale_entry(e, list);
    }
    return 0;
}

// A name that is not in the list still returns 0 and leaves msg and size untouched, so the caller
// must preset them to notice it. A null name asks for the whole list.
int get_msg_from_locale_list(const char *locale_name, const locale_list_t *list, uint8_t **msg, uint32_t *size)
{
    int result = 0;
    if (locale_name != nullptr) {
        if (const locale_entry_t *e = cli::find_node(list ? list->head : nullptr, cli::name_is(locale_name)))
            result = convert_locale_entry_to_msg(e, msg, size);
        std::fprintf(stderr, "target_locale_name != NULL, retval %d\n", result);
    } else {
        result = convert_locale_list_to_msg(list, msg, size);
        std::fprintf(stderr, "target_locale_name == NULL, retval %d\n", result);
    }
    return result;
}
