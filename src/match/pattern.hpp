// The rule pattern matcher: one step against one step, and a whole pattern against a
// command cut into steps. Both work on views and allocate nothing. A pattern matched while
// a rule evaluation shares its cut of the command (eval_scope.hpp) is matched against that
// cut (cut_command.hpp); otherwise the command is cut for the match.
#pragma once

#include <string_view>

#include "cli_system/match.h"
#include "common/util.hpp"
#include "match/steps.hpp"

namespace cli {

// Status 0, 1 or 2 of a pattern step against a command step; match_type
// CLI_MATCH_TYPE_HELP selects online-help matching, any other value full matching.
int match_step(std::string_view pattern_step, std::string_view cmd_step, int match_type) noexcept;

// match_step of a pattern step made of plain words and wildcards (each word opening with a
// character that opens a word, each wildcard followed by such a word or the end) against a
// command step that holds nothing but the given words (lead.whole), read in one pass; -1
// for any other pattern step (and always without shortcuts), which match_step_words then
// compares token by token.
CLI_INTERNAL_EXPORT int plain_step_status(std::string_view pattern_step, const LeadWords &lead,
                                          int match_type) noexcept;

// match_step against a command step that holds nothing but the given words (lead.whole),
// without tracing.
CLI_INTERNAL_EXPORT int match_step_words(std::string_view pattern_step, const LeadWords &lead, int match_type) noexcept;

// The status after the steps were compared: i steps matched with the given status, the
// pattern having pat_count steps. A pattern naming a sub-mode covers the commands inside
// it, a trailing ";" confines it to its own steps, a command may lead into a pattern's mode
// path.
int filter_status(std::string_view pattern, size_t pat_count, const StepViews &cmd, size_t i, int status,
                  int match_type, bool is_chmode) noexcept;

// Status 0 to 3 of a pattern (its text and its steps) against a command's steps.
int match_steps(std::string_view pattern, const StepViews &pattern_steps, const StepViews &cmd_steps,
                int match_type, bool is_chmode) noexcept;

// match_rule_pattern on a view of the pattern: the status 0 to 3 of the pattern against the
// command of cmd_line_info, whose element list it rewrites.
int match_pattern(std::string_view pattern, bool strip_no) noexcept;
// The same for a pattern held in a text field of the given size that holds its NUL.
int match_pattern_field(const char *field, size_t size, bool strip_no) noexcept;

}  // namespace cli
