// Compile-time builders of the catalogue's fixed records, and the checks that every
// compiled family passes before it is accepted by the compiler.
//
// A family's rows live in two data files, comp_table_<family>_info.inc (one feature per
// row, in feature-id order) and comp_table_<family>_entries.inc (one keyword or pattern
// per row, feature by feature). Each family source includes them twice: once into
// constexpr arrays that the static_asserts below inspect, once into the exported tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cli_system/catalogue.h"

namespace cli::catalogue {

// Thrown only during constant evaluation, where it turns a bad row into a compile error.
struct BadRow {};

constexpr void put_text(char *field, size_t size, std::string_view text)
{
    if (text.size() >= size)
        throw BadRow{};  // text does not fit with its terminating NUL
    for (size_t i = 0; i < text.size(); ++i)
        field[i] = text[i];
}

inline constexpr uint32_t hidden = 0;  // feature not offered by the listing lookups
inline constexpr uint32_t listed = 1;

constexpr comp_info_entry_t feature(uint32_t id, std::string_view name, std::string_view description,
                                    uint32_t enabled = listed)
{
    if (name.empty() || name.size() > COMP_NAME_MAX_LEN)
        throw BadRow{};
    comp_info_entry_t e{};
    e.id = id;
    put_text(e.name, sizeof e.name, name);
    put_text(e.description, sizeof e.description, description);
    e.enabled = enabled;
    return e;
}

constexpr comp_entry_t entry(uint32_t comp_id, uint32_t access, uint32_t match_kind, std::string_view text)
{
    if (text.empty())
        throw BadRow{};
    comp_entry_t e{};
    e.comp_id = comp_id;
    e.access = access;
    e.match_kind = match_kind;
    put_text(e.text, sizeof e.text, text);
    return e;
}

// The row codes of the data files.
constexpr comp_entry_t K(uint32_t id, std::string_view t) { return entry(id, COMP_ACCESS_BOTH, COMP_MATCH_KEYWORD, t); }
constexpr comp_entry_t K1(uint32_t id, std::string_view t) { return entry(id, COMP_ACCESS_READ, COMP_MATCH_KEYWORD, t); }
constexpr comp_entry_t R(uint32_t id, std::string_view t) { return entry(id, COMP_ACCESS_READ, COMP_MATCH_PATTERN, t); }
constexpr comp_entry_t W(uint32_t id, std::string_view t) { return entry(id, COMP_ACCESS_WRITE, COMP_MATCH_PATTERN, t); }
constexpr comp_entry_t B(uint32_t id, std::string_view t) { return entry(id, COMP_ACCESS_BOTH, COMP_MATCH_PATTERN, t); }

constexpr std::string_view text_of(const char *field, size_t size)
{
    size_t n = 0;
    while (n < size && field[n] != '\0')
        ++n;
    return {field, n};
}

// Every info entry carries its own position as id, and names are unique.
template <size_t NI>
constexpr bool info_well_formed(const comp_info_entry_t (&info)[NI])
{
    for (size_t i = 0; i < NI; ++i) {
        if (info[i].id != i)
            return false;
        for (size_t j = 0; j < i; ++j)
            if (text_of(info[i].name, sizeof info[i].name) == text_of(info[j].name, sizeof info[j].name))
                return false;
    }
    return true;
}

// The component table is compiled feature by feature in info-table order: comp_ids never
// go down, never skip a feature, and every feature has at least one entry.
template <size_t NI, size_t NE>
constexpr bool entries_follow_info(const comp_info_entry_t (&)[NI], const comp_entry_t (&entries)[NE])
{
    if (NE == 0 || entries[0].comp_id != 0)
        return NI == 0;
    for (size_t i = 1; i < NE; ++i) {
        uint32_t prev = entries[i - 1].comp_id;
        uint32_t cur = entries[i].comp_id;
        if (cur != prev && cur != prev + 1)
            return false;
    }
    return entries[NE - 1].comp_id + 1 == NI;
}

// The regular shapes of the rows: a pattern of a show command is read-only (R) and a
// read-only pattern is a show command; write patterns (W) are never show commands.
template <size_t NE>
constexpr bool entries_have_regular_shapes(const comp_entry_t (&entries)[NE])
{
    for (const comp_entry_t &e : entries) {
        std::string_view t = text_of(e.text, sizeof e.text);
        bool show = t.starts_with("show ");
        if (e.match_kind == COMP_MATCH_PATTERN) {
            if ((e.access == COMP_ACCESS_READ) != show)
                return false;
        } else if (e.match_kind != COMP_MATCH_KEYWORD || t.find(' ') != std::string_view::npos) {
            return false;  // a keyword is one word
        }
    }
    return true;
}

}  // namespace cli::catalogue
