// The early refusals of the matcher: tests that tell, from a few bytes, that a pattern
// certainly gives 0 (no match) against the command cut once for a rule evaluation
// (CutCommand), so that it need not be matched step by step. Each either refuses or
// "decides nothing", in which case the pattern is matched in full; none ever refuses a
// pattern that a match would not refuse, and none changes anything a match leaves behind.
//
// A pattern meets them in this order (probe_refuses, then cut_pattern_status_past_first_char):
//  1. a command without steps: every pattern fails;
//  2. the first byte, against the first-pass set: a pattern whose first word begins with
//     another character than the command's first word fails (first_char_fails);
//  3. the first step's probe, for a pattern that cannot open with a configure command:
//     where the pattern's bytes first differ from the probe tells whether its first word
//     fails (probe_refuses_words); in online help a pattern word that goes on past a whole
//     command word fits it, and the next pair of words is compared (help_tail_refuses);
//  4. for a pattern opening with "config t ;" or "config s ;": the configuration step's
//     status (kept with the cut; one already known to be 0 refuses inline, before any
//     call), then the second step's probe (3 and 4 serve disjoint patterns: 4 is tried
//     first);
//  5. for the rest, the cheap tests: the first character, then the second word when the
//     quick words are armed (second_word_refuses);
//  6. the first words read from the pattern's own text, pair by pair against the command
//     step's words (step_words_may_fit, pattern_may_match); a pattern that opens with a
//     known configure command is judged on the configuration step's status and then its
//     second step. (A pattern held in a field, which the probes have seen, goes straight to
//     the step-by-step match, where each step not read in one pass meets step_words_may_fit.)
// A feature's entries use them in one more way: once the feature's first pattern entry has
// been counted and the status is 0, an entry refused here is skipped altogether; entries of
// a common configure form are then first asked of the quick refusal (feature_refusal.hpp),
// which makes tests 1, 2 and 4 inline and refuses nothing that these do not. An
// access-scope rule's pattern meets steps 1 to 4 before it is built (scope_refusal.hpp).
//
// Terms:
//  - lead words: the words a command step opens with, up to 16 (LeadWords); "whole" when
//    the step holds nothing else;
//  - probe: the lead words joined by single blanks into 32 bytes (WordProbe); "complete"
//    when every lead word fits whole, else it was cut at 32 bytes, possibly inside a word;
//    its blank mask marks the joining blanks, its start mask the first byte of each word;
//  - first-pass set: the 256-bit set of first characters that are not refused on the
//    command's first word (blanks, characters that open no word, the command's first
//    character and, when that is 'c', the keyword "configure"'s first letter);
//  - quick words: the command's first two words, armed in full matching only, when the
//    first may begin no configure command; online help reads a pattern's word on past an
//    abbreviated command word, so the test would refuse what help shows;
//  - configure forms, the configuration step: see config_keyword.hpp and steps.hpp.
// The memos kept with the cut (cut_command.hpp: configuration step, later steps, the prefix
// memo of the bytes before the step at which the last pattern failed) and across a
// feature's or group's rules (feature_memo.hpp) are not refusals: they give the status a
// match would work out again.
//
// With CLI_NO_SHORTCUTS (shortcuts.hpp) every test here decides nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <string_view>

#include "cli_system/match.h"
#include "match/config_keyword.hpp"
#include "match/cut_command.hpp"
#include "match/shortcuts.hpp"
#include "match/token.hpp"

namespace cli {

// Fills what the refusals read of a fresh cut: first_char, configure_initial, the quick
// words and the first-pass set. Reads the first step's words.
void prepare_refusals(CutCommand &c) noexcept;

// The first character of a pattern: its first non-blank one within limit characters, or a
// blank when there is none (nothing is refused on a blank).
inline char pattern_initial(const char *text, size_t limit) noexcept
{
    size_t pos = 0;
    while (pos < limit && is_blank(text[pos]))
        ++pos;
    return pos < limit ? text[pos] : ' ';
}

// 2. True when a pattern whose first character is c certainly fails on the cut's first
// step, which opens with a word: c opens a word, and the command's first word begins with
// another character. In full matching the command word would have to begin with the
// pattern word, in online help one of the two with the other: either way the first
// characters are equal. A pattern that begins with a configure command (whose first letter
// is configure_initial) has the configuration step "config ..." as its first step instead,
// which fails the same way unless the command's first word begins with 'c'.
inline bool first_char_fails(char c, const CutCommand &cmd) noexcept
{
    if constexpr (!kShortcuts)
        return false;
    return cmd.first_char != '\0' && c != cmd.first_char && (cmd.first_char != 'c' || c != cmd.configure_initial) &&
           opens_word(c);
}

// first_char_fails for a pattern text (of size characters at most, ending at a NUL).
inline bool pattern_fails_on_first_char(const char *text, size_t size, const CutCommand &cmd) noexcept
{
    return first_char_fails(pattern_initial(text, size), cmd);
}

// 5. True when a pattern held in a field of size characters (ending at a NUL) certainly
// gives 0 against the cut with the quick words armed: it begins (with no blank) with the
// command's first word and a blank, then blanks, then a word that the command's second word
// does not begin with. (That first word begins no configure command, so the pattern's first
// step is compared word by word, and in full matching a pattern word that differs from the
// command word before its own end, or goes on past it, ends the step.)
inline bool second_word_refuses(const char *field, size_t size, const CutCommand &cmd) noexcept
{
    if (!kShortcuts || !cmd.quick)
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

// probe_refuses_words in online help past a difference at a joining blank d where the
// pattern word goes on: that word begins with the command word before the blank, so it
// fits, and the pattern's next word is compared with the command's next one in the same
// way, for as long as the probe tells. Reads p within its kProbeSize + 1 characters; p[d] is
// a word character.
CLI_INTERNAL_EXPORT bool help_tail_refuses(const char *p, const WordProbe &probe, uint32_t d) noexcept;

// 3. True when the pattern step whose words begin at p (with kProbeSize + 1 readable
// characters) certainly fails against the command step of the probe. Up to the
// first difference the pattern holds the command's words, one blank apart; there
// - inside a command word, a pattern word that goes on differs from it: no fit, in full
//   matching and in online help alike (where a word must begin a token, it must open one);
// - on the blank after a command word, or past the last one, a pattern word that goes on
//   is longer than the command word: no fit in full matching, which needs the command word
//   to begin with the pattern word; online help reads the pattern word on and compares the
//   next pair of words (help_tail_refuses).
// Anything else, or a probe that is not complete, decides nothing. Not for a pattern's
// first step when its first word may be a configure command.
inline bool probe_refuses_words(const char *p, const WordProbe &probe, bool help) noexcept
{
    if constexpr (!kShortcuts)
        return false;
    const uint32_t d = probe_difference(p, probe);
    const char c = p[d];
    if (d == probe.len)
        return probe.complete && !help && is_word_char(c);
    const uint32_t bit = uint32_t{1} << d;
    if ((probe.blank_mask & bit) == 0)
        return (probe.start_mask & bit) != 0 ? opens_word(c) : is_word_char(c);
    if (help) [[unlikely]]
        return is_word_char(c) && help_tail_refuses(p, probe, d);
    return is_word_char(c);
}

// 5. The tests of one character and of the second word, for a pattern the probes do not
// serve.
inline bool cheap_tests_refuse(const char *field, size_t size, CutCommand &cmd) noexcept
{
    return pattern_fails_on_first_char(field, size, cmd) || second_word_refuses(field, size, cmd);
}

// 4. worked out once for all the patterns of a common configure form (form) held in fields
// of field_size bytes: RefuseAll when the configuration step fails; ByProbe when the
// command's second step has a probe, which then meets each pattern's second step; Undecided
// when the form or the field leaves no room for that probe, or there is none.
struct ConfigFormJudgement {
    enum Kind : uint8_t { Undecided, RefuseAll, ByProbe };
    Kind kind;
    const WordProbe *probe;  // the second step's probe, for ByProbe
};
[[gnu::always_inline]] inline ConfigFormJudgement judge_config_form(CutCommand &cmd,
                                                                    const std::optional<KnownConfigure> &form,
                                                                    size_t field_size) noexcept
{
    // The room also holds the second step after one blank, read without a bound.
    if (!form.has_value() || form->length + kProbeSize + 8 > field_size)
        return {ConfigFormJudgement::Undecided, nullptr};
    if (config_step_status(cmd, form->mode, cmd.match_type) == CLI_MATCH_NONE)
        return {ConfigFormJudgement::RefuseAll, nullptr};
    if (cmd.steps.count < 2)
        return {ConfigFormJudgement::Undecided, nullptr};
    const WordProbe &probe = cmd.probe(1);
    if (probe.len == 0)
        return {ConfigFormJudgement::Undecided, nullptr};
    return {ConfigFormJudgement::ByProbe, &probe};
}

// 4. for a pattern of a common configure form (form, with room for the second step's probe
// in its field): the configuration step's status (known: as far as it is known already, -1
// when not, else not 0), then the second step's probe.
CLI_INTERNAL_EXPORT bool config_form_refuses(const char *field, size_t size, CutCommand &cmd,
                                             const KnownConfigure &form, int known) noexcept;

// probe_refuses of a pattern whose first byte has not refused it and that has no common
// configure form with such room: steps 3 and 5.
CLI_INTERNAL_EXPORT bool probe_refuses_past_first_char(const char *field, size_t size, CutCommand &cmd) noexcept;

// Steps 1 to 5 for a pattern held in a field of size characters (ending at a NUL). Reads
// the field only within its size. With SecondProbeInline the second step's probe of a
// common configure form is compared inline once built (for the rule walk, where such
// patterns are many; elsewhere the smaller code is faster).
template <bool SecondProbeInline = false>
inline bool probe_refuses(const char *field, size_t size, CutCommand &cmd) noexcept
{
    if constexpr (!kShortcuts)
        return false;
    if (cmd.steps.count == 0 || (size > 0 && cmd.first_byte_refuses(field[0])))
        return true;
    // 4. A common configure form: a configuration step known to fail refuses without a call
    // (most entries of a feature, against a command of another mode).
    if (size >= kProbeSize + 16 && field[0] == 'c')
        if (const int which = common_config_form({field, size}); which >= 0) {
            const std::optional<KnownConfigure> &form = common_config_known(which);
            if (form.has_value() && form->length + kProbeSize + 8 <= size) {
                const int known = known_config_status(cmd, form->mode, cmd.match_type);
                if (known == CLI_MATCH_NONE)
                    return true;
                // A configuration step known to pass, one blank, and the second step's probe
                // built: the probe is compared inline (what config_form_refuses does).
                const size_t q = form->length;
                if (SecondProbeInline && known > 0 && (cmd.probe_ready & 2u) != 0 && cmd.steps.count >= 2 && is_blank(field[q]) &&
                    !is_blank(field[q + 1]) && cmd.probes[1].len != 0)
                    return probe_refuses_words(field + q + 1, cmd.probes[1], cmd.match_type == CLI_MATCH_TYPE_HELP);
                return config_form_refuses(field, size, cmd, *form, known);
            }
        }
    // Most patterns left are judged by the first step's probe, once it has been built.
    if (size >= kProbeSize + 16 && (cmd.probe_ready & 1u) != 0 && cmd.probes[0].len != 0 &&
        !may_open_with_configure(field))
        return probe_refuses_words(field, cmd.probes[0], cmd.match_type == CLI_MATCH_TYPE_HELP);
    return probe_refuses_past_first_char(field, size, cmd);
}

// 6. The words of a pattern step from pos on, read straight from the text as the token
// reader would read them, against the words the command step opens with: false when a pair
// cannot fit, which ends match_step of the step with no match; true when the step must be
// compared in full (a token other than a plain word, or the command's words run out). With
// first_step, a first word that may be a configure command (to become the configuration
// step) decides nothing. The text may be a whole field: reading stops at its NUL.
//
// Each pair is compared as match_step compares two words: in full matching the command word
// must begin with the pattern word; in online help the pattern word must begin with the
// command word, failing which a shorter pattern word that the command word begins with
// leaves the answer to the token after it. The pattern word is compared as it is read.
[[gnu::always_inline]] inline bool step_words_may_fit(std::string_view text, size_t pos, const LeadWords &cmd_lead,
                                                      int match_type, bool first_step) noexcept
{
    if constexpr (!kShortcuts)
        return true;
    const char *p = text.data() + pos;
    const char *const end = text.data() + text.size();
    const bool help = match_type == CLI_MATCH_TYPE_HELP;
    for (size_t k = 0; k < cmd_lead.count; ++k) {
        while (p < end && is_blank(*p))
            ++p;
        if (p == end || !opens_word(*p))
            return true;
        if (first_step && k == 0 && (configure_lead() == '\0' || *p == configure_lead()) &&
            word_is_configure(p, end))
            return true;
        // The characters both words share; the command word holds word characters only, so
        // a shared character is one of the pattern word's.
        const std::string_view cw = cmd_lead.words[k];
        const size_t avail = static_cast<size_t>(end - p);
        const size_t n = cw.size() < avail ? cw.size() : avail;
        size_t i = 0;
        while (i < n && p[i] == cw[i])
            ++i;
        if (i < avail && is_word_char(p[i])) {
            // The pattern word goes on: past a difference, or past the whole command word.
            if (!help || i < cw.size())
                return false;
            // The pattern word begins with the command word: read the rest of it.
            while (i < avail && is_word_char(p[i]))
                ++i;
        } else if (help && i < cw.size()) {
            return true;  // a shorter pattern word: the token after it decides
        }
        p += i;
    }
    return true;
}

// 6. False when the pattern certainly gives 0 against the command, seen from the words its
// first steps open with: a first step that fails ends every match with 0. A pattern that
// begins with a known configure command has the configuration step (whose status against
// the command's first step is worked out once) and then its second step.
[[gnu::always_inline]] inline bool pattern_may_match(std::string_view pattern, CutCommand &cmd, int match_type) noexcept
{
    if constexpr (!kShortcuts)
        return true;
    size_t pos = 0;
    while (pos < pattern.size() && is_blank(pattern[pos]))
        ++pos;
    // Every known configure command begins with "conf".
    if (pos + 4 <= pattern.size() && pattern[pos] == 'c' && pattern[pos + 1] == 'o' && pattern[pos + 2] == 'n' &&
        pattern[pos + 3] == 'f')
        if (const auto form = known_configure({pattern.data() + pos, pattern.size() - pos})) {
            if (config_step_status(cmd, form->mode, match_type) == CLI_MATCH_NONE)
                return false;
            return cmd.steps.count < 2 ||
                   step_words_may_fit(pattern, pos + form->length, cmd.lead_words(1), match_type, false);
        }
    return step_words_may_fit(pattern, pos, cmd.lead_words(0), match_type, true);
}

}  // namespace cli
