// The static-role stage shared by the command check and the help entry check.
#include "decision/static_role_stage.hpp"

#include "cli_system/state.h"
#include "cli_system/static_role.h"
#include "common/trace.hpp"
#include "decision/reasons.hpp"
#include "decision/static_role.hpp"

namespace cli {

std::optional<int> state_dependent_stage(uint32_t static_role, char *err_str) noexcept
{
    // With no buffer the size is 0, which keeps the mode check from writing a reason.
    const int reason_size = err_str != nullptr ? CLI_PERM_REASON_SIZE : 0;
    // Any code other than 1 is a refusal, so the mode and port-profile refusals both become
    // CLI_PERM_DENY; the reason text has already been written by the check itself.
    if (check_state_dep_static_role(static_role, err_str, reason_size) != 1) {
        CLI_TRACE_ROLE("Return deny: state dependant static role\n");
        return CLI_PERM_DENY;
    }
    return std::nullopt;
}

std::optional<int> static_role_grant_stage(uint32_t static_role, uint32_t cmd_type, const char *text,
                                           char *err_str) noexcept
{
    // The command and the user must share at least one CLI type bit. This comes before the
    // shortcut, so a static role cannot grant a command of another CLI type.
    if ((static_role & cli_user_static_role & kCliTypeMask) == 0) {
        CLI_TRACE_ROLE("User not right CLI type: 0x%x cmd: 0x%x\n", cli_user_static_role, static_role);
        write_reason(err_str, CLI_PERM_INVALID);
        return CLI_PERM_INVALID;
    }
    const StaticGrant grant = check_static_role_grant(static_role, cmd_type, text);
    if (grant == StaticGrant::Granted) {
        CLI_TRACE_ROLE("Return permit: static role\n");
        return CLI_PERM_PERMIT;
    }
    if (grant == StaticGrant::Denied) {
        CLI_TRACE_ROLE("Return deny: terminal deny\n");
        write_reason(err_str, CLI_PERM_DENY);
        return CLI_PERM_DENY;
    }
    // Neither granted nor denied: an empty result tells the caller to go on to the rules.
    return std::nullopt;
}

std::optional<int> static_role_stage(uint32_t static_role, uint32_t cmd_type, const char *text,
                                     char *err_str) noexcept
{
    // The mode check runs first and its refusal is final, so a command that is wrong for the
    // current mode is refused even to a user whose static roles would grant it.
    if (const std::optional<int> refused = state_dependent_stage(static_role, err_str))
        return refused;
    return static_role_grant_stage(static_role, cmd_type, text, err_str);
}

}  // namespace cli
