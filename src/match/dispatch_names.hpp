// Features that an access-scope rule names as a whole feature rather than as the first word
// of the commands it covers.
#pragma once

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

// Names are compared in full, up to the 128 characters a rule text holds.
inline bool is_ruk_component_name(std::string_view text) noexcept
{
    // Most texts differ from every name in their first letter.
    auto same = [text](std::string_view name) noexcept {
        return !text.empty() && text.front() == name.front() && text == name;
    };
    for (std::string_view name : ruk_component_names)
        if (same(name))
            return true;
    for (std::string_view name : ruk_intf_component_names)
        if (same(name))
            return true;
    return false;
}

// The verb an access-scope rule of this entity puts before its text ("show", "config t ;",
// "clear", "debug"), empty for the exec scope and anything else.
inline std::string_view ruk_scope_verb(uint32_t entity) noexcept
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

// Writes the command pattern that an access-scope rule of this entity and text stands for
// into out (ROLE_RULE_STR_SIZE bytes: at most 127 characters and a NUL) and returns it: the
// text of role_convert_to_ruk_rule.
std::string_view ruk_pattern(uint32_t entity, std::string_view text, char *out) noexcept;

}  // namespace cli
