// The rule pattern matcher: one step against one step, and a whole pattern against a
// command already cut into steps. Both work on views and allocate nothing, so a caller that
// checks many patterns against one command may cut the command once.
#pragma once

#include <string_view>

#include "cli_system/match.h"
#include "match/eval_scope.hpp"
#include "match/steps.hpp"
#include "match/token.hpp"

namespace cli {

// A character that begins a word token wherever it stands first in a step: a word character
// that is neither a step separator nor an end of line ("|", ">", "<CR>").
inline bool opens_word(char c) noexcept
{
    return is_word_char(c) && c != ';' && c != '|' && c != '>' && c != '<';
}

// True when a pattern whose first non-blank character is c certainly fails on the cut's
// first step, which opens with a word: c opens a word, and the command's first word begins
// with another character. In full matching the command word would have to begin with the
// pattern word, in online help one of the two with the other: either way the first
// characters are equal. A pattern that begins with a configure command (whose first letter
// is configure_initial) has the configuration step "config ..." as its first step instead,
// which fails the same way unless the command's first word begins with 'c'.
inline bool first_char_fails(char c, const CutCommand &cmd) noexcept
{
    return cmd.first_char != '\0' && c != cmd.first_char && (cmd.first_char != 'c' || c != cmd.configure_initial) &&
           opens_word(c);
}

// first_char_fails for a pattern text (of size characters at most, ending at a NUL).
inline bool pattern_fails_on_first_char(const char *text, size_t size, const CutCommand &cmd) noexcept
{
    size_t pos = 0;
    while (pos < size && is_blank(text[pos]))
        ++pos;
    return pos < size && first_char_fails(text[pos], cmd);
}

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
