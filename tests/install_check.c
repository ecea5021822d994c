/* A plain C11 program built against an installed libcli_system: it links, loads and runs,
 * and prints the version of the library it loaded, which must be that of its headers. */
#include <cli_system.h>

#include <stdio.h>
#include <string.h>

/* Exercises the installed library from plain C: its version, a role list, a locale list and one
   exported variable. check() counts a failure and carries on, so later checks still run, and main
   returns 1 if the count is not zero. Each list has to be initialised before it is filled, and is
   cleaned up at the end. */
static int failures = 0;

static void check(int ok, const char *what)
{
    if (!ok) {
        printf("install check failed: %s\n", what);
        ++failures;
    }
}

int main(void)
{
    role_list_t list;
    role_entry_t *found = NULL;
    role_entry_t *role;
    rule_entry_t *rule;
    locale_list_t locales;
    locale_entry_t *locale = NULL;
    int major = -1, minor = -1, patch = -1;

#if !CLI_SYSTEM_VERSION_CHECK(1, 0, 0) || CLI_SYSTEM_VERSION_CHECK(CLI_SYSTEM_VERSION_MAJOR + 1, 0, 0)
#error "CLI_SYSTEM_VERSION_CHECK disagrees with the version macros"
#endif
    check(cli_system_version(&major, &minor, &patch) == 0, "cli_system_version");
    printf("library version %d.%d.%d, headers %s (0x%06x)\n", major, minor, patch, CLI_SYSTEM_VERSION,
           (unsigned)CLI_SYSTEM_VERSION_NUMBER);
    /* The left sides come from the library loaded at run time, the macros from the headers at
       compile time, so a mismatched pair shows here. The -1 start values cannot pass for a
       reported version. */
    check(major == CLI_SYSTEM_VERSION_MAJOR && minor == CLI_SYSTEM_VERSION_MINOR && patch == CLI_SYSTEM_VERSION_PATCH,
          "run-time version equals the headers' version");
    check(CLI_SYSTEM_VERSION_NUMBER == CLI_SYSTEM_VERSION_ENCODE(major, minor, patch), "CLI_SYSTEM_VERSION_NUMBER");
    check(cli_system_version(NULL, NULL, NULL) == 0, "cli_system_version without outputs");

    check(init_role_list(&list) == 0, "init_role_list");
    role = get_new_role_entry(10, "ops", "operators", NULL);
    check(role != NULL, "get_new_role_entry");
    /* The steps below read through role, so a missing role ends the run at once. */
    if (role == NULL)
        return 1;
    rule = get_new_rule_entry(1, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, "show *");
    check(insert_role_rule_entry(role, rule) == 0, "insert_role_rule_entry");
    check(insert_role_entry(role, &list) == 0, "insert_role_entry");
    /* Id 5 goes in after id 10 and must still come out at the head: the list is kept in id order. */
    check(insert_role_entry(get_new_role_entry(5, "dev", "", NULL), &list) == 0, "second role");
    check(get_num_roles(&list) == 2 && list.head->id == 5, "role order");
    check(find_role_entry_by_name(&list, "ops", &found) == 0 && found == role, "find_role_entry_by_name");
    check(strcmp(role->rules->rule_str, "show *") == 0, "rule text");
    check(role_get_static_role_bitmask("network-admin") == 0x2FF, "role_get_static_role_bitmask");
    check(get_privilege_level("priv-0") == 15, "get_privilege_level");
    /* Cleaning the list also disposes of the roles in it, so role and found must not be used after
       this. */
    check(cleanup_role_list(&list) == 0 && list.count == 0 && list.head == NULL, "cleanup_role_list");
    check(cleanup_role_entry(NULL) == 0, "cleanup_role_entry");

    check(init_locale_list(&locales) == 0, "init_locale_list");
    check(insert_locale_entry(get_new_locale_entry("en_US"), &locales) == 0, "insert_locale_entry");
    check(find_locale_entry_by_name(&locales, "en_US", &locale) == 0 && locale != NULL, "find_locale_entry_by_name");
    check(cleanup_locale_list(&locales) == 0, "cleanup_locale_list");

    /* Reads a variable, not a function result, which shows that the library's data links as well. */
    check(cli_user_static_role == 0x2FFu, "cli_user_static_role");
    if (failures == 0)
        printf("install check: ok\n");
    return failures == 0 ? 0 : 1;
}
