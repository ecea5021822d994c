// Text and JSON forms of the tool's results.
#pragma once

#include <string>
#include <vector>

#include "policy_file.hpp"
#include "session.hpp"

namespace policy {

// "[config t ; interface ethernet1/1] shutdown", or the command alone at the exec level.
std::string describe_command(const ModePath &mode, const std::string &command);

// "permit    alice: show ip bgp summary" and, when refused, " -- " and the reason.
std::string decision_line(int code, const std::string &user, const Request &req, const Reply &reply);

// The abbreviations expanded for the request: "run -> running-config, t -> terminal".
std::string expansion_text(const Request &req);

// The lines under a decision: with --explain "    as: ..." (the command as the library got
// it, when abbreviations were expanded) and "    why: ..."; "    note: ..." for what the
// library printed during the check. Each line ends in a line end.
std::string detail_lines(const Request &req, const Reply &reply, bool explain);

// One JSON object for a check or help entry.
std::string json_reply(const std::string &user, const Request &req, const Reply &reply, bool explain);

std::string json_explanation(const Explanation &ex);

// check: every decision with its detail lines, or a JSON array.
std::string render_check(const std::string &user, const std::vector<Request> &requests, const SessionResult &s,
                         bool explain, bool json);
// help: every entry shown or hidden with the merged line judged, or a JSON object.
std::string render_help(const std::string &user, const ModePath &mode, const std::string &line,
                        const std::vector<Request> &requests, const SessionResult &s, bool explain, bool json);

const char *grade_name(int grade) noexcept;

// One rule as the library renders it (role_rule_entry_snprintf), without the line end.
std::string render_rule(const rule_entry_t *rule);
// The tool's complete layout of a role: name, id, description, every rule in evaluation
// order as the library renders it, and all four scopes as the library prints them.
std::string render_role(const role_entry_t *role);

// The library's system feature groups, each marked as such, in show_comp_group_list's layout.
std::string render_system_groups();
// One line of a policy test file with its request and, once its user's session ran, the reply.
struct CaseResult {
    const PolicyCase *c = nullptr;
    std::string file;
    Request request;
    Reply reply;
    bool ran = false;
};

struct TestSummary {
    size_t passed = 0;
    size_t failed = 0; // a line that did not run counts as failed
};

TestSummary summarise_test(const std::vector<CaseResult> &results);
// test: every line ("ok" or "FAIL", where, the decision) and the summary line, or a JSON
// object; with failures_only the lines that matched are left out.
std::string render_test(const std::vector<CaseResult> &results, const TestSummary &summary, bool explain, bool json,
                        bool failures_only);

// show features: each listed feature with the user's grade and what the grade means.
std::string render_features(const std::string &user, const SessionResult &s, bool json);
// show rules: the user's static roles, then every role the checks evaluate, in evaluation
// order, in the complete layout.
std::string render_user_rules(const std::string &user, const SessionResult &s);

} // namespace policy
