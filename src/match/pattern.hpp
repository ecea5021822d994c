// The rule pattern matcher: one step against one step, and a whole pattern against a
// command already cut into steps. Both work on views and allocate nothing, so a caller that
// checks many patterns against one command may cut the command once.
#pragma once

#include <string_view>

#include "cli_system/match.h"
#include "match/steps.hpp"

namespace cli {

// Status 0, 1 or 2 of a pattern step against a command step; match_type
// CLI_MATCH_TYPE_HELP selects online-help matching, any other value full matching.
int match_step(std::string_view pattern_step, std::string_view cmd_step, int match_type) noexcept;

// Status 0 to 3 of a pattern (its text and its steps) against a command's steps.
int match_steps(std::string_view pattern, const StepViews &pattern_steps, const StepViews &cmd_steps,
                int match_type, bool is_chmode) noexcept;

}  // namespace cli
