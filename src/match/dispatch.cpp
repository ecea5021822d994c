// Rule dispatch: whether one rule covers the command in cmd_line_info, by the rule's type
// and what it names.
#include <cstring>
#include <string_view>

#include "cli_system/dispatch.h"
#include "cli_system/match.h"
#include "common/util.hpp"
#include "match/cmd_line.hpp"
#include "match/dispatch_names.hpp"
#include "match/cut_command.hpp"
#include "match/eval_scope.hpp"
#include "match/pattern.hpp"
#include "match/refusals.hpp"
#include "role/role_records.hpp"

namespace {

bool starts_with_verb_of_other_scope(const char *cmd) noexcept
{
    if (cmd == nullptr)
        return false;
    // The verbs are at most five characters: no more of the command is measured.
    const std::string_view head(cmd, strnlen(cmd, 5));
    return cli::begins_with(head, "show") || cli::begins_with(head, "debug") || cli::begins_with(head, "clear");
}

int match_by_entity(const rule_entry_t &rule) noexcept
{
    switch (rule.entity) {
    case 1:  // a keyword
        return cli::bounded_view(cmd_line_info.keyword) == cli::rule_text(rule) ? CLI_MATCH_FULL : help_verb_match();
    case ROLE_RULE_ENTITY_FEATURE:
        return match_comp_rule(&rule);
    case ROLE_RULE_ENTITY_FEATURE_GROUP:
        return match_comp_group_rule(&rule);
    case ROLE_RULE_ENTITY_COMMAND:
        if (cli::CutCommand *cmd = cli::scoped_command(false))
            return cli::cut_pattern_status(rule.rule_str, cli::kRuleTextMax, *cmd);
        return cli::match_pattern_field(rule.rule_str, cli::kRuleTextMax, false);
    case ROLE_RULE_ENTITY_ALL:
        return CLI_MATCH_FULL;
    default:  // an SNMP object, or nothing a command can match
        return CLI_MATCH_NONE;
    }
}

// The first non-blank character of the pattern an access-scope rule stands for, without
// building it; a blank when it is not known at once (nothing is rejected on it).
char ruk_pattern_initial(uint32_t entity, std::string_view word) noexcept
{
    const std::string_view verb = cli::ruk_scope_verb(entity);
    if (!verb.empty())
        return word.empty() ? ' ' : verb.front();
    // The exec scope's pattern is the rule's text after one blank; of a text that opens
    // with many blanks only the first 64 characters are looked at.
    return cli::pattern_initial(word.data(), word.size() < 64 ? word.size() : 64);
}

// Out of line: the pattern it builds on the stack would otherwise weigh on every rule.
[[gnu::noinline]] int match_access_scope(const rule_entry_t &rule) noexcept
{
    if (rule.entity == ROLE_RULE_ENTITY_SCOPE_EXEC && starts_with_verb_of_other_scope(cmd_line_info.cmd_str))
        return CLI_MATCH_NONE;
    const std::string_view word = cli::rule_text(rule);
    if (cli::is_ruk_component_name(word))
        return match_comp_rule(role_convert_to_component_rule(&rule));
    if (cli::CutCommand *cmd = cli::scoped_command(true)) {
        // The rule's command pattern, built where it is matched; the library's conversion
        // entry is written once, for the last such rule, when the evaluation ends.
        cli::defer_ruk_conversion(&rule);
        if (cli::first_char_fails(ruk_pattern_initial(rule.entity, word), *cmd))
            return CLI_MATCH_NONE;
        // Built into a zero-filled field like a rule's, the pattern meets the same early
        // refusals as a command rule's.
        char pattern[ROLE_RULE_STR_SIZE] = {};
        (void)cli::ruk_pattern(rule.entity, word, pattern);
        return cli::cut_pattern_status(pattern, sizeof pattern, *cmd);
    }
    const rule_entry_t *converted = role_convert_to_ruk_rule(&rule);
    return cli::match_pattern(cli::bounded_view(converted->rule_str), true);
}

}  // namespace

int match_rule_entry(const rule_entry_t *rule)
{
    if (rule == nullptr || !cli::access_allows(rule->type))
        return CLI_MATCH_NONE;
    if (rule->type == ROLE_RULE_TYPE_ACCESS_SCOPE)
        return match_access_scope(*rule);
    return match_by_entity(*rule);
}

int match_cmd_rule(const rule_entry_t *rule)
{
    if (rule == nullptr)
        return CLI_MATCH_NONE;
    return cli::match_pattern_field(rule->rule_str, cli::kRuleTextMax, false);
}
