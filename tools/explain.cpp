/*
 * Turns the library's trace of one permission check into an explanation: the stage that decided,
 * what each role did and a sentence for the user. parse_trace reduces the text to traced rules and
 * flags; explain_check picks the stage from the flags and, for the rule stage, has attribute_rules
 * replay the role list against the traced rules before summarise_rules words the result. A traced
 * rule is kept as text and match status only, so the replay needs the same roles and rules in the
 * order of evaluation.
 */
#include "explain.hpp"

#include <cstdio>

namespace policy {
namespace {

bool begins_with(std::string_view s, std::string_view p) noexcept
{
    return s.substr(0, p.size()) == p;
}

// Reads the leading digits and stops at the first character that is not one, so text after the
// number is ignored; text without a leading digit gives -1. Hexadecimal letters count only in
// lower case: "1a" in base 16 gives 1 * 16 + 10 = 26.
int parse_int(std::string_view s, int base) noexcept
{
    long value = 0;
    bool any = false;
    for (char c : s) {
        int d = (c >= '0' && c <= '9') ? c - '0' : (base == 16 && c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        if (d < 0 || d >= base)
            break;
        value = value * base + d;
        any = true;
        if (value > 0x7FFFFFFF)
            return -1;
    }
    return any ? static_cast<int>(value) : -1;
}

// The views point into text, which must outlive them. Blank lines in the middle are kept, but a
// final line end does not start another, empty line.
std::vector<std::string_view> lines_of(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            if (start < text.size())
                lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string render(const rule_entry_t *rule)
{
    char line[ROLE_RULE_LINE_SIZE] = "";
    role_rule_entry_snprintf(line, rule);
    line[sizeof line - 1] = '\0';
    std::string text(line);
    // Only line ends go. Trailing blanks must stay, because attribute_rules compares this text
    // with the traced line character for character.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

const char *scope_kind_of(int code) noexcept
{
    switch (code) {
    case CLI_PERM_VSAN:
        return "VSAN";
    case CLI_PERM_VLAN:
        return "VLAN";
    case CLI_PERM_INTF:
        return "interface";
    case CLI_PERM_VRF:
        return "VRF";
    }
    return "scope";
}

std::string role_label(const RoleOutcome &o)
{
    return "role " + o.role + " (id " + std::to_string(o.role_id) + ")";
}

std::string rule_label(const RoleOutcome &o)
{
    std::string s = "rule " + std::to_string(o.rule_id) + " [" + o.rule + "]";
    if (o.match == CLI_MATCH_SUBMODE)
        s += ", which the command leads into";
    else if (o.match == CLI_MATCH_PARTIAL)
        s += ", partly typed";
    return s;
}

// Walks the roles beside the traced rules. False when the trace does not fit the roles.
bool attribute_rules(const ParsedTrace &trace, const role_list_t *roles, int code, Explanation &ex)
{
    // next is not reset for each role: the trace is one flat sequence, and a role takes its
    // entries from where the role before it stopped.
    size_t next = 0;
    int last_permit = -1;
    const role_entry_t *head = roles != nullptr ? roles->head : nullptr;
    for (const role_entry_t *role = head; role != nullptr; role = role->next) {
        RoleOutcome o;
        o.role = role->name;
        o.role_id = role->id;
        o.verdict = "no rule matched";
        for (const rule_entry_t *rule = role->rules; rule != nullptr; rule = rule->next) {
            // Running out of traced rules fits only at a role's first rule; past it, the earlier
            // rules gave no verdict, so this one should have been traced.
            if (next >= trace.rules.size()) {
                // The evaluation stopped before this rule: the role was not reached.
                if (rule != role->rules)
                    return false;
                o.verdict = "not reached";
                break;
            }
            const TracedRule &t = trace.rules[next];
            if (t.text != render(rule))
                return false;
            ++next;
            // A full match decides either way, while a submode or partial match decides only for a
            // permit. A partly typed deny rule is therefore passed over, and a later rule in the
            // same role can still give the verdict.
            const bool full = t.match == CLI_MATCH_FULL;
            const bool partial_permit = (t.match == CLI_MATCH_SUBMODE || t.match == CLI_MATCH_PARTIAL) &&
                                        rule->perm == ROLE_RULE_PERMIT;
            if (full || partial_permit) {
                o.verdict = (rule->perm == ROLE_RULE_PERMIT) ? "permit" : "deny";
                o.has_rule = true;
                o.rule_id = rule->id;
                o.rule = t.text;
                while (!o.rule.empty() && o.rule.back() == ' ')
                    o.rule.pop_back(); // a rule on every command renders with trailing blanks
                o.match = t.match;
                // The role's remaining rules take no entry from the trace: with rules 10, 20 and
                // 30 and a verdict at 20, two entries are used and the third belongs to the next
                // role.
                break;
            }
        }
        if (o.verdict == "permit")
            last_permit = static_cast<int>(ex.roles.size());
        ex.roles.push_back(o);
    }
    if (next != trace.rules.size())
        return false;
    int permits = 0;
    for (const RoleOutcome &o : ex.roles)
        permits += o.verdict == "permit";
    // Checks the walk against other trace lines: the permits found must equal the number of "cmd
    // attr info: " lines, and the result in the "User perm " line must be the caller's code. A
    // permit also needs a role that gave it.
    if (permits != trace.permitting_roles || trace.rule_stage_result != code ||
        (code == CLI_PERM_PERMIT && last_permit < 0))
        return false;
    // Only the roles after the one that permitted may have been left unevaluated.
    for (int i = 0; i < (code == CLI_PERM_PERMIT ? last_permit : static_cast<int>(ex.roles.size())); ++i)
        if (ex.roles[static_cast<size_t>(i)].verdict == "not reached")
            return false;
    if (last_permit >= 0) {
        // Every permitting role before the last was refused for scope (evaluation went on);
        // the last one decided, passing its scopes when the command was permitted.
        for (int i = 0; i < last_permit; ++i)
            if (ex.roles[static_cast<size_t>(i)].verdict == "permit")
                ex.roles[static_cast<size_t>(i)].scope_refused = true;
        // With permits at indexes 0 and 2, a VLAN refusal marks both as refused for scope; a
        // permit marks only 0 and leaves 2 as the role that granted.
        ex.roles[static_cast<size_t>(last_permit)].scope_refused = code != CLI_PERM_PERMIT;
        // A role without rules uses no trace entry, so the walk left it at "no rule matched" even
        // when it comes after the granting role.
        if (code == CLI_PERM_PERMIT)
            for (size_t i = static_cast<size_t>(last_permit) + 1; i < ex.roles.size(); ++i)
                ex.roles[i].verdict = "not reached";
        ex.decided = last_permit;
    }
    return true;
}

void summarise_rules(const ParsedTrace &trace, int code, Explanation &ex)
{
    if (ex.decided >= 0) {
        const RoleOutcome &o = ex.roles[static_cast<size_t>(ex.decided)];
        if (code == CLI_PERM_PERMIT)
            ex.summary = "permitted by " + role_label(o) + ", " + rule_label(o);
        else if (code == CLI_PERM_INTF && trace.interface_type_refused)
            ex.summary = role_label(o) + " permits it by " + rule_label(o) +
                         ", but that role is restricted to some VSANs and may configure only Fibre Channel "
                         "ports and VSAN interfaces";
        else
            ex.summary = role_label(o) + " permits it by " + rule_label(o) + ", but the command's " +
                         scope_kind_of(code) + " is outside that role's scope";
        return;
    }
    // The colon matters beyond the wording: when explain_check puts the operator note in front of
    // this sentence, it keeps only what follows the first colon and blank.
    std::string s = "no role permits it:";
    bool first = true;
    for (const RoleOutcome &o : ex.roles) {
        s += first ? " " : "; ";
        first = false;
        s += role_label(o) + (o.has_rule ? " denies by " + rule_label(o) : " has no matching rule");
    }
    if (ex.roles.empty())
        s += " the user has no roles";
    ex.summary = s;
}

// The user's static roles for a message: "network-operator, vdc-admin", or "none".
std::string static_role_text(const std::vector<std::string> &names)
{
    std::string out;
    for (const std::string &n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out.empty() ? "none" : out;
}

// The static stage's refusal of the read-only configuration displays: a user whose static
// role bits are exactly an operator's is never granted them by the static roles.
bool withholds_config_display(uint32_t user_static_role, std::string_view command) noexcept
{
    // Bits outside the mask are ignored, and those inside must match exactly: 0x102F reduces to
    // 0x2F and counts as an operator, while 0x12F stays 0x12F and does not.
    const uint32_t role_bits = user_static_role & 0x00600FFFu;
    return (role_bits == 0x2F || role_bits == 0x26) &&
           (begins_with(command, "show running-config") || begins_with(command, "show startup-config"));
}

} // namespace

ParsedTrace parse_trace(std::string_view trace)
{
    ParsedTrace p;
    const std::vector<std::string_view> lines = lines_of(trace);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (begins_with(line, "rule: ")) {
            std::string_view text = line.substr(6);
            constexpr std::string_view kMatch = " match: ";
            // The rendered rule ends in a line end, so its status follows on the next line;
            // a rule that renders empty gives both on one line.
            if (i + 1 < lines.size() && begins_with(lines[i + 1], kMatch) && !text.empty()) {
                // Two lines make one entry: "rule: X" followed by " match: 2" stores X with 2, and
                // the extra step of i passes over the status line.
                p.rules.push_back({std::string(text), parse_int(lines[i + 1].substr(kMatch.size()), 10)});
                ++i;
            } else if (size_t at = text.rfind(kMatch); at != std::string_view::npos) {
                p.rules.push_back({std::string(text.substr(0, at)), parse_int(text.substr(at + kMatch.size()), 10)});
            }
        } else if (begins_with(line, "cmd attr info: ")) {
            ++p.permitting_roles;
        } else if (begins_with(line, "check_interface_type_permission: ")) {
            p.interface_type_refused = line.substr(33) == "interface restricted";
        } else if (begins_with(line, "User perm ")) {
            size_t at = line.rfind("0x");
            p.rule_stage_done = true;
            // The "0x" is skipped because parse_int would read the 0, stop at the x and return 0.
            p.rule_stage_result = at == std::string_view::npos ? -1 : parse_int(line.substr(at + 2), 16);
        } else if (line == "Return permit: static role") {
            p.static_permit = true;
        } else if (line == "Return deny: terminal deny") {
            p.terminal_deny = true;
        } else if (line == "admin-only command for NA/VA only") {
            p.admin_only = true;
        } else if (line == "global command for NA/NO only") {
            p.global_only = true;
        } else if (line == "Return deny: state dependant static role") {
            p.mode_deny = true;
        } else if (begins_with(line, "User not right CLI type")) {
            p.cli_type = true;
        }
    }
    return p;
}

Explanation explain_check(const ParsedTrace &trace, const role_list_t *roles, int code, std::string_view command,
                          uint32_t user_static_role, const std::vector<std::string> &static_roles)
{
    Explanation ex;
    ex.available = true;
    char mask[16];
    std::snprintf(mask, sizeof mask, "0x%08x", user_static_role);
    const std::string held = static_role_text(static_roles);
    // The order of these tests sets which stage wins when a trace carries several flags. The code
    // is consulted only for the rule stage and when no flag names a stage.
    if (trace.mode_deny) {
        ex.stage = "mode";
        ex.summary = "not valid in the current mode or on this supervisor (user mask " + std::string(mask) + ")";
    } else if (trace.cli_type) {
        ex.stage = "cli-type";
        ex.summary = "the command's CLI type is not one of the user's (user mask " + std::string(mask) + ")";
    } else if (trace.static_permit) {
        ex.stage = "static-role";
        ex.summary = "granted without rules by the static role" + std::string(static_roles.size() > 1 ? "s " : " ") +
                     held + " (user mask " + std::string(mask) + ")";
    } else if (trace.terminal_deny) {
        ex.stage = "terminal-deny";
        ex.summary = trace.admin_only    ? "admin-only command: network-admin and vdc-admin only; no rule is read"
                     : trace.global_only ? "global command: network-admin and network-operator only, in the default "
                                           "VDC; no rule is read"
                                         : "refused by the static roles before any rule is read";
        ex.summary += " (the user's static roles: " + held + ")";
    } else if (trace.rule_stage_done) {
        ex.stage = "rules";
        if (!attribute_rules(trace, roles, code, ex)) {
            // attribute_rules may have pushed roles before it found the mismatch, so the whole
            // result is replaced and no partial attribution reaches the caller.
            ex = Explanation();
            ex.stage = "rules";
            ex.summary = "the trace of the rule evaluation does not fit the user's roles";
            return ex;
        }
        summarise_rules(trace, code, ex);
        if (withholds_config_display(user_static_role, command)) {
            // The static stage refused its grant: an operator's static role never covers the
            // configuration displays, so only the rules can permit them.
            const std::string note = "the static role " + held +
                                     " does not grant show running-config or show startup-config to an operator";
            if (code == CLI_PERM_PERMIT) {
                ex.summary = note + "; " + ex.summary;
            } else {
                ex.stage = "static-role";
                ex.summary = note + ", and no rule permits it: " + ex.summary.substr(ex.summary.find(':') + 2);
            }
        }
    } else if (code == CLI_PERM_PERMIT) {
        // No stage left a mark, so only the command tells the cases apart. The comparison is
        // exact: "exit" with an argument gets the other wording.
        const bool exit_word = command == "exit" || command == "end";
        ex.stage = exit_word ? "exit" : "always";
        ex.summary = exit_word ? "exit and end are always permitted"
                               : "always permitted (commit or verify in a configuration session)";
    } else {
        ex.available = false;
        ex.summary = "the trace names no stage that decided";
    }
    return ex;
}

const char *decision_name(int code) noexcept
{
    switch (code) {
    case CLI_PERM_PERMIT:
        return "permit";
    case CLI_PERM_INVALID:
        return "invalid";
    case CLI_PERM_DENY:
        return "deny";
    case CLI_PERM_VSAN:
        return "vsan";
    case CLI_PERM_VLAN:
        return "vlan";
    case CLI_PERM_INTF:
        return "interface";
    case CLI_PERM_VRF:
        return "vrf";
    }
    return "unknown";
}

// Reverses decision_name and also takes the decimal number, compared as text, so capitals, blanks
// or a leading zero find nothing. 0 reports an unrecognised name.
int decision_code(std::string_view name) noexcept
{
    // A new code needs an entry here and a case in decision_name; with the entry alone, the word
    // "unknown" would be accepted for it.
    static constexpr int kCodes[] = {CLI_PERM_PERMIT, CLI_PERM_INVALID, CLI_PERM_DENY, CLI_PERM_VSAN,
                                     CLI_PERM_VLAN,   CLI_PERM_INTF,    CLI_PERM_VRF};
    for (int code : kCodes) {
        if (name == decision_name(code) || name == std::to_string(code))
            return code;
    }
    return 0;
}

} // namespace policy
