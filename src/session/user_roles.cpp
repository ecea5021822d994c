// The session user's roles: the names from AAA or an inherited privilege level, the special
// users, and the user's role list built from the role daemon's complete role list.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <unistd.h>

#include "cli_system/display_role.h"
#include "cli_system/messages.h"
#include "cli_system/platform.h"
#include "cli_system/predefined.h"
#include "cli_system/session.h"
#include "cli_system/state.h"
#include "cli_system/static_role.h"
#include "common/env.hpp"
#include "common/trace.hpp"
#include "role/role_records.hpp"
#include "session/session.hpp"
#include "session/user.hpp"

namespace {

constexpr std::string_view kRootUser = "root";
constexpr std::string_view kEemUser = "__eemuser";

// The inherited privilege level: CURR_PRIV_LEVEL as a decimal number (a text that is no
// number counts as 0, a number beyond the range of int is held at its end); -1 when unset.
int inherited_privilege_level() noexcept
{
    const char *env = cli::trusted_env(USH_ENV_CURR_PRIV_LEVEL);
    if (env == nullptr)
        return -1;
    long v = std::strtol(env, nullptr, 10);
    if (v > INT_MAX)
        v = INT_MAX;
    if (v < INT_MIN)
        v = INT_MIN;
    const int level = static_cast<int>(v);
    CLI_TRACE_ROLE("Level is %d\n", level);
    return level;
}

// Fills ush_user_roles with the user's role names: from AAA for a negative level, else the
// single privilege role of the level. False, after printing why, when AAA cannot answer.
bool gather_role_names(uint32_t handle, int level) noexcept
{
    std::memset(&ush_user_roles, 0, sizeof ush_user_roles);
    if (level < 0) {
        CLI_TRACE_ROLE("Getting the role from aaa\n");
        if (get_roles_for_user(handle, effective_user, &ush_user_roles) != 0) {
            std::printf("Error getting roles for user: %s\n", effective_user);
            return false;
        }
        return true;
    }
    CLI_TRACE_ROLE("Level is %d..assigning the role priv-%d\n", level, level);
    std::snprintf(ush_user_roles.names[0], sizeof ush_user_roles.names[0], "priv-%d", level);
    ush_user_roles.count = 1;
    return true;
}

// Takes one role name of the user: a static role adds its mask, a role of the daemon's
// list is copied, and without a daemon list the name is obsolete.
void process_role_name(const char *name, bool obsolete) noexcept
{
    CLI_TRACE_ROLE("Processing role %s\n", name);
    const uint32_t mask = static_cast<uint32_t>(role_get_static_role_bitmask(name));
    if (mask != 0) {
        CLI_TRACE_ROLE("Found a static role %s\n", name);
        user_static_role_bitmask |= mask;
        return;
    }
    if (obsolete) {
        std::printf("User has obsolete role: %s\n", name);
        return;
    }
    CLI_TRACE_ROLE("updating role %s to user list\n", name);
    cli::add_user_role_by_name(name);
}

void trace_role_lists() noexcept
{
    if (!cli::trace_on(CLI_TRACE_BIT_ROLE))
        return;
    CLI_TRACE_ROLE("[Complete role list]\n");
    print_role_list(&complete_role_list);
    CLI_TRACE_ROLE("[User role list]\n");
    print_role_list(&user_role_list);
}

}  // namespace

namespace cli {

int copy_role_to_user_list(const role_entry_t *role) noexcept
{
    if (role == nullptr)
        return -1;
    CloneFailure failure;
    role_entry_t *copy = clone_role(*role, failure);
    if (copy == nullptr) {
        std::fputs(failure == CloneFailure::role ? "Failure in role insert while copying role to user list.\n"
                                                 : "Failure in rule insert to a new role.\n",
                   stdout);
        cleanup_role_list(&user_role_list);
        return -1;
    }
    insert_role_entry(copy, &user_role_list);
    return 0;
}

void add_user_role_by_name(const char *name) noexcept
{
    if (name == nullptr)
        return;
    const std::string_view wanted(name);
    for (const role_entry_t *r : nodes(complete_role_list.head)) {
        if (bounded_view(r->name) == wanted)
            copy_role_to_user_list(r);
    }
}

int ush_build_user_role_list(uint32_t handle, ush_role_names_t *roles) noexcept
{
    if (roles == nullptr)
        return -1;
    void *data = nullptr;
    uint32_t size = 0;
    if (ask_role_daemon(handle, USHD_REQUEST_ROLE_LIST, &data, &size) != 0) {
        std::fputs("Error while communicating with ushd.\n", stdout);
        return -1;
    }
    // Without a role list from the daemon the user's non-static roles no longer exist.
    const bool obsolete = data == nullptr;
    CLI_TRACE_ROLE("Received role list from ushd, data size: %d\n", static_cast<int>(size));
    if (data != nullptr) {
        const int rc = build_role_list_from_msg(data, size, &complete_role_list);
        std::free(data);  // the daemon client's block comes from malloc
        if (rc != 0) {
            cleanup_role_list(&complete_role_list);
            return -1;
        }
    }

    ush_apply_feature_privilege(roles);

    const int32_t count = role_name_count(*roles);
    for (int32_t i = 0; i < count; ++i) {
        char name[USH_ROLE_NAME_SIZE];
        process_role_name(role_name_at(*roles, i, name), obsolete);
    }
    add_default_role();
    trace_role_lists();
    cleanup_role_list(&complete_role_list);
    return 0;
}

}  // namespace cli

int ush_init_user_roles(uint32_t handle, const char *user)
{
    cleanup_role_list(&complete_role_list);
    cleanup_role_list(&user_role_list);
    init_cli_role_list(&user_role_list);

    if (ush_init_switchto_network_scope_roles() == 1) {
        cli::copy_field(effective_user, sizeof effective_user, cli::text_view(user), sizeof effective_user - 1);
        return 0;
    }
    if (g_cli_eem_user == 1) {
        ush_init_eem_user_role();
        return 0;
    }

    if (!cli::settle_user_name(user))
        return -1;
    if (effective_user[0] == '\0') {
        std::fputs("User name not set properly.\n", stdout);
        return -1;
    }
    cli::change_to_user_id(effective_user);
    CLI_TRACE_ROLE("User name=%s uid=%d\n", effective_user, static_cast<int>(::getuid()));

    const std::string_view name = cli::bounded_view(effective_user);
    if (name == kRootUser) {
        cli::set_user_static_role_bits(CLI_SR_NETWORK_ADMIN);
        return 0;
    }
    if (name == kEemUser) {
        ush_init_eem_user_role();
        return 0;
    }

    if (!gather_role_names(handle, inherited_privilege_level()))
        return -1;
    if (cli::ush_build_user_role_list(handle, &ush_user_roles) < 0) {
        std::printf("Error setting roles for user: %s\n", effective_user);
        return -1;
    }
    return 0;
}
