// Access-scope rules of the ruk format: the command pattern an access scope and feature
// word stand for, the way back, and the numbering of the ruk and pz4 formats.
#include <cstdio>
#include <string_view>

#include "cli_system/display_rule.h"
#include "common/util.hpp"

namespace {

// Converts access-scope rules between three forms: the entity number, the ruk command type and the
// command pattern. The table kScopes drives the number conversions and supplies the prefix when a
// pattern is built; kVerbs is used to read a pattern back into a scope and feature word. Numbers
// without a row in kScopes pass through the conversions unchanged, while building a pattern for
// one yields 0.
struct ScopeNumbers {
    uint32_t entity;
    uint32_t ruk_cmd_type;
    const char *prefix; /* written before the base text of the pattern */
};

constexpr ScopeNumbers kScopes[] = {
    {ROLE_RULE_ENTITY_SCOPE_SHOW, ROLE_RUK_CMD_SHOW, "show "},
    {ROLE_RULE_ENTITY_SCOPE_CONFIG, ROLE_RUK_CMD_CONFIG, "config t ; "},
    {ROLE_RULE_ENTITY_SCOPE_CLEAR, ROLE_RUK_CMD_CLEAR, "clear "},
    {ROLE_RULE_ENTITY_SCOPE_DEBUG, ROLE_RUK_CMD_DEBUG, "debug "},
    {ROLE_RULE_ENTITY_SCOPE_EXEC, ROLE_RUK_CMD_EXEC, ""},
};

// The result points into the constant table and is null for an entity that is not an access scope,
// so callers must test it.
const ScopeNumbers *scope_by_entity(uint32_t entity) noexcept
{
    for (const ScopeNumbers &s : kScopes)
        if (s.entity == entity)
            return &s;
    return nullptr;
}

// Verbs recognised at the start of a pattern, tried in this order; anything else is exec.
struct Verb {
    std::string_view text;
    uint32_t entity;
};
constexpr Verb kVerbs[] = {
    {"config t", ROLE_RULE_ENTITY_SCOPE_CONFIG},
    {"show", ROLE_RULE_ENTITY_SCOPE_SHOW},
    {"debug", ROLE_RULE_ENTITY_SCOPE_DEBUG},
    {"clear", ROLE_RULE_ENTITY_SCOPE_CLEAR},
};

}  // namespace

int role_ruk_keyword_to_regex(uint32_t entity, const char *keyword, char *out)
{
    const ScopeNumbers *scope = scope_by_entity(entity);
    // On this return out is left unwritten, so the caller must check for 0 before reading it.
    if (out == nullptr || scope == nullptr)
        return 0;
    char base[ROLE_RULE_PATTERN_SIZE];
    // Config scope with keyword "interface" gives the base "interface *" and then "config t ;
    // interface *"; without a keyword the result is "config t ; *".
    if (keyword != nullptr)
        std::snprintf(base, sizeof base, "%s *", keyword);
    else
        std::snprintf(base, sizeof base, "*");
    // out must have room for ROLE_RULE_PATTERN_SIZE bytes. The value returned is the full length
    // of the pattern, even if the text had to be cut.
    return std::snprintf(out, ROLE_RULE_PATTERN_SIZE, "%s%s", scope->prefix, base);
}

void role_get_ruk_rule_info(const rule_entry_t *rule, uint32_t *entity, char *keyword)
{
    if (rule == nullptr || entity == nullptr)
        return;
    std::string_view text = cli::bounded_view(rule->rule_str);
    auto skip = [&text](std::string_view chars) {
        const size_t at = text.find_first_not_of(chars);
        text.remove_prefix(at == std::string_view::npos ? text.size() : at);
    };
    skip(" ");
    *entity = ROLE_RULE_ENTITY_SCOPE_EXEC;
    // The entity was preset to exec, so a pattern that matches no verb keeps it and loses no text
    // here.
    for (const Verb &verb : kVerbs) {
        if (text.starts_with(verb.text)) {
            *entity = verb.entity;
            text.remove_prefix(verb.text.size());
            break;
        }
    }
    // Also drops the step separator after "config t": " ; interface *" becomes "interface *", from
    // which the keyword "interface" is taken.
    skip(" ;");
    // A leading star means no feature word. keyword is not written then, so the caller must
    // initialise it to tell the cases apart.
    if (!text.empty() && text.front() == '*')
        return;
    if (keyword == nullptr)
        return;
    // keyword must hold ROLE_RULE_STR_SIZE bytes. With no blank left, find returns npos and substr
    // takes the whole rest.
    cli::copy_bounded(keyword, ROLE_RULE_STR_SIZE, text.substr(0, text.find(' ')));
}

uint32_t role_get_ruk_rule_type(const rule_entry_t *rule) { return rule != nullptr ? rule->perm : 0; }

uint32_t role_get_pz4_rule_perm(uint32_t value) { return value; }

uint32_t role_get_ruk_command_type(const rule_entry_t *rule)
{
    if (rule == nullptr)
        return 0;
    const ScopeNumbers *scope = scope_by_entity(rule->entity);
    return scope != nullptr ? scope->ruk_cmd_type : rule->entity;
}

// Inverse of role_get_ruk_command_type for the scopes in the table.
uint32_t role_get_pz4_access_scope(uint32_t cmd_type)
{
    for (const ScopeNumbers &s : kScopes)
        if (s.ruk_cmd_type == cmd_type)
            return s.entity;
    return cmd_type;
}
