// The one-line, configuration-style text of a rule.
#include <cstdio>
#include <string_view>

#include "display/rule_words.hpp"

namespace {

// Rule texts are written with an explicit length: the field may be full without a NUL.
struct Text {
    // An int because the precision of "%.*s" is read as one.
    int len;
    // Points into the rule itself and need not be terminated: use it only together with len and
    // while the rule exists.
    const char *data;
};
Text rule_text(const rule_entry_t &rule) noexcept
{
    const std::string_view v = cli::bounded_view(rule.rule_str);
    return {static_cast<int>(v.size()), v.data()};
}

}  // namespace

int role_rule_entry_snprintf(char *out, const rule_entry_t *rule)
{
    if (out == nullptr || rule == nullptr)
        return 0;
    // The caller's buffer must be this large; the size is not passed in.
    constexpr size_t size = ROLE_RULE_LINE_SIZE;
    const int id = static_cast<int>(rule->id);
    char perm[ROLE_RULE_WORD_SIZE];
    char type[ROLE_RULE_WORD_SIZE];
    char entity[ROLE_RULE_WORD_SIZE];
    cli::role_get_rule_perm_str(rule->perm, perm);
    cli::role_get_rule_type_str(rule->type, type);
    cli::role_get_rule_entity_str(rule->entity, entity);
    const Text text = rule_text(*rule);

    // The entity of such a rule is a scope number, so the line shows the scope word in place of
    // the type and entity words.
    if (rule->type == ROLE_RULE_TYPE_ACCESS_SCOPE) {
        char scope[ROLE_RULE_WORD_SIZE];
        role_get_ruk_access_scope_str(rule->entity, scope);
        const std::string_view v(text.data, static_cast<size_t>(text.len));
        // A lone star covers the whole scope, so the feature part is dropped: "rule 3 permit
        // show".
        if (v == "*")
            return std::snprintf(out, size, "rule %d %s %s\n", id, perm, scope);
        // With no feature to name there is no line at all: out becomes the empty text and the
        // length is 0.
        if (v.empty()) {
            out[0] = '\0';
            return 0;
        }
        // Rule 4 with permission 2, entity 12 and the text "interface" gives "rule 4 deny config
        // feature interface".
        return std::snprintf(out, size, "rule %d %s %s feature %.*s\n", id, perm, scope, text.len, text.data);
    }
    if (rule->type == ROLE_RULE_TYPE_COMMAND)
        return std::snprintf(out, size, "rule %d %s %s %.*s\n", id, perm, type, text.len, text.data);
    // Handled apart from the last case because the binary identifier must become dotted text
    // before it can be printed.
    if (rule->entity == ROLE_RULE_ENTITY_OID) {
        char oid[ROLE_OID_TEXT_SIZE];
        cli::role_oid_snprintf(oid, rule->rule_str, sizeof oid);
        return std::snprintf(out, size, "rule %d %s %s %s %s\n", id, perm, type, entity, oid);
    }
    return std::snprintf(out, size, "rule %d %s %s %s %.*s\n", id, perm, type, entity, text.len, text.data);
}
