// Internal operations on the CLI feature-group list.
#pragma once

#include "cli_system/comp_group.h"
#include "common/util.hpp"

namespace cli {

// Frees every entry of a CLI feature-group list and leaves it empty.
CLI_INTERNAL_EXPORT void release_cli_comp_group_list(cli_comp_group_list_t &head) noexcept;

}  // namespace cli
