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

const char kCheckUsage[] =
    "usage: cli-policy check [store options] --user NAME [options] [COMMAND...]\n"
    "\n"
    "Sets up the user's session from the store and decides each COMMAND (or each line of\n"
    "standard input when no COMMAND is given), printing the decision and the reason text.\n"
    "Exit status 1 when a command was refused.\n"
    "\n"
    "%s"
    "  --user NAME       the session user\n"
    "  --mode PATH       the mode path of the commands, e.g. \"config t ; interface ethernet1/1\"\n"
    "  --mask MASK       the commands' static-role mask instead of the command model's\n"
    "  --chmode          the commands enter a sub-mode (--no-chmode: they do not)\n"
    "  --explain         name the stage, role and rule that decided\n"
    "  --json            print a JSON array of results\n";

} // namespace

int cmd_check(int argc, char **argv)
{
    UserQuery q;
    const auto own_check = [](const Args &a) -> const char * {
        return a.has("chmode") && a.has("no-chmode") ? "give either --chmode or --no-chmode" : nullptr;
    };
    if (const auto stop =
            read_user_query(argc, argv, "check", kCheckUsage, {{"chmode", false}, {"no-chmode", false}}, own_check, q))
        return *stop;
    const Args &args = q.args;
    const std::string &user = q.user;
    std::optional<bool> chmode;
    if (args.has("chmode") || args.has("no-chmode"))
        chmode = args.has("chmode");

    std::vector<std::string> commands = args.positional;
    if (commands.empty()) {
        std::string line;
        while (std::getline(std::cin, line))
            if (!trim(line).empty())
                commands.emplace_back(trim(line));
    }
    if (commands.empty())
        return usage_error("expected a command", "check");
    const bool explain = args.has("explain");
    std::vector<Request> requests;
    for (const std::string &c : commands) {
        if (c.size() >= CLI_CMD_WORK_SIZE || has_control_char(c))
            return fail("command too long or holding a control character: " + c.substr(0, 40));
        requests.push_back(command_request(q.mode, c, q.mask, chmode, explain));
    }

    const std::optional<SessionResult> s = start_user_session(args, user, requests);
    if (!s)
        return kExitError;
    bool refused = false;
    const bool json = args.has("json");
    if (json)
        std::fputs("[", stdout);
    for (size_t i = 0; i < requests.size(); ++i) {
        const Reply &r = s->replies[i];
        refused = refused || r.code != CLI_PERM_PERMIT;
        if (json)
            std::printf("%s%s", i ? ",\n " : "", json_reply(user, requests[i], r, explain).c_str());
        else
            std::printf("%s\n%s", decision_line(r.code, user, requests[i], r).c_str(), detail_lines(r, explain).c_str());
    }
    if (json)
        std::fputs("]\n", stdout);
    return refused ? kExitRefused : kExitOk;
}

} // namespace policy
