// The role daemon client's socket side: asks cli-roled over its Unix socket (see
// role_daemon_protocol.hpp), with a connect deadline and an answer deadline, so that a hung
// or dead daemon makes the call fail instead of hanging the session.
#pragma once

#include <cstdint>

#include "cli_system/state.h"

namespace cli::daemon_client {

// The daemon socket the client asks, or null when it reads the store files. In order:
// CLI_ROLE_DAEMON when set and not empty; none when CLI_ROLE_STORE is set and not empty
// (an explicit store is read as files); CLI_ROLE_DAEMON_DEFAULT when a socket is there;
// otherwise none. Both variables are read with secure_getenv.
const char *socket_path() noexcept;

// Request 0x2003 or 0x2004 (the caller has checked which): as ushd_role_info_get.
int fetch_message(const char *path, uint32_t request, void **data, uint32_t *size) noexcept;

// As get_roles_for_user; roles is zeroed on failure.
int fetch_user_roles(const char *path, const char *user, ush_role_names_t &roles) noexcept;

}  // namespace cli::daemon_client
