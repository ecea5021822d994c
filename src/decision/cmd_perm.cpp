// The command permission check and the interface pre-verification.

#include "cli_system/display_scope.h"
#include "cli_system/match.h"
#include "cli_system/state.h"
#include "common/trace.hpp"
#include "common/util.hpp"
#include "decision/decision.hpp"
#include "decision/reasons.hpp"
#include "decision/static_role_stage.hpp"

namespace cli {

void write_reason(char *err_str, int code) noexcept
{
    const char *text = reason_text(code);
    if (err_str != nullptr && text != nullptr)
        copy_bounded(err_str, CLI_PERM_REASON_SIZE, text);
}

namespace {

// Holds the command's scopes in cmd_attr_info for one check and returns both scratch tables
// to the empty, initialised state on every way out.
class CommandScopes {
public:
    explicit CommandScopes(const role_attr_table_t &named) noexcept
    {
        reset_scope_table(cmd_attr_info);
        reset_scope_table(user_attr_perm);
        failed_ = copy_cmd_scopes(cmd_attr_info, named);
        if (trace_on(CLI_TRACE_BIT_ROLE))
            role_print_attr_table(&cmd_attr_info);
    }
    ~CommandScopes()
    {
        reset_scope_table(cmd_attr_info);
        reset_scope_table(user_attr_perm);
    }
    CommandScopes(const CommandScopes &) = delete;
    CommandScopes &operator=(const CommandScopes &) = delete;

    // Kinds of the command's scopes that could not be copied for want of memory.
    uint32_t failed() const noexcept { return failed_; }

private:
    uint32_t failed_ = 0;
};

// A command whose scopes could not be taken in full is refused for the scope that is missing,
// never judged on the part that was copied.
int refusal_for_failed_copy(uint32_t failed) noexcept
{
    return (failed & ATTR_VRF) ? CLI_PERM_VRF : CLI_PERM_INTF;
}

const char *or_empty(const char *s) noexcept
{
    return s != nullptr ? s : "";
}

}  // namespace
}  // namespace cli

using namespace cli;

int check_user_permission(const cli_role_parse_info_t *info)
{
    ensure_scratch_tables();
    if (info == nullptr)
        return CLI_PERM_DENY;
    const char *cmd = or_empty(info->cmd_str);
    // "exit" and "end" both begin with 'e': any other line is not measured for them.
    if (cmd[0] == 'e' && is_exit_cmd(cmd))
        return CLI_PERM_PERMIT;

    const char *fq_cmd = or_empty(info->fq_cmd);
    const role_attr_table_t *named = info->attr_info;
    const uint32_t named_kinds = named != nullptr ? named->attr_type : ATTR_NONE;
    const uint32_t static_role = info->static_role;
    CLI_TRACE_ROLE("Check permissions for fq cmd: %s, attr type: %d\n", fq_cmd, static_cast<int>(named_kinds));

    if (const std::optional<int> decided = static_role_stage(static_role, info->cmd_type, cmd, info->err_str))
        return *decided;

    auto evaluate = [&]() noexcept {
        reset_cmd_line_info();
        set_cmd_line_info(cmd, fq_cmd, info->cmd_type, info->is_chmode, static_role);
        return check_role_list_permission();
    };
    int result;
    if (named_kinds != ATTR_NONE) {
        const CommandScopes scopes(*named);
        result = scopes.failed() != 0 ? refusal_for_failed_copy(scopes.failed()) : evaluate();
    } else {
        // The command names no scope; cmd_attr_info is empty between checks unless a caller
        // filled it through set_cmd_attr_info since the last one.
        if (cmd_attr_info.attr_type != ATTR_NONE)
            reset_scope_table(cmd_attr_info);
        result = evaluate();
    }
    write_reason(info->err_str, result);
    return result;
}

int check_user_permission_pre_verify(const cli_role_parse_info_t *info)
{
    ensure_scratch_tables();
    if (info == nullptr || info->attr_info == nullptr || (info->attr_info->attr_type & ATTR_INTF) == 0)
        return CLI_PERM_PERMIT;
    CLI_TRACE(CLI_TRACE_BIT_PRE_VERIFY, "check_user_permission_pre_verify: Check permissions for attr type: %d\n",
              static_cast<int>(info->attr_info->attr_type));

    int result;
    {
        const CommandScopes scopes(*info->attr_info);
        // cmd_class stays 0: no role's scopes are passed over as for a show command.
        reset_cmd_line_info();
        if (scopes.failed() & ATTR_INTF)
            result = CLI_PERM_INTF;
        else
            result = check_role_list_attr_permission() == CLI_PERM_INTF ? CLI_PERM_INTF : CLI_PERM_PERMIT;
    }
    // Only interfaces are refused here; VSAN, VLAN and VRF findings wait for the full check.
    if (result == CLI_PERM_INTF)
        write_reason(info->err_str, CLI_PERM_INTF);
    return result;
}
