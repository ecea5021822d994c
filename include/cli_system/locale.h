/* Locale lists. */
#ifndef CLI_SYSTEM_LOCALE_H
#define CLI_SYSTEM_LOCALE_H

#include "cli_system/common.h"
#include "cli_system/role.h"

CLI_BEGIN_DECLS
CLI_VISIBILITY_PUSH

#define LOCALE_NAME_SIZE 65
#define LOCALE_NAME_MAX 63 /* characters kept by every writer */

typedef struct locale_entry {
    struct locale_entry *next;
    char name[LOCALE_NAME_SIZE];
} locale_entry_t;

/* head is the most recently inserted entry. */
typedef struct locale_list {
    uint32_t count;
    locale_entry_t *head;
} locale_list_t;

/* Empties the record; frees nothing (release a filled list with cleanup_locale_list). */
int init_locale_list(locale_list_t *list);
/* New zero-filled entry named by the first 63 characters of name, or null.
 * Caller owns it until a list takes it; release it with cleanup_locale_entry. */
locale_entry_t *get_new_locale_entry(const char *name);
/* Puts the entry at the head of the list; -1 for a null entry.
 * The list takes ownership of the entry. */
int insert_locale_entry(locale_entry_t *entry, locale_list_t *list);
/* Unlinks and frees the first entry of that name; -1 for a null name or an empty list. */
int remove_locale_entry(locale_list_t *list, const char *name);
/* Stores the first entry of that name in *entry; leaves *entry alone when there is none.
 * The entry stays the list's. */
int find_locale_entry_by_name(locale_list_t *list, const char *name, locale_entry_t **entry);
/* Frees the entry (not in a list); null is accepted. */
int cleanup_locale_entry(locale_entry_t *entry);
/* Frees every entry and empties the list; the list record is the caller's. */
int cleanup_locale_list(locale_list_t *list);
/* Prints "Locale: NAME" for each entry, from the head on. */
int print_locale_list(const locale_list_t *list);

CLI_VISIBILITY_POP
CLI_END_DECLS

#endif
