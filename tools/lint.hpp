// Findings about a role configuration that compiles but cannot do what it says: rules that
// never decide (shadowed by a higher rule of the same role, repeated), denies that another
// role of the same user overrides, rules that match no command, scopes that permit nothing,
// roles and feature groups nothing uses, denies with nothing below them to deny.
//
// Every finding is one the library's evaluation bears out for command checks; where the
// analysis cannot decide (see subsumption.hpp) it reports nothing.
#pragma once

#include <string>
#include <vector>

#include "config_model.hpp"

namespace policy {

struct LintNote {
    SourcePos pos;
    std::string message;
};

struct Finding {
    std::string kind; // shadowed, deny-overridden, never-matches, empty-scope, unused-role, unused-group, deny-only
    SourcePos pos;
    std::string message;
    std::vector<LintNote> notes;
};

// The findings of a configuration, in the order of their positions.
std::vector<Finding> lint_config(const Config &config);

// "file:line:col: warning: message [kind]" and a "file:line:col: note: ..." line for each
// note; every line ends in a line end.
std::string format_finding(const Finding &f, const std::string &file);

// One JSON object for a finding.
std::string json_finding(const Finding &f);

} // namespace policy
