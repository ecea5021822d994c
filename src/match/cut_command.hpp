// The command of cmd_line_info as every pattern of one rule evaluation meets it: cut into
// steps once, the words of its steps read when a pattern first needs them, and the
// statuses that many patterns would otherwise work out again (the configuration step's,
// and that of a later pattern step such as "interface *") kept with the cut.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "cli_system/match.h"
#include "match/shortcuts.hpp"
#include "match/steps.hpp"

namespace cli {

inline constexpr size_t kProbeSize = 32;

// The words a command step opens with (its LeadWords), joined by single blanks into one
// text, so that a pattern that opens with the same bytes is compared 16 bytes at a time
// (see refusals.hpp).
struct WordProbe {
    alignas(16) char text[kProbeSize];
    uint32_t len;         // bytes of text in use; 0 when the step opens with no word
    bool complete;        // text holds every lead word whole; else it was cut at kProbeSize
    uint32_t blank_mask;  // bit i: text[i] is a blank joining two words
    uint32_t start_mask;  // bit i: a word begins at text[i]
};

// Joins the lead words into a probe.
CLI_INTERNAL_EXPORT void build_probe(const LeadWords &lead, WordProbe &probe) noexcept;

struct CutCommand {
    int match_type;  // CLI_MATCH_TYPE_HELP in online help, else CLI_MATCH_TYPE_FULL
    bool is_chmode;
    StepViews steps;
    // The first character of the first step's first word, or 0 when that step does not
    // open with a word.
    char first_char;
    // The first letter of the keyword "configure" (configure_initial()).
    char configure_initial;
    // In full matching, with a first step that opens with two words the first of which
    // opens a word and may begin no configure command: those two words (see
    // second_word_refuses).
    bool quick;
    std::string_view quick_first, quick_second;
    // Bit i: lead[i] has been read. Most patterns fail on the first step, so the words of
    // the others are read when a pattern first gets that far.
    uint32_t lead_ready;
    std::array<LeadWords, CMD_ELEM_MAX> lead{};
    // match_step of each configuration step text ("config t", "config sync", "config s",
    // by mode 1 to 3) against the first step, for full and online-help matching; -1 until
    // worked out. Patterns that begin with a configure command all compare these texts.
    int config_status[3][2];

    // The twin: the cut of the same command that holds the same text for every step but
    // perhaps the last (the other strip_no), whose words are then read only once; or null.
    CutCommand *twin;
    // The peer: the other cut of the same command, either way round; a configuration-step
    // status either works out serves both when their first steps are the same text.
    CutCommand *peer;

    // The first-byte refusals, one byte per character: non-zero for a character c such that
    // a pattern whose first character is c is refused on it (first_char_fails); blanks and
    // every character that opens no word pass. A byte rather than a bit per character: the
    // test is one load and compare, made for nearly every pattern of a check.
    std::array<uint8_t, 256> first_refused;
    bool first_byte_refuses(char c) const noexcept
    {
        return first_refused[static_cast<unsigned char>(c)] != 0;
    }

    // For steps 1 to kStepMemos of the command, the status of the last pattern step compared
    // with it, by the pattern step's text: patterns of one feature often share such a step
    // ("interface *").
    struct StepMemo {
        bool valid;
        uint8_t len;
        int8_t match_type;
        int8_t status;
        char text[28];
    };
    static constexpr size_t kStepMemos = 2;
    std::array<StepMemo, kStepMemos> step_memo;

    // The pattern bytes before the step at which the last pattern that failed there (its
    // third step or a later one) did so: a pattern that opens with the same bytes gives its
    // earlier steps the same statuses, none of them 0, so its own step there is compared
    // first, and a 0 there ends the match. Patterns of one feature often share such a
    // start ("config t ; interface * ;").
    struct PrefixMemo {
        bool valid;
        int8_t match_type;
        uint8_t step;  // the index of the step that failed
        uint8_t len;   // bytes of text: the resume point of that step (PatternStepReader)
        char text[64];
    };
    PrefixMemo prefix_memo;

    // Probes of the kept steps, built when a pattern first needs one; bit i of probe_ready:
    // probes[i] has been built.
    uint32_t probe_ready;
    WordProbe probes[CMD_ELEM_MAX];

    // The twin holds step i as the same text (the same view of the command).
    [[gnu::always_inline]] bool twin_shares_step(size_t i) const noexcept
    {
        return kShortcuts && twin != nullptr && twin->steps.steps[i].data() == steps.steps[i].data() &&
               twin->steps.steps[i].size() == steps.steps[i].size();
    }

    // The probe of step i (the step must be kept).
    const WordProbe &probe(size_t i) noexcept
    {
        if ((probe_ready & (uint32_t{1} << i)) == 0) {
            // The same text as the twin's step: its probe, built once, is copied.
            if (twin_shares_step(i))
                probes[i] = twin->probe(i);
            else
                build_probe(lead_words(i), probes[i]);
            probe_ready |= uint32_t{1} << i;
        }
        return probes[i];
    }

    // The words kept step i opens with.
    const LeadWords &lead_words(size_t i) noexcept
    {
        if ((lead_ready & (uint32_t{1} << i)) == 0) {
            // The same text as the twin's step: its words, read once, are copied once.
            if (twin_shares_step(i))
                lead[i] = twin->lead_words(i);
            else
                read_lead_words(steps.steps[i], lead[i]);
            lead_ready |= uint32_t{1} << i;
        }
        return lead[i];
    }
};
static_assert(CMD_ELEM_MAX <= 32, "lead_ready holds a bit per kept step");

// Cuts the command of cmd_line_info, fq, into cuts[0] (as it is) and cuts[1] (with a
// leading "no " of the last step dropped), twins and peers of each other. False when the
// command has no such "no " to drop: cuts[1] is then left as it was, and cuts[0] serves
// the matches of either kind (both cuts would hold the same steps).
bool cut_both(const char *fq, CutCommand (&cuts)[2]) noexcept;

// match_step of the configuration step of mode (config_step_text) against the cut's first
// step.
CLI_INTERNAL_EXPORT int first_config_step_status(uint32_t mode, CutCommand &cmd, int match_type) noexcept;

// The slot of config_status for a configure command's mode (1 to 3) and a match type.
inline int &config_status_slot(CutCommand &cmd, uint32_t mode, int match_type) noexcept
{
    const size_t m = mode >= 1 && mode <= 3 ? mode - 1 : 0;
    return cmd.config_status[m][match_type == CLI_MATCH_TYPE_HELP ? 1 : 0];
}

// The configuration step's status as far as it has been worked out in this evaluation: -1
// when it has not (always, without shortcuts).
inline int known_config_status(CutCommand &cmd, uint32_t mode, int match_type) noexcept
{
    return kShortcuts ? config_status_slot(cmd, mode, match_type) : -1;
}

// first_config_step_status of a configure command (mode 1 to 3), worked out once per
// evaluation.
inline int config_step_status(CutCommand &cmd, uint32_t mode, int match_type) noexcept
{
    if constexpr (!kShortcuts)
        return first_config_step_status(mode, cmd, match_type);
    const size_t m = mode >= 1 && mode <= 3 ? mode - 1 : 0;
    const size_t h = match_type == CLI_MATCH_TYPE_HELP ? 1 : 0;
    int &known = config_status_slot(cmd, mode, match_type);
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

// match_steps for a pattern cut step by step as the comparison goes on, stopping at the
// first step that fails.
int match_pattern_lazily(std::string_view pattern, CutCommand &cmd, int match_type, bool is_chmode) noexcept;

// The status of a pattern held in a text field of size characters (ending at a NUL)
// against the cut (the caller has counted the match with note_pattern_matched).
CLI_INTERNAL_EXPORT int cut_pattern_status(const char *field, size_t size, CutCommand &cmd) noexcept;
// cut_pattern_status of a pattern that probe_refuses has not refused.
int cut_pattern_status_past_first_char(const char *field, size_t size, CutCommand &cmd) noexcept;

}  // namespace cli
