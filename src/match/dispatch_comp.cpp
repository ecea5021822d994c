// Feature and feature-group rules: a feature's component entries matched in their compiled
// order against the command in cmd_line_info.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "catalogue/cli_comp_group.hpp"
#include "catalogue/name_search.hpp"
#include "cli_system/catalogue.h"
#include "cli_system/comp_group.h"
#include "cli_system/dispatch.h"
#include "cli_system/match.h"
#include "common/trace.hpp"
#include "common/util.hpp"
#include "match/cmd_line.hpp"
#include "match/cut_command.hpp"
#include "match/eval_scope.hpp"
#include "match/feature_memo.hpp"
#include "match/feature_refusal.hpp"
#include "match/pattern.hpp"
#include "match/refusals.hpp"
#include "role/role_records.hpp"

namespace {

// The name a feature or feature-group rule gives, terminated: the rule's text as read
// (at most 128 characters) copied into the caller's buffer.
const char *rule_name(const rule_entry_t &rule, std::string_view text, char (&buf)[ROLE_RULE_STR_SIZE]) noexcept
{
    if (text.size() < sizeof rule.rule_str && text.data()[text.size()] == '\0')
        return rule.rule_str;  // terminated in place: no copy
    cli::copy_bounded(buf, sizeof buf, text);
    return buf;
}

// Status of one component entry; false when the entry does not apply to the command.
bool match_one_entry(const comp_entry_t &entry, uint32_t access, int &status) noexcept
{
    if (entry.access != access && entry.access != COMP_ACCESS_BOTH)
        return false;
    // An entry whose text fills its field without a terminating NUL names nothing.
    if (!cli::field_terminated(entry.text))
        return false;
    switch (entry.match_kind) {
    case COMP_MATCH_KEYWORD:
        CLI_TRACE_ROLE("Component keyword match: '%s' vs. '%s'\n", entry.text, cmd_line_info.keyword);
        status = keyword_match(entry.text);
        return true;
    case COMP_MATCH_PATTERN:
        CLI_TRACE_ROLE("Component regex match: '%s' vs. '%s'\n", entry.text,
                       cmd_line_info.fq_cmd ? cmd_line_info.fq_cmd : "");
        status = cli::match_pattern_field(entry.text, sizeof entry.text, true);
        return true;
    default:
        return false;
    }
}

// Whether match_comp_entries prints a complaint about these arguments.
bool entries_valid(const comp_entry_t *table, int32_t count, int32_t first_entry) noexcept
{
    return table != nullptr && count >= 0 && first_entry >= 0;
}

// The table of a feature family, as get_comp_table_by_type gives it, kept for the next
// feature of the same family.
struct FamilyTable {
    int type = -1;  // the family looked up last, when found
    comp_entry_t *table = nullptr;
    int32_t count = 0;

    // False when the family has no table.
    bool look_up(int feature_type) noexcept
    {
        if (type >= 0 && feature_type == type)
            return true;
        type = -1;
        table = nullptr;
        count = 0;
        if (get_comp_table_by_type(feature_type, &table, &count) != 0 || table == nullptr)
            return false;
        type = feature_type;
        return true;
    }
};

}  // namespace

namespace {

// The first two words of a component entry, its comp_id and access, as one 64-bit value:
// the comp_id in the low half.
uint64_t entry_head(const comp_entry_t &entry) noexcept
{
    static_assert(offsetof(comp_entry_t, comp_id) == 0 && offsetof(comp_entry_t, access) == 4);
    uint64_t head;
    std::memcpy(&head, &entry, sizeof head);
    if constexpr (std::endian::native == std::endian::big)
        head = head >> 32 | head << 32;
    return head;
}

// The head of the feature's read-write entries, which a read command skips.
uint64_t read_write_head(uint32_t feature) noexcept
{
    return uint64_t{COMP_ACCESS_WRITE} << 32 | feature;
}

// match_comp_entries on the scope's cut of the command: the same walk, each pattern against
// the shared cut, the keyword read once. With QuickConfigForms, entries of a common
// configure form meet the quick refusal first (feature_refusal.hpp): a command whose first
// byte lets them pass has many of them to refuse; any other keeps the plain loop. With
// ForRead, for a read command, the read-write entries (most of a feature's) are passed over
// on one compare of their head each.
template <bool QuickConfigForms, bool ForRead>
[[gnu::flatten]] int walk_comp_entries(const comp_entry_t *table, int32_t count, int32_t first_entry, cli::CutCommand &cmd) noexcept
{
    // cmd_access_kind, read inline: the command's access kind when it is read or read-write,
    // else 0.
    const uint32_t kind = cmd_line_info.cmd_access;
    const uint32_t access = kind == CMD_ACCESS_READ || kind == CMD_ACCESS_READ_WRITE ? kind : 0;
    const bool online_help = cmd.match_type == CLI_MATCH_TYPE_HELP;
    [[maybe_unused]] cli::QuickConfigRefusal quick(cmd);
    bool counted = false;
    int status = CLI_MATCH_NONE;
    // A pattern has been counted and the status is 0: a pattern refused on its first words
    // then changes nothing. Walks with the quick refusal ask it of many entries in turn and
    // keep it as a flag; the others work it out where they ask.
    bool settled_flag = false;
    auto settled = [&]() noexcept { return QuickConfigForms ? settled_flag : counted && status == CLI_MATCH_NONE; };
    const uint32_t feature = table[first_entry].comp_id;
    [[maybe_unused]] const uint64_t read_write = read_write_head(feature);
    for (int32_t i = first_entry; i < count; ++i) {
        const comp_entry_t &entry = table[i];
        if constexpr (ForRead)
            if (entry_head(entry) == read_write)
                continue;
        if (entry.comp_id != feature)
            break;
        // For a read command: entry.access is read or both exactly when it has no bit but
        // the two and adding the read-write bit makes both.
        if (ForRead ? (entry.access | COMP_ACCESS_WRITE) != COMP_ACCESS_BOTH
                    : entry.access != access && entry.access != COMP_ACCESS_BOTH)
            continue;
        if (entry.match_kind == COMP_MATCH_PATTERN) {
            if constexpr (QuickConfigForms)
                if (entry.text[0] == 'c' && settled() && quick.refuses(entry.text))
                    continue;
            // Most patterns are refused on their first words. Such a refusal changes nothing
            // once settled, whether or not the text is terminated (an unterminated one is
            // skipped, keeping the status).
            const bool refused = cli::probe_refuses(entry.text, sizeof entry.text, cmd);
            if (refused && settled())
                continue;
            if (!cli::field_terminated(entry.text))
                continue;
            if (!counted) {
                cli::note_pattern_matched(true);
                counted = true;
            }
            status = refused ? CLI_MATCH_NONE : cli::cut_pattern_status_past_first_char(entry.text, sizeof entry.text, cmd);
        } else if (entry.match_kind == COMP_MATCH_KEYWORD) {
            if (!cli::field_terminated(entry.text))
                continue;
            // A keyword that differs from the command's at the first character is not the
            // command's: outside online help it gives 0, in online help the help-verb status.
            status = !cli::kShortcuts || entry.text[0] == cmd_line_info.keyword[0] ? cli::scoped_keyword_match(entry.text)
                     : online_help ? cli::scoped_other_keyword()
                                   : CLI_MATCH_NONE;
        } else {
            continue;
        }
        if (status == CLI_MATCH_FULL || (status == CLI_MATCH_PARTIAL && online_help))
            break;
        if constexpr (QuickConfigForms)
            settled_flag = counted && status == CLI_MATCH_NONE;
    }
    return status;
}

// Whether walks on the cut take the quick refusal of configure forms: the first byte of
// such entries passes.
bool configure_forms_pass(const cli::CutCommand &cmd) noexcept
{
    return cli::kShortcuts && cmd.steps.count != 0 && !cmd.first_byte_refuses('c');
}

int scoped_comp_entries(const comp_entry_t *table, int32_t count, int32_t first_entry, cli::CutCommand &cmd,
                        bool quick_config_forms) noexcept
{
    if (quick_config_forms)
        return walk_comp_entries<true, false>(table, count, first_entry, cmd);
    return cmd_line_info.cmd_access == CMD_ACCESS_READ ? walk_comp_entries<false, true>(table, count, first_entry, cmd)
                                                       : walk_comp_entries<false, false>(table, count, first_entry, cmd);
}

}  // namespace

namespace {

// peek_scoped_command(true), inline once the scope has cut its command: the cuts it serves
// are then the scope's.
cli::CutCommand *stripped_cut() noexcept
{
    if (cli::CutCommand *const *cuts = cli::served_cuts())
        return cuts[1];
    return cli::peek_scoped_command(true);
}

// Prints what match_comp_entries says about arguments it cannot walk; true when it did.
bool complain_about(const comp_entry_t *table, int32_t count, int32_t first_entry) noexcept
{
    if (table == nullptr || count < 0) {
        std::fputs("Either feature table or its size is not valid.", stdout);
        return true;
    }
    if (first_entry < 0) {
        std::fputs("Invalid feature table index.", stdout);
        return true;
    }
    return false;
}

// The walk entry by entry without a shared cut: each entry matched as on its own.
int plain_comp_entries(const comp_entry_t *table, int32_t count, int32_t first_entry) noexcept
{
    const uint32_t access = static_cast<uint32_t>(cmd_access_kind(cmd_line_info.cmd_access));
    const bool online_help = cmd_line_info.cmd_type == 2;
    int status = CLI_MATCH_NONE;
    const uint32_t feature = table[first_entry].comp_id;
    for (int32_t i = first_entry; i < count && table[i].comp_id == feature; ++i) {
        if (!match_one_entry(table[i], access, status))
            continue;
        if (status == CLI_MATCH_FULL || (status == CLI_MATCH_PARTIAL && online_help))
            break;
    }
    return status;
}

// match_comp_entries for the features of one group rule: the scope's cut is looked up once,
// when the first feature is walked (nothing in a walk changes whether it applies).
class GroupWalk {
public:
    int operator()(const comp_entry_t *table, int32_t count, int32_t first_entry) noexcept
    {
        if (complain_about(table, count, first_entry) || first_entry >= count)
            return CLI_MATCH_NONE;
        if (!peeked_) {
            cut_ = stripped_cut();
            quick_ = cut_ != nullptr && configure_forms_pass(*cut_);
            peeked_ = true;
        }
        return cut_ != nullptr ? scoped_comp_entries(table, count, first_entry, *cut_, quick_)
                               : plain_comp_entries(table, count, first_entry);
    }

private:
    bool peeked_ = false;
    bool quick_ = false;
    cli::CutCommand *cut_ = nullptr;
};

// The status of the group's features, walked in their order until one matches fully; sets
// complained when a walk printed a complaint or a feature's family has no table. One
// function for the whole run of walks, each inline in it.
[[gnu::flatten]] int group_status(const cli_comp_group_entry_t &group, bool &complained) noexcept
{
    int status = CLI_MATCH_NONE;
    // A group's features mostly share a family: its table is looked up once for a run of
    // them (matching changes no table).
    FamilyTable family;
    GroupWalk walk;
    for (uint32_t k = 0; k < group.feature_count; ++k) {
        const cli_comp_group_feature_t &feature = group.features[k];
        if (feature.valid == 0)
            continue;
        if (!family.look_up(static_cast<int>(feature.type))) {
            std::printf("Invalid feature type %d\n", static_cast<int>(feature.type));
            complained = true;
            break;
        }
        comp_entry_t *const table = family.table;
        const int32_t count = family.count;
        const int32_t first = static_cast<int32_t>(feature.first_entry);
        complained = complained || !entries_valid(table, count, first);
        status = walk(table, count, first);
        if (status == CLI_MATCH_FULL)
            break;
    }
    return status;
}

// match_comp_entries, with its walk inline.
[[gnu::flatten]] int entries_status(const comp_entry_t *table, int32_t count, int32_t first_entry) noexcept
{
    if (complain_about(table, count, first_entry) || first_entry >= count)
        return CLI_MATCH_NONE;
    if (cli::CutCommand *cmd = stripped_cut())
        return scoped_comp_entries(table, count, first_entry, *cmd, configure_forms_pass(*cmd));
    return plain_comp_entries(table, count, first_entry);
}

}  // namespace

int match_comp_entries(const comp_entry_t *table, int32_t count, int32_t first_entry)
{
    return entries_status(table, count, first_entry);
}

// Within one rule evaluation a feature or a group always gives the same status, so each is
// matched once and then remembered by name (tracing off only: a traced match traces again).
[[gnu::flatten]] int match_comp_rule(const rule_entry_t *rule)
{
    if (rule == nullptr)
        return CLI_MATCH_NONE;
    const std::string_view key = cli::rule_text(*rule);
    if (const auto known = cli::memo_find_field(cli::MemoKind::Feature, rule->rule_str, key))
        return *known;
    char buf[ROLE_RULE_STR_SIZE];
    const char *name = rule_name(*rule, key, buf);
    cli::catalogue::FeatureEntries feature;
    if (!cli::catalogue::entries_by_rule_name(rule->rule_str, key, name, feature)) {
        std::printf("Can't find feature name %s\n", name);
        return CLI_MATCH_NONE;
    }
    const uint32_t served = cli::patterns_served();
    const int status = entries_status(feature.table, feature.count, feature.first);
    if (entries_valid(feature.table, feature.count, feature.first))
        cli::memo_store_field(cli::MemoKind::Feature, rule->rule_str, key, status, cli::patterns_served() != served);
    return status;
}

int match_comp_group_rule(const rule_entry_t *rule)
{
    if (rule == nullptr)
        return CLI_MATCH_NONE;
    const std::string_view key = cli::rule_text(*rule);
    if (const auto known = cli::memo_find_field(cli::MemoKind::Group, rule->rule_str, key))
        return *known;
    char buf[ROLE_RULE_STR_SIZE];
    const char *name = rule_name(*rule, key, buf);
    const cli_comp_group_entry_t *group = cli::find_comp_group_entry(key);  // the name, measured already
    if (group == nullptr) {
        std::printf("Can't find feature group name %s\n", name);
        return CLI_MATCH_NONE;
    }
    const uint32_t served = cli::patterns_served();
    bool complained = false;
    const int status = group_status(*group, complained);
    if (!complained)
        cli::memo_store_field(cli::MemoKind::Group, rule->rule_str, key, status, cli::patterns_served() != served);
    return status;
}
