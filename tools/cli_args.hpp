// Command-line options of the subcommands: --name VALUE, --name=VALUE and --flag; "--" ends
// the options.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace policy {

struct OptionDef {
    const char *name; // without the leading dashes
    bool takes_value;
};

struct Args {
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;
    std::set<std::string> flags;

    bool has(const std::string &flag) const { return flags.count(flag) != 0; }
    std::optional<std::string> value(const std::string &name) const
    {
        auto it = values.find(name);
        if (it == values.end())
            return std::nullopt;
        return it->second;
    }
};

// Parses argv[first..argc). False with a message on an unknown option or a missing value.
bool parse_args(int argc, char **argv, int first, const std::vector<OptionDef> &options, Args &args,
                std::string &error);

} // namespace policy
