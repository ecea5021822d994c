// Internal operations on the parts of a scope attribute table, shared with the scope algebra.
#pragma once

#include <cstdint>

#include "cli_system/role.h"

namespace cli {

// A new entry of the given capacity holding a copy of src's pairs in use, or null: when src
// counts more pairs than the capacity allows (nothing is allocated), or when the allocation
// fails (with the constructor's out-of-memory message).
role_intf_range_entry_t *clone_intf_entry(const role_intf_range_entry_t &src, uint32_t capacity) noexcept;

}  // namespace cli
