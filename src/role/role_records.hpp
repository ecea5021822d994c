// Internal helpers over role records: the lengths kept of a role's texts, and the copy of one
// role with everything it holds (for the list copy and the session's user role list).
#pragma once

#include <cstddef>

#include "cli_system/role.h"

namespace cli {

// Characters kept of a role's name and description: their fields hold two bytes more.
inline constexpr size_t kRoleNameMax = 31;
inline constexpr size_t kRoleDescrMax = 127;
static_assert(kRoleNameMax + 2 == ROLE_NAME_SIZE && kRoleDescrMax + 2 == ROLE_DESCR_SIZE);

// The part of a copy that could not be made.
enum class CloneFailure { none, role, rule };

// A new role with the id, texts (read bounded), scopes and rules of src, not linked into any
// list. Null when an allocation fails; failure then says whether the role record itself or
// one of its rules could not be made.
role_entry_t *clone_role(const role_entry_t &src, CloneFailure &failure) noexcept;
role_entry_t *clone_role(const role_entry_t &src) noexcept;

}  // namespace cli
