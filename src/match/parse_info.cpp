// The shell's argument record of one permission question.
#include "cli_system/match.h"

int init_cli_role_parse_info(cli_role_parse_info_t *info)
{
    if (info == nullptr)
        return -1;
    *info = cli_role_parse_info_t{};
    // Value-initialising clears the flag, and set_cli_role_chmode_info can only clear it too, so
    // it has to be raised here.
    info->is_chmode = 1;
    return 0;
}

// Keeps the pointers, not copies of the texts, so these must outlive the record's use; is_chmode
// stays as it was.
int set_cli_role_parse_info(cli_role_parse_info_t *info, uint32_t cmd_type, const char *cmd_str,
                            const char *fq_cmd, const char *help_str, role_attr_table_t *attr_info,
                            uint32_t static_role, char *err_str)
{
    if (info == nullptr)
        return -1;
    info->cmd_type = cmd_type;
    info->cmd_str = cmd_str;
    info->fq_cmd = fq_cmd;
    info->help_str = help_str;
    info->attr_info = attr_info;
    info->static_role = static_role;
    info->err_str = err_str;
    return 0;
}

int set_cli_role_chmode_info(cli_role_parse_info_t *info, const char *mode_name)
{
    if (info == nullptr)
        return -1;
    // A non-empty name leaves the flag alone: once 0, it stays 0 until init_cli_role_parse_info
    // runs again.
    if (mode_name == nullptr || *mode_name == '\0')
        info->is_chmode = 0;
    return 0;
}
