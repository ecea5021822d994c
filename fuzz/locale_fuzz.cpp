// Fuzzes the locale message reader. Every whole record becomes an entry; the list encodes and
// decodes back (each pass reverses it), and the first message's records reappear unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli_system.h"
#include "fuzz_check.hpp"

using fuzzcheck::check;

namespace {

// Copies the names in list order, so that whole lists can be compared by value.
std::vector<std::string> names(const locale_list_t &l)
{
    std::vector<std::string> out;
    for (const locale_entry_t *e = l.head; e != nullptr; e = e->next)
        out.emplace_back(e->name);
    return out;
}

void pass(const locale_list_t &list, locale_list_t &out)
{
    uint8_t *msg = nullptr;
    uint32_t len = 0;
    check(convert_locale_list_to_msg(&list, &msg, &len) == 0, "encoding");
    // A record takes 65 bytes, so three entries must give 195.
    check(len == 65u * list.count, "encoded size", len, list.count);
    init_locale_list(&out);
    // An empty list has no message to decode, and out stays empty as initialised.
    if (len != 0)
        check(build_locale_list_from_msg(msg, len, &out) == 0, "decoding our own message");
    std::free(msg);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > UINT32_MAX)
        return 0;
    locale_list_t first;
    init_locale_list(&first);
    check(build_locale_list_from_msg(data, static_cast<uint32_t>(size), &first) == 0, "decoding");
    // Integer division drops a partial record at the end: 130 and 194 bytes both give two entries,
    // 64 bytes none.
    check(first.count == size / 65, "one entry per whole record", first.count, size / 65);
    // At most 63 characters, whatever the record held, so names() can read each one as a
    // terminated string.
    for (const locale_entry_t *e = first.head; e != nullptr; e = e->next)
        check(strnlen(e->name, sizeof e->name) <= 63, "name length");

    locale_list_t reversed, again;
    pass(first, reversed);
    pass(reversed, again);
    std::vector<std::string> a = names(first), r = names(reversed);
    check(a == names(again), "two passes give the first list");
    // Reading r backwards must give a, which pins the order that the two-pass check alone would
    // leave open.
    check(std::vector<std::string>(r.rbegin(), r.rend()) == a, "one pass reverses the list");
    cleanup_locale_list(&first);
    cleanup_locale_list(&reversed);
    cleanup_locale_list(&again);
    return 0;
}
