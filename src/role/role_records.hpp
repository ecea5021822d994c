// Internal helpers over role records: the lengths kept of a role's texts, and the copy of one
// role with everything it holds (for the list copy and the session's user role list).
#pragma once

#include <cstddef>
#include <string_view>

#include "cli_system/role.h"
#include "common/util.hpp"

namespace cli {

// Characters kept of a role's name and description: their fields hold two bytes more.
inline constexpr size_t kRoleNameMax = 31;
inline constexpr size_t kRoleDescrMax = 127;
static_assert(kRoleNameMax + 2 == ROLE_NAME_SIZE && kRoleDescrMax + 2 == ROLE_DESCR_SIZE);

// Characters of a rule's text that count: its field holds at most 128 and a NUL. A field
// that holds no NUL is read as its first 128 characters, never past them.
inline constexpr size_t kRuleTextMax = ROLE_RULE_STR_SIZE - 1;
inline std::string_view rule_text(const rule_entry_t &rule) noexcept
{
    const std::string_view text = bounded_view(rule.rule_str);
    return text.size() > kRuleTextMax ? std::string_view(text.data(), kRuleTextMax) : text;
}

// The part of a copy that could not be made.
enum class CloneFailure { none, role, rule };

// A new role with the id, texts (read bounded), scopes and rules of src, not linked into any
// list. Null when an allocation fails; failure then says whether the role record itself or
// one of its rules could not be made.
role_entry_t *clone_role(const role_entry_t &src, CloneFailure &failure) noexcept;
role_entry_t *clone_role(const role_entry_t &src) noexcept;

}  // namespace cli
