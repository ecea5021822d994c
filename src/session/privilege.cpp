// Privilege levels: the user's highest level and the cumulative lower privilege roles.
#include <cstdio>
#include <cstdlib>

#include "cli_system/predefined.h"
#include "cli_system/session.h"
#include "cli_system/state.h"
#include "common/trace.hpp"
#include "session/session.hpp"

namespace {

// Lies below level 0, so a user whose only privilege role is level 0 still raises the maximum.
constexpr int kNoLevel = -1;
constexpr int kTopLevel = PRIV_STATIC_ROLE_TABLE_ROWS - 1;  // 15
// Levels from this one up carry static-role masks that grant every command already.
constexpr int kFirstStaticLevel = 14;

// A shell started from this one reads CURR_PRIV_LEVEL back in inherited_privilege_level and takes
// the single role priv-<level> instead of asking AAA.
void publish_level(int level) noexcept
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", level);
    setenv(USH_ENV_PRIVILEGE_LEVEL, text, 1);
    setenv(USH_ENV_CURR_PRIV_LEVEL, text, 1);
}

// Appends the privilege roles of the levels below max, highest first, while room is left.
void append_lower_levels(ush_role_names_t &roles, int max) noexcept
{
    int32_t count = cli::role_name_count(roles);
    // Table rows run from level 15 down to level 0, so level L sits at row 15 - L and the first
    // lower level at row 16 - max. For max 3 the rows are 13, 14 and 15 (levels 2, 1, 0); for max
    // 0 the start is 16 and nothing is added.
    for (int position = kTopLevel + 1 - max; position <= kTopLevel && count < USH_MAX_ROLES; ++position) {
        cli::copy_field(roles.names[count], sizeof roles.names[count],
                        cli::bounded_view(priv_static_role_table[position].name), USH_ROLE_NAME_SIZE - 1);
        ++count;
    }
    roles.count = count;
}

}  // namespace

int get_max_privilege_level(ush_role_names_t *roles)
{
    // Reset before the null check, so a maximum from an earlier call never remains.
    g_cli_max_privilege_level = kNoLevel;
    if (roles == nullptr)
        return kNoLevel;
    CLI_TRACE_ROLE("Num Roles: %d\n", roles->count);
    const int32_t count = cli::role_name_count(*roles);
    for (int32_t i = 0; i < count; ++i) {
        char name[USH_ROLE_NAME_SIZE];
        cli::role_name_at(*roles, i, name);
        const int32_t position = get_privilege_level(name);
        // The lookup gives a table row, not a level, and a negative value for a name that is no
        // privilege role: row 0 becomes level 15, row 15 level 0.
        const int level = position < 0 ? kNoLevel : kTopLevel - position;
        CLI_TRACE_ROLE("Level: %d role name: %s\n", level, name);
        if (position >= 0 && level > g_cli_max_privilege_level) {
            CLI_TRACE_ROLE("g_cli_max_privilege_level: %d\n", g_cli_max_privilege_level);
            g_cli_max_privilege_level = level;
        }
    }
    return g_cli_max_privilege_level;
}

namespace cli {

// ush_build_user_role_list calls this before it counts the names, so the appended roles are
// processed like the user's own.
void ush_apply_feature_privilege(ush_role_names_t *roles) noexcept
{
    if (g_cli_feature_privilege == 0) {
        CLI_TRACE_ROLE("Feature privilege not enabled\n");
        return;
    }
    CLI_TRACE_ROLE("Feature privilege enabled\n");
    if (roles == nullptr)
        return;
    const int max = get_max_privilege_level(roles);  // also stored in g_cli_max_privilege_level
    CLI_TRACE_ROLE("Max Level %d\n", max);
    // Without a privilege role neither the environment variables nor the names are touched.
    if (max == kNoLevel)
        return;
    publish_level(max);
    if (max < kFirstStaticLevel)
        append_lower_levels(*roles, max);
}

}  // namespace cli
