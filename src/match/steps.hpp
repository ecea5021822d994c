// A fully qualified command or a rule pattern cut into the steps of its mode path, as views
// of the original text: nothing is copied and no step is cut. Only the first CMD_ELEM_MAX
// steps are kept; count still tells how many there were.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "cli_system/match.h"
#include "common/util.hpp"

namespace cli {

struct StepViews {
    std::array<std::string_view, CMD_ELEM_MAX> steps{};
    size_t count = 0;  // steps found, possibly more than are kept
    // CLI_CONFIG_MODE_* when the first step is the configuration step split_fq_steps made
    // of the mode steps (config_step_text of that mode), else 0.
    uint32_t config_mode = 0;

    void push(std::string_view step) noexcept
    {
        if (count < steps.size())
            steps[count] = step;
        ++count;
    }
    size_t kept() const noexcept { return count < steps.size() ? count : steps.size(); }
    bool overflow() const noexcept { return count > steps.size(); }
};

// With strip_no: a leading "no " of the last step dropped, when that step is kept.
void drop_leading_no(StepViews &steps) noexcept;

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

// The mode of the configuration step of a command in configuration mode: "config sync" in
// a configuration-sync or switch-profile session or with g_cli_ignore_ssn, otherwise
// "config s" in config-session mode and "config t" else (config_step_text of the mode).
uint32_t session_config_mode() noexcept;

// Cuts a fully qualified command at its 0x19 bytes, the mode steps "ex" and "conf" (or a
// configure command typed at the exec level) becoming the configuration step. With strip_no
// a leading "no " of the last step is dropped.
void split_fq_steps(std::string_view fq_cmd, bool strip_no, StepViews &out) noexcept;

// Cuts a rule pattern at every ";" that follows a blank; a configure command at its start
// becomes the configuration step.
void split_pattern_steps(std::string_view pattern, StepViews &out) noexcept;

// Gives a rule pattern's steps one after another, as split_pattern_steps cuts them, so that
// a matcher that stops at the first step that fails never reads the rest of the pattern.
class PatternStepReader {
public:
    explicit PatternStepReader(std::string_view pattern) noexcept;
    // A reader of the same pattern that goes on from a resume point (see resume_point): it
    // gives the steps the first reader would give after that point. The bytes before it
    // decide nothing more.
    PatternStepReader(std::string_view pattern, size_t resume) noexcept
        : text_(pattern), piece_(resume), pos_(resume)
    {
    }
    // The next step, or false when the pattern has no more.
    bool next(std::string_view &step) noexcept;
    // CLI_CONFIG_MODE_* when the first step is the configuration step of a configure
    // command at the pattern's start, else 0.
    uint32_t config_mode() const noexcept { return config_mode_; }
    // Where the next step begins, when what the reader gives from here on depends only on
    // the bytes from one before that point on (a step was just cut at a ";" after a blank);
    // else npos.
    size_t resume_point() const noexcept
    {
        return !config_pending_ && piece_start_ && piece_ == pos_ && pos_ > 0 ? pos_ : std::string_view::npos;
    }

private:
    std::string_view text_;
    std::string_view config_;  // the configuration step, until it has been given
    bool config_pending_ = false;
    uint32_t config_mode_ = 0;
    size_t piece_ = 0;         // start of the step being read
    size_t pos_ = 0;           // where reading goes on
    bool piece_start_ = true;  // nothing but dropped ";" read since the step began
};

// Writes the kept steps into an element list, each cut at 128 characters; the elements
// after them are made empty.
void store_steps(cmd_elem_list_t &list, const StepViews &steps) noexcept;

}  // namespace cli
