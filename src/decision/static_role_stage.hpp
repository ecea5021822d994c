// The static-role stage that a command check and a help entry check both run before the
// rules: the mode-dependent check, the CLI type, the static-role shortcut and the terminal
// deny, with their traces.
#pragma once

#include <cstdint>
#include <optional>

namespace cli {

// The result that ends the check at this stage (1 permit, 2 invalid command, 4 denied), or
// nothing when the rules are to decide. `text` is the line the shortcut looks at. With a
// reason buffer (256 bytes) the refusals write their reason into it; with null none is
// written.
std::optional<int> static_role_stage(uint32_t static_role, uint32_t cmd_type, const char *text,
                                     char *err_str) noexcept;

// The static-role shortcut and then the terminal deny of one command (its whole mask), with
// their traces, the mask filtered for the request kind once: what check_static_role_permit
// and check_static_role_terminal_deny answer in turn.
enum class StaticGrant { Granted, Denied, RulesDecide };
StaticGrant check_static_role_grant(uint32_t static_role, uint32_t kind, const char *cmd_str) noexcept;

// The stage in its two parts, for the help entry check, which merges its line again between
// them: the mode-dependent check alone, then the CLI type, shortcut and terminal deny.
std::optional<int> state_dependent_stage(uint32_t static_role, char *err_str) noexcept;
std::optional<int> static_role_grant_stage(uint32_t static_role, uint32_t cmd_type, const char *text,
                                           char *err_str) noexcept;

}  // namespace cli
