// Rule dispatch: whether one rule covers the command in cmd_line_info, by the rule's type
// and what it names.
#include <cstring>
#include <string_view>

#include "cli_system/dispatch.h"
#include "cli_system/match.h"
#include "common/util.hpp"
#include "match/dispatch_names.hpp"

namespace {

// A rule text that fills its field without a terminating NUL names nothing.
bool text_terminated(const rule_entry_t &rule) noexcept
{
    return std::memchr(rule.rule_str, '\0', sizeof rule.rule_str) != nullptr;
}

bool starts_with_verb_of_other_scope(const char *cmd) noexcept
{
    const std::string_view c = cli::text_view(cmd);
    return c.starts_with("show") || c.starts_with("debug") || c.starts_with("clear");
}

int match_by_entity(const rule_entry_t &rule) noexcept
{
    switch (rule.entity) {
    case 1:  // a keyword
        return keyword_match(rule.rule_str);
    case ROLE_RULE_ENTITY_FEATURE:
        return match_comp_rule(&rule);
    case ROLE_RULE_ENTITY_FEATURE_GROUP:
        return match_comp_group_rule(&rule);
    case ROLE_RULE_ENTITY_COMMAND:
        return match_cmd_rule(&rule);
    case ROLE_RULE_ENTITY_ALL:
        return CLI_MATCH_FULL;
    default:  // an SNMP object, or nothing a command can match
        return CLI_MATCH_NONE;
    }
}

int match_access_scope(const rule_entry_t &rule) noexcept
{
    if (rule.entity == ROLE_RULE_ENTITY_SCOPE_EXEC && starts_with_verb_of_other_scope(cmd_line_info.cmd_str))
        return CLI_MATCH_NONE;
    if (cli::is_ruk_component_name(cli::bounded_view(rule.rule_str)))
        return match_comp_rule(role_convert_to_component_rule(&rule));
    return match_rule_pattern(role_convert_to_ruk_rule(&rule)->rule_str, 1);
}

}  // namespace

int match_rule_entry(const rule_entry_t *rule)
{
    if (rule == nullptr || !cmd_access_allows(rule->type))
        return CLI_MATCH_NONE;
    if (rule->entity != ROLE_RULE_ENTITY_ALL && !text_terminated(*rule))
        return CLI_MATCH_NONE;
    if (rule->type == ROLE_RULE_TYPE_ACCESS_SCOPE)
        return match_access_scope(*rule);
    return match_by_entity(*rule);
}

int match_cmd_rule(const rule_entry_t *rule)
{
    if (rule == nullptr || !text_terminated(*rule))
        return CLI_MATCH_NONE;
    return match_rule_pattern(rule->rule_str, 0);
}
