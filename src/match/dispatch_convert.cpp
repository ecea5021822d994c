// Access-scope rules rewritten as the rules they stand for: a command-pattern rule (verb
// and feature word) or, for the features that an access scope names as a whole, a feature
// rule. Each conversion writes into its own library-owned entry.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "cli_system/dispatch.h"
#include "common/util.hpp"
#include "match/dispatch_names.hpp"
#include "match/eval_scope.hpp"
#include "role/role_records.hpp"

namespace {

rule_entry_t ruk_rule_entry;
rule_entry_t component_rule_entry;
// The pattern of the access-scope rule last built for a served match (build_scope_pattern).
char scope_pattern[ROLE_RULE_STR_SIZE];

// Longest text a converted rule keeps.
constexpr size_t kConvertedTextMax = 127;

}  // namespace

namespace cli {

static_assert(sizeof PatternHead::text < kConvertedTextMax && sizeof PatternHead::text <= ROLE_RULE_STR_SIZE,
              "a head fits a pattern whole, with room after it");

std::string_view ruk_pattern(uint32_t entity, std::string_view text, char (&out)[ROLE_RULE_STR_SIZE]) noexcept
{
    // "verb *" for every feature, "verb text *" for one (the head, then the text or "*", then
    // " *"), cut at kConvertedTextMax characters. The head fits whole; out holds zeros, so the
    // head's padding and what follows the pattern are the zeros that were there.
    if (text.empty())
        return {out, 0};
    const PatternHead &head = scope_pattern_head(entity);
    std::memcpy(out, head.text, sizeof head.text);
    size_t len = head.lead;
    if (text == "*") {
        out[len++] = '*';
        return {out, len};
    }
    const size_t n = std::min(text.size(), kConvertedTextMax - len);
    std::memcpy(out + len, text.data(), n);
    len += n;
    for (const char c : {' ', '*'})
        if (len < kConvertedTextMax)
            out[len++] = c;
    return {out, len};
}

const char (&build_scope_pattern(const rule_entry_t &rule) noexcept)[ROLE_RULE_STR_SIZE]
{
    std::memset(scope_pattern, 0, sizeof scope_pattern);
    (void)ruk_pattern(rule.entity, rule_text(rule), scope_pattern);
    return scope_pattern;
}

void write_ruk_conversion(const rule_entry_t &rule, bool built) noexcept
{
    // The entry as a whole is zeros but for what the rule gives it.
    std::memset(&ruk_rule_entry, 0, sizeof ruk_rule_entry);
    ruk_rule_entry.id = rule.id;
    ruk_rule_entry.perm = rule.perm;
    ruk_rule_entry.type = rule.type;
    ruk_rule_entry.entity = rule.entity;
    if (built)
        std::memcpy(ruk_rule_entry.rule_str, scope_pattern, sizeof ruk_rule_entry.rule_str);
    else
        (void)ruk_pattern(rule.entity, rule_text(rule), ruk_rule_entry.rule_str);
}

}  // namespace cli

rule_entry_t *role_convert_to_ruk_rule(const rule_entry_t *rule)
{
    cli::ruk_conversion_written();
    if (rule == nullptr) {
        std::memset(&ruk_rule_entry, 0, sizeof ruk_rule_entry);
        return &ruk_rule_entry;
    }
    cli::write_ruk_conversion(*rule, false);
    return &ruk_rule_entry;
}

rule_entry_t *role_convert_to_component_rule(const rule_entry_t *rule)
{
    std::memset(&component_rule_entry, 0, sizeof component_rule_entry);
    if (rule == nullptr)
        return &component_rule_entry;
    component_rule_entry.id = rule->id;
    component_rule_entry.perm = rule->perm;
    component_rule_entry.type =
        rule->entity == ROLE_RULE_ENTITY_SCOPE_SHOW ? ROLE_RULE_TYPE_READ : ROLE_RULE_TYPE_READ_WRITE;
    component_rule_entry.entity = ROLE_RULE_ENTITY_FEATURE;
    cli::copy_field(component_rule_entry.rule_str, sizeof component_rule_entry.rule_str,
                    cli::rule_text(*rule), kConvertedTextMax);
    return &component_rule_entry;
}
