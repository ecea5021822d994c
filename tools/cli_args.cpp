/*
 * Sorts command-line words into positional arguments, flags and option values, guided by the
 * caller's OptionDef table. Args is filled in one pass from left to right, so after a false return
 * it still holds what came before the bad word.
 */
#include "cli_args.hpp"

#include <string_view>

namespace policy {

bool parse_args(int argc, char **argv, int first, const std::vector<OptionDef> &options, Args &args,
                std::string &error)
{
    bool reading_options = true;
    for (int i = first; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!reading_options || arg.size() < 3 || arg.substr(0, 2) != "--") {
            args.positional.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            reading_options = false;
            continue;
        }
        std::string_view name = arg.substr(2);
        std::optional<std::string> inline_value;
        // Only the first '=' splits: --mode=a=b gives the value "a=b", and --mode= gives an empty
        // value that still counts as given.
        if (size_t eq = name.find('='); eq != std::string_view::npos) {
            inline_value = std::string(name.substr(eq + 1));
            name = name.substr(0, eq);
        }
        const OptionDef *found = nullptr;
        for (const OptionDef &o : options)
            if (name == o.name)
                found = &o;
        if (found == nullptr) {
            error = "unknown option --" + std::string(name);
            return false;
        }
        if (!found->takes_value) {
            if (inline_value) {
                error = "option --" + std::string(name) + " takes no value";
                return false;
            }
            args.flags.insert(std::string(name));
            continue;
        }
        if (!inline_value) {
            if (i + 1 >= argc) {
                error = "option --" + std::string(name) + " needs a value";
                return false;
            }
            // The next word is taken as it stands, even with leading dashes; advancing i keeps it
            // from being parsed again.
            inline_value = argv[++i];
        }
        // A repeated option overwrites its earlier value.
        args.values[std::string(name)] = *inline_value;
    }
    return true;
}

} // namespace policy
