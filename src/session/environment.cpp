// The session's environment: what a shell passes on to programs and shells started from it,
// what a shell started in another VDC picks up, and the fixed role of eem sessions.
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "cli_system/session.h"
#include "cli_system/state.h"
#include "cli_system/static_role.h"
#include "common/env.hpp"
#include "common/util.hpp"
#include "decision/static_role.hpp"
#include "session/session.hpp"

namespace {

constexpr const char *kNetworkAdmin = "NETWORK_ADMIN";
constexpr const char *kNetworkOperator = "NETWORK_OPERATOR";
constexpr const char *kNone = "NONE";
constexpr const char *kBashShellUser = "BASH_SHELL_USER";
constexpr const char *kDevOpsRole = "dev-ops";

// The pointer starts as null, so a lookup that sets nothing reads as "no such role". The answer
// depends on user_role_list having been built.
bool user_has_role(const char *name) noexcept
{
    role_entry_t *found = nullptr;
    find_role_entry_by_name(&user_role_list, name, &found);
    return found != nullptr;
}

}  // namespace

namespace cli {

void set_user_static_role_bits(uint32_t bits) noexcept
{
    // Roles set earlier are dropped, not added to: after NETWORK_OPERATOR, a call with
    // NETWORK_ADMIN leaves only the latter beside the type bits.
    user_static_role_bitmask = (user_static_role_bitmask & CLI_SR_CLI_TYPE) | bits;
}

}  // namespace cli

// A return of 1 makes ush_init_user_roles stop there, before any user id change or daemon request;
// 0 sends it on to the ordinary role lookup.
int ush_init_switchto_network_scope_roles(void)
{
    const uint16_t vdc = cli::current_vdc();
    const char *roles = cli::trusted_env(USH_ENV_ROLES);
    if (roles == nullptr || vdc == cli::kDefaultVdc)
        return 0;
    // The match is exact, so the "NONE" that ush_set_vdc_environment writes when no role is passed
    // on ends in 0.
    const std::string_view passed(roles);
    if (passed == kNetworkAdmin) {
        cli::set_user_static_role_bits(CLI_SR_NETWORK_ADMIN);
        return 1;
    }
    if (passed == kNetworkOperator) {
        cli::set_user_static_role_bits(CLI_SR_NETWORK_OPERATOR);
        return 1;
    }
    return 0;
}

int ush_init_eem_user_role(void)
{
    cli::set_user_static_role_bits(CLI_SR_EEM);
    return 0;
}

// With the flag set, ush_init_user_roles takes its eem branch before settle_user_name would clear
// effective_user, so the name stored here survives unless a switchto role was accepted first.
void ush_set_eem_role(const char *user)
{
    g_cli_eem_user = 1;
    cli::copy_field(effective_user, sizeof effective_user, cli::text_view(user), sizeof effective_user - 1);
}

char *ush_get_username(void)
{
    // This is the shared buffer itself, not a copy: the caller must not free it, and a later
    // change of user name shows through it.
    return effective_user;
}

// Must run after role set-up, because it reads both the static-role mask and user_role_list.
void ush_set_user_session_permission(void)
{
    const uint32_t b = user_static_role_bitmask;
    if (cli::holds_all(b, CLI_SR_NETWORK_ADMIN) || cli::holds_all(b, CLI_SR_VDC_ADMIN))
        g_cli_am_i_admin = 1;
    if (user_has_role(kDevOpsRole))
        setenv(USH_ENV_PYTHON_ROLES, kBashShellUser, 1);
    // Comes after the dev-ops step so that a network admin who also holds dev-ops ends up with
    // NETWORK_ADMIN in the Python variable.
    if (cli::holds_all(b, CLI_SR_NETWORK_ADMIN)) {
        setenv(USH_ENV_ROLES, kNetworkAdmin, 1);
        setenv(USH_ENV_PYTHON_ROLES, kNetworkAdmin, 1);
    }
}

int ush_set_vdc_environment(void)
{
    const uint32_t b = user_static_role_bitmask;
    // Written first, so a value inherited from the parent shell cannot outlive a user who holds
    // neither network role.
    setenv(USH_ENV_ROLES, kNone, 1);
    setenv(USH_ENV_IS_SWITCHTO, "TRUE", 1);
    int passed = 0;
    if (cli::holds_all(b, CLI_SR_NETWORK_OPERATOR)) {
        setenv(USH_ENV_ROLES, kNetworkOperator, 1);
        passed = 1;
    }
    // Tested after the operator role so that it overwrites it: a user with both passes on
    // NETWORK_ADMIN.
    if (cli::holds_all(b, CLI_SR_NETWORK_ADMIN)) {
        setenv(USH_ENV_ROLES, kNetworkAdmin, 1);
        passed = 1;
    }
    return passed;
}
