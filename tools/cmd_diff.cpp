// cli-policy diff: every decision that differs between two configurations or stores.
#include "commands.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "cli_common.hpp"
#include "command_corpus.hpp"
#include "policy_diff.hpp"
#include "report.hpp"

namespace policy {

namespace {

// Compares two policies by deciding the same list of commands with each. The built-in corpus and
// the optional command file are merged, sorted and freed of duplicates, then turned into one
// vector of requests. diff_policies gets that vector with both opened sides, and its changes refer
// back to the requests by index, so the vector must stay as it is until the report is printed.
// Users whose session gave no decisions are reported apart from the changes and can turn the exit
// status into an error.
const char kDiffUsage[] =
    "usage: cli-policy diff [--commands FILE] [--no-builtin] [--json] OLD NEW\n"
    "\n"
    "Decides every command of a corpus for every user of either side, once with OLD and once\n"
    "with NEW (each a configuration file or a role store directory), through the library as\n"
    "'check' does, and lists the decisions that differ, by user. The corpus is the built-in\n"
    "one (every first word and sub-mode the command model knows, with typical arguments) and\n"
    "the commands of FILE: a policy test file, or one command a line, optionally after a mode\n"
    "path in brackets ('[config t ; interface ethernet1/1] shutdown').\n"
    "Exit status: 0 no decision differs, 1 some decision differs, 2 an error.\n"
    "\n"
    "  --commands FILE   also the commands of this file\n"
    "  --no-builtin      only the commands of --commands\n"
    "  --json            print a JSON object\n";

std::string mode_text(const Request &r)
{
    return r.mode.text();
}

// Prints a section for each user with something to report, then one total line.
void print_text(const PolicyDiff &diff, const std::vector<Request> &requests)
{
    for (const UserDiff &u : diff.users) {
        // Such a user gets no section but is still counted in the total line.
        if (u.changes.empty() && u.failure.empty())
            continue;
        std::printf("%s%s:\n", u.user.c_str(), !u.in_old ? " (only in NEW)" : !u.in_new ? " (only in OLD)" : "");
        if (!u.failure.empty()) {
            // A failure replaces the list of changes for this user.
            std::printf("  no decisions: %s\n", u.failure.c_str());
            continue;
        }
        // Two passes: this one builds the texts and finds the widest, the next pads to that width
        // so that the commands line up. With texts of 14 and 17 characters, the shorter gets three
        // extra spaces.
        size_t width = 0;
        std::vector<std::string> changes;
        for (const DecisionChange &c : u.changes) {
            changes.push_back(std::string(decision_name(c.old_code)) + " -> " + decision_name(c.new_code));
            width = std::max(width, changes.back().size());
        }
        for (size_t i = 0; i < u.changes.size(); ++i) {
            const Request &r = requests[u.changes[i].request];
            // The * in the format takes an int, hence the cast from size_t.
            std::printf("  %-*s  %s\n", static_cast<int>(width), changes[i].c_str(),
                        describe_command(r.mode, r.command).c_str());
        }
    }
    // Counts users, not decisions: a user with three changes adds 1.
    size_t changed_users = 0;
    for (const UserDiff &u : diff.users)
        changed_users += u.changes.empty() ? 0 : 1;
    // The two suffixes keep noun and verb in agreement: "1 decision differs", but "2 decisions
    // differ".
    if (diff.changed == 0)
        std::printf("diff: no decision differs for %zu users over %zu commands\n", diff.users.size(), requests.size());
    else
        std::printf("diff: %zu decision%s differ%s for %zu of %zu users over %zu commands\n", diff.changed,
                    diff.changed == 1 ? "" : "s", diff.changed == 1 ? "s" : "", changed_users, diff.users.size(),
                    requests.size());
}

// Writes the object piece by piece. Changes form one flat array that repeats the user in each
// element, and failures get an array of their own. The formats put no quotes around the strings
// because json_string supplies them.
void print_json(const PolicyDiff &diff, const std::vector<Request> &requests, const std::string &old_path,
                const std::string &new_path)
{
    std::printf("{\"old\":%s,\"new\":%s,\"users\":%zu,\"commands\":%zu,\"changed\":%zu,\"changes\":[",
                json_string(old_path).c_str(), json_string(new_path).c_str(), diff.users.size(), requests.size(),
                diff.changed);
    // The separator goes before each element but the first. An index would not do, since the first
    // users may have no changes at all.
    bool first = true;
    for (const UserDiff &u : diff.users) {
        for (const DecisionChange &c : u.changes) {
            const Request &r = requests[c.request];
            std::printf("%s{\"user\":%s,\"mode\":%s,\"command\":%s,\"old\":%s,\"new\":%s,\"old_reason\":%s,"
                        "\"new_reason\":%s}",
                        first ? "" : ",\n ", json_string(u.user).c_str(), json_string(mode_text(r)).c_str(),
                        json_string(r.command).c_str(), json_string(decision_name(c.old_code)).c_str(),
                        json_string(decision_name(c.new_code)).c_str(), json_string(c.old_reason).c_str(),
                        json_string(c.new_reason).c_str());
            first = false;
        }
    }
    std::printf("],\"failures\":[");
    // Starts afresh for the second array; otherwise it could open with a comma.
    first = true;
    for (const UserDiff &u : diff.users) {
        if (u.failure.empty())
            continue;
        std::printf("%s{\"user\":%s,\"error\":%s}", first ? "" : ",", json_string(u.user).c_str(),
                    json_string(u.failure).c_str());
        first = false;
    }
    std::printf("]}\n");
}

} // namespace

int cmd_diff(int argc, char **argv)
{
    Args args;
    std::string error;
    if (!parse_args(argc, argv, 2, {{"commands", true}, {"no-builtin", false}, {"json", false}, {"help", false}}, args,
                    error))
        return usage_error(error, "diff");
    if (args.has("help")) {
        std::fputs(kDiffUsage, stdout);
        return kExitOk;
    }
    if (args.positional.size() != 2)
        return usage_error("expected OLD and NEW (configuration files or store directories)", "diff");
    const auto file = args.value("commands");
    // Without the built-in corpus the file is the only source of commands.
    if (args.has("no-builtin") && !file)
        return usage_error("--no-builtin needs --commands FILE", "diff");

    std::vector<CorpusCommand> corpus;
    if (!args.has("no-builtin"))
        corpus = builtin_corpus();
    if (file) {
        CommandFile commands = read_command_file(*file);
        if (!commands.errors.empty()) {
            print_diagnostics(commands.errors);
            return kExitError;
        }
        corpus.insert(corpus.end(), commands.commands.begin(), commands.commands.end());
    }
    // std::unique drops only neighbouring duplicates, so the sort has to come first. A command
    // found both in the built-in corpus and in the file is then decided once.
    std::sort(corpus.begin(), corpus.end());
    corpus.erase(std::unique(corpus.begin(), corpus.end()), corpus.end());
    std::vector<Request> requests;
    for (const CorpusCommand &c : corpus) {
        // The first unusable command ends the run, before either policy is opened.
        if (c.command.size() >= CLI_CMD_WORK_SIZE || has_control_char(c.command))
            return fail("command too long or holding a control character: " + c.command.substr(0, 40));
        requests.push_back(command_request(c.mode, c.command, c.mask, c.chmode, false));
    }

    PolicySource old_side, new_side;
    // The sides are opened in order; NEW is not tried when OLD fails.
    if (!open_policy_source(args.positional[0], old_side) || !open_policy_source(args.positional[1], new_side))
        return kExitError;
    const PolicyDiff diff = diff_policies(old_side, new_side, requests);
    if (args.has("json"))
        print_json(diff, requests, old_side.path, new_side.path);
    else
        print_text(diff, requests);
    // Repeated on standard error, so that failures are seen even when the report is redirected.
    for (const UserDiff &u : diff.users)
        if (!u.failure.empty())
            std::fprintf(stderr, "cli-policy: %s\n", u.failure.c_str());
    // Tested before the changes: a failed comparison is an error even if it also found
    // differences.
    if (diff.failed)
        return kExitError;
    // kExitRefused here means that some decision differs.
    return diff.changed == 0 ? kExitOk : kExitRefused;
}

} // namespace policy
