// Building blocks of the interface range set operations: walking an entry's pairs, sizing
// and growing a result entry, and the index steps that trim and join ranges.
#pragma once

#include <cstdint>

#include "cli_system/scope.h"
#include "common/util.hpp"
#include "role/attr_table.hpp"
#include "role/scope_limits.hpp"

namespace cli {

// Moves the cursor on by one and, while it stays below the entry's pairs in use, loads the
// pair under it into current. At the end the cursor equals the count and current is stale.
CLI_INTERNAL_EXPORT void role_intf_range_entry_next(role_intf_range_t &current,
                                                    const role_intf_range_entry_t *entry,
                                                    uint32_t &cursor) noexcept;

// A new, empty entry with room for the smallest multiple of 32 pairs above a + b, or null
// (with the constructor's out-of-memory message).
CLI_INTERNAL_EXPORT role_intf_range_entry_t *role_intf_range_entry_alloc(uint32_t a, uint32_t b) noexcept;

// Appends (first, last) to *entry, replacing a full entry with one of 32 more pairs. 0, or
// -1 when growing fails: the entry is left as it was and the pair is not stored.
CLI_INTERNAL_EXPORT int role_intf_range_entry_append(role_intf_range_entry_t **entry, uint32_t first,
                                                     uint32_t last) noexcept;

// The index after / before the given one, for joining and trimming ranges. They follow the
// interface index successor and predecessor; for an index whose type has no stepping rule
// (or that does not decode) they step the plain number, so that the set operations stay
// exact on such entries.
CLI_INTERNAL_EXPORT uint32_t next_index(uint32_t index) noexcept;
CLI_INTERNAL_EXPORT uint32_t prev_index(uint32_t index) noexcept;

// The last index that stays when everything from `cut` on is removed from a range starting
// at `first` (first < cut): the predecessor of cut when it lies in [first, cut), otherwise
// cut - 1. A step the codec cannot make (a field at its bound, a type without rule) thus
// never keeps cut itself nor yields a reversed pair.
CLI_INTERNAL_EXPORT uint32_t trim_below(uint32_t first, uint32_t cut) noexcept;
// The first index that stays when everything up to `cut` is removed from a range ending at
// `last` (cut < last): the successor of cut when it lies in (cut, last], otherwise cut + 1.
CLI_INTERNAL_EXPORT uint32_t trim_above(uint32_t cut, uint32_t last) noexcept;

}  // namespace cli
