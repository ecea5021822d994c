// Feature and feature-group rules: a feature's component entries matched in their compiled
// order against the command in cmd_line_info.
#include <cstdio>
#include <cstring>

#include "cli_system/catalogue.h"
#include "cli_system/comp_group.h"
#include "cli_system/dispatch.h"
#include "cli_system/match.h"
#include "common/trace.hpp"
#include "common/util.hpp"

namespace {

// A rule text that fills its field without a terminating NUL names nothing.
bool rule_text_terminated(const rule_entry_t *rule) noexcept
{
    return rule != nullptr && std::memchr(rule->rule_str, '\0', sizeof rule->rule_str) != nullptr;
}

bool entry_text_terminated(const comp_entry_t &entry) noexcept
{
    return std::memchr(entry.text, '\0', sizeof entry.text) != nullptr;
}

// Status of one component entry; false when the entry does not apply to the command.
bool match_one_entry(const comp_entry_t &entry, uint32_t access, int &status) noexcept
{
    if (entry.access != access && entry.access != COMP_ACCESS_BOTH)
        return false;
    if (!entry_text_terminated(entry))
        return false;
    switch (entry.match_kind) {
    case COMP_MATCH_KEYWORD:
        CLI_TRACE_ROLE("Component keyword match: '%s' vs. '%s'\n", entry.text, cmd_line_info.keyword);
        status = keyword_match(entry.text);
        return true;
    case COMP_MATCH_PATTERN:
        CLI_TRACE_ROLE("Component regex match: '%s' vs. '%s'\n", entry.text,
                       cmd_line_info.fq_cmd ? cmd_line_info.fq_cmd : "");
        status = match_rule_pattern(entry.text, 1);
        return true;
    default:
        return false;
    }
}

}  // namespace

int match_comp_entries(const comp_entry_t *table, int32_t count, int32_t first_entry)
{
    if (table == nullptr || count < 0) {
        std::fputs("Either feature table or its size is not valid.", stdout);
        return CLI_MATCH_NONE;
    }
    if (first_entry < 0) {
        std::fputs("Invalid feature table index.", stdout);
        return CLI_MATCH_NONE;
    }
    const uint32_t access = static_cast<uint32_t>(cmd_access_kind(cmd_line_info.cmd_access));
    const bool online_help = cmd_line_info.cmd_type == 2;
    int status = CLI_MATCH_NONE;
    if (first_entry >= count)
        return status;
    const uint32_t feature = table[first_entry].comp_id;
    for (int32_t i = first_entry; i < count && table[i].comp_id == feature; ++i) {
        if (!match_one_entry(table[i], access, status))
            continue;
        if (status == CLI_MATCH_FULL || (status == CLI_MATCH_PARTIAL && online_help))
            break;
    }
    return status;
}

int match_comp_rule(const rule_entry_t *rule)
{
    if (!rule_text_terminated(rule))
        return CLI_MATCH_NONE;
    const char *name = rule->rule_str;
    comp_entry_t *table = nullptr;
    comp_info_entry_t *info = nullptr;
    int32_t count = 0;
    int32_t first = 0;
    if (get_comp_table_info_by_name(name, &table, &info, &count, &first) < 0) {
        std::printf("Can't find feature name %s\n", name);
        return CLI_MATCH_NONE;
    }
    return match_comp_entries(table, count, first);
}

int match_comp_group_rule(const rule_entry_t *rule)
{
    if (!rule_text_terminated(rule))
        return CLI_MATCH_NONE;
    const char *name = rule->rule_str;
    const cli_comp_group_entry_t *group = find_comp_group_entry(name);
    if (group == nullptr) {
        std::printf("Can't find feature group name %s\n", name);
        return CLI_MATCH_NONE;
    }
    int status = CLI_MATCH_NONE;
    for (uint32_t k = 0; k < group->feature_count; ++k) {
        const cli_comp_group_feature_t &feature = group->features[k];
        if (feature.valid == 0)
            continue;
        comp_entry_t *table = nullptr;
        int32_t count = 0;
        if (get_comp_table_by_type(static_cast<int>(feature.type), &table, &count) != 0 || table == nullptr) {
            std::printf("Invalid feature type %d\n", static_cast<int>(feature.type));
            break;
        }
        status = match_comp_entries(table, count, static_cast<int32_t>(feature.first_entry));
        if (status == CLI_MATCH_FULL)
            break;
    }
    return status;
}
