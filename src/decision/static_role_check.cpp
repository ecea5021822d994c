// The static-role stage of a permission check: the mode-dependent check, the alternative
// role bits of a command, the static-role shortcut and the terminal deny, each exported on
// its own, and the stage that a command check and a help entry check run before the rules.
#include <cstdlib>
#include <optional>
#include <string_view>

#include "cli_system/match.h"
#include "cli_system/predefined.h"
#include "cli_system/session.h"
#include "cli_system/state.h"
#include "cli_system/static_role.h"
#include "common/env.hpp"
#include "common/trace.hpp"
#include "common/util.hpp"
#include "decision/reasons.hpp"
#include "decision/static_role.hpp"
#include "decision/static_role_stage.hpp"

namespace {

// Platform word bit under which global commands are not refused by the terminal deny.
constexpr uint32_t kPlatformGlobalOpen = 4;

// The answer of the mode-dependent check: a CLI_SR_STATE_* code and, for a refusal, its text.
struct Refusal {
    int code = CLI_SR_STATE_OK;
    const char *text = nullptr;
};

Refusal mode_refusal(const char *text) noexcept { return {CLI_SR_STATE_MODE, text}; }

// The mode-dependent check of a command's mask c for the user's mask u.
Refusal state_refusal(uint32_t u, uint32_t c) noexcept
{
    if ((c & CLI_SR_MODE_BITS) != 0 && (u & CLI_SR_NO_MODE_CHECK) == 0) {
        if ((c & u & CLI_SR_MODE_BITS) == 0)
            return mode_refusal((u & CLI_SR_CONFIG_TERMINAL) != 0  ? "command not valid in config-terminal mode"
                                : (u & CLI_SR_CONFIG_SESSION) == 0 ? "command not valid in config-profile mode"
                                                                   : "command not valid in config-session mode");
        if ((u & CLI_SR_SESSION_SP) != 0 && (c & CLI_SR_SESSION_SP) == 0)
            return mode_refusal("command not valid in config-session sp mode");
        if ((u & CLI_SR_SESSION_IMPORT) != 0 && (c & CLI_SR_SESSION_IMPORT) == 0)
            return mode_refusal("command not valid in config-session import mode");
    }
    if ((c & u & CLI_SR_SUP_BITS) == 0)
        return mode_refusal((u & CLI_SR_ACTIVE_SUP) != 0 ? "command not valid on active supervisor"
                                                         : "command not valid on standby supervisor");
    if ((c & CLI_SR_PPM_BITS) != 0 && (u & CLI_SR_PORT_PROFILE) != 0 && (c & CLI_SR_PORT_PROFILE) == 0)
        return {CLI_SR_STATE_PORT_PROFILE, "Command not valid in port-profile mode"};
    return {};
}

bool is_operator_only(uint32_t user) noexcept
{
    return user == CLI_SR_NETWORK_OPERATOR || user == CLI_SR_VDC_OPERATOR;
}

bool is_config_display(const char *cmd_str) noexcept
{
    const std::string_view cmd = cli::text_view(cmd_str);
    return cmd.starts_with("show running-config") || cmd.starts_with("show startup-config");
}

// check_state_dep_static_role, written out where the stage calls it.
[[gnu::always_inline]] inline int state_dep_check(uint32_t cmd_mask, char *reason, int reason_len) noexcept
{
    const uint32_t u = cli_user_static_role;
    const uint32_t c = cmd_mask;
    CLI_TRACE_ROLE("Raw user: 0x%x cmd: 0x%x\n", u, c);
    const Refusal refusal = state_refusal(u, c);
    if (refusal.text != nullptr && reason_len > 0)
        cli::copy_bounded(reason, static_cast<size_t>(reason_len), refusal.text);
    return refusal.code;
}

}  // namespace

int check_state_dep_static_role(uint32_t cmd_mask, char *reason, int reason_len)
{
    return state_dep_check(cmd_mask, reason, reason_len);
}

namespace cli {

uint16_t current_vdc() noexcept
{
    const char *env = trusted_env(USH_ENV_VDC_ID);
    if (env == nullptr)
        return env_withheld(USH_ENV_VDC_ID) ? 0 : kDefaultVdc;
    return static_cast<uint16_t>(std::strtol(env, nullptr, 10));
}

namespace {

// The static-role shortcut for a command mask already filtered for its request kind and
// reduced to its low 24 bits.
[[gnu::always_inline]] inline int permit_filtered(uint32_t filtered, const char *cmd_str) noexcept
{
    const uint32_t user = cli_user_static_role & CLI_SR_ROLE_CMP;
    const uint32_t f = filtered & CLI_SR_CMD_ROLE;
    CLI_TRACE_ROLE("Filtered user: 0x%x cmd: 0x%x\n", cli_user_static_role & CLI_SR_CMD_ROLE, f);

    if (is_operator_only(user) && is_config_display(cmd_str))
        return kStaticRoleDeny;

    const bool global = (f & CLI_SR_GLOBAL) != 0;
    // The environment is read only for a global command: the result is the same and the
    // shortcut stays cheap for every other command.
    // A text that is no number reads as VDC 0, and a value withheld from a set-id process
    // as well: neither is VDC 1.
    int result = (f & ~user) == 0 && (!global || current_vdc() == kDefaultVdc) ? kStaticRolePermit
                                                                               : kStaticRoleNotGranted;
    if (g_cli_role_bypass_global != 0 && g_cli_role_security_mode != 0 && global)
        result = kStaticRoleNotGranted;
    return result;
}

// The terminal deny for a command mask already filtered for its request kind.
[[gnu::always_inline]] inline int terminal_deny_filtered(uint32_t f) noexcept
{
    const uint32_t user = cli_user_static_role & CLI_SR_ROLE_CMP;
    if ((f & CLI_SR_ADMIN_ONLY) != 0 && user != CLI_SR_NETWORK_ADMIN && user != CLI_SR_VDC_ADMIN) {
        CLI_TRACE_ROLE("admin-only command for NA/VA only\n");
        return kStaticRoleDeny;
    }
    if ((role_platform_info_bitmask & kPlatformGlobalOpen) != 0 || (f & CLI_SR_GLOBAL) == 0)
        return kStaticRolePermit;
    if (user == CLI_SR_NETWORK_ADMIN || user == CLI_SR_NETWORK_OPERATOR)
        return kStaticRolePermit;
    CLI_TRACE_ROLE("global command for NA/NO only\n");
    return kStaticRoleDeny;
}

}  // namespace

int check_static_role_permit(uint32_t cmd_mask, uint32_t kind, const char *cmd_str) noexcept
{
    return permit_filtered(filter_cmd_static_role(cmd_mask, kind), cmd_str);
}

int check_static_role_terminal_deny(uint32_t cmd_mask, uint32_t kind) noexcept
{
    return terminal_deny_filtered(filter_cmd_static_role(cmd_mask, kind));
}

namespace {

// check_static_role_grant, written out where the stage calls it.
[[gnu::always_inline]] inline StaticGrant grant_of(uint32_t static_role, uint32_t kind, const char *cmd_str) noexcept
{
    // The filter touches only bits up to 0x3FF, so filtering the whole mask once and taking
    // its low 24 bits gives what the shortcut filters from the low 24 bits alone.
    const uint32_t filtered = filter_cmd_static_role(static_role, kind);
    if (permit_filtered(filtered & CLI_SR_CMD_LOW, cmd_str) == kStaticRolePermit)
        return StaticGrant::Granted;
    return terminal_deny_filtered(filtered) == kStaticRolePermit ? StaticGrant::RulesDecide : StaticGrant::Denied;
}

}  // namespace

StaticGrant check_static_role_grant(uint32_t static_role, uint32_t kind, const char *cmd_str) noexcept
{
    return grant_of(static_role, kind, cmd_str);
}

namespace {

// The stage's parts, written out where each stage function calls them: each is a handful of
// mask tests on every check.
[[gnu::always_inline]] inline std::optional<int> state_part(uint32_t static_role, char *err_str) noexcept
{
    const int reason_size = err_str != nullptr ? CLI_PERM_REASON_SIZE : 0;
    if (state_dep_check(static_role, err_str, reason_size) != 1) {
        CLI_TRACE_ROLE("Return deny: state dependant static role\n");
        return CLI_PERM_DENY;
    }
    return std::nullopt;
}

[[gnu::always_inline]] inline std::optional<int> grant_part(uint32_t static_role, uint32_t cmd_type, const char *text,
                                                            char *err_str) noexcept
{
    if ((static_role & cli_user_static_role & kCliTypeMask) == 0) {
        CLI_TRACE_ROLE("User not right CLI type: 0x%x cmd: 0x%x\n", cli_user_static_role, static_role);
        write_reason(err_str, CLI_PERM_INVALID);
        return CLI_PERM_INVALID;
    }
    const StaticGrant grant = grant_of(static_role, cmd_type, text);
    if (grant == StaticGrant::Granted) {
        CLI_TRACE_ROLE("Return permit: static role\n");
        return CLI_PERM_PERMIT;
    }
    if (grant == StaticGrant::Denied) {
        CLI_TRACE_ROLE("Return deny: terminal deny\n");
        write_reason(err_str, CLI_PERM_DENY);
        return CLI_PERM_DENY;
    }
    return std::nullopt;
}

}  // namespace

std::optional<int> state_dependent_stage(uint32_t static_role, char *err_str) noexcept
{
    return state_part(static_role, err_str);
}

std::optional<int> static_role_grant_stage(uint32_t static_role, uint32_t cmd_type, const char *text,
                                           char *err_str) noexcept
{
    return grant_part(static_role, cmd_type, text, err_str);
}

std::optional<int> static_role_stage(uint32_t static_role, uint32_t cmd_type, const char *text,
                                     char *err_str) noexcept
{
    if (const std::optional<int> refused = state_part(static_role, err_str))
        return refused;
    return grant_part(static_role, cmd_type, text, err_str);
}

}  // namespace cli
