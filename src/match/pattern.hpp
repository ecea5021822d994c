// The rule pattern matcher: one step against one step, and a whole pattern against a
// command already cut into steps. Both work on views and allocate nothing, so a caller that
// checks many patterns against one command may cut the command once.
#pragma once

#include <string_view>

#include "cli_system/match.h"
#include "match/eval_scope.hpp"
#include "match/steps.hpp"

namespace cli {

// Status 0, 1 or 2 of a pattern step against a command step; match_type
// CLI_MATCH_TYPE_HELP selects online-help matching, any other value full matching.
int match_step(std::string_view pattern_step, std::string_view cmd_step, int match_type) noexcept;

// Status 0 to 3 of a pattern (its text and its steps) against a command's steps.
int match_steps(std::string_view pattern, const StepViews &pattern_steps, const StepViews &cmd_steps,
                int match_type, bool is_chmode) noexcept;

// match_steps for a pattern cut step by step as the comparison goes on, stopping at the
// first step that fails.
int match_pattern_lazily(std::string_view pattern, CutCommand &cmd, int match_type, bool is_chmode) noexcept;

// match_rule_pattern on a view of the pattern: the status 0 to 3 of the pattern against the
// command of cmd_line_info, whose element list it rewrites.
int match_pattern(std::string_view pattern, bool strip_no) noexcept;
// The same for a pattern held in a text field of the given size that holds its NUL.
int match_pattern_field(const char *field, size_t size, bool strip_no) noexcept;
// The status of a pattern held in such a field against the scope's cut of the command (the
// caller has counted the match with note_pattern_matched).
int cut_pattern_status(const char *field, size_t size, CutCommand &cmd) noexcept;

}  // namespace cli
