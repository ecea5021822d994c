// Building the built-in system roles, for the role-list writer.
#pragma once

#include <cstddef>
#include <string_view>

#include "cli_system/role.h"

namespace cli::builtin {

// Builds the built-in role of row index (0 .. 3); null when the role cannot be created.
role_entry_t *build_role(size_t index) noexcept;

// The row index of the built-in role of that name, or -1.
int find_role(std::string_view name) noexcept;

inline constexpr size_t kRoleCount = 4;

}  // namespace cli::builtin
