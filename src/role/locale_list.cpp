// Locale lists: named entries kept newest first.
#include <cstdio>
#include <string_view>

#include "cli_system/locale.h"
#include "common/alloc.hpp"
#include "common/util.hpp"

// Keeps locale entries in a singly linked list whose head is the newest. An entry is allocated on
// its own and then linked in by insertion, which takes the node itself and not a copy, so the
// list's cleanup frees it later. Initialising only resets the fields and releases nothing, so a
// list that still holds entries has to go through cleanup instead.
int init_locale_list(locale_list_t *list)
{
    if (list == nullptr)
        return -1;
    list->count = 0;
    list->head = nullptr;
    return 0;
}

locale_entry_t *get_new_locale_entry(const char *name)
{
    auto *entry = cli::mem_new_zeroed<locale_entry_t>();
    if (entry == nullptr) {
        std::fputs("Out of memory. Cannot create new locale entry.\n", stdout);
        return nullptr;
    }
    entry->next = nullptr;
    cli::copy_field(entry->name, sizeof entry->name, cli::bounded_view(name, LOCALE_NAME_MAX),
                    LOCALE_NAME_MAX);
    return entry;
}

int insert_locale_entry(locale_entry_t *entry, locale_list_t *list)
{
    if (entry == nullptr || list == nullptr)
        return -1;
    entry->next = list->head;
    list->head = entry;
    ++list->count;
    return 0;
}

// A null argument or an empty list gives -1, but a name that is not found still gives 0, because
// the result of the removal is dropped.
int remove_locale_entry(locale_list_t *list, const char *name)
{
    if (name == nullptr || list == nullptr || list->head == nullptr)
        return -1;
    // Names are compared over at most the field's 65 characters.
    const std::string_view wanted = cli::bounded_view(name, LOCALE_NAME_SIZE);
    cli::remove_first(list->head, list->count, cli::name_is(wanted), cleanup_locale_entry);
    return 0;
}

// The return value is 0 on each path, so it can't tell a hit from a miss. With a null list or
// name, entry is not written, so the caller should set it beforehand.
int find_locale_entry_by_name(locale_list_t *list, const char *name, locale_entry_t **entry)
{
    if (list == nullptr || name == nullptr)
        return 0;
    cli::find_node_into(list->head, entry, cli::name_is(name));
    return 0;
}

int cleanup_locale_entry(locale_entry_t *entry)
{
    cli::mem_free(entry);
    return 0;
}

int cleanup_locale_list(locale_list_t *list)
{
    if (list == nullptr)
        return 0;
    list->head = cli::free_nodes(list->head, [](locale_entry_t *e) { cleanup_locale_entry(e); });
    list->count = 0;
    return 0;
}

int print_locale_list(const locale_list_t *list)
{
    if (list == nullptr)
        return 0;
    for (const locale_entry_t *e : cli::nodes(list->head)) {
        const std::string_view name = cli::bounded_view(e->name);
        std::printf("Locale: %.*s\n", static_cast<int>(name.size()), name.data());
    }
    return 0;
}
