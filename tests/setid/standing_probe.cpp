// A small program for the set-id tests: the test copies it into a directory of its own,
// makes the copy set-user-id and runs it as an unprivileged user. It reports what the
// library takes from the environment about the session user's standing, and how a refused
// change of user id ends.
//
//   standing_probe standing      prints, one per line:
//                                  switchto=<result> bitmask=<hex>  the switch-to roles
//                                  global=<code>    a network-admin's global command
//                                  then the session set-up's level trace ("Level is N", or
//                                  "Getting the role from aaa" when no level was taken)
//   standing_probe identity USER runs the role set-up for USER and prints
//                                  "went on uid=<ruid> euid=<euid>" when it returns
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "cli_system.h"

namespace {

constexpr uint32_t kCliType = 0x01000000u;
constexpr uint32_t kActiveSup = 0x00004000u;
constexpr uint32_t kGlobal = 0x1u;

int global_command_code()
{
    cli_user_static_role = kCliType | kActiveSup | 0x2FFu;
    cli_role_list = nullptr;
    char reason[CLI_PERM_REASON_SIZE] = {};
    cli_role_parse_info_t info;
    init_cli_role_parse_info(&info);
    const char fq[] = "\x19" "ex" "\x19" "reload";
    set_cli_role_parse_info(&info, 1, "reload", fq, nullptr, nullptr, kCliType | kActiveSup | kGlobal, reason);
    return check_user_permission(&info);
}

int standing()
{
    user_static_role_bitmask = 0;
    const int switched = ush_init_switchto_network_scope_roles();
    std::printf("switchto=%d bitmask=0x%x\n", switched, user_static_role_bitmask);
    std::printf("global=%d\n", global_command_code());
    std::fflush(stdout);
    // The privilege level is read by the role set-up; its trace tells what it took.
    g_cli_lib_debug_filter = CLI_TRACE_BIT_ROLE;
    g_cli_lib_debug_fp = stdout;
    g_cli_role_username = nullptr;
    (void)ush_init_user_roles(0, "nobody");
    std::fflush(stdout);
    return 0;
}

int identity(const char *user)
{
    (void)ush_init_user_roles(0, user);
    std::printf("went on uid=%u euid=%u\n", static_cast<unsigned>(getuid()), static_cast<unsigned>(geteuid()));
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "standing") == 0)
        return standing();
    if (argc >= 3 && std::strcmp(argv[1], "identity") == 0)
        return identity(argv[2]);
    std::fputs("usage: standing_probe standing | identity USER\n", stderr);
    return 2;
}
