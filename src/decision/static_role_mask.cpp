// Maintenance of the user's static-role mask, the CLI type description and the role list
// that the permission checks evaluate.
#include "cli_system/predefined.h"
#include "cli_system/role.h"
#include "cli_system/state.h"
#include "cli_system/static_role.h"
#include "common/trace.hpp"
#include "common/util.hpp"

// Holds the CLI type description and edits the global state that the permission checks read: the
// static-role word and the role list pointer. init_cli_user_static_role replaces the whole word,
// so it has to run before the functions that add, remove or swap single bits, or their changes are
// lost. The checks read the word afresh on each call, so a change takes effect at the next check.
char cli_type_descr[CLI_TYPE_DESCR_SIZE] = "yr-os";

void init_cli_user_static_role(uint32_t mask)
{
    CLI_TRACE_ROLE("%s: cli_user_static_role = %x\n", "init_cli_user_static_role", mask);
    cli_user_static_role = mask;
    // A value below 0x01000000 has no bit in the top byte and gets the default CLI type:
    // 0x00000002 is completed, 0x02000001 is kept as given. The grant stage refuses a command that
    // shares no CLI type bit with the user.
    if (cli_user_static_role < 0x01000000u)
        cli_user_static_role |= CLI_SR_CLI_TYPE_DEFAULT;
}

void cli_user_static_role_add(uint32_t bits)
{
    CLI_TRACE_ROLE("Adding new role %x\n", bits);
    cli_user_static_role |= bits;
    CLI_TRACE_ROLE("New role %x\n", cli_user_static_role);
}

void cli_user_static_role_rem(uint32_t bits)
{
    CLI_TRACE_ROLE("Removing role %x\n", bits);
    cli_user_static_role &= ~bits;
    CLI_TRACE_ROLE("New role %x\n", cli_user_static_role);
}

void cli_user_static_role_redundancy(uint32_t state)
{
    // The old supervisor bits are cleared first so that the two roles do not accumulate. Any state
    // other than CLI_SR_REDUNDANCY_STANDBY counts as active.
    cli_user_static_role &= ~CLI_SR_SUP_BITS;
    cli_user_static_role |= state == CLI_SR_REDUNDANCY_STANDBY ? CLI_SR_STANDBY_SUP : CLI_SR_ACTIVE_SUP;
}

void cli_user_static_role_quib(uint32_t state)
{
    CLI_TRACE_ROLE("%s:%d: state=0x%x, role=0x%x\n", __func__, __LINE__, state, cli_user_static_role);
    // Both bits are dropped whatever the state; only CLI_SR_QUIB can be set again, by a nonzero
    // state.
    cli_user_static_role &= ~(CLI_SR_QUIB | CLI_SR_QUIB_CLEAR);
    if (state != 0)
        cli_user_static_role |= CLI_SR_QUIB;
    CLI_TRACE_ROLE("%s:%d: new role=0x%x\n", __func__, __LINE__, cli_user_static_role);
}

int cli_permission_config_session(void)
{
    return (cli_user_static_role & CLI_SR_CONFIG_SESSION) != 0 ? 1 : 0;
}

int cli_permission_config_ppm(void)
{
    return (cli_user_static_role & CLI_SR_PORT_PROFILE) != 0 ? 1 : 0;
}

void set_cli_admin_user(void)
{
    // Only the CLI type bits survive; every other bit is replaced by the network-admin role.
    user_static_role_bitmask = (user_static_role_bitmask & CLI_SR_CLI_TYPE) | CLI_SR_NETWORK_ADMIN;
}

void init_cli_role_list(role_list_t *list)
{
    // The pointer is stored, not a copy, so the list must stay alive while checks use it.
    cli_role_list = list;
}

void cleanup_cli_role_list(void)
{
    if (cli_role_list != nullptr)
        cleanup_role_list(cli_role_list);
}

void set_cli_quela_cli_type_descr(const char *text)
{
    cli::copy_bounded(cli_type_descr, cli::text_view(text));
}

char *get_cli_quela_cli_type_descr(void)
{
    // Callers get the shared buffer itself, so a later set changes the text they see.
    return cli_type_descr;
}
