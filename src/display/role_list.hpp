// Internal pieces of the role listings.
#pragma once

#include "cli_system/role.h"
#include "common/util.hpp"

namespace cli {

// One rule line of the full listing, with printf; nothing for a null rule.
CLI_INTERNAL_EXPORT void role_print_rule_entry(const rule_entry_t *rule) noexcept;

}  // namespace cli
