// What the matches of one rule evaluation share: the command of cmd_line_info cut into steps
// once rather than for every pattern, and the status each feature and feature group gave
// the first time it was matched. Every rule of every role is matched against the same
// command, so within one evaluation neither changes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "cli_system/match.h"
#include "cli_system/role.h"
#include "common/trace.hpp"
#include "common/util.hpp"
#include "match/steps.hpp"

namespace cli {

inline constexpr size_t kLeadWordsMax = 16;

// The tokens a command step opens with, for as long as they are words (at most
// kLeadWordsMax of them).
struct LeadWords {
    std::array<std::string_view, kLeadWordsMax> words{};
    size_t count = 0;
    bool whole = false;  // the step holds these words and nothing else
};

// Reads the words a step opens with.
CLI_INTERNAL_EXPORT void read_lead_words(std::string_view step, LeadWords &lead) noexcept;

inline constexpr size_t kProbeSize = 32;

// The words a command step opens with (its LeadWords), joined by single blanks into one
// text, so that a pattern that opens with the same bytes is compared 16 bytes at a time:
// where the two first differ tells which word of the command the pattern's word failed on,
// and how (probe_refuses).
struct WordProbe {
    alignas(16) char text[kProbeSize];
    uint32_t len;         // bytes of text in use; 0 when the step opens with no word
    bool complete;        // text holds every lead word whole; else it was cut at kProbeSize
    uint32_t blank_mask;  // bit i: text[i] is a blank joining two words
    uint32_t start_mask;  // bit i: a word begins at text[i]
};

// Joins the lead words into a probe.
void build_probe(const LeadWords &lead, WordProbe &probe) noexcept;

// The command as every pattern of one evaluation meets it.
struct CutCommand {
    int match_type;  // CLI_MATCH_TYPE_HELP in online help, else CLI_MATCH_TYPE_FULL
    bool is_chmode;
    StepViews steps;
    // The first character of the first step's first word, or 0 when that step does not
    // open with a word: a pattern whose first word begins with another character (and is
    // no configure command) fails on its first step.
    char first_char;
    // The first letter of every form of "configure" (configure_initial()).
    char configure_initial;
    // In full matching, with a first step that opens with two words the first of which
    // opens a word and is no configure command (nor begins with "conf"): those two words.
    // A pattern that begins with the first word and a blank is then refused on its second
    // word as step_words_may_fit would refuse it (second_word_refuses).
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

    // The cut of the same command that holds the same text for every step but perhaps the
    // last (the other strip_no), whose words are then read only once; or null.
    CutCommand *twin;
    // The other cut of the same command, either way round: a configuration-step status
    // either works out serves both when their first steps are the same text.
    CutCommand *peer;

    // Bit c (of 256): a pattern whose first character is c is not refused on it
    // (first_char_fails); blanks and every character that opens no word pass.
    std::array<uint64_t, 4> first_pass;
    bool first_byte_refuses(char c) const noexcept
    {
        const auto u = static_cast<unsigned char>(c);
        return ((first_pass[u >> 6] >> (u & 63)) & 1) == 0;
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

    // Probes of the first two steps; bit i of probe_ready: probes[i] has been built.
    uint32_t probe_ready;
    WordProbe probes[2];

    // The probe of step i (0 or 1; the step must be kept).
    const WordProbe &probe(size_t i) noexcept
    {
        if ((probe_ready & (uint32_t{1} << i)) == 0) {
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
            if (twin != nullptr && twin->steps.steps[i].data() == steps.steps[i].data() &&
                twin->steps.steps[i].size() == steps.steps[i].size())
                lead[i] = twin->lead_words(i);
            else
                read_lead_words(steps.steps[i], lead[i]);
            lead_ready |= uint32_t{1} << i;
        }
        return lead[i];
    }
};
static_assert(CMD_ELEM_MAX <= 32, "lead_ready holds a bit per kept step");

// While one is alive, the matches of one rule evaluation share its state. Everything a match
// leaves behind comes out as match-by-match evaluation leaves it:
// - the element list cmd_line_info.cmd_elems, which every pattern match rewrites, is written
//   when the scope ends, with the steps of the last match (whose strip_no decides whether
//   the last step keeps a leading "no ");
// - the library's access-scope conversion entry (role_convert_to_ruk_rule) is written when
//   the scope ends, from the last access-scope rule matched.
// The shared state is used only while tracing is off (a traced match cuts, looks up and
// traces as always) and while cmd_line_info still names the command the scope began with.
// A scope inside another does nothing.
class CLI_INTERNAL_EXPORT RuleEvalScope {
public:
    RuleEvalScope() noexcept;
    ~RuleEvalScope();
    RuleEvalScope(const RuleEvalScope &) = delete;
    RuleEvalScope &operator=(const RuleEvalScope &) = delete;

private:
    bool owner_ = false;
};

// cmd_line_info is being set for another command (reset_cmd_line_info, set_cmd_line_info):
// what the matches so far owe is written now, and nothing is shared any more until the scope
// ends.
void command_changed() noexcept;

// True while a scope's shared state applies.
bool eval_scope_applies() noexcept;

namespace detail {
// What a served match changes, kept where the inline scoped_command reaches it.
struct ServedState {
    const char *fq;     // the command the scope has cut, while its cuts apply; else null
    CutCommand *cuts;   // [0] as cut, [1] with a leading "no " of the last step dropped
    int last_strip;     // strip_no of the last match served, -1 when none is owed
    bool unstripped_served;  // a match with strip_no 0 was served since the last store
    uint32_t served;
};
extern ServedState g_served;

inline void note_served(ServedState &s, int strip) noexcept
{
    s.last_strip = strip;
    if (strip == 0)
        s.unstripped_served = true;
    ++s.served;
}
}  // namespace detail

CutCommand *scoped_command_slow(bool strip_no) noexcept;

// The command of cmd_line_info for a pattern match with strip_no, from the scope's cut; null
// when no scope applies, and the caller cuts and stores the steps itself. A caller that got
// the cut must not store it: the scope does.
inline CutCommand *scoped_command(bool strip_no) noexcept
{
    detail::ServedState &s = detail::g_served;
    if (s.fq != nullptr && s.fq == cmd_line_info.fq_cmd && !trace_on(CLI_TRACE_BIT_ROLE)) {
        const int strip = strip_no ? 1 : 0;
        detail::note_served(s, strip);
        return &s.cuts[strip];
    }
    return scoped_command_slow(strip_no);
}

// The scope's cut without counting a pattern match: for a caller that matches several
// patterns with the same strip_no and calls note_pattern_matched before the first.
CutCommand *peek_scoped_command(bool strip_no) noexcept;
void note_pattern_matched(bool strip_no) noexcept;

// keyword_match while a scope applies: the keyword and the help-verb status of the command
// are read once.
int scoped_keyword_match(const char *word) noexcept;

// A pattern match that stored the element list itself: the scope has nothing to write.
void cmd_elems_stored() noexcept;

// How many pattern matches the scope has served so far: a feature whose matching changed it
// has matched patterns.
uint32_t patterns_served() noexcept;

// The access-scope rule whose conversion the scope writes when it ends.
void defer_ruk_conversion(const rule_entry_t *rule) noexcept;
// A conversion entry written now: nothing deferred is owed any more.
void ruk_conversion_written() noexcept;

// ---- features and feature groups by name ----

enum class MemoKind : uint8_t { Feature, Group };

// The status remembered for the name while a scope applies, or nothing. A hit stands for
// the whole match it remembers, including the patterns matched on the way (all with
// strip_no 1, as features match). name is the view of the rule text field that holds it.
std::optional<int> memo_find_field(MemoKind kind, const char (&field)[ROLE_RULE_STR_SIZE], std::string_view name) noexcept;
// Remembers the status of a feature or group whose match printed nothing. Without room, or
// without a scope, nothing is remembered.
void memo_store(MemoKind kind, std::string_view name, int status, bool matched_patterns) noexcept;

}  // namespace cli
