// cli-policy: role configuration compiler and policy checker, a client of libcli_system.
#include <cstdio>
#include <cstring>

#include "cli_common.hpp"
#include "commands.hpp"

using namespace policy;

namespace {

// Written to stdout when help is asked for and to stderr when the command is missing or unknown,
// so a pipe on stdout receives it only on request.
const char kMainUsage[] =
    "usage: cli-policy <command> [options] [arguments]\n"
    "\n"
    "Role configuration compiler and policy checker for libcli_system.\n"
    "\n"
    "commands:\n"
    "  compile   compile a role configuration into a role store\n"
    "  check     decide command lines for a user\n"
    "  help      filter online-help entries of a partly typed line for a user\n"
    "  show      list the store's roles or feature groups, a user's feature grades or rules\n"
    "  test      run a policy test file and compare every decision with its expectation\n"
    "  lint      report rules that never decide, overridden denies and unused parts of a configuration\n"
    "  diff      list every decision that differs between two configurations or stores\n"
    "\n"
    "Run 'cli-policy <command> --help' for the options of a command.\n"
    "Exit status: 0 success, 1 a refused command (check), a mismatch (test), a finding (lint)\n"
    "or a changed decision (diff), 2 an error.\n";

} // namespace

// Help is recognised here only as the first argument: 'cli-policy check --help' matches check and
// goes on to that command.
int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fputs(kMainUsage, stderr);
        return kExitError;
    }
    const char *command = argv[1];
    if (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0) {
        std::fputs(kMainUsage, stdout);
        return kExitOk;
    }
    // Names must match in full, so 'comp' is unknown. The arguments are handed on unshifted: the
    // subcommand finds its own name at argv[1] and its options from argv[2] on, and its result
    // becomes the exit status.
    for (const Subcommand &s : kSubcommands)
        if (std::strcmp(command, s.name) == 0)
            return s.run(argc, argv);
    std::fprintf(stderr, "cli-policy: unknown command '%s'\n\n%s", command, kMainUsage);
    return kExitError;
}
