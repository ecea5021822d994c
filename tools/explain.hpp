// --explain: which stage, role and rule decided a check, read from the library's own trace
// (filter bit 21) of that check.
//
// The trace names the stage that decided ("Return permit: static role", "Return deny:
// terminal deny", ...) and, in the rule stage, every rule it evaluated in evaluation order
// ("rule: <rule line> match: <status>"), a "cmd attr info" line for each role that permits
// the command by its rules, and the result ("User perm ... permit 0x..."). The rules are
// attributed to the user's roles by walking the role list the check evaluated (roles in
// ascending id, rules in list order) alongside the traced lines, each traced line being
// compared with the rule's own rendering; a line that does not fit makes the explanation
// unavailable rather than wrong.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <cli_system.h>

namespace policy {

struct TracedRule {
    std::string text; // the rule line as rendered, without its line end
    int match = 0;
};

struct ParsedTrace {
    bool static_permit = false;   // "Return permit: static role"
    bool terminal_deny = false;   // "Return deny: terminal deny"
    bool admin_only = false;      // "admin-only command for NA/VA only"
    bool global_only = false;     // "global command for NA/NO only"
    bool mode_deny = false;       // "Return deny: state dependant static role"
    bool cli_type = false;        // "User not right CLI type"
    bool rule_stage_done = false; // "User perm ... permit 0x..."
    int rule_stage_result = 0;
    std::vector<TracedRule> rules;
    int permitting_roles = 0; // "cmd attr info" lines
    // The last interface-type check: "...: interface restricted" (a VSAN-restricted role may
    // configure only Fibre Channel ports and VSAN interfaces).
    bool interface_type_refused = false;
};

ParsedTrace parse_trace(std::string_view trace);

struct RoleOutcome {
    std::string role;
    uint32_t role_id = 0;
    // "permit", "deny", "no rule matched" or "not reached"
    std::string verdict;
    bool has_rule = false;
    uint32_t rule_id = 0;
    std::string rule; // the deciding rule's line
    int match = 0;    // its match status: 1 full, 2 partial (help), 3 leads into its mode path
    bool scope_refused = false;
};

struct Explanation {
    bool available = false;
    // "exit", "mode", "cli-type", "static-role", "terminal-deny", "always", "rules"; "static-role"
    // also when the static stage withheld the read-only configuration displays from an
    // operator and no rule gave them back
    std::string stage;
    std::string summary; // one line
    int decided = -1;    // index into roles of the role that decided, -1 when none did
    std::vector<RoleOutcome> roles;
};

// The explanation of a check with result code over the given roles (the check's
// cli_role_list; null counts as no roles). command is the command or merged help line as the
// library got it; static_roles are the user's static (predefined) roles, named wherever the
// static stage decided: its grant, its refusal of the read-only configuration displays to an
// operator, and the terminal deny.
Explanation explain_check(const ParsedTrace &trace, const role_list_t *roles, int code, std::string_view command,
                          uint32_t user_static_role, const std::vector<std::string> &static_roles = {});

// Name of a result code: permit, invalid, deny, vsan, vlan, interface, vrf.
const char *decision_name(int code) noexcept;
// The code of a decision name or number; 0 when unknown.
int decision_code(std::string_view name) noexcept;

} // namespace policy
