// Internal pieces of the role-list message shared by its writer and reader.
#pragma once

#include <cstdint>

#include "cli_system/role.h"
#include "common/util.hpp"

namespace cli::msg {

// Writes the whole record of one role (header, scope block when attr_type is not 0, rules)
// or its header alone; false when it does not fit or the role's rule_count disagrees with
// its rule list.
bool write_role(ByteWriter &w, const role_entry_t *role, bool header_only) noexcept;

// Bytes of the whole record of one role.
uint64_t role_size(const role_entry_t *role) noexcept;

}  // namespace cli::msg
