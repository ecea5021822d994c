// cli-policy test: run policy test files against their expected decisions.
#include "commands.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cli_common.hpp"
#include "coverage.hpp"
#include "policy_file.hpp"
#include "report.hpp"

namespace policy {

namespace {

// Runs test files and compares each decision with the expected one. All files are parsed and all
// cases turned into requests first, and any error there ends the run before a session starts. The
// cases are then grouped by user, one session is run per user, and the replies are put back into
// results, which stays in file order for the report. Coverage, when asked for, is tallied from the
// same sessions.
const char kTestUsage[] =
    "usage: cli-policy test [store options] [--explain] [--coverage] [--json] FILE...\n"
    "\n"
    "Runs policy test files: each line names a user, the expected decision, an optional\n"
    "mode path in brackets and a command. Prints every decision, then a summary line\n"
    "'policy: N passed, M failed'. Exit status 1 on any mismatch.\n"
    "\n"
    "  line:  USER EXPECT [mask=MASK] [chmode|no-chmode] [[MODE PATH]] COMMAND\n"
    "  EXPECT: permit, invalid, deny, vsan, vlan, interface, vrf (or 1, 2, 4, 8, 16, 32, 64)\n"
    "  Lines beginning with # or ! are comments. Command words may be abbreviated as in the\n"
    "  shell; an ambiguous abbreviation or an unreadable interface name is an error of the line.\n"
    "\n"
    "%s%s"
    "  --explain         name the stage, role and rule that decided each line\n"
    "  --failures-only   print only the lines whose decision did not match\n"
    "  --coverage        then, per role, the rules that decided a case and those that never did\n"
    "  --json            print a JSON object\n";

} // namespace

int cmd_test(int argc, char **argv)
{
    Args args;
    std::string error;
    const auto options = with_session({{"explain", false}, {"json", false}, {"failures-only", false}, {"coverage", false}});
    if (!parse_args(argc, argv, 2, options, args, error))
        return usage_error(error, "test");
    if (args.has("help")) {
        print_session_usage(kTestUsage);
        return kExitOk;
    }
    if (args.positional.empty())
        return usage_error("expected a policy test file", "test");
    const bool explain = args.has("explain");
    const bool json = args.has("json");
    const bool coverage = args.has("coverage");

    std::vector<PolicyFile> files;
    bool bad = false;
    for (const std::string &path : args.positional) {
        // Errors do not end the loop, so one run shows the problems of all files.
        files.push_back(parse_policy_file(path, args.has("allow-empty")));
        print_diagnostics(files.back().errors);
        bad = bad || !files.back().errors.empty();
        for (const PolicyCase &c : files.back().cases)
            if (c.command.size() >= CLI_CMD_WORK_SIZE) {
                std::fprintf(stderr, "%s:%d: error: command too long\n", path.c_str(), c.line);
                bad = true;
            }
    }
    // One session per user, in the order users first appear; results in file order.
    std::vector<CaseResult> results;
    // by_user holds indexes into results, and users keeps the order of first appearance, which the
    // sorted map would lose. Cases for bob, ann, bob give users bob, ann, with indexes 0 and 2 for
    // bob and 1 for ann.
    std::map<std::string, std::vector<size_t>> by_user;
    std::vector<std::string> users;
    for (size_t f = 0; f < files.size(); ++f) {
        for (const PolicyCase &c : files[f].cases) {
            CaseResult r;
            // Points into files, which must not be changed from here on while results is in use.
            r.c = &c;
            r.file = args.positional[f];
            // One string serves both checks: a bad user name skips the request, otherwise
            // make_command_request puts its own error here.
            std::string problem = user_name_problem(c.user);
            std::optional<Request> req;
            // Coverage needs the explanations too, as the tally is fed from them.
            if (problem.empty())
                req = make_command_request(c.mode, c.command, c.mask, c.chmode, explain || coverage, problem);
            if (!req) {
                std::fprintf(stderr, "%s:%d: error: %s\n", r.file.c_str(), c.line, problem.c_str());
                bad = true;
                continue;
            }
            r.request = std::move(*req);
            // Has to come before the [] below, which creates the entry and would make each user
            // look already known.
            if (by_user.count(c.user) == 0)
                users.push_back(c.user);
            // The current size is the index that the push_back below fills, so the order of these
            // two lines matters.
            by_user[c.user].push_back(results.size());
            results.push_back(std::move(r));
        }
    }
    if (bad)
        return kExitError;
    Store store;
    if (!open_store(args, store))
        return kExitError;
    CoverageTally tally;
    if (coverage && !tally.load(store.dir, error))
        return fail(error);

    // A failed session does not stop the other users; it is remembered for the exit status.
    bool session_failed = false;
    for (const std::string &user : users) {
        std::vector<Request> requests;
        for (size_t i : by_user[user])
            requests.push_back(results[i].request);
        const SessionResult s = run_session(store.dir, user, requests, false);
        if (!s.started) {
            report_session_failure(s);
            session_failed = true;
            continue;
        }
        if (!accept_session_user(user, s, args)) {
            session_failed = true;
            continue;
        }
        const std::vector<size_t> &indexes = by_user[user];
        // Requests were built in the order of indexes, so reply k belongs to results[indexes[k]].
        // For bob above, reply 1 goes to results[2].
        for (size_t k = 0; k < indexes.size(); ++k) {
            results[indexes[k]].reply = s.replies[k];
            // Cases of a user whose session failed or was not accepted do not get this mark.
            results[indexes[k]].ran = true;
            tally.count(s.replies[k].explanation);
        }
        tally.held(s.roles);
    }

    const TestSummary summary = summarise_test(results);
    std::string rendered = render_test(results, summary, explain, json, args.has("failures-only"));
    if (coverage && json) {
        // The coverage goes inside the one JSON object, before its closing brace.
        const size_t close = rendered.rfind('}');
        // The last brace closes the outermost object. The leading comma continues its members, so
        // {"a":1} would become {"a":1, "coverage":...}.
        if (close != std::string::npos)
            rendered.insert(close, ",\n \"coverage\":" + coverage_json(tally.result()));
    } else if (coverage) {
        rendered += coverage_text(tally.result());
    }
    std::fputs(rendered.c_str(), stdout);
    // Tested after the report is printed and before the mismatches: a session failure is an error
    // even when the decided cases all match.
    if (session_failed)
        return kExitError;
    return summary.failed == 0 ? kExitOk : kExitRefused;
}

} // namespace policy
