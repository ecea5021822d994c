// The feature memo: within one rule evaluation a feature or a feature group always gives
// the same status, so each is matched once and then remembered by name, while an
// evaluation scope applies (never traced, never in a build without shortcuts).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "cli_system/role.h"
#include "common/util.hpp"

namespace cli {

enum class MemoKind : uint8_t { Feature, Group };

// The status remembered for the name, or nothing. A hit stands for the whole match it
// remembers, including the patterns matched on the way (all with strip_no 1, as features
// match), which it counts as served. name is the view of the rule text field that holds it.
CLI_INTERNAL_EXPORT std::optional<int> memo_find_field(MemoKind kind, const char (&field)[ROLE_RULE_STR_SIZE],
                                                       std::string_view name) noexcept;
// Remembers the status of a feature or group whose match printed nothing. Without room, or
// without a scope, nothing is remembered.
CLI_INTERNAL_EXPORT void memo_store(MemoKind kind, std::string_view name, int status, bool matched_patterns) noexcept;

// memo_store for a name that views the start of the rule text field that holds it.
CLI_INTERNAL_EXPORT void memo_store_field(MemoKind kind, const char (&field)[ROLE_RULE_STR_SIZE], std::string_view name,
                                          int status, bool matched_patterns) noexcept;

// Forgets every status: a scope begins or ends.
void memo_forget() noexcept;

}  // namespace cli
