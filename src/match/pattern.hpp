// The rule pattern matcher: one step against one step, and a whole pattern against a
// command already cut into steps. Both work on views and allocate nothing, so a caller that
// checks many patterns against one command may cut the command once.
#pragma once

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <optional>
#include <string_view>

#include "cli_system/match.h"
#include "match/config_keyword.hpp"
#include "match/eval_scope.hpp"
#include "match/steps.hpp"
#include "match/token.hpp"

namespace cli {

// A character that begins a word token wherever it stands first in a step: a word character
// that is neither a step separator nor an end of line ("|", ">", "<CR>").
constexpr bool opens_word(char c) noexcept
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

// True when a pattern held in a field of size characters (ending at a NUL) certainly gives
// 0 against the cut with quick set: it begins (with no blank) with the command's first word
// and a blank, then blanks, then a word that the command's second word does not begin with.
// (That first word is no configure command and begins no configure command, so the pattern's
// first step is compared word by word, and in full matching a pattern word that differs
// from the command word before its own end, or goes on past it, ends the step.) False
// decides nothing.
inline bool second_word_refuses(const char *field, size_t size, const CutCommand &cmd) noexcept
{
    if (!cmd.quick)
        return false;
    const std::string_view w0 = cmd.quick_first;
    if (w0.size() + 2 > size)
        return false;
    for (size_t i = 0; i < w0.size(); ++i)
        if (field[i] != w0[i])
            return false;
    size_t q = w0.size();
    if (!is_blank(field[q]))
        return false;
    while (q < size && is_blank(field[q]))
        ++q;
    if (q == size || !opens_word(field[q]))
        return false;
    const char *p = field + q;
    const size_t avail = size - q;
    const std::string_view w1 = cmd.quick_second;
    const size_t n = w1.size() < avail ? w1.size() : avail;
    size_t i = 0;
    while (i < n && p[i] == w1[i])
        ++i;
    return i < avail && is_word_char(p[i]);
}

// match_step of the configuration step of mode (config_step_text) against the cut's first
// step.
int first_config_step_status(uint32_t mode, CutCommand &cmd, int match_type) noexcept;

// match_step against a command step that holds nothing but the given words (lead.whole),
// without tracing.
CLI_INTERNAL_EXPORT int match_step_words(std::string_view pattern_step, const LeadWords &lead, int match_type) noexcept;

// match_step of the configuration step of a configure command (mode 1 to 3) against the
// command's first step, worked out once per evaluation.
inline int config_step_status(CutCommand &cmd, uint32_t mode, int match_type) noexcept
{
    const size_t m = mode >= 1 && mode <= 3 ? mode - 1 : 0;
    const size_t h = match_type == CLI_MATCH_TYPE_HELP ? 1 : 0;
    int &known = cmd.config_status[m][h];
    if (known < 0) {
        // The other cut's first step is mostly the same text: its status serves both.
        const CutCommand *peer = cmd.peer;
        if (peer != nullptr && peer->config_status[m][h] >= 0 && peer->steps.steps[0].data() == cmd.steps.steps[0].data() &&
            peer->steps.steps[0].size() == cmd.steps.steps[0].size())
            known = peer->config_status[m][h];
        else
            known = first_config_step_status(mode, cmd, match_type);
    }
    return known;
}

// Where the bytes at p first differ from the probe's text, at most probe.len. p must have
// kProbeSize readable characters.
inline uint32_t probe_difference(const char *p, const WordProbe &probe) noexcept
{
#if defined(__SSE2__)
    const __m128i *q = reinterpret_cast<const __m128i *>(probe.text);
    const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16));
    const auto lo = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a0, _mm_load_si128(q))));
    const auto hi = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a1, _mm_load_si128(q + 1))));
    const uint64_t differ = uint64_t{~(lo | (hi << 16))} | (uint64_t{1} << probe.len);
    return static_cast<uint32_t>(__builtin_ctzll(differ));
#else
    uint32_t d = 0;
    while (d < probe.len && p[d] == probe.text[d])
        ++d;
    return d;
#endif
}

// step_words_may_fit, decided from the probe of the command step: true when the pattern
// step whose words begin at p (with kProbeSize + 1 readable characters) certainly fails.
// Up to the first difference the pattern holds the command's words, one blank apart; there
// - inside a command word, a pattern word that goes on differs from it: no fit, in full
//   matching and in online help alike (where a word must begin a token, it must open one);
// - on the blank after a command word, or past the last one, a pattern word that goes on
//   is longer than the command word: no fit in full matching, which needs the command word
//   to begin with the pattern word (online help reads the pattern word on).
// Anything else, or a probe cut short, decides nothing. Not for a pattern's first step
// when its first word may be a configure command.
inline bool probe_refuses_words(const char *p, const WordProbe &probe, bool help) noexcept
{
    const uint32_t d = probe_difference(p, probe);
    const char c = p[d];
    if (d == probe.len)
        return probe.complete && !help && is_word_char(c);
    const uint32_t bit = uint32_t{1} << d;
    if ((probe.blank_mask & bit) != 0)
        return !help && is_word_char(c);
    return (probe.start_mask & bit) != 0 ? opens_word(c) : is_word_char(c);
}

// The tests of one character and of the second word, for a pattern the probes do not
// serve.
inline bool cheap_tests_refuse(const char *field, size_t size, CutCommand &cmd) noexcept
{
    return pattern_fails_on_first_char(field, size, cmd) || second_word_refuses(field, size, cmd);
}

// probe_refuses of a pattern whose first character has not refused it.
bool probe_refuses_past_first_char(const char *field, size_t size, CutCommand &cmd) noexcept;

// A pattern (in a field of two characters at least) whose first word may be a configure
// command: a form of "configure" (every form begins with the shortest one's first two
// characters, as word_is_configure tests), or a text that begins with "conf". Its first step
// is then the configuration step, which the first step's probe cannot judge.
inline bool may_open_with_configure(const char *field) noexcept
{
    const char lead = configure_lead();
    const char second = keyword_expansion_table[KEYWORD_ID_CONFIGURE].abbreviation[1];
    return lead == '\0' || (field[0] == lead && (second == '\0' || field[1] == second)) ||
           (field[0] == 'c' && field[1] == 'o');
}

// True when a pattern held in a field of size characters (ending at a NUL) certainly gives
// 0 against the cut, as cut_pattern_status_past_first_char would find; false decides
// nothing. Reads the field only within its size and changes nothing a match leaves behind.
// Most patterns are refused on their first character, the rest on their first words.
inline bool probe_refuses(const char *field, size_t size, CutCommand &cmd) noexcept
{
    if (cmd.steps.count == 0 || (size > 0 && cmd.first_byte_refuses(field[0])))
        return true;
    // Most patterns left are judged by the first step's probe, once it has been built.
    if (size >= kProbeSize + 16 && (cmd.probe_ready & 1u) != 0 && cmd.probes[0].len != 0 &&
        !may_open_with_configure(field))
        return probe_refuses_words(field, cmd.probes[0], cmd.match_type == CLI_MATCH_TYPE_HELP);
    return probe_refuses_past_first_char(field, size, cmd);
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
// cut_pattern_status of a pattern that probe_refuses has not refused.
int cut_pattern_status_past_first_char(const char *field, size_t size, CutCommand &cmd) noexcept;

}  // namespace cli
