// cli-policy compile: a role configuration into a role store.
#include "commands.hpp"

#include <cstdio>
#include <string>

#include "cli_common.hpp"
#include "policy_file.hpp"
#include "report.hpp"

namespace policy {

namespace {

const char kCompileUsage[] =
    "usage: cli-policy compile CONFIG (--store DIR | --check) [--quiet]\n"
    "\n"
    "Parses the role configuration CONFIG and writes the role store DIR: roles.msg (the\n"
    "role-list message, with the built-in system roles), groups.msg (the feature-group\n"
    "message) and users (the user table). Errors name the file, line and column; a\n"
    "configuration with any error writes nothing.\n"
    "\n"
    "  --store DIR       the store directory to write (created when missing)\n"
    "  --check           only check the configuration\n"
    "  --quiet           print nothing on success\n";

} // namespace

int cmd_compile(int argc, char **argv)
{
    Args args;
    std::string error;
    if (!parse_args(argc, argv, 2, {{"store", true}, {"check", false}, {"quiet", false}, {"help", false}}, args, error))
        return usage_error(error, "compile");
    if (args.has("help")) {
        std::fputs(kCompileUsage, stdout);
        return kExitOk;
    }
    if (args.positional.size() != 1)
        return usage_error("expected one configuration file", "compile");
    const auto dir = args.value("store");
    if (!dir && !args.has("check"))
        return usage_error("expected --store DIR (or --check)", "compile");
    const std::string &path = args.positional[0];
    StoreImage image;
    Config config;
    if (!compile_config(path, image, &config))
        return kExitError;
    if (dir && !write_store(*dir, image, error))
        return fail(error);
    if (!args.has("quiet"))
        std::printf("%s: %zu roles, %zu feature groups, %zu users%s%s\n", path.c_str(), config.roles.size(),
                    config.groups.size(), config.users.size(), dir ? " -> " : " (checked)",
                    dir ? dir->c_str() : "");
    return kExitOk;
}

} // namespace policy
