// The CLI feature-group list: the system groups and the role daemon's groups, each feature
// resolved once to its family and first component entry so that matching never searches
// feature names; and the system groups as a role-layer feature-group list.
#include <cstdio>
#include <limits>
#include <string_view>

#include "catalogue/catalogue.hpp"
#include "catalogue/cli_comp_group.hpp"
#include "cli_system/catalogue.h"
#include "cli_system/comp_group.h"
#include "common/alloc.hpp"
#include "common/util.hpp"
#include "role/comp_group_names.hpp"

cli_comp_group_list_t cli_comp_group_list = {};

namespace {

constexpr const char kAddFailed[] = "Can't add cli comp group entry.";

static_assert(CLI_COMP_FEATURE_TYPE_CORE == COMP_TYPE_CORE && CLI_COMP_FEATURE_TYPE_ETH == COMP_TYPE_ETH &&
              CLI_COMP_FEATURE_TYPE_FC == COMP_TYPE_FC);

void fill_header(cli_comp_group_entry_t &entry, std::string_view name, uint32_t n, uint32_t kind) noexcept
{
    entry.next = nullptr;
    entry.in_use = 1;
    cli::copy_field(entry.name, sizeof entry.name, name, sizeof entry.name - 1);
    entry.count = n;
    entry.feature_count = n;
    entry.kind = kind;
}

// Stores the name (cut to the field) in feature and resolves it to its family and first
// component entry; the position in the family's index table, or -1 with the feature left
// invalid. name must not be the feature's own field.
int resolve_feature(cli_comp_group_feature_t &feature, std::string_view name) noexcept
{
    cli::copy_field(feature.name, sizeof feature.name, name, sizeof feature.name - 1);
    feature.type = 0;
    feature.first_entry = 0;
    feature.valid = 0;
    const cli::catalogue::FeatureIndex hit = cli::catalogue::find_feature(cli::bounded_view(feature.name));
    if (!hit.found())
        return -1;
    feature.type = static_cast<uint32_t>(hit.type);
    feature.first_entry = cli::catalogue::compiled_family(hit.type).index[hit.position].first_entry;
    feature.valid = 1;
    return hit.position;
}

// Calls fn(first_row, n) for each group of the system table in table order, where the n
// rows from first_row carry the group's id. Stops and returns false when fn does.
template <typename Fn>
bool for_each_sys_group(Fn fn)
{
    for (uint32_t row = 0; row < SYS_COMP_GROUP_TABLE_SIZE;) {
        const uint32_t n = get_sys_comp_group_entry_count(sys_comp_group_table[row].group_id, row);  // >= 1
        if (!fn(row, n))
            return false;
        row += n;
    }
    return true;
}

}  // namespace

namespace cli {

void release_cli_comp_group_list(cli_comp_group_list_t &head) noexcept
{
    head.head = free_nodes(head.head, [](cli_comp_group_entry_t *entry) { mem_free(entry); });
    head.count = 0;
}

}  // namespace cli

cli_comp_group_entry_t *get_new_cli_comp_grp_entry(uint32_t n)
{
    const size_t max_features =
        (std::numeric_limits<size_t>::max() - sizeof(cli_comp_group_entry_t)) / sizeof(cli_comp_group_feature_t);
    if (n > max_features)
        return nullptr;
    const size_t size = sizeof(cli_comp_group_entry_t) + size_t{n} * sizeof(cli_comp_group_feature_t);
    return static_cast<cli_comp_group_entry_t *>(cli::mem_calloc(1, size));
}

int set_comp_grp_comp_index_info(cli_comp_group_feature_t *feature, const char *name)
{
    if (feature == nullptr)
        return -1;
    // Through a scratch copy: name may be the record's own name field.
    char text[sizeof feature->name];
    cli::copy_bounded(text, cli::text_view(name));
    return resolve_feature(*feature, text);
}

uint32_t get_sys_comp_group_entry_count(uint32_t group_id, uint32_t start_row)
{
    uint32_t n = 0;
    for (uint32_t row = start_row; row < SYS_COMP_GROUP_TABLE_SIZE; ++row, ++n)
        if (sys_comp_group_table[row].group_id != group_id)
            break;
    return n;
}

int populate_sys_comp_group_entry(cli_comp_group_entry_t *entry, uint32_t n, uint32_t start_row)
{
    if (entry == nullptr || start_row >= SYS_COMP_GROUP_TABLE_SIZE)
        return -1;
    // Rows past the table's end cannot belong to the group.
    if (n > SYS_COMP_GROUP_TABLE_SIZE - start_row)
        n = SYS_COMP_GROUP_TABLE_SIZE - start_row;
    fill_header(*entry, cli::bounded_view(sys_comp_group_table[start_row].group_name), n,
                CLI_COMP_GROUP_KIND_SYSTEM);
    for (uint32_t k = 0; k < n; ++k)
        resolve_feature(entry->features[k], cli::bounded_view(sys_comp_group_table[start_row + k].feature_name));
    return 0;
}

int copy_to_cli_comp_group_entry(cli_comp_group_entry_t *entry, const comp_group_entry_t *group, uint32_t kind)
{
    if (entry == nullptr || group == nullptr)
        return -1;
    fill_header(*entry, cli::bounded_view(group->name), group->count, kind);
    // A slot the group's array does not hold reads as an empty name, which never resolves.
    for (uint32_t k = 0; k < group->count; ++k)
        resolve_feature(entry->features[k], cli::group_slot_name(*group, k));
    return 0;
}

void add_cli_comp_group_entry(cli_comp_group_list_t *head, cli_comp_group_entry_t *entry)
{
    if (head == nullptr || entry == nullptr)
        return;
    entry->next = head->head;
    head->head = entry;
}

int set_system_comp_group_list(cli_comp_group_list_t *head)
{
    if (head == nullptr)
        return -1;
    const bool built = for_each_sys_group([head](uint32_t row, uint32_t n) {
        cli_comp_group_entry_t *entry = get_new_cli_comp_grp_entry(n);
        if (entry == nullptr) {
            std::fputs(kAddFailed, stdout);
            return false;
        }
        populate_sys_comp_group_entry(entry, n, row);
        add_cli_comp_group_entry(head, entry);
        return true;
    });
    return built ? 0 : -1;
}

int build_system_comp_group_list(comp_group_list_t *list)
{
    if (list == nullptr)
        return -1;
    const bool built = for_each_sys_group([list](uint32_t row, uint32_t n) {
        comp_group_entry_t *entry = get_new_comp_group_entry(n, sys_comp_group_table[row].group_name);
        if (entry == nullptr) {
            std::fputs("Can't add comp group entry.", stdout);
            return false;
        }
        for (uint32_t k = 0; k < n; ++k)
            cli::copy_field(entry->names[k], COMP_GROUP_FEATURE_NAME_SIZE,
                            cli::bounded_view(sys_comp_group_table[row + k].feature_name), COMP_GROUP_FEATURE_NAME_MAX);
        add_new_comp_group_to_list(list, entry);
        return true;
    });
    return built ? 0 : -1;
}

int add_to_cli_comp_group_list(cli_comp_group_list_t *head, const comp_group_entry_t *group)
{
    if (head == nullptr || group == nullptr)
        return -1;
    cli_comp_group_entry_t *entry = get_new_cli_comp_grp_entry(group->count);
    if (entry == nullptr) {
        std::fputs(kAddFailed, stdout);
        return -1;
    }
    copy_to_cli_comp_group_entry(entry, group, CLI_COMP_GROUP_KIND_DAEMON);
    add_cli_comp_group_entry(head, entry);
    return 0;
}

int convert_to_cli_comp_group_list(cli_comp_group_list_t *head, const comp_group_list_t *list)
{
    if (head == nullptr || list == nullptr)
        return 0;
    for (const comp_group_entry_t *group : cli::nodes(list->head))
        if (add_to_cli_comp_group_list(head, group) != 0)
            break;
    return 0;
}

int init_cli_comp_group_list(const comp_group_list_t *list)
{
    // A rebuild replaces the groups of an earlier session start instead of leaking them.
    cli::release_cli_comp_group_list(cli_comp_group_list);
    set_system_comp_group_list(&cli_comp_group_list);
    convert_to_cli_comp_group_list(&cli_comp_group_list, list);
    return 0;
}

namespace {

// Whether the field's text (up to its first NUL, or all of it) is name: the name's bytes,
// none of them NUL, then a NUL or the field's end. Read byte by byte without measuring the
// field first: group names are short, and most differ from the name at once.
template <size_t N>
bool field_text_is(const char (&field)[N], std::string_view name) noexcept
{
    const size_t n = name.size();
    if (n > N || (n < N && field[n] != '\0'))
        return false;
    for (size_t i = 0; i < n; ++i)
        if (field[i] != name[i] || name[i] == '\0')
            return false;
    return true;
}

}  // namespace

namespace cli {

cli_comp_group_entry_t *find_comp_group_entry(std::string_view name) noexcept
{
    return find_node(cli_comp_group_list.head,
                     [name](const cli_comp_group_entry_t &e) { return e.in_use != 0 && field_text_is(e.name, name); });
}

}  // namespace cli

cli_comp_group_entry_t *find_comp_group_entry(const char *name)
{
    if (name == nullptr)
        return nullptr;
    return cli::find_comp_group_entry(std::string_view(name));
}

int cli_role_is_system_comp_group(const char *name)
{
    const cli_comp_group_entry_t *entry = find_comp_group_entry(name);
    return entry != nullptr && entry->kind == CLI_COMP_GROUP_KIND_SYSTEM ? 1 : 0;
}
