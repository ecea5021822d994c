// Session start: the user's roles and the feature groups from the role daemon, the fall-back
// to forced mode when they cannot be had, and the static role the checks will use.
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "cli_system/catalogue.h"
#include "cli_system/comp_group.h"
#include "cli_system/messages.h"
#include "cli_system/platform.h"
#include "cli_system/session.h"
#include "cli_system/state.h"
#include "cli_system/static_role.h"
#include "common/trace.hpp"
#include "session/session.hpp"

namespace {

// A step of set-up failed. Offers forced mode once per process; ends the process when it
// is not taken, otherwise goes on with role security off and the network-admin role.
void fall_back_to_forced_mode(const char *message) noexcept
{
    if (g_cli_forced_mode == 0 && ush_forced_mode_check() == 0) {
        std::fflush(stdout);
        std::exit(0);
    }
    std::fputs(message, stdout);
    g_cli_role_security_mode = 0;
    cli::set_user_static_role_bits(CLI_SR_NETWORK_ADMIN);
}

}  // namespace

int ush_init_comp_grp_list(uint32_t handle)
{
    cleanup_comp_group_list(&role_comp_group_list);
    void *data = nullptr;
    uint32_t size = 0;
    if (cli::ask_role_daemon(handle, USHD_REQUEST_COMP_GROUPS, &data, &size) != 0) {
        std::fputs("Error while communicating with ushd.\n", stdout);
        return -1;
    }
    // The decoder takes a signed length; a larger message cannot be decoded whole.
    if (size > static_cast<uint32_t>(INT32_MAX) ||
        build_comp_group_list_from_msg(data, static_cast<int32_t>(size), &role_comp_group_list) != 0) {
        std::fputs("Error building component group list.\n", stdout);
        std::free(data);
        cleanup_comp_group_list(&role_comp_group_list);
        return -1;
    }
    std::free(data);  // the daemon client's block comes from malloc
    init_cli_comp_group_list(&role_comp_group_list);
    cleanup_comp_group_list(&role_comp_group_list);
    return 0;
}

int ush_cleanup_user_role_list(void)
{
    cleanup_role_list(&user_role_list);
    return 0;
}

void ush_init_user_role_info(uint32_t handle, const char *user)
{
    set_component_index_tables();
    if (g_cli_role_security_mode == 0) {
        CLI_TRACE_ROLE("Running under role security mode off\n");
        cli::set_user_static_role_bits(CLI_SR_NETWORK_ADMIN);
    } else {
        if (ush_init_user_roles(handle, user) < 0)
            fall_back_to_forced_mode("User role list initialization failed\n");
        if (ush_init_comp_grp_list(handle) < 0)
            fall_back_to_forced_mode("Component group list initialization failed\n");
    }
    init_cli_user_static_role(user_static_role_bitmask);
}
