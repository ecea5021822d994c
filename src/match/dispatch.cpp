// Rule dispatch: whether one rule covers the command in cmd_line_info, by the rule's type
// and what it names.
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
#include "match/rule_walk.hpp"
#include "match/scope_refusal.hpp"
#include "role/role_records.hpp"

namespace {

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

// An access-scope rule: a whole feature, or the command pattern it stands for (the rule
// walk serves the common cases of the second inline, rule_walk.hpp).
int match_access_scope(const rule_entry_t &rule) noexcept
{
    if (rule.entity == ROLE_RULE_ENTITY_SCOPE_EXEC && cli::starts_with_verb_of_other_scope(cmd_line_info.cmd_str))
        return CLI_MATCH_NONE;
    if (cli::is_ruk_component_field(rule.rule_str))
        return match_comp_rule(role_convert_to_component_rule(&rule));
    if (cli::CutCommand *cmd = cli::scoped_command(true)) {
        // The library's conversion entry is written once, for the last such rule, when the
        // evaluation ends.
        cli::defer_ruk_conversion(&rule);
        if (cli::first_char_fails(cli::ruk_field_initial(rule.entity, rule.rule_str), *cmd))
            return CLI_MATCH_NONE;
        return cli::match_scope_pattern(rule, *cmd);
    }
    const rule_entry_t *converted = role_convert_to_ruk_rule(&rule);
    return cli::match_pattern(cli::bounded_view(converted->rule_str), true);
}

}  // namespace

namespace cli {

namespace {

// The rule's command pattern, built into a zero-filled field like a rule's, meets the same
// early refusals as a command rule's (those the probe has not had its say in, when probed).
// Built once: the conversion entry owed for the rule is copied from it when the evaluation
// ends.
int build_and_match_scope_pattern(const rule_entry_t &rule, CutCommand &cmd, bool probed) noexcept
{
    const char(&pattern)[ROLE_RULE_STR_SIZE] = build_scope_pattern(rule);
    ruk_pattern_built(&rule);
    return probed ? cut_pattern_status_past_first_char(pattern, sizeof pattern, cmd)
                  : cut_pattern_status(pattern, sizeof pattern, cmd);
}

}  // namespace

int match_scope_pattern(const rule_entry_t &rule, CutCommand &cmd) noexcept
{
    const ScopeProbe probe = scope_pattern_probe(rule.entity, rule.rule_str, cmd);
    if (probe == ScopeProbe::Refused)
        return CLI_MATCH_NONE;
    return build_and_match_scope_pattern(rule, cmd, probe == ScopeProbe::Passed);
}

int match_rule_dispatch(const rule_entry_t &rule) noexcept
{
    if (!access_allows(rule.type))
        return CLI_MATCH_NONE;
    if (rule.type == ROLE_RULE_TYPE_ACCESS_SCOPE)
        return match_access_scope(rule);
    return match_by_entity(rule);
}

}  // namespace cli

int match_rule_entry(const rule_entry_t *rule)
{
    if (rule == nullptr)
        return CLI_MATCH_NONE;
    return cli::RuleWalk().match(*rule);
}

int match_cmd_rule(const rule_entry_t *rule)
{
    if (rule == nullptr)
        return CLI_MATCH_NONE;
    return cli::match_pattern_field(rule->rule_str, cli::kRuleTextMax, false);
}
