// Printing of feature-group lists on standard output.
#include <cstdio>
#include <string_view>

#include "cli_system/comp_group.h"
#include "common/util.hpp"
#include "role/comp_group_names.hpp"

namespace {

void print_line(const char *prefix, std::string_view text) noexcept
{
    // The precision bounds the read to the view's length, so text needs no terminating NUL.
    std::printf("%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
}

}  // namespace

void show_comp_group_list(const comp_group_list_t *list)
{
    if (list == nullptr)
        return;
    for (const comp_group_entry_t *group : cli::nodes(list->head)) {
        print_line("component group: ", cli::bounded_view(group->name));
        const uint32_t used = cli::group_slots_in_use(*group);
        for (uint32_t k = 0; k < used; ++k)
            print_line("  ", cli::group_slot_name(*group, k));
    }
}

void show_cli_comp_group_list(const cli_comp_group_list_t *head)
{
    if (head == nullptr)
        return;
    // add_cli_comp_group_entry puts each new entry at the head, so groups print in the reverse of
    // the order they were added: after init_cli_comp_group_list, daemon groups come before system
    // ones.
    for (const cli_comp_group_entry_t *entry : cli::nodes(head->head)) {
        print_line("feature group: ", cli::bounded_view(entry->name));
        // Names that resolved to no family are printed as well, because valid is not consulted.
        for (uint32_t k = 0; k < entry->count; ++k)
            print_line("  ", cli::bounded_view(entry->features[k].name));
    }
}
