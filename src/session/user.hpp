// The session user's name and identity.
#pragma once

namespace cli {

// Clears effective_user and fills it from the first source that applies:
// g_cli_role_username when set and non-empty, then user when non-null and non-empty, then
// the password-database entry of the effective user id (at most 127 characters kept).
// False, after printing why, when that entry is needed and missing.
bool settle_user_name(const char *user) noexcept;

// Changes the process's user id to the one the password database holds for name; a name
// without an entry changes nothing. A refused change is not reported and set-up goes on,
// unless the process would then go on with a more privileged identity than the user's
// (effective user id 0, or a set-user-id or set-group-id process): it then prints "Cannot
// change to the user id of <name>." on standard output and ends with exit status 1.
void change_to_user_id(const char *name) noexcept;

}  // namespace cli
