// Rule evaluation over the user's roles.
#include "cli_system/dispatch.h"
#include "cli_system/display_rule.h"
#include "cli_system/match.h"
#include "cli_system/predefined.h"
#include "cli_system/state.h"
#include "common/trace.hpp"
#include "decision/decision.hpp"
#include "decision/reasons.hpp"
#include "match/eval_scope.hpp"
#include "match/rule_walk.hpp"

namespace cli {
namespace {

// One role's verdict from its rules.
constexpr int kRolePermits = 1;
constexpr int kRoleDenies = 2;

bool is_blank_or_end(char c) noexcept
{
    return c == '\0' || c == ' ' || c == '\t';
}

// "commit" or "verify" as a whole first word.
bool is_session_commit_word(std::string_view cmd) noexcept
{
    if (cmd.size() < 6)
        return false;
    const std::string_view word = cmd.substr(0, 6);
    if (word != "commit" && word != "verify")
        return false;
    return cmd.size() == 6 || is_blank_or_end(cmd[6]);
}

void trace_rule(const rule_entry_t *rule, int match) noexcept
{
    char line[ROLE_RULE_LINE_SIZE];
    line[0] = '\0';
    role_rule_entry_snprintf(line, rule);
    line[sizeof line - 1] = '\0';
    CLI_TRACE_ROLE("rule: %s match: %d\n", line, match);
}

// What a rule's match says of its role: kRolePermits or kRoleDenies when it decides, else 0.
int role_verdict(int match, const rule_entry_t &rule) noexcept
{
    // A full match decides; a rule whose permission is neither permit nor deny denies.
    if (match == CLI_MATCH_FULL)
        return rule.perm == ROLE_RULE_PERMIT ? kRolePermits : kRoleDenies;
    // A partial match decides only in favour of the command.
    if ((match == CLI_MATCH_MODE_PATH || match == CLI_MATCH_PARTIAL) && rule.perm == ROLE_RULE_PERMIT)
        return kRolePermits;
    return 0;
}

}  // namespace

bool is_exit_cmd(std::string_view text) noexcept
{
    return text == "exit" || text == "end";
}

bool is_always_permitted_cmd() noexcept
{
    // "exit" and "end" both begin with 'e': any other line is not measured for them.
    const char *const line = cmd_line_info.cmd_str;
    if (line != nullptr && line[0] == 'e' && is_exit_cmd(text_view(line)))
        return true;
    return (cmd_line_info.static_role & kConfigSessionBit) != 0 && is_session_commit_word(text_view(line));
}

int check_rule_list_permission(const rule_entry_t *first_rule) noexcept
{
    if (trace_on(CLI_TRACE_BIT_ROLE)) {
        for (const rule_entry_t *rule = first_rule; rule != nullptr; rule = rule->next) {
            const int match = match_rule_entry(rule);
            trace_rule(rule, match);
            if (const int verdict = role_verdict(match, *rule))
                return verdict;
        }
        return kRoleDenies;
    }
    // Untraced: match_rule_entry of each rule in turn, the common cases answered inline.
    RuleWalk walk;
    for (const rule_entry_t *rule = first_rule; rule != nullptr; rule = rule->next) {
        // Most rules do not match at all.
        const int match = walk.match(*rule);
        if (match == CLI_MATCH_NONE)
            continue;
        if (const int verdict = role_verdict(match, *rule))
            return verdict;
    }
    return kRoleDenies;
}

int check_role_list_permission() noexcept
{
    if (is_always_permitted_cmd())
        return CLI_PERM_PERMIT;

    int result = CLI_PERM_DENY;
    // Every pattern of every rule is matched against the same command: cut it once.
    const RuleEvalScope shared_matches;
    if (cli_role_list != nullptr) {
        for (role_entry_t *role : nodes(cli_role_list->head)) {
            if (check_rule_list_permission(role->rules) != kRolePermits)
                continue;
            result = CLI_PERM_PERMIT;
            CLI_TRACE_ROLE("cmd attr info: 0x%x\n", cmd_attr_info.attr_type);
            // Scopes are judged per role; show commands are never refused for scope.
            if (cmd_attr_info.attr_type != ATTR_NONE && cmd_line_info.cmd_class != CMD_CLASS_SHOW) {
                reset_scope_table(user_attr_perm);
                set_user_attr_perm(role);
                result = check_attr_permission();
            }
            if ((role_platform_info_bitmask & kPlatformFcMask) != 0) {
                const int type_result = check_interface_type_permission();
                if (type_result != CLI_PERM_PERMIT)
                    result = type_result;
            }
            if (result == CLI_PERM_PERMIT)
                break;
        }
    }
    CLI_TRACE_ROLE("User perm %s permit 0x%x\n", result == CLI_PERM_PERMIT ? "" : "no ",
                   static_cast<unsigned>(result));
    return result;
}

}  // namespace cli
