// cli-policy compile: a role configuration into a role store.
#include "commands.hpp"

#include <cstdio>
#include <string>

#include <grp.h>

#include "cli_common.hpp"
#include "policy_file.hpp"
#include "report.hpp"

namespace policy {

namespace {

// Compiles one role configuration into a StoreImage and writes it to a store directory, or stops
// after the compilation with --check. The group is resolved and the configuration compiled before
// write_store is called, so a failure in either leaves the store untouched. An empty dir stands
// for check-only mode from the option tests down to the summary line.
const char kCompileUsage[] =
    "usage: cli-policy compile CONFIG (--store DIR [--group NAME] | --check) [--allow-empty] [--quiet]\n"
    "\n"
    "Parses the role configuration CONFIG and writes the role store DIR: roles.msg (the\n"
    "role-list message, with the built-in system roles), groups.msg (the feature-group\n"
    "message) and users (the user table), replacing the whole store in one step. Errors\n"
    "name the file, line and column; a configuration with any error writes nothing.\n"
    "\n"
    "  --store DIR       the store directory to write (created when missing); it must be\n"
    "                    owned by root or you and writable by nobody else\n"
    "  --group NAME      let the group NAME read the store (default: your own group)\n"
    "  --check           only check the configuration; writes nothing\n"
    "  --allow-empty     accept a configuration without roles and users\n"
    "  --quiet           print nothing on success\n";

// The group that --group names.
bool parse_group_option(const Args &args, StoreWriteOptions &options)
{
    // Without --group the options keep their initial group, and that counts as success.
    const auto name = args.value("group");
    if (!name)
        return true;
    // The lookup is by name, so a number is found only if a group bears it as its name. The result
    // belongs to the C library and a later lookup may overwrite it, hence the gid is copied out at
    // once.
    const struct group *g = ::getgrnam(name->c_str());
    if (g == nullptr) {
        fail("--group: no group '" + *name + "'");
        return false;
    }
    options.group = g->gr_gid;
    return true;
}

} // namespace

int cmd_compile(int argc, char **argv)
{
    Args args;
    std::string error;
    if (!parse_args(argc, argv, 2,
                    {{"store", true}, {"group", true}, {"check", false}, {"allow-empty", false}, {"quiet", false},
                     {"help", false}},
                    args, error))
        return usage_error(error, "compile");
    // Tested before the count of arguments, so --help works without a CONFIG.
    if (args.has("help")) {
        std::fputs(kCompileUsage, stdout);
        return kExitOk;
    }
    if (args.positional.size() != 1)
        return usage_error("expected one configuration file", "compile");
    const bool check_only = args.has("check");
    // --check wins over --store: with both given, dir is empty and nothing is written.
    const auto dir = check_only ? std::nullopt : args.value("store");
    if (!dir && !check_only)
        return usage_error("expected --store DIR (or --check)", "compile");
    StoreWriteOptions options;
    // Runs in check-only mode as well, so an unknown group fails there too.
    if (!parse_group_option(args, options))
        return kExitError;
    const std::string &path = args.positional[0];
    StoreImage image;
    Config config;
    if (!compile_config(path, image, &config, args.has("allow-empty")))
        return kExitError;
    // An empty dir short-circuits the test, which is what keeps --check from writing.
    if (dir && !write_store(*dir, image, options, error))
        return fail(error);
    // The last two %s work as a pair: " -> " and the directory after a write, " (checked)" and an
    // empty string otherwise.
    if (!args.has("quiet"))
        std::printf("%s: %zu roles, %zu feature groups, %zu users%s%s\n", path.c_str(), config.roles.size(),
                    config.groups.size(), config.users.size(), dir ? " -> " : " (checked)",
                    dir ? dir->c_str() : "");
    return kExitOk;
}

} // namespace policy
