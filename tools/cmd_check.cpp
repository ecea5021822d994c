// cli-policy check: decide command lines for a user.
#include "commands.hpp"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli_common.hpp"
#include "policy_file.hpp"
#include "report.hpp"

namespace policy {

namespace {

// Decides command lines for one user in a single session. The arguments, or standard input when
// there are none, become labelled strings, then Requests, which go to start_user_session as one
// batch. Conversion finishes before the session starts, so one unreadable command means that none
// is decided. render_check receives the requests and the session result together, and the reply
// codes then set the exit status.
const char kCheckUsage[] =
    "usage: cli-policy check [store options] --user NAME [options] [COMMAND...]\n"
    "\n"
    "Sets up the user's session from the store and decides each COMMAND (or each line of\n"
    "standard input when no COMMAND is given; blank lines and lines beginning with # or !\n"
    "are skipped), printing the decision and the reason text. Abbreviated command words are\n"
    "expanded as the shell expands them; an ambiguous one, or an interface name or VLAN list\n"
    "that cannot be read, is an error. Exit status 1 when a command was refused.\n"
    "\n"
    "%s%s"
    "  --user NAME       the session user\n"
    "  --mode PATH       the mode path of the commands, e.g. \"config t ; interface ethernet1/1\"\n"
    "  --mask MASK       the commands' static-role mask instead of the command model's\n"
    "  --chmode          the commands enter a sub-mode (--no-chmode: they do not)\n"
    "  --explain         name the stage, role and rule that decided, and the expansion used\n"
    "  --json            print a JSON array of results\n";

} // namespace

int cmd_check(int argc, char **argv)
{
    UserQuery q;
    // Returns the message for a conflicting pair of options, or nullptr when there is nothing to
    // object to.
    const auto own_check = [](const Args &a) -> const char * {
        return a.has("chmode") && a.has("no-chmode") ? "give either --chmode or --no-chmode" : nullptr;
    };
    // A value in stop is the exit status to end with; q is used only when stop is empty.
    if (const auto stop =
            read_user_query(argc, argv, "check", kCheckUsage, {{"chmode", false}, {"no-chmode", false}}, own_check, q))
        return *stop;
    const Args &args = q.args;
    const std::string &user = q.user;
    // Three states: empty when neither option is given, true for --chmode, false for --no-chmode.
    std::optional<bool> chmode;
    if (args.has("chmode") || args.has("no-chmode"))
        chmode = args.has("chmode");

    // Each command with where it came from, for the messages.
    std::vector<std::pair<std::string, std::string>> commands;
    for (size_t i = 0; i < args.positional.size(); ++i)
        commands.emplace_back("command " + std::to_string(i + 1), args.positional[i]);
    if (commands.empty()) {
        std::string line;
        for (int line_no = 1; std::getline(std::cin, line); ++line_no) {
            // content is only a view, so the text is copied into a string before the next getline
            // reuses line.
            const std::string_view content = trim(line);
            if (!content.empty() && content[0] != '#' && content[0] != '!')
                commands.emplace_back("standard input line " + std::to_string(line_no), std::string(content));
        }
    }
    if (commands.empty())
        return usage_error("expected a command", "check");
    const bool explain = args.has("explain");
    std::vector<Request> requests;
    // Remembers a failure so that the loop can go on and report the other bad commands too.
    bool bad = false;
    for (const auto &[where, c] : commands) {
        std::string error;
        std::optional<Request> req;
        // A length equal to CLI_CMD_WORK_SIZE is already too long.
        if (c.size() >= CLI_CMD_WORK_SIZE || has_control_char(c))
            error = "command too long or holding a control character";
        else
            req = make_command_request(q.mode, c, q.mask, chmode, explain, error);
        if (!req) {
            std::fprintf(stderr, "cli-policy: error: %s %s: %s\n", where.c_str(), quoted_bounded(c).c_str(),
                         error.c_str());
            bad = true;
            continue;
        }
        requests.push_back(std::move(*req));
    }
    if (bad)
        return kExitError;

    const std::optional<SessionResult> s = start_user_session(args, user, requests);
    if (!s)
        return kExitError;
    std::fputs(render_check(user, requests, *s, explain, args.has("json")).c_str(), stdout);
    // The output is complete by now, so the first reply that is not a permit settles the status.
    for (const Reply &r : s->replies)
        if (r.code != CLI_PERM_PERMIT)
            return kExitRefused;
    return kExitOk;
}

} // namespace policy
