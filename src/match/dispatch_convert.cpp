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

// Longest text a converted rule keeps.
constexpr size_t kConvertedTextMax = 127;

}  // namespace

namespace cli {

std::string_view ruk_pattern(uint32_t entity, std::string_view text, char *out) noexcept
{
    // "verb *" for every feature, "verb text *" for one; cut at kConvertedTextMax characters.
    // The verb and the marks are a few characters: copied byte by byte, without a call.
    size_t len = 0;
    auto append_short = [&](std::string_view s) noexcept {
        for (size_t i = 0; i < s.size() && len < kConvertedTextMax; ++i)
            out[len++] = s[i];
    };
    const std::string_view verb = ruk_scope_verb(entity);
    if (text == "*") {
        append_short(verb);
        append_short(" *");
    } else if (!text.empty()) {
        append_short(verb);
        append_short(" ");
        const size_t n = std::min(text.size(), kConvertedTextMax - len);
        std::memcpy(out + len, text.data(), n);
        len += n;
        append_short(" *");
    }
    out[len] = '\0';
    return {out, len};
}

}  // namespace cli

rule_entry_t *role_convert_to_ruk_rule(const rule_entry_t *rule)
{
    cli::ruk_conversion_written();
    std::memset(&ruk_rule_entry, 0, sizeof ruk_rule_entry);
    if (rule == nullptr)
        return &ruk_rule_entry;
    ruk_rule_entry.id = rule->id;
    ruk_rule_entry.perm = rule->perm;
    ruk_rule_entry.type = rule->type;
    ruk_rule_entry.entity = rule->entity;
    (void)cli::ruk_pattern(rule->entity, cli::rule_text(*rule), ruk_rule_entry.rule_str);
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
