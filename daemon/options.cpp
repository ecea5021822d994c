// The daemon's command line (see options.hpp).
#include "options.hpp"

#include <charconv>
#include <string_view>

namespace cli::roled {

// Turns the command line into Options. parse_options takes the arguments as pairs of option and
// value, except for help, which stands alone and ends the parsing. Numbers pass through
// parse_count, which holds them to a range; options not given keep the defaults already in
// Options, and a repeated one takes its last value.
const char kUsage[] =
    "usage: cli-roled --store DIR --socket PATH [options]\n"
    "\n"
    "Serves the role store in DIR on the Unix socket PATH (mode 0666): any local peer may\n"
    "fetch the role list and the feature groups; a user's role names go to root, or to a\n"
    "peer whose uid is that user's. Runs in the foreground and logs to standard error.\n"
    "SIGHUP reloads the store (a store that fails to verify leaves the old one serving);\n"
    "SIGTERM and SIGINT stop. Under systemd socket activation the inherited socket is used\n"
    "and --socket may be left out.\n"
    "\n"
    "  --store DIR           the role store (roles.msg, groups.msg, users)\n"
    "  --socket PATH         where to listen\n"
    "  --deadline MS         time a client has to send a whole request, and to take the\n"
    "                        whole answer (default 2000)\n"
    "  --max-clients N       connections served at once (default 1024)\n"
    "  --max-per-user N      connections of one uid other than root (default 64)\n"
    "  --log-level LEVEL     error, warning, info (default) or debug\n"
    "  --help                this text\n";

namespace {

// The whole text must be a number within min and max: "20x" fails because end stops at the x, an
// empty text or an overflow because ec is set. out may have been written even when the result is
// false.
bool parse_count(std::string_view text, long min, long max, long &out) noexcept
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= min && out <= max;
}

}  // namespace

bool parse_options(int argc, char **argv, Options &options, std::string &error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            // Returns before the check for --store, so help works alone; whatever follows it is
            // not looked at.
            options.help = true;
            return true;
        }
        if (i + 1 >= argc) {
            error = "unknown option or missing value: " + std::string(arg);
            return false;
        }
        // Advancing i here means a value is never read as an option: "--store --help" names a
        // store called "--help".
        const std::string_view value = argv[++i];
        long n = 0;
        if (arg == "--store") {
            options.store = value;
        } else if (arg == "--socket") {
            options.socket = value;
        } else if (arg == "--deadline" && parse_count(value, 10, 600000, n)) {
            options.limits.deadline_ms = static_cast<int>(n);
        } else if (arg == "--max-clients" && parse_count(value, 1, 1000000, n)) {
            options.limits.max_clients = static_cast<size_t>(n);
        } else if (arg == "--max-per-user" && parse_count(value, 1, 1000000, n)) {
            options.limits.max_per_user = static_cast<size_t>(n);
        } else if (arg == "--log-level" && parse_log_level(value, options.log_level)) {
        } else {
            // Unknown options and rejected values both end here, since the range test is part of
            // each condition: "--deadline 5" is below 10 and matches no branch. --log-level needs
            // no body because parse_log_level stores the level itself.
            error = "bad option: " + std::string(arg) + " " + std::string(value);
            return false;
        }
    }
    // Only the store is required here. An empty socket path is left to open_listener, which
    // accepts it when a socket was inherited.
    if (options.store.empty()) {
        error = "--store DIR is required";
        return false;
    }
    return true;
}

}  // namespace cli::roled
