// Text and JSON forms of the tool's results.
#pragma once

#include <string>

#include "session.hpp"

namespace policy {

// "[config t ; interface ethernet1/1] shutdown", or the command alone at the exec level.
std::string describe_command(const ModePath &mode, const std::string &command);

// "permit    alice: show ip bgp summary" and, when refused, " -- " and the reason.
std::string decision_line(int code, const std::string &user, const Request &req, const Reply &reply);

// The lines under a decision: "    why: ..." with --explain, "    note: ..." for what the
// library printed during the check. Each line ends in a line end.
std::string detail_lines(const Reply &reply, bool explain);

// One JSON object for a check or help entry.
std::string json_reply(const std::string &user, const Request &req, const Reply &reply, bool explain);

std::string json_explanation(const Explanation &ex);

const char *grade_name(int grade) noexcept;

} // namespace policy
