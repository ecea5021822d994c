// Fuzzes the feature-group message reader. What it decodes must encode and decode back: each
// pass reverses the list, so two passes give the first list again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli_system.h"
#include "fuzz_check.hpp"

using fuzzcheck::check;

namespace {

// Lists the groups in list order. The pointers are borrowed and hold only until the list is
// cleaned up.
std::vector<const comp_group_entry_t *> entries(const comp_group_list_t &l)
{
    std::vector<const comp_group_entry_t *> out;
    for (const comp_group_entry_t *e = l.head; e != nullptr; e = e->next)
        out.push_back(e);
    return out;
}

void same_group(const comp_group_entry_t *a, const comp_group_entry_t *b)
{
    // A failed check aborts, so once the counts agree the loop can index both name arrays by a's
    // count. Names are compared over their full width, bytes after the terminator included.
    check(std::strcmp(a->name, b->name) == 0, "group name");
    check(a->count == b->count, "feature count", a->count, b->count);
    for (uint32_t i = 0; i < a->count; ++i)
        check(std::memcmp(a->names[i], b->names[i], sizeof a->names[i]) == 0, "feature name", i);
}

// Encodes list and decodes the message into a fresh list.
void pass(const comp_group_list_t &list, comp_group_list_t &out)
{
    uint8_t *msg = nullptr;
    uint32_t len = 0;
    check(convert_comp_group_list_to_msg(&list, &msg, &len) == 0, "encoding");
    check(len == get_comp_group_list_msg_size(&list), "encoded size");
    check(len <= INT32_MAX, "encoded size fits");
    init_comp_group_list(&out);
    // An empty list encodes to length 0. There is nothing to decode then, and out stays the empty
    // list set up above.
    if (len != 0)
        check(build_comp_group_list_from_msg(msg, static_cast<int32_t>(len), &out) == 0, "decoding our own message");
    std::free(msg);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > INT32_MAX)
        return 0;
    comp_group_list_t first;
    init_comp_group_list(&first);
    // Any input has to decode with result 0, however malformed; what it yields is judged by the
    // round trip.
    check(build_comp_group_list_from_msg(data, static_cast<int32_t>(size), &first) == 0, "decoding");

    comp_group_list_t reversed, again;
    pass(first, reversed);
    pass(reversed, again);

    const auto a = entries(first), r = entries(reversed), g = entries(again);
    // Must come before the loop, which indexes all three vectors by a's size.
    check(a.size() == r.size() && a.size() == g.size(), "group count", a.size(), r.size());
    check(first.count == a.size() && again.count == g.size(), "list count word");
    for (size_t i = 0; i < a.size(); ++i) {
        // With three groups, a[0] is compared with r[2] after one pass and with g[0] after two.
        same_group(a[i], r[a.size() - 1 - i]);
        same_group(a[i], g[i]);
    }
    cleanup_comp_group_list(&first);
    cleanup_comp_group_list(&reversed);
    cleanup_comp_group_list(&again);
    return 0;
}
