#include "access.hpp"

#include <cli_system.h>

#include <vector>

#include "scope_table.hpp"

namespace ush {

void start_session(const std::string &user)
{
    std::vector<char> name(user.begin(), user.end());
    name.push_back('\0');
    ush_init_user_role_info(0, name.data());
    cli_user_static_role_redundancy(1); // the active supervisor
    ush_set_user_session_permission();
}

void enter_mode(const policy::ModePath &mode)
{
    cli_user_static_role_rem(CLI_SR_CONFIG_TERMINAL | CLI_SR_CONFIG_SESSION);
    if (const uint32_t bits = policy::user_mode_bits(mode); bits != 0)
        cli_user_static_role_add(bits);
    cli_platform_set_config_session(CLI_PLATFORM_SESSION_CONFIG_SYNC, mode.kind == policy::ConfigKind::Sync);
}

bool Verdict::permitted() const noexcept { return code == CLI_PERM_PERMIT; }

Verdict check_command(const policy::ModePath &mode, const std::string &command)
{
    Verdict v;
    policy::AttrTable table;
    if (!policy::fill_command_table(*table.get(), policy::command_scope(mode, command))) {
        v.code = CLI_PERM_DENY;
        v.reason = "Out of memory while building the command's scope table";
        return v;
    }
    const policy::CommandModel model = policy::model_command(mode, command);
    const std::string fq = policy::fq_command(mode, command);
    char reason[CLI_PERM_REASON_SIZE] = "";
    cli_role_parse_info_t info;
    init_cli_role_parse_info(&info);
    set_cli_role_parse_info(&info, CLI_CMD_TYPE_EXEC, command.c_str(), fq.c_str(), nullptr, table.get(), model.mask,
                            reason);
    set_cli_role_chmode_info(&info, model.enters_submode ? "sub-mode" : nullptr);
    v.code = check_user_permission(&info);
    if (!v.permitted())
        v.reason = reason;
    return v;
}

bool help_entry_visible(const policy::ModePath &mode, const std::string &line, const std::string &entry)
{
    // The mask is the model's for the line the entry would complete; a line too long to
    // merge is judged as the library judges it, on an empty line.
    char merged[CLI_MERGED_CMD_LINE_SIZE] = "";
    if (line.size() + entry.size() >= CLI_MERGED_CMD_LINE_SIZE ||
        merge_cmd_line(merged, line.c_str(), entry.c_str()) != 0)
        merged[0] = '\0';
    const uint32_t mask = policy::model_command(mode, merged).mask;
    policy::AttrTable table;
    const std::string fq = policy::fq_mode_part(mode);
    char unused_reason[CLI_PERM_REASON_SIZE] = "";
    cli_role_parse_info_t info;
    init_cli_role_parse_info(&info);
    set_cli_role_parse_info(&info, CLI_CMD_TYPE_HELP, line.c_str(), fq.c_str(), entry.c_str(), table.get(), mask,
                            unused_reason);
    set_cli_role_chmode_info(&info, nullptr);
    return check_help_entry_permission(&info) == CLI_PERM_PERMIT;
}

} // namespace ush
