// Process-wide state of the library and the trace operation.
#include <cstdarg>
#include <cstdio>

#include "cli_system/state.h"

// Holds the library's shared settings and role lists with their starting values, plus a trace
// function steered by the filter and the stream among them. Tracing starts off, since a call
// prints only when its bit is set in the filter and the filter begins at 0.
uint32_t g_cli_lib_debug_filter = 0;
FILE *g_cli_lib_debug_fp = nullptr;
const char *g_cli_lib_debug_file = "/volatile/cli_dbg.log";
int g_cli_role_security_mode = 1;
int g_cli_forced_mode = 0;
int g_cli_forced_mode_bash = 0;
int g_cli_feature_privilege = 0;
int g_cli_max_privilege_level = -1;
int g_cli_eem_user = 0;
char *g_cli_role_username = nullptr;
int g_cli_am_i_admin = 0;
int g_cli_role_bypass_global = 0;
uint8_t g_cli_ignore_ssn = 0;
int g_cli_role_master_key_mode = 0;
uint8_t g_cli_switch_profile = 0;
uint32_t user_static_role_bitmask = 0;
uint32_t cli_user_static_role = 0x000002FFu;
char effective_user[128] = {};
ush_role_names_t ush_user_roles = {};
role_list_t complete_role_list = {};
role_list_t user_role_list = {};
role_list_t *cli_role_list = nullptr;
role_attr_table_t cmd_attr_info = {};
role_attr_table_t user_attr_perm = {};

void cli_lib_trace(uint32_t bit, const char *file, int line, const char *fmt, ...)
{
    if ((g_cli_lib_debug_filter & bit) == 0 || fmt == nullptr)
        return;
    va_list ap;
    va_start(ap, fmt);
    // The file, line and closing newline are added only on stdout; a message for the debug stream
    // must bring its own newline.
    if (g_cli_lib_debug_fp != nullptr) {
        vfprintf(g_cli_lib_debug_fp, fmt, ap);
        fflush(g_cli_lib_debug_fp);
    } else {
        vfprintf(stdout, fmt, ap);
        fprintf(stdout, " @ %s:%d\n", file != nullptr ? file : "?", line);
        fflush(stdout);
    }
    va_end(ap);
}
