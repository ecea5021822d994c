// The checks of the benchmark profiles run a fixed number of times, for counting their
// instructions under callgrind (scripts/instructions.sh): only what runs inside
// measured_rounds is counted (--toggle-collect), so set-up and the first round, which fills
// the library's lazily built tables, stay out.
//
//   cli_instructions typical|heavy|help ROUNDS [LINE]
//
// Prints the number of calls measured; the script divides the instructions by it. With LINE
// only that command line (or help entry) of the profile is checked, for finding where a
// profile's instructions go.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_support.hpp"

using namespace bench;

namespace {

int check_all(const std::vector<Command> &cmds, const std::vector<cli_role_parse_info_t> &entries) noexcept
{
    int sum = 0;
    for (const Command &c : cmds)
        sum += check_user_permission(&c.info());
    for (const cli_role_parse_info_t &e : entries)
        sum += check_help_entry_permission(&e);
    return sum;
}

}  // namespace

extern "C" [[gnu::noinline]] int measured_rounds(const std::vector<Command> &cmds,
                                                  const std::vector<cli_role_parse_info_t> &entries, long rounds)
{
    int sum = 0;
    for (long r = 0; r < rounds; ++r)
        sum += check_all(cmds, entries);
    return sum;
}

int main(int argc, char **argv)
{
    if ((argc != 3 && argc != 4) || std::atol(argv[2]) <= 0) {
        std::fprintf(stderr, "usage: cli_instructions typical|heavy|help ROUNDS [LINE]\n");
        return 2;
    }
    const char *profile = argv[1];
    const long rounds = std::atol(argv[2]);
    Session s(kCustomUser);
    std::vector<Command> cmds;
    std::vector<cli_role_parse_info_t> entries;
    if (std::strcmp(profile, "typical") == 0) {
        add_typical_roles(s);
        cmds = typical_commands();
    } else if (std::strcmp(profile, "heavy") == 0) {
        add_heavy_roles(s);
        cmds = typical_commands();
    } else if (std::strcmp(profile, "help") == 0) {
        add_typical_roles(s);
        entries = help_entries();
    } else {
        std::fprintf(stderr, "cli_instructions: unknown profile '%s'\n", profile);
        return 2;
    }
    if (argc == 4) {
        const long line = std::atol(argv[3]);
        const size_t n = cmds.empty() ? entries.size() : cmds.size();
        if (line < 0 || static_cast<size_t>(line) >= n) {
            std::fprintf(stderr, "cli_instructions: no line %ld in profile '%s'\n", line, profile);
            return 2;
        }
        const auto k = static_cast<size_t>(line);
        if (!cmds.empty()) {
            std::vector<Command> one{cmds[k]};  // copied whole: a command refers to its own strings
            cmds.swap(one);
        } else {
            entries = {entries[k]};
        }
    }
    const int first = check_all(cmds, entries);
    const int sum = measured_rounds(cmds, entries, rounds);
    if (sum != first * rounds) {
        std::fprintf(stderr, "cli_instructions: a check changed its result\n");
        return 1;
    }
    std::printf("%ld\n", rounds * static_cast<long>(cmds.size() + entries.size()));
    return 0;
}
