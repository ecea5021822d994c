// Feature-group lists built from other data: a copy of another list, and the test whether any
// role still names a group.
#include <cstring>
#include <string_view>

#include "cli_system/comp_group.h"
#include "common/util.hpp"
#include "role/comp_group_names.hpp"

int role_is_comp_group_in_use(const role_list_t *roles, const char *name)
{
    if (roles == nullptr || name == nullptr)
        return 0;
    const std::string_view wanted(name);
    for (const role_entry_t *role : cli::nodes(roles->head))
        for (const rule_entry_t *rule : cli::nodes(role->rules))
            if (rule->entity == ROLE_RULE_ENTITY_FEATURE_GROUP && cli::bounded_view(rule->rule_str) == wanted)
                return 1;
    return 0;
}

int role_copy_comp_group_list(comp_group_list_t *dst, const comp_group_list_t *src)
{
    if (dst == nullptr)
        return -1;
    cleanup_comp_group_list(dst);
    if (src == nullptr)
        return 0;
    for (const comp_group_entry_t *group : cli::nodes(src->head)) {
        char name[COMP_GROUP_NAME_SIZE];
        cli::copy_bounded(name, cli::bounded_view(group->name));
        comp_group_entry_t *copy = get_new_comp_group_entry(group->count, name);
        if (copy == nullptr) {
            cleanup_comp_group_list(dst);
            return -1;
        }
        // The copy has room for more than count slots; the source may hold fewer.
        const uint32_t used = cli::group_slots_in_use(*group);
        if (used != 0)
            std::memcpy(copy->names, group->names, size_t{used} * COMP_GROUP_FEATURE_NAME_SIZE);
        add_new_comp_group_to_list(dst, copy);
    }
    return 0;
}
