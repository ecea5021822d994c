// Helpers of the scope algebra and scope printing tests: entries built from port ranges,
// read back as port ranges, and a print function that records what is printed.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "cli_system.h"

namespace scope_test {

using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;

// Index of ethernet port `port` of slot 1: within these the successor of port n is n + 1.
inline uint32_t eth(uint32_t port, uint16_t sub = 0, uint8_t slot = 1)
{
    uint32_t index = 0;
    if_index_phy_eth_port_init(&index, slot, static_cast<uint16_t>(port), sub);
    return index;
}

// Port number of an ethernet index.
inline uint32_t port_of(uint32_t index)
{
    uint8_t slot = 0;
    uint16_t port = 0, sub = 0;
    if_index_phy_eth_get_fields(index, &slot, &port, &sub);
    return port;
}

// Owns an entry; frees it with free() like the lists do.
struct EntryPtr {
    role_intf_range_entry_t *p = nullptr;
    EntryPtr() = default;
    explicit EntryPtr(role_intf_range_entry_t *e) : p(e) {}
    EntryPtr(const EntryPtr &) = delete;
    EntryPtr &operator=(const EntryPtr &) = delete;
    EntryPtr(EntryPtr &&o) noexcept : p(o.p) { o.p = nullptr; }
    ~EntryPtr() { std::free(p); }
    role_intf_range_entry_t *operator->() const { return p; }
};

// An entry of raw index pairs, with the given capacity (at least the pair count).
inline EntryPtr raw_entry(const Ranges &pairs, uint32_t capacity = 0)
{
    if (capacity < pairs.size())
        capacity = static_cast<uint32_t>(pairs.size());
    EntryPtr e(get_new_intf_list_entry(capacity));
    for (const auto &[first, last] : pairs)
        e->pairs[e->count++] = role_intf_range_t{first, last};
    return e;
}

// An entry of ethernet port ranges of slot 1.
inline EntryPtr ports(const Ranges &ranges, uint32_t capacity = 0)
{
    Ranges pairs;
    for (const auto &[first, last] : ranges)
        pairs.emplace_back(eth(first), eth(last));
    return raw_entry(pairs, capacity);
}

inline Ranges raw_pairs(const role_intf_range_entry_t *e)
{
    Ranges out;
    for (uint32_t i = 0; e != nullptr && i < e->count; ++i)
        out.emplace_back(e->pairs[i].first, e->pairs[i].last);
    return out;
}

// The entry's pairs as port ranges.
inline Ranges port_pairs(const role_intf_range_entry_t *e)
{
    Ranges out;
    for (const auto &[first, last] : raw_pairs(e))
        out.emplace_back(port_of(first), port_of(last));
    return out;
}

// Records everything printed through it.
inline std::string &printed()
{
    static std::string text;
    return text;
}
inline int record_print(const char *fmt, ...)
{
    char buf[20000];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    printed() += buf;
    return n;
}

}  // namespace scope_test
