// The compiled role tables: predefined roles, privilege roles and two fixed rule sets.
#include <initializer_list>
#include <string_view>

#include "cli_system/predefined.h"

namespace {

// Fills a fixed text field at compile time; a text that does not fit stops the build.
template <size_t N>
constexpr void put_text(char (&field)[N], std::string_view text)
{
    // The test is >= so that one byte is left for the NUL: a field of 8 takes at most 7
    // characters. During constant evaluation a throw that is reached is a compile error, so the
    // tables below can't raise it at run time.
    if (text.size() >= N)
        throw "text does not fit its field";
    // No NUL is written here; it comes from the zeroed records (r{}) that rule() and row() pass
    // in.
    for (size_t i = 0; i < text.size(); ++i)
        field[i] = text[i];
}

// Builds one rule by value. When text is left out, as in permit_read_all, rule_str stays all zero.
constexpr rule_entry_t rule(uint32_t id, uint32_t perm, uint32_t type, uint32_t entity,
                            std::string_view text = {})
{
    rule_entry_t r{};
    // Table rules sit side by side in arrays and are not chained, so they are reached by index and
    // not by following next.
    r.next = nullptr;
    r.id = id;
    r.perm = perm;
    r.type = type;
    r.entity = entity;
    put_text(r.rule_str, text);
    return r;
}

constexpr rule_entry_t permit_read_all(uint32_t id)
{
    return rule(id, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ, ROLE_RULE_ENTITY_ALL);
}
constexpr rule_entry_t permit_read_write_all(uint32_t id)
{
    return rule(id, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ_WRITE, ROLE_RULE_ENTITY_ALL);
}
constexpr rule_entry_t deny_all_commands(uint32_t id)
{
    return rule(id, ROLE_RULE_DENY, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND);
}
constexpr rule_entry_t permit_command(uint32_t id, std::string_view pattern)
{
    return rule(id, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, pattern);
}
// The five scope rules are told apart by their entity, since the text is "*" in each.
constexpr rule_entry_t permit_scope(uint32_t id, uint32_t scope_entity)
{
    return rule(id, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_ACCESS_SCOPE, scope_entity, "*");
}

// Builds a whole table row by value. Slots of row_rules past the given rules stay zero, and the
// number of rules is not recorded: priv-13 passes none, so all its slots are zero.
constexpr static_role_row_t row(std::string_view name, std::string_view description, uint32_t mask,
                                std::initializer_list<rule_entry_t> rules = {})
{
    // The copy loop has no bound of its own, so too long a list has to be turned down before it
    // starts.
    if (rules.size() > STATIC_ROLE_ROW_RULES)
        throw "too many rules for a role row";
    static_role_row_t r{};
    put_text(r.name, name);
    put_text(r.description, description);
    r.static_role_mask = mask;
    size_t i = 0;
    for (const rule_entry_t &x : rules)
        r.row_rules[i++] = x;
    return r;
}

// Shared by network-admin and priv-15, so a new wording shows in both. The line break and the two
// spaces after it are part of the text.
constexpr std::string_view kNetworkAdminText =
    "Predefined network admin role has access to all commands\n  on the switch";
// Used by network-operator and also by priv-13 down to priv-1, although those privilege rows carry
// neither a mask nor rules.
constexpr std::string_view kNetworkOperatorText =
    "Predefined network operator role has access to all read\n  commands on the switch";
constexpr std::string_view kVdcAdminText =
    "Predefined vdc admin role has access to all commands within\n  a VDC instance";
constexpr std::string_view kVdcOperatorText =
    "Predefined vdc operator role has access to all read commands\n  within a VDC instance";

}  // namespace

// constinit makes the compiler build the rows, so they are ready before any constructor of a
// static object runs. Searches take the first row with a matching name, so names must stay unique.
// A zero mask sends role_get_static_role_bitmask on to the privilege table: aaa-db-admin has no
// row there and ends up with 0.
constinit const static_role_row_t static_role_table[STATIC_ROLE_TABLE_ROWS] = {
    row("aaa-db-admin", "Predefined AAA DB admin, has no cli permissions. Allows RESTful API", 0,
        {permit_read_write_all(1)}),
    row("aaa-db-operator", "Predefined AAA DB operator, has no cli permissions. Allows RESTful API", 0,
        {permit_read_all(1)}),
    row("l3-db-admin", "Predefined L3 DB admin, has no cli permissions. Allows RESTful API", 0,
        {permit_read_write_all(1)}),
    row("l3-db-operator", "Predefined L3 DB operator, has no cli permissions. Allows RESTful API", 0,
        {permit_read_all(1)}),
    row("network-admin", kNetworkAdminText, STATIC_ROLE_MASK_NETWORK_ADMIN, {permit_read_write_all(1)}),
    row("network-operator", kNetworkOperatorText, STATIC_ROLE_MASK_NETWORK_OPERATOR, {permit_read_all(1)}),
    row("yrdb-admin",
        "Predefined yrdb-admin role has no cli permissions.\n  Allows json-rpc get and set.", 0,
        {deny_all_commands(1)}),
    row("yrdb-operator", "Predefined yrdb-operator role has no cli permissions.\n  Allows json-rpc get.", 0,
        {deny_all_commands(1)}),
    row("vdc-admin", kVdcAdminText, STATIC_ROLE_MASK_VDC_ADMIN, {permit_read_write_all(1)}),
    row("vdc-operator", kVdcOperatorText, STATIC_ROLE_MASK_VDC_OPERATOR, {permit_read_all(1)}),
};
// Taken from the declared bound, not from the rows written. Too small a bound fails to compile,
// but too large a one silently adds zeroed rows at the end, so change it together with the table.
constinit const int32_t static_role_table_size = STATIC_ROLE_TABLE_ROWS;

// Row order matters here. get_privilege_level returns the row's index, which is 0 for priv-15 and
// 15 for priv-0, and role_is_priv_static_role leaves out the last row, so priv-0 has to stay last.
// Only the first two rows have a mask, which is what role_is_priv_admin_role tests; giving another
// row a mask would make it an administering role too.
constinit const static_role_row_t priv_static_role_table[PRIV_STATIC_ROLE_TABLE_ROWS] = {
    row("priv-15", kNetworkAdminText, STATIC_ROLE_MASK_NETWORK_ADMIN, {permit_read_write_all(1)}),
    row("priv-14", kVdcAdminText, STATIC_ROLE_MASK_VDC_ADMIN, {permit_read_write_all(1)}),
    row("priv-13", kNetworkOperatorText, 0),
    row("priv-12", kNetworkOperatorText, 0),
    row("priv-11", kNetworkOperatorText, 0),
    row("priv-10", kNetworkOperatorText, 0),
    row("priv-9", kNetworkOperatorText, 0),
    row("priv-8", kNetworkOperatorText, 0),
    row("priv-7", kNetworkOperatorText, 0),
    row("priv-6", kNetworkOperatorText, 0),
    row("priv-5", kNetworkOperatorText, 0),
    row("priv-4", kNetworkOperatorText, 0),
    row("priv-3", kNetworkOperatorText, 0),
    row("priv-2", kNetworkOperatorText, 0),
    row("priv-1", kNetworkOperatorText, 0),
    row("priv-0", "Predefined null privilege role has access to limited read commands\n", 0,
        {permit_read_all(1)}),
};
constinit const int32_t priv_static_role_table_size = PRIV_STATIC_ROLE_TABLE_ROWS;

// Ids follow the position, starting at 1. A further rule takes the next id and needs a larger
// PRIV_RULE_LIST_ROWS, since an initialiser beyond the bound does not compile.
constinit const rule_entry_t priv_rule_list[PRIV_RULE_LIST_ROWS] = {
    permit_read_all(1),
    permit_command(2, "enable *"),
    permit_command(3, "ssh *"),
    permit_command(4, "ssh6 *"),
    permit_command(5, "ping *"),
    permit_command(6, "ping6 *"),
    permit_command(7, "telnet *"),
    permit_command(8, "telnet6 *"),
    permit_command(9, "traceroute *"),
    permit_command(10, "traceroute6 *"),
};
constinit const int32_t priv_rule_list_size = PRIV_RULE_LIST_ROWS;

constinit const rule_entry_t ruk_admin_priv_rule_list[RUK_ADMIN_PRIV_RULE_LIST_ROWS] = {
    permit_scope(1, ROLE_RULE_ENTITY_SCOPE_SHOW),
    permit_scope(2, ROLE_RULE_ENTITY_SCOPE_CONFIG),
    permit_scope(3, ROLE_RULE_ENTITY_SCOPE_CLEAR),
    permit_scope(4, ROLE_RULE_ENTITY_SCOPE_DEBUG),
    permit_scope(5, ROLE_RULE_ENTITY_SCOPE_EXEC),
};
constinit const int32_t ruk_admin_priv_rule_list_size = RUK_ADMIN_PRIV_RULE_LIST_ROWS;

// Not const, unlike the tables above, so it can change at run time.
uint32_t role_platform_info_bitmask = 11;
