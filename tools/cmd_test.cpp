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

const char kTestUsage[] =
    "usage: cli-policy test [store options] [--explain] [--coverage] [--json] FILE...\n"
    "\n"
    "Runs policy test files: each line names a user, the expected decision, an optional\n"
    "mode path in brackets and a command. Prints every decision, then a summary line\n"
    "'policy: N passed, M failed'. Exit status 1 on any mismatch.\n"
    "\n"
    "  line:  USER EXPECT [mask=MASK] [chmode|no-chmode] [[MODE PATH]] COMMAND\n"
    "  EXPECT: permit, invalid, deny, vsan, vlan, interface, vrf (or 1, 2, 4, 8, 16, 32, 64)\n"
    "\n"
    "%s"
    "  --explain         name the stage, role and rule that decided each line\n"
    "  --failures-only   print only the lines whose decision did not match\n"
    "  --coverage        then, per role, the rules that decided a case and those that never did\n"
    "  --json            print a JSON object\n";

struct CaseResult {
    const PolicyCase *c = nullptr;
    std::string file;
    Request request;
    Reply reply;
    bool ran = false;
};

} // namespace

int cmd_test(int argc, char **argv)
{
    Args args;
    std::string error;
    const auto options = with_store({{"explain", false}, {"json", false}, {"failures-only", false}, {"coverage", false}});
    if (!parse_args(argc, argv, 2, options, args, error))
        return usage_error(error, "test");
    if (args.has("help")) {
        print_usage(kTestUsage);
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
        files.push_back(parse_policy_file(path));
        print_diagnostics(files.back().errors);
        bad = bad || !files.back().errors.empty();
        for (const PolicyCase &c : files.back().cases)
            if (c.command.size() >= CLI_CMD_WORK_SIZE) {
                std::fprintf(stderr, "%s:%d: error: command too long\n", path.c_str(), c.line);
                bad = true;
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

    // One session per user, in the order users first appear; results in file order.
    std::vector<CaseResult> results;
    std::map<std::string, std::vector<size_t>> by_user;
    std::vector<std::string> users;
    for (size_t f = 0; f < files.size(); ++f) {
        for (const PolicyCase &c : files[f].cases) {
            CaseResult r;
            r.c = &c;
            r.file = args.positional[f];
            r.request = command_request(c.mode, c.command, c.mask, c.chmode, explain || coverage);
            if (by_user.count(c.user) == 0)
                users.push_back(c.user);
            by_user[c.user].push_back(results.size());
            results.push_back(std::move(r));
        }
    }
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
        const std::vector<size_t> &indexes = by_user[user];
        for (size_t k = 0; k < indexes.size(); ++k) {
            results[indexes[k]].reply = s.replies[k];
            results[indexes[k]].ran = true;
            tally.count(s.replies[k].explanation);
        }
        tally.held(s.roles);
    }

    size_t passed = 0, failed = 0;
    std::string json_results;
    size_t where_width = 0;
    for (const CaseResult &r : results)
        where_width = std::max(where_width, r.file.size() + 1 + std::to_string(r.c->line).size());
    for (const CaseResult &r : results) {
        const bool ok = r.ran && r.reply.code == r.c->expected;
        ok ? ++passed : ++failed;
        if (json) {
            std::string obj = r.ran ? json_reply(r.c->user, r.request, r.reply, explain)
                                    : "{\"user\":" + json_string(r.c->user) + ",\"error\":\"session set-up failed\"}";
            obj.pop_back(); // the closing brace: the line's own fields follow
            obj += ",\"file\":" + json_string(r.file) + ",\"line\":" + std::to_string(r.c->line) +
                   ",\"expected\":" + json_string(decision_name(r.c->expected)) +
                   ",\"ok\":" + (ok ? "true" : "false") + "}";
            json_results += (json_results.empty() ? "" : ",\n ") + obj;
            continue;
        }
        if (ok && args.has("failures-only"))
            continue;
        std::string where = r.file + ":" + std::to_string(r.c->line);
        where.resize(where_width, ' ');
        if (!r.ran) {
            std::printf("FAIL  %s  %s: %s -- no decision: the session could not be set up\n", where.c_str(),
                        r.c->user.c_str(), describe_command(r.c->mode, r.c->command).c_str());
            continue;
        }
        std::string line = decision_line(r.reply.code, r.c->user, r.request, r.reply);
        if (!ok)
            line += " (expected " + std::string(decision_name(r.c->expected)) + ")";
        std::printf("%s  %s  %s\n%s", ok ? "ok  " : "FAIL", where.c_str(), line.c_str(),
                    detail_lines(r.reply, explain).c_str());
    }
    if (json)
        std::printf("{\"results\":[%s],\n \"passed\":%zu,\"failed\":%zu%s}\n", json_results.c_str(), passed, failed,
                    coverage ? (",\n \"coverage\":" + coverage_json(tally.result())).c_str() : "");
    else
        std::printf("policy: %zu passed, %zu failed\n%s", passed, failed,
                    coverage ? coverage_text(tally.result()).c_str() : "");
    if (session_failed)
        return kExitError;
    return failed == 0 ? kExitOk : kExitRefused;
}

} // namespace policy
