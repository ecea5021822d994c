// Internal operations on the CLI feature-group list.
#pragma once

#include <string_view>

#include "cli_system/comp_group.h"
#include "common/util.hpp"

namespace cli {

// The first CLI feature group in use named exactly name, or null: find_comp_group_entry for
// a name that need not be terminated.
cli_comp_group_entry_t *find_comp_group_entry(std::string_view name) noexcept;

// Frees every entry of a CLI feature-group list and leaves it empty.
CLI_INTERNAL_EXPORT void release_cli_comp_group_list(cli_comp_group_list_t &head) noexcept;

}  // namespace cli
