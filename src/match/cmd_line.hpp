// Inline forms of the command-line record's predicates for the matching code itself, and
// the test that a fixed text field holds its terminating NUL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cli_system/match.h"

namespace cli {

// cmd_access_allows: the command's access kind is known and the rule type covers it.
inline bool access_allows(uint32_t rule_type) noexcept
{
    return cmd_line_info.cmd_access != CMD_ACCESS_NONE && cmd_line_info.cmd_access <= rule_type;
}

// True when the field holds a NUL. Fields are mostly zero-filled past their text, so the
// last byte usually answers at once.
template <size_t N>
inline bool field_terminated(const char (&field)[N]) noexcept
{
    return field[N - 1] == '\0' || std::memchr(field, '\0', N) != nullptr;
}

}  // namespace cli
