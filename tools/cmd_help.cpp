// cli-policy help: filter the online-help entries of a partly typed line.
#include "commands.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include "cli_common.hpp"
#include "policy_file.hpp"
#include "report.hpp"

namespace policy {

namespace {

// Judges which help entries a user would see for a partly typed line. Each entry, given by the
// caller or proposed by the command model, is combined with the same line into one request, and a
// single session answers them all. Any entry that cannot become a request ends the run before the
// session, so no partial list is printed.
const char kHelpUsage[] =
    "usage: cli-policy help [store options] --user NAME [options] LINE [ENTRY...]\n"
    "\n"
    "Filters the online-help entries ENTRY of the partly typed LINE for the user: each entry\n"
    "is shown or hidden, with the merged line that the library judged (the line that the\n"
    "entry completes). Words typed in full before the last one may be abbreviations. Without\n"
    "ENTRY the command model's candidates for the line are used.\n"
    "\n"
    "%s%s"
    "  --user NAME       the session user\n"
    "  --mode PATH       the mode path of the line\n"
    "  --mask MASK       the entries' static-role mask instead of the command model's\n"
    "  --explain         name the stage, role and rule that decided\n"
    "  --json            print a JSON object\n";

} // namespace

int cmd_help(int argc, char **argv)
{
    UserQuery q;
    // Requires LINE, which the accesses to the first positional argument below rely on.
    const auto own_check = [](const Args &a) -> const char * {
        return a.positional.empty() ? "expected the line typed so far" : nullptr;
    };
    if (const auto stop = read_user_query(argc, argv, "help", kHelpUsage, {}, own_check, q))
        return *stop;
    const Args &args = q.args;
    const std::string &user = q.user;
    const ModePath &mode = q.mode;
    const std::string line = args.positional[0];
    // With LINE alone this range is empty, which selects the model's candidates below. Entries
    // given by the caller replace those candidates and are not added to them.
    std::vector<std::string> entries(args.positional.begin() + 1, args.positional.end());
    if (entries.empty())
        entries = help_candidates(mode, line);
    if (entries.empty())
        return fail("the command model has no help entries for '" + line + "'; name them after the line");
    const bool explain = args.has("explain");
    std::vector<Request> requests;
    for (const std::string &e : entries) {
        // The limit applies to line and entry together, so a short entry can still fail after a
        // long line. A sum equal to the limit is refused.
        if (line.size() + e.size() >= CLI_MERGED_CMD_LINE_SIZE || has_control_char(line) || has_control_char(e))
            return fail("help line too long or holding a control character");
        std::string error;
        std::optional<Request> req = make_help_request(mode, line, e, q.mask, explain, error);
        if (!req)
            return fail("line " + quoted_bounded(line) + ": " + error);
        requests.push_back(std::move(*req));
    }
    const std::optional<SessionResult> s = start_user_session(args, user, requests);
    if (!s)
        return kExitError;
    std::fputs(render_help(user, mode, line, requests, *s, explain, args.has("json")).c_str(), stdout);
    // A hidden entry is an ordinary answer, so it does not change the exit status as a refused
    // command does in check.
    return kExitOk;
}

} // namespace policy
