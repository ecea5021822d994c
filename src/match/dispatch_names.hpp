// Features that an access-scope rule names as a whole feature rather than as the first word
// of the commands it covers.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

#include "cli_system/role.h"

namespace cli {

inline constexpr std::string_view ruk_component_names[] = {
    "sme",
    "sme-stg-admin",
    "sme-kmc-admin",
    "sme-recovery-officer",
};

inline constexpr std::string_view ruk_intf_component_names[] = {
    "vsan-assign-intf",
};

namespace detail {
// Every name of both lists.
inline constexpr auto kComponentNames = [] {
    std::array<std::string_view, std::size(ruk_component_names) + std::size(ruk_intf_component_names)> all{};
    size_t k = 0;
    for (std::string_view name : ruk_component_names)
        all[k++] = name;
    for (std::string_view name : ruk_intf_component_names)
        all[k++] = name;
    return all;
}();
static_assert(kComponentNames.size() <= 8, "a byte holds a bit per name");
// Entry c: bit k is set when name k begins with the character c.
inline constexpr std::array<uint8_t, 256> kComponentNameInitials = [] {
    std::array<uint8_t, 256> t{};
    for (size_t k = 0; k < kComponentNames.size(); ++k)
        t[static_cast<unsigned char>(kComponentNames[k].front())] |= static_cast<uint8_t>(1u << k);
    return t;
}();
inline constexpr bool names_fit_a_field = [] {
    for (std::string_view name : kComponentNames)
        if (name.empty() || name.size() >= ROLE_RULE_STR_SIZE - 1)
            return false;
    return true;
}();
static_assert(names_fit_a_field, "every name and its NUL fit a rule's text");
}  // namespace detail

// The rule's text (at most 128 characters, cut at its NUL) is one of the names. Every name is
// shorter than that, so the text is the name when the field holds the name and then its NUL:
// no more of the field is read than a name and one byte.
inline bool is_ruk_component_field(const char (&field)[ROLE_RULE_STR_SIZE]) noexcept
{
    // Most texts differ from every name in their first letter; the others are compared with
    // the names of that letter only.
    uint32_t candidates = detail::kComponentNameInitials[static_cast<unsigned char>(field[0])];
    // Names are short: a byte loop that stops at the first difference beats a call.
    auto same = [&field](std::string_view name) noexcept {
        for (size_t i = 1; i < name.size(); ++i)
            if (field[i] != name[i])
                return false;
        return field[name.size()] == '\0';
    };
    while (candidates != 0) {
        const int k = std::countr_zero(candidates);
        candidates &= candidates - 1;
        if (same(detail::kComponentNames[static_cast<size_t>(k)]))
            return true;
    }
    return false;
}

// The verb an access-scope rule of this entity puts before its text ("show", "config t ;",
// "clear", "debug"), empty for the exec scope and anything else.
constexpr std::string_view ruk_scope_verb(uint32_t entity) noexcept
{
    switch (entity) {
    case ROLE_RULE_ENTITY_SCOPE_SHOW:
        return "show";
    case ROLE_RULE_ENTITY_SCOPE_CONFIG:
        return "config t ;";
    case ROLE_RULE_ENTITY_SCOPE_CLEAR:
        return "clear";
    case ROLE_RULE_ENTITY_SCOPE_DEBUG:
        return "debug";
    default:  // exec, and anything else, is the command itself
        return "";
    }
}

// The scopes with a verb are numbered in a row from show: tables of them are indexed by
// entity - ROLE_RULE_ENTITY_SCOPE_SHOW.
static_assert(ROLE_RULE_ENTITY_SCOPE_CONFIG == ROLE_RULE_ENTITY_SCOPE_SHOW + 1 &&
              ROLE_RULE_ENTITY_SCOPE_CLEAR == ROLE_RULE_ENTITY_SCOPE_SHOW + 2 &&
              ROLE_RULE_ENTITY_SCOPE_DEBUG == ROLE_RULE_ENTITY_SCOPE_SHOW + 3);

// The bytes of an access-scope rule's pattern before the rule's text: the scope's verb and a
// blank (a blank alone for the exec scope and anything else), zero-padded to 16 bytes so
// that they are copied in one move.
struct PatternHead {
    char text[16];
    uint8_t lead;  // the verb and its blank
};

constexpr PatternHead pattern_head(uint32_t entity) noexcept
{
    const std::string_view verb = ruk_scope_verb(entity);
    PatternHead h{};
    for (size_t i = 0; i < verb.size(); ++i)
        h.text[i] = verb[i];
    h.text[verb.size()] = ' ';
    h.lead = static_cast<uint8_t>(verb.size() + 1);
    return h;
}

namespace detail {
// By entity from ROLE_RULE_ENTITY_SCOPE_SHOW (show, config, clear, debug), then the head of
// every other entity.
inline constexpr PatternHead kPatternHeads[] = {
    pattern_head(ROLE_RULE_ENTITY_SCOPE_SHOW),  pattern_head(ROLE_RULE_ENTITY_SCOPE_CONFIG),
    pattern_head(ROLE_RULE_ENTITY_SCOPE_CLEAR), pattern_head(ROLE_RULE_ENTITY_SCOPE_DEBUG),
    pattern_head(ROLE_RULE_ENTITY_SCOPE_EXEC),
};
inline constexpr bool heads_fit = [] {
    for (const PatternHead &h : kPatternHeads)
        if (h.lead < 1 || h.lead >= sizeof h.text)
            return false;
    return true;
}();
static_assert(heads_fit, "every verb and its blank fit a head, with room for the text after them");
}  // namespace detail

// The head of the pattern an access-scope rule of this entity stands for.
inline const PatternHead &scope_pattern_head(uint32_t entity) noexcept
{
    const uint32_t k = entity - ROLE_RULE_ENTITY_SCOPE_SHOW;
    return detail::kPatternHeads[k < 4 ? k : 4];
}

// Writes the command pattern that an access-scope rule of this entity and text stands for
// into out, a field that holds nothing but zeros (at most 127 characters, then zeros), and
// returns it: the text of role_convert_to_ruk_rule.
std::string_view ruk_pattern(uint32_t entity, std::string_view text, char (&out)[ROLE_RULE_STR_SIZE]) noexcept;

// The field in which an access-scope rule's pattern is built for a match served by the
// evaluation scope: ruk_pattern into zeros.
const char (&build_scope_pattern(const rule_entry_t &rule) noexcept)[ROLE_RULE_STR_SIZE];

// Writes the library's conversion entry of an access-scope rule, as role_convert_to_ruk_rule
// does; with built, from the pattern build_scope_pattern last built for this rule.
void write_ruk_conversion(const rule_entry_t &rule, bool built) noexcept;

}  // namespace cli
