// The role daemon client (see cli_system/platform.h): asks cli-roled when a daemon socket is
// configured (daemon_client.hpp), else answers from a role store directory: roles.msg and
// groups.msg of the store's current generation are handed out as they are, users is the
// user table.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli_system/platform.h"
#include "cli_system/state.h"
#include "daemon_client.hpp"
#include "store_reader.hpp"

namespace {

// Reads the store's parts; a store that cannot be read is said on standard error, since
// the calls themselves only answer -1.
bool load_store(unsigned parts, cli::store::Files &store) noexcept
{
    cli::store::Error error;
    if (cli::store::load(cli::store::client_store_dir(), parts, store, error))
        return true;
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
}

int role_info_get(uint32_t request, void **data, uint32_t *size) noexcept
{
    if (request != USHD_REQUEST_ROLE_LIST && request != USHD_REQUEST_COMP_GROUPS)
        return -1;
    if (const char *daemon = cli::daemon_client::socket_path())
        return cli::daemon_client::fetch_message(daemon, request, data, size);
    cli::store::Files store;
    unsigned part = request == USHD_REQUEST_ROLE_LIST ? cli::store::kRoles : cli::store::kGroups;
    if (!load_store(part, store))
        return -1;
    cli::store::Bytes &bytes = request == USHD_REQUEST_ROLE_LIST ? store.roles : store.groups;
    if (bytes.empty())
        return 0;
    // The block read is handed out as it is; the caller frees it.
    *size = static_cast<uint32_t>(bytes.size());
    *data = bytes.release();
    return 0;
}

int roles_for_user(const char *user, ush_role_names_t *roles) noexcept
{
    if (const char *daemon = cli::daemon_client::socket_path())
        return cli::daemon_client::fetch_user_roles(daemon, user, *roles);
    cli::store::Files store;
    if (!load_store(cli::store::kUsers, store) || !store.has_users)
        return -1;
    return cli::store::find_user_roles(store.users.view(), user, *roles);
}

}  // namespace

extern "C" {

int ushd_role_info_get(uint32_t handle, int a, uint32_t request, int b, void **data, uint32_t *size)
{
    (void)handle;
    (void)a;
    (void)b;
    if (data == nullptr || size == nullptr)
        return -1;
    *data = nullptr;
    *size = 0;
    return role_info_get(request, data, size);
}

int get_roles_for_user(uint32_t handle, const char *user, struct ush_role_names *roles)
{
    (void)handle;
    if (roles == nullptr)
        return -1;
    std::memset(roles, 0, sizeof *roles);
    if (user == nullptr || user[0] == '\0')
        return -1;
    return roles_for_user(user, roles);
}

}  // extern "C"
