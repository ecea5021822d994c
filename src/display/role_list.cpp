// Role listings: the ruk and pz4 layouts through a caller's print function, and the full
// listing of a role list on standard output.
#include <cstdio>
#include <string_view>

#include "cli_system/display_role.h"
#include "cli_system/display_scope.h"
#include "common/util.hpp"
#include "display/role_list.hpp"

namespace {

// Selects the scopes and the rule format: ruk prints the VSANs only, pz4 prints VLANs, interfaces
// and VRFs.
enum class Layout { ruk, pz4 };

// Both conditions must hold for a role to be listed; with id_range false and a null name every
// role is shown.
struct Filter {
    bool id_range;
    const char *name;  // null: every name

    bool shows(const role_entry_t *role) const noexcept
    {
        // Both ends are included: 10000 and 20000 are shown, 9999 and 20001 are not.
        if (id_range && (role->id < 10000 || role->id > 20000))
            return false;
        // The whole name must match, case included. An empty filter name is not the same as null:
        // it matches only roles whose name is empty.
        return name == nullptr || cli::bounded_view(role->name) == std::string_view(name);
    }
};

// The role's name and description lines. Both are fixed fields that may lack their NUL, so
// each is printed within its field.
void print_heading(const role_entry_t *role, role_print_fn print) noexcept
{
    const std::string_view name = cli::bounded_view(role->name);
    const std::string_view description = cli::bounded_view(role->description);
    print("Role: %.*s\n", static_cast<int>(name.size()), name.data());
    print("  Description: %.*s\n", static_cast<int>(description.size()), description.data());
}

void print_role(const role_entry_t *role, role_print_fn print, Layout layout, bool with_rules) noexcept
{
    print_heading(role, print);
    if (layout == Layout::ruk) {
        role_print_vsan_mask(&role->attr.vsan_set, print);
    } else {
        role_print_vlan_mask(&role->attr.vlan_mask_len, print);
        role_print_intf_list(&role->attr.intf_list, print);
        role_print_vrf_list(&role->attr.vrf_list, print);
    }
    // The rule header appears only when there is at least one rule to follow it.
    if (with_rules && role->rules != nullptr) {
        if (layout == Layout::ruk)
            role_print_ruk_rule_list_header(print);
        else
            role_print_rule_list_header(print);
        for (const rule_entry_t *r = role->rules; r != nullptr; r = r->next) {
            if (layout == Layout::ruk)
                role_print_ruk_rule_entry(r, print);
            else
                role_print_pz4_rule_entry(r, print);
        }
    }
    print("\n");
}

// Walks the list in its stored order and prints the roles the filter lets through; a null list
// prints nothing.
void print_roles(const role_list_t *list, role_print_fn print, Filter filter, Layout layout, bool with_rules) noexcept
{
    if (list == nullptr)
        return;
    // Standard output is the fallback, and it must be set before the loop because the print
    // functions below call the pointer without testing it.
    if (print == nullptr)
        print = &std::printf;
    for (const role_entry_t *role = list->head; role != nullptr; role = role->next)
        if (filter.shows(role))
            print_role(role, print, layout, with_rules);
}

}  // namespace

void role_print_role_list_ruk_format(const role_list_t *list, role_print_fn print, uint8_t id_range,
                                     const char *role_name, uint32_t no_rules)
{
    // The last argument is inverted here: no_rules of 0 prints the rules, any other value leaves
    // them out.
    print_roles(list, print, Filter{id_range != 0, role_name}, Layout::ruk, no_rules == 0);
}

void role_print_role_list_pz4_format(const role_list_t *list, role_print_fn print, uint8_t id_range,
                                     const char *role_name)
{
    print_roles(list, print, Filter{id_range != 0, role_name}, Layout::pz4, true);
}

// Lists every role, with no filter, and writes only to standard output because the scope table and
// rule entry printers take no print function here. The result is 0 in every case, a null list
// included.
int print_role_list(const role_list_t *list)
{
    if (list == nullptr)
        return 0;
    for (const role_entry_t *role = list->head; role != nullptr; role = role->next) {
        print_heading(role, &std::printf);
        role_print_attr_table(&role->attr);
        if (role->rules != nullptr) {
            role_print_rule_list_header(&std::printf);
            for (const rule_entry_t *r = role->rules; r != nullptr; r = r->next)
                cli::role_print_rule_entry(r);
        }
        std::printf("\n");
    }
    return 0;
}
