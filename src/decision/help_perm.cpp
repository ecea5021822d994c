// Help entry filtering: the line a help entry would complete, judged without scopes.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "cli_system/match.h"
#include "cli_system/state.h"
#include "common/text.hpp"
#include "common/trace.hpp"
#include "decision/decision.hpp"
#include "decision/reasons.hpp"
#include "decision/static_role_stage.hpp"
#include "match/shortcuts.hpp"

namespace cli {
namespace {

constexpr size_t kMergedMax = CLI_MERGED_CMD_LINE_SIZE - 1;  // characters of a merged line
// A typed line and an entry that together reach this length are refused outright.
constexpr size_t kMergeInputLimit = CLI_MERGED_CMD_LINE_SIZE + 1;

// The merged line of the last help check. cmd_line_info refers to it after the check, so it
// lives with the library rather than on the stack.
char g_merged_line[CLI_MERGED_CMD_LINE_SIZE];

bool is_blank(char c) noexcept
{
    return c == ' ' || c == '\t';
}

// Length of the line once its last word and the blanks before that word are cut off.
size_t without_last_word(std::string_view line) noexcept
{
    size_t end = line.size();
    while (end > 0 && !is_blank(line[end - 1]))
        --end;
    while (end > 0 && is_blank(line[end - 1]))
        --end;
    return end;
}

// True when merging the line again would write the same line: the first merge succeeded
// (a failed one prints its message again), neither text lies in the merged-line buffer that
// the merge rewrites (as cmd_line_info.cmd_str does after a help check), and no trace ran
// between the merges (a trace stream is the one way caller code could run there). Never in a
// build without shortcuts.
bool merge_repeats(bool merged_once, const cli_role_parse_info_t &info) noexcept
{
    if (!kShortcuts || !merged_once || trace_on(CLI_TRACE_BIT_ROLE))
        return false;
    return !points_into(info.cmd_str, g_merged_line) && !points_into(info.help_str, g_merged_line);
}

// Forms in out the line that word would complete and returns its length, or nothing (out
// untouched, the message printed) when the line would be too long.
std::optional<size_t> merge_line(char *out, const char *line, const char *word) noexcept
{
    const std::string_view typed(line != nullptr ? line : "", line != nullptr ? strnlen(line, kMergedMax) : 0);
    const std::string_view entry = text_view(word);

    const size_t kept = without_last_word(typed);
    // A first word of one character is replaced by the entry as well.
    const bool entry_alone = kept <= 1;
    const size_t merged_len = entry_alone ? entry.size() : kept + 1 + entry.size();
    if (typed.size() + entry.size() >= kMergeInputLimit || merged_len > kMergedMax) {
        std::printf("\nExpanded command line too long in merge command line.\n");
        return std::nullopt;
    }
    size_t pos = 0;
    if (!entry_alone) {
        copy_bytes(out, typed.data(), kept);
        pos = kept;
        out[pos++] = ' ';
    }
    copy_bytes(out + pos, entry.data(), entry.size());
    out[merged_len] = '\0';
    return merged_len;
}

}  // namespace
}  // namespace cli

using namespace cli;

int merge_cmd_line(char *out, const char *line, const char *word)
{
    if (out == nullptr)
        return -1;
    return merge_line(out, line, word) ? 0 : -1;
}

int check_help_entry_permission(const cli_role_parse_info_t *info)
{
    ensure_scratch_tables();
    if (info == nullptr)
        return CLI_PERM_DENY;
    // A line that cannot be merged is judged as an empty line.
    const auto merge = [info]() noexcept {
        g_merged_line[0] = '\0';
        return merge_line(g_merged_line, info->cmd_str, info->help_str);
    };
    const std::optional<size_t> merged_len = merge();
    const bool merged_once = merged_len.has_value();
    const char *merged = g_merged_line;

    if (is_exit_cmd({merged, merged_len.value_or(0)}))
        return CLI_PERM_PERMIT;
    const uint32_t static_role = info->static_role;
    // Help entries get no reason text. Between the mode check and the rest of the stage the
    // line is merged once more, in the same way (a line too long is reported again); when
    // that would write the same line, the stage runs in one.
    if (merge_repeats(merged_once, *info)) {
        if (const std::optional<int> decided = static_role_stage(static_role, info->cmd_type, merged, nullptr))
            return *decided;
    } else {
        if (const std::optional<int> refused = state_dependent_stage(static_role, nullptr))
            return *refused;
        merge();
        if (const std::optional<int> decided = static_role_grant_stage(static_role, info->cmd_type, merged, nullptr))
            return *decided;
    }

    const char *fq_cmd = info->fq_cmd != nullptr ? info->fq_cmd : "";
    CLI_TRACE_ROLE("\nCheck help entry for merged cmd: '%s', fq cmd: '%s'\n", merged, fq_cmd);
    // Help entries are judged without scopes: cmd_attr_info names none (as between checks).
    reset_scope_table(cmd_attr_info);
    reset_cmd_line_info();
    set_cmd_line_info(merged, fq_cmd, info->cmd_type, 0, static_role);
    return check_role_list_permission() == CLI_PERM_PERMIT ? CLI_PERM_PERMIT : CLI_PERM_DENY;
}
