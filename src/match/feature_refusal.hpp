// The quick refusal of a feature's entries of a common configure form ("config t ;",
// "config s ;"). Against a command whose first word may begin a configure command, such
// entries pass the first-byte test, and probe_refuses judges each on the configuration
// step's status and then on the second step's probe, out of line. A feature holds many such
// entries, and once a pattern has been counted and the status is 0 every one that
// probe_refuses refuses is passed over (refusals.hpp). Most are refused on these tests,
// made here inline with what is worked out once per walk:
//  - a command without steps, or a first byte 'c' outside the cut's first-pass set, refuses
//    every such entry, as in probe_refuses;
//  - the entry opens with the form, with the room probe_refuses asks for;
//  - the configuration step's status (kept with the cut): 0 refuses every entry;
//  - else, where the second step's probe holds a word, an entry whose second step opens
//    with another character, one that opens a word, differs from the probe at its first
//    byte, where probe_refuses_words refuses it.
// It refuses nothing that probe_refuses does not refuse; what it does not refuse is left to
// probe_refuses. With CLI_NO_SHORTCUTS (shortcuts.hpp) it refuses nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "cli_system/catalogue.h"
#include "match/config_keyword.hpp"
#include "match/cut_command.hpp"
#include "match/refusals.hpp"
#include "match/shortcuts.hpp"
#include "match/token.hpp"

namespace cli {

class QuickConfigRefusal {
public:
    // cmd's steps and first-pass set are read here, once: a walk never cuts its command anew.
    explicit QuickConfigRefusal(CutCommand &cmd) noexcept
        : cmd_(cmd), refuses_all_(cmd.steps.count == 0 || cmd.first_byte_refuses('c'))
    {
    }

    // True when probe_refuses certainly refuses the entry text, which begins with 'c'.
    bool refuses(const char (&field)[COMP_TEXT_SIZE]) noexcept
    {
        if constexpr (!kShortcuts)
            return false;
        if (refuses_all_)
            return true;
        const int which = common_config_form({field, sizeof field});
        if (which < 0)
            return false;
        const Verdict verdict = verdict_of(which);
        if (verdict != Verdict::Initial)
            return verdict == Verdict::All;
        // The second step's first character, found as config_form_refuses finds it. Mostly
        // one blank parts it from the configure command, and work_out saw room for it.
        size_t q = length_[which];
        if (field[q] == ' ' && !is_blank(field[q + 1]))
            return second_refused(which, field[q + 1]);
        while (q + kProbeSize + 1 < sizeof field && is_blank(field[q]))
            ++q;
        return q + kProbeSize + 1 <= sizeof field && second_refused(which, field[q]);
    }

private:
    // What the entries of a configure form are refused on.
    enum class Verdict : uint8_t {
        Unknown,  // not worked out yet
        All,      // the configuration step's status is 0: every entry
        Initial,  // a second step opening with another character than initial_
        Nothing,  // nothing is refused here
    };

    // Whether a second step opening with c is refused, under the Initial verdict of form which.
    bool second_refused(int which, char c) const noexcept { return c != initial_[which] && opens_word(c); }

    // The verdict of common configure form which (0 or 1), worked out when first needed.
    Verdict verdict_of(int which) noexcept
    {
        if (verdicts_[which] == Verdict::Unknown)
            verdicts_[which] = work_out(which);
        return verdicts_[which];
    }

    // As probe_refuses and config_form_refuses judge the form: the same configuration step
    // status and second-step probe, both kept with the cut.
    Verdict work_out(int which) noexcept
    {
        const std::optional<KnownConfigure> &known = common_config_known(which);
        const ConfigFormJudgement judged = judge_config_form(cmd_, known, COMP_TEXT_SIZE);
        if (judged.kind != ConfigFormJudgement::ByProbe)
            return judged.kind == ConfigFormJudgement::RefuseAll ? Verdict::All : Verdict::Nothing;
        initial_[which] = judged.probe->text[0];
        length_[which] = static_cast<uint8_t>(known->length);
        return Verdict::Initial;
    }

    CutCommand &cmd_;
    bool refuses_all_;  // no steps, or a first byte 'c' that the cut refuses
    Verdict verdicts_[2] = {Verdict::Unknown, Verdict::Unknown};
    char initial_[2] = {};
    uint8_t length_[2] = {};
};

}  // namespace cli
