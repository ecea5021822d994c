// The subcommands of cli-policy: each takes the whole command line (argv[1] is its name)
// and returns the exit status.
#pragma once

namespace policy {

int cmd_compile(int argc, char **argv);
int cmd_check(int argc, char **argv);
int cmd_help(int argc, char **argv);
int cmd_show(int argc, char **argv);
int cmd_test(int argc, char **argv);
int cmd_lint(int argc, char **argv);
int cmd_diff(int argc, char **argv);

// One subcommand: its name and its entry point.
struct Subcommand {
    const char *name;
    int (*run)(int argc, char **argv);
};

// Every subcommand, in the order the usage lists them.
inline constexpr Subcommand kSubcommands[] = {
    {"compile", cmd_compile},
    {"check", cmd_check},
    {"help", cmd_help},
    {"show", cmd_show},
    {"test", cmd_test},
    {"lint", cmd_lint},
    {"diff", cmd_diff},
};

} // namespace policy
