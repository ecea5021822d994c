// Rules matched one after another against the command of cmd_line_info, with the common
// cases answered inline: a rule whose type the command's access kind rules out, a command
// rule or an access-scope rule refused on its first character against the evaluation
// scope's cut, and the other cases handed to the out-of-line dispatch. Every answer, and
// everything a match leaves behind, is that of match_rule_entry: a match served from the
// scope's cut is counted as scoped_command counts it, and an access-scope rule's conversion
// is owed as match_access_scope owes it.
#pragma once

#include <cstdint>

#include "cli_system/dispatch.h"
#include "cli_system/match.h"
#include "cli_system/role.h"
#include "match/cut_command.hpp"
#include "match/dispatch_names.hpp"
#include "match/eval_scope.hpp"
#include "match/refusals.hpp"
#include "role/role_records.hpp"

namespace cli {

// The dispatch of one rule with no shortcut of the walk: match_rule_entry as it was.
CLI_INTERNAL_EXPORT int match_rule_dispatch(const rule_entry_t &rule) noexcept;
// An access-scope rule that names a command pattern, with the scope's cut (strip_no 1)
// serving it, its match already counted and its conversion owed, that its pattern's first
// character does not refuse: the pattern is built and matched.
CLI_INTERNAL_EXPORT int match_scope_pattern(const rule_entry_t &rule, CutCommand &cmd) noexcept;

// The first character of the pattern an access-scope rule of this entity and field stands
// for, without building it; a blank when it is not known at once (nothing is refused on it).
// The exec scope's pattern is the rule's text after one blank; of a text that opens with
// many blanks only the first 64 characters are looked at.
inline char ruk_field_initial(uint32_t entity, const char (&field)[ROLE_RULE_STR_SIZE]) noexcept
{
    if (!ruk_scope_verb(entity).empty())
        return field[0] == '\0' ? ' ' : ruk_scope_verb(entity).front();
    // The field's NUL is no blank: the scan ends at the text's end as it ends at 64.
    size_t pos = 0;
    while (pos < 64 && is_blank(field[pos]))
        ++pos;
    return pos < 64 && field[pos] != '\0' ? field[pos] : ' ';
}

// The command begins with a verb that another access scope than exec stands for ("show",
// "debug", "clear"): an exec-scope rule never covers it. Reads the command only as far as it
// agrees with a verb.
inline bool starts_with_verb_of_other_scope(const char *cmd) noexcept
{
    if (cmd == nullptr)
        return false;
    auto opens_with = [cmd](std::string_view verb) noexcept {
        for (size_t i = 0; i < verb.size(); ++i)
            if (cmd[i] != verb[i])
                return false;
        return true;
    };
    return opens_with("show") || opens_with("debug") || opens_with("clear");
}

// One walk over rules: what cmd_line_info, the trace filter and the scope's cuts hold is read
// once and again after each call that could change it (a match that reaches beyond the
// matcher: features, groups, conversions, printing). The matcher itself changes none of it.
class RuleWalk {
public:
    RuleWalk() noexcept { refresh(); }

    int match(const rule_entry_t &rule) noexcept
    {
        if (cuts_ == nullptr)
            return call_out(rule);
        const uint32_t type = rule.type;
        const uint32_t entity = rule.entity;
        // access_allows: the access kind is known (not 0) and not greater than the type.
        if (below_ >= type)
            return CLI_MATCH_NONE;
        if (entity == ROLE_RULE_ENTITY_COMMAND && type != ROLE_RULE_TYPE_ACCESS_SCOPE) {
            // As scoped_command(false) serves it, then the first refusal of cut_pattern_status
            // (a command without steps gets 0 there whatever its first-pass set lets by).
            note_pattern_matched(false);
            CutCommand &cmd = *cuts_[0];
            if (cmd.first_byte_refuses(rule.rule_str[0]))
                return CLI_MATCH_NONE;
            return cut_pattern_status(rule.rule_str, kRuleTextMax, cmd);
        }
        if (type == ROLE_RULE_TYPE_ACCESS_SCOPE)
            return access_scope(rule);
        if (entity == ROLE_RULE_ENTITY_FEATURE || entity == ROLE_RULE_ENTITY_FEATURE_GROUP)
            return feature(rule, entity);
        return call_out(rule);
    }

private:
    void refresh() noexcept
    {
        below_ = cmd_line_info.cmd_access - 1u;
        cuts_ = served_cuts();
    }

    int call_out(const rule_entry_t &rule) noexcept
    {
        const int status = match_rule_dispatch(rule);
        refresh();
        return status;
    }

    // A feature or group rule: what match_rule_dispatch would call, at once.
    int feature(const rule_entry_t &rule, uint32_t entity) noexcept
    {
        const int status = entity == ROLE_RULE_ENTITY_FEATURE ? match_comp_rule(&rule) : match_comp_group_rule(&rule);
        refresh();
        return status;
    }

    // match_access_scope with the scope's cuts serving.
    int access_scope(const rule_entry_t &rule) noexcept
    {
        const uint32_t entity = rule.entity;
        if (entity == ROLE_RULE_ENTITY_SCOPE_EXEC && starts_with_verb_of_other_scope(cmd_line_info.cmd_str))
            return CLI_MATCH_NONE;
        if (is_ruk_component_field(rule.rule_str))
            return call_out(rule);
        note_pattern_matched(true);
        defer_ruk_conversion(&rule);
        CutCommand &cmd = *cuts_[1];
        if (first_char_fails(ruk_field_initial(entity, rule.rule_str), cmd))
            return CLI_MATCH_NONE;
        return match_scope_pattern(rule, cmd);
    }

    uint32_t below_;    // cmd_line_info.cmd_access - 1: types up to it are refused (all, for 0)
    CutCommand *const *cuts_;  // served_cuts()
};

}  // namespace cli
