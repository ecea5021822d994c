// Role entries and role lists: creation, ascending-id insertion, search, removal, copy and
// release.
#include <cstdio>

#include "cli_system/role.h"
#include "common/alloc.hpp"
#include "common/util.hpp"
#include "role/role_records.hpp"

namespace {

using cli::kRoleDescrMax;
using cli::kRoleNameMax;

}  // namespace

// Only resets the fields. Entries still linked would be lost, so a list in use is emptied with
// cleanup_role_list.
int init_role_list(role_list_t *list)
{
    if (list == nullptr)
        return -1;
    list->count = 0;
    list->head = nullptr;
    return 0;
}

// Walks the nodes instead of reading list->count, so the answer does not depend on that field
// being right.
int get_num_roles(const role_list_t *list)
{
    if (list == nullptr)
        return 0;
    return static_cast<int>(cli::count_nodes(list->head));
}

// Returns an unlinked role without rules that holds its own copies of the texts, or null when the
// allocation fails. The caller owns it until it is inserted in a list.
role_entry_t *get_new_role_entry(uint32_t id, const char *name, const char *description,
                                 const role_attr_table_t *attr)
{
    auto *role = cli::mem_new_zeroed<role_entry_t>();
    if (role == nullptr) {
        std::fputs("Out of memory. Cannot create new role entry.\n", stdout);
        return nullptr;
    }
    role->next = nullptr;
    role->id = id;
    // The texts are read only as far as they are kept, so a source field without its NUL
    // (another record's name, for instance) is never read past.
    cli::copy_field(role->name, sizeof role->name, cli::bounded_view(name, kRoleNameMax), kRoleNameMax);
    cli::copy_field(role->description, sizeof role->description,
                    cli::bounded_view(description, kRoleDescrMax), kRoleDescrMax);
    // Done whether or not attr is given, so that cleanup_role_entry finds a table that has been
    // set up. The copy has to come after this.
    init_role_attribute_table(&role->attr);
    init_role_attribute_bitset(&role->attr);
    if (attr != nullptr)
        copy_attr_table(&role->attr, attr);
    role->rule_count = 0;
    role->rules = nullptr;
    return role;
}

int insert_role_entry(role_entry_t *role, role_list_t *list)
{
    if (role == nullptr || list == nullptr)
        return -1;
    return insert_role_entry_asc_id_order(role, list);
}

// Links the node itself, so it then belongs to the list and must not be put in a second one.
// Adding id 2 to a list of 1 and 3 gives 1, 2, 3.
int insert_role_entry_asc_id_order(role_entry_t *role, role_list_t *list)
{
    if (role == nullptr || list == nullptr)
        return -1;
    // A first role restarts the count, whatever it held.
    list->count = list->head == nullptr ? 1 : list->count + 1;
    // Equal ids go after those already present.
    cli::insert_ordered(list->head, role, [](const role_entry_t &a, const role_entry_t &b) { return a.id < b.id; });
    return 0;
}

// An id that is not found still gives 0; -1 means a null or empty list.
int remove_role_entry(role_list_t *list, uint32_t id)
{
    if (list == nullptr || list->head == nullptr)
        return -1;
    cli::remove_first(list->head, list->count, cli::id_is(id), cleanup_role_entry);
    return 0;
}

// An empty list gives -1 and leaves role unwritten, while an id missing from a filled list gives
// 0, so the return value alone does not prove a hit.
int find_role_entry_by_id(role_list_t *list, uint32_t id, role_entry_t **role)
{
    if (list == nullptr || list->head == nullptr)
        return -1;
    cli::find_node_into(list->head, role, cli::id_is(id));
    return 0;
}

int find_role_entry_by_name(role_list_t *list, const char *name, role_entry_t **role)
{
    if (list == nullptr || name == nullptr)
        return 0;
    cli::find_node_into(list->head, role, cli::name_is(name));
    return 0;
}

// Makes dst a deep copy of src. Because dst is emptied first, it must be an initialised list and
// must not be src itself, whose roles would be gone before the copy began. A null src just leaves
// dst empty, and a failed copy empties it again instead of leaving part of the roles.
int role_copy_role_list(role_list_t *dst, const role_list_t *src)
{
    if (dst == nullptr)
        return -1;
    cleanup_role_list(dst);
    if (src == nullptr)
        return 0;
    for (const role_entry_t *s : cli::nodes(src->head)) {
        role_entry_t *copy = cli::clone_role(*s);
        if (copy == nullptr) {
            cleanup_role_list(dst);
            return -1;
        }
        insert_role_entry(copy, dst);
    }
    return 0;
}

namespace cli {

// Copies the entry first and its rules second, and failure tells which of the two steps went
// wrong. After a null return the caller has nothing to release.
role_entry_t *clone_role(const role_entry_t &src, CloneFailure &failure) noexcept
{
    // The source's fields may lack their NUL; get_new_role_entry reads them bounded.
    role_entry_t *copy = get_new_role_entry(src.id, src.name, src.description, &src.attr);
    if (copy == nullptr) {
        failure = CloneFailure::role;
        return nullptr;
    }
    if (role_copy_rule_list(copy, &src) != 0) {
        cleanup_role_entry(copy);
        failure = CloneFailure::rule;
        return nullptr;
    }
    failure = CloneFailure::none;
    return copy;
}

role_entry_t *clone_role(const role_entry_t &src) noexcept
{
    CloneFailure ignored;
    return clone_role(src, ignored);
}

}  // namespace cli

// The attributes and rules go first, as they are reached through the role. It does not unlink the
// role, so one that is still in a list has to go through remove_role_entry.
int cleanup_role_entry(role_entry_t *role)
{
    if (role == nullptr)
        return 0;
    cleanup_role_attribute_table(&role->attr);
    role_cleanup_rule_list(role);
    cli::mem_free(role);
    return 0;
}

int cleanup_role_list(role_list_t *list)
{
    if (list == nullptr)
        return 0;
    list->head = cli::free_nodes(list->head, [](role_entry_t *r) { cleanup_role_entry(r); });
    list->count = 0;
    return 0;
}
