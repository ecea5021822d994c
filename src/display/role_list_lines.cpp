// Column headers and rule lines of the role listings.
#include <cstdio>

#include "cli_system/display_role.h"
#include "cli_system/display_rule.h"
#include "common/util.hpp"
#include "display/role_list.hpp"
#include "display/rule_words.hpp"

namespace {

// Prints rules as fixed-width table rows, with a header printer for the ruk and the pz4 layout and
// an entry printer for each. Header and rows are separate calls, so a caller prints the header
// once and then calls an entry printer per rule. The entry printers skip a null rule, turn its
// numbers into words through the shared lookups and copy its text into a terminated local buffer
// before a "%s" sees it. Functions that take a print function fall back to printf when it is null.
constexpr char kRukRule[] = "  -------------------------------------------------\n";
constexpr char kPz4Rule[] = "  -------------------------------------------------------------------\n";
// sizeof counts the terminating NUL, so minus one leaves the two-blank indent, the dashes and the
// newline.
static_assert(sizeof kRukRule - 1 == 2 + 49 + 1);
static_assert(sizeof kPz4Rule - 1 == 2 + 67 + 1);

inline role_print_fn or_printf(role_print_fn print) noexcept { return print ? print : &std::printf; }

// A rule's text as a terminated copy: rule_str may hold a binary oid without a NUL.
struct RuleText {
    // One byte more than the field, so a text that fills rule_str completely still fits with its
    // terminator.
    char text[ROLE_RULE_STR_SIZE + 1];
    explicit RuleText(const rule_entry_t *rule) noexcept { cli::copy_bounded(text, cli::bounded_view(rule->rule_str)); }
};

// The text shown for a rule: the dotted object identifier of an SNMP-object rule, else
// rule_str.
struct ShownText {
    char text[ROLE_OID_TEXT_SIZE];
    explicit ShownText(const rule_entry_t *rule) noexcept
    {
        // An object identifier is binary and may hold zero bytes, so a plain text copy would stop
        // early; it has to be converted instead.
        if (rule->entity == ROLE_RULE_ENTITY_OID)
            cli::role_oid_snprintf(text, rule->rule_str, sizeof text);
        else
            cli::copy_bounded(text, cli::bounded_view(rule->rule_str));
    }
};

inline int id_of(const rule_entry_t *rule) noexcept { return static_cast<int>(rule->id); }

}  // namespace

void role_print_ruk_rule_list_header(role_print_fn print)
{
    print = or_printf(print);
    print("%s", kRukRule);
    print("  %-8s%-8s%-16s%-16s\n", "Rule", "Type", "Command-type", "Feature");
    print("%s", kRukRule);
}

void role_print_rule_list_header(role_print_fn print)
{
    print = or_printf(print);
    print("%s", kPz4Rule);
    print("  %-8s%-8s%-12s%-16s%-32s\n", "Rule", "Perm", "Type", "Scope", "Entity");
    print("%s", kPz4Rule);
}

void role_print_ruk_rule_entry(const rule_entry_t *rule, role_print_fn print)
{
    if (rule == nullptr)
        return;
    const RuleText t(rule);
    // The Type column of this layout carries the permission, and the entity is read as an access
    // scope: permission 1 with entity 11 prints "permit" and "show". An entity that is no scope
    // prints "invalid".
    or_printf(print)("  %-8d%-8s%-16s%-16s\n", id_of(rule), cli::rule_perm_word(rule->perm),
                     cli::rule_access_scope_word(rule->entity), t.text);
}

void role_print_pz4_rule_entry(const rule_entry_t *rule, role_print_fn print)
{
    if (rule == nullptr)
        return;
    print = or_printf(print);
    const char *perm = cli::rule_perm_word(rule->perm);
    const char *type = cli::rule_type_word(rule->type);
    // Tested before the entity, which a command rule does not show. The type is padded to 32, the
    // 12 + 20 of the last branch, so the rule text starts in the same column in both.
    if (rule->type == ROLE_RULE_TYPE_COMMAND) {
        const RuleText t(rule);
        print("  %-8d%-8s%-32s%-24s\n", id_of(rule), perm, type, t.text);
    } else if (rule->entity == ROLE_RULE_ENTITY_ALL) {
        print("  %-8d%-8s%-12s\n", id_of(rule), perm, type);
    } else {
        const ShownText t(rule);
        print("  %-8d%-8s%-12s%-20s%-24s\n", id_of(rule), perm, type, cli::rule_entity_word(rule->entity), t.text);
    }
}

namespace cli {

void role_print_rule_entry(const rule_entry_t *rule) noexcept
{
    if (rule == nullptr)
        return;
    std::printf("  %-8d%-8s%-12s%-16s", id_of(rule), rule_perm_word(rule->perm), rule_type_word(rule->type),
                rule_entity_word(rule->entity));
    const ShownText t(rule);
    // The row is built by several printf calls, so the newline comes last whether or not there is
    // a text to quote.
    if (t.text[0] != '\0')
        std::printf("\"%s\"", t.text);
    std::printf("\n");
}

}  // namespace cli
