// Internal steps of session set-up, reached by the project's own tests.
#pragma once

#include <cstdint>
#include <string_view>

#include "cli_system/platform.h"
#include "cli_system/role.h"
#include "cli_system/session.h"
#include "cli_system/state.h"
#include "common/util.hpp"

namespace cli {

// ---- the role daemon ----

// Asks the role daemon for request (USHD_REQUEST_*), with the fixed arguments 1 and 0 that
// every request of the session carries. As ushd_role_info_get.
inline int ask_role_daemon(uint32_t handle, uint32_t request, void **data, uint32_t *size) noexcept
{
    return ushd_role_info_get(handle, 1, request, 0, data, size);
}

// ---- role names of the user ----

// The number of names a role-name record really holds: its count kept within 0..64, so a
// record filled by an outside client never sends a walk past its 64 slots.
inline int32_t role_name_count(const ush_role_names_t &roles) noexcept
{
    if (roles.count < 0)
        return 0;
    return roles.count > USH_MAX_ROLES ? USH_MAX_ROLES : roles.count;
}

// Name i of the record copied into a terminated buffer (a slot may lack its NUL).
inline const char *role_name_at(const ush_role_names_t &roles, int32_t i,
                                char (&buf)[USH_ROLE_NAME_SIZE]) noexcept
{
    copy_bounded(buf, bounded_view(roles.names[i]));
    return buf;
}

// ---- privilege levels ----

// The feature-privilege step: with privilege levels in use, publishes the user's highest
// level in PRIVILEGE_LEVEL and CURR_PRIV_LEVEL and appends the privilege roles of every
// lower level to the names (at most 64 names in all).
CLI_INTERNAL_EXPORT void ush_apply_feature_privilege(ush_role_names_t *roles) noexcept;

// ---- the user's role list ----

// Fetches the complete role list from the daemon and builds user_role_list and the
// static-role mask from the names. 0, or -1 when the daemon cannot be asked or its
// message cannot be decoded.
CLI_INTERNAL_EXPORT int ush_build_user_role_list(uint32_t handle, ush_role_names_t *roles) noexcept;

// Copies every role of complete_role_list with that name into user_role_list.
CLI_INTERNAL_EXPORT void add_user_role_by_name(const char *name) noexcept;

// Copies one role (its scopes and rules) into user_role_list. On a failure the whole user
// role list is emptied and -1 returned.
CLI_INTERNAL_EXPORT int copy_role_to_user_list(const role_entry_t *role) noexcept;

// Adds the default role (and, on platforms with bit value 4, the "default-role" roles of
// complete_role_list) to user_role_list. On a failure the user role list is emptied, -1.
CLI_INTERNAL_EXPORT int add_default_role(void) noexcept;

// ---- static-role masks ----

// Replaces the role bits of user_static_role_bitmask, keeping its CLI type byte.
void set_user_static_role_bits(uint32_t bits) noexcept;

}  // namespace cli
