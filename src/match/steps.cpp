// Cutting fully qualified commands and rule patterns into steps.
#include "match/steps.hpp"

#include <cstring>
#include <optional>

#include "cli_system/platform.h"
#include "cli_system/state.h"
#include "cli_system/static_role.h"
#include "common/trace.hpp"
#include "common/util.hpp"
#include "common/view.hpp"
#include "match/config_keyword.hpp"
#include "match/shortcuts.hpp"
#include "match/token.hpp"

namespace cli {

namespace {

constexpr std::string_view kExecStep = "ex\x19";
constexpr std::string_view kConfStep = "conf";

bool starts_conf_step(std::string_view rest) noexcept
{
    if (!rest.starts_with(kConfStep))
        return false;
    return rest.size() == kConfStep.size() || rest[kConfStep.size()] == CLI_FQ_STEP_SEP ||
           rest[kConfStep.size()] == ' ';
}

}  // namespace

uint32_t session_config_mode() noexcept
{
    if (cli_permission_config_sync() != 0 || cli_permission_config_switch_profile() != 0 ||
        cli_permission_config_switch_profile_import() != 0 || g_cli_ignore_ssn != 0)
        return CLI_CONFIG_MODE_SYNC;
    if ((cli_user_static_role & CLI_SR_CONFIG_TERMINAL) != 0)
        return CLI_CONFIG_MODE_TERMINAL;
    if ((cli_user_static_role & CLI_SR_CONFIG_SESSION) != 0)
        return CLI_CONFIG_MODE_SESSION;
    return CLI_CONFIG_MODE_TERMINAL;
}

void split_fq_steps(std::string_view fq, bool strip_no, StepViews &out) noexcept
{
    out.count = 0;
    out.config_mode = 0;
    size_t pos = 0;
    while (pos < fq.size() && (fq[pos] == CLI_FQ_STEP_SEP || fq[pos] == ' '))
        ++pos;

    if (view_from(fq, pos).starts_with(kExecStep)) {
        pos += kExecStep.size();
        const std::string_view rest = view_from(fq, pos);
        uint32_t mode = 0;
        if (starts_conf_step(rest)) {
            mode = session_config_mode();
            out.push(config_step_text(mode));
            out.config_mode = mode;
            pos += kConfStep.size();
        } else if (const auto after = expand_config(rest, mode)) {
            out.push(config_step_text(mode));
            out.config_mode = mode;
            pos += *after;
        }
    }

    while (pos < fq.size()) {
        const size_t sep = fq.find(CLI_FQ_STEP_SEP, pos);
        const size_t end = sep == std::string_view::npos ? fq.size() : sep;
        if (end > pos) {
            CLI_TRACE_ROLE("remainder: '%.*s'\n", static_cast<int>(fq.size() - pos), fq.data() + pos);
            out.push(view_part(fq, pos, end - pos));
        }
        pos = end + 1;
    }

    if (strip_no)
        drop_leading_no(out);
}

void drop_leading_no(StepViews &steps) noexcept
{
    if (steps.count > 0 && !steps.overflow()) {
        std::string_view &last = steps.steps[steps.count - 1];
        if (last.starts_with("no "))
            last.remove_prefix(3);
    }
}

namespace {

// read_lead_words of a step of plain words only (each opening with a character that opens a
// word, blanks between them): false, with lead unspecified, for any other step.
// The count is kept in a register and stored once: stores into the words could otherwise
// be the count's, for all the compiler knows.
bool read_plain_words(std::string_view step, LeadWords &lead) noexcept
{
    const char *p = step.data();
    const char *const end = p + step.size();
    size_t count = 0;
    for (;;) {
        while (p < end && is_blank(*p))
            ++p;
        if (p == end) {
            lead.count = count;
            lead.whole = true;
            return true;
        }
        if (!opens_word(*p))
            return false;
        if (count == kLeadWordsMax) {
            lead.count = count;
            lead.whole = false;  // a sixteenth word is followed by another
            return true;
        }
        const char *w = p;
        while (p < end && is_word_char(*p))
            ++p;
        lead.words[count++] = std::string_view(w, static_cast<size_t>(p - w));
    }
}

// read_lead_words token by token, for steps that are not plain words only; out of line, so
// that the plain road saves no registers for it.
[[gnu::noinline]] void read_lead_tokens(std::string_view step, LeadWords &lead) noexcept
{
    lead.count = 0;
    TokenReader reader(step);
    while (lead.count < kLeadWordsMax && reader.next() == TokenType::Word)
        lead.words[lead.count++] = reader.text();
    lead.whole = (lead.count == kLeadWordsMax ? reader.next() : reader.type()) == TokenType::Eol;
}

}  // namespace

void read_lead_words(std::string_view step, LeadWords &lead) noexcept
{
    if (!kShortcuts || !read_plain_words(step, lead))
        read_lead_tokens(step, lead);
}

PatternStepReader::PatternStepReader(std::string_view pattern) noexcept : text_(pattern)
{
    size_t pos = 0;
    while (pos < text_.size() && is_blank(text_[pos]))
        ++pos;
    uint32_t mode = 0;
    // A configure command opens with the first letter of every form of "configure": any
    // other first character rules it out without a call.
    const char lead = configure_lead();
    if (pos == text_.size() || (lead != '\0' && text_[pos] != lead)) {
        piece_ = pos_ = pos;
        return;
    }
    // The two configure commands most patterns begin with are known by their first bytes.
    std::optional<size_t> after;
    if (const int common = common_config_form(view_from(text_, pos)); common >= 0 && common_config_known(common)) {
        mode = common_config_known(common)->mode;
        after = common_config_known(common)->length;
    } else {
        after = expand_config(view_from(text_, pos), mode);
    }
    if (after) {
        config_ = config_step_text(mode);
        config_pending_ = true;
        config_mode_ = mode;
        pos += *after;
    }
    piece_ = pos_ = pos;
}

// A cut is a ";" after a blank; a ";" that opens a piece (just after a cut, or at the very
// start of the text) is dropped; any other ";" stays inside its step.
bool PatternStepReader::next(std::string_view &step) noexcept
{
    if (config_pending_) {
        config_pending_ = false;
        step = config_;
        return true;
    }
    while (pos_ < text_.size()) {
        const size_t i = text_.find(';', pos_);
        if (i == std::string_view::npos) {
            pos_ = text_.size();
            break;
        }
        if (i > pos_)
            piece_start_ = false;
        pos_ = i + 1;
        if (i > 0 && is_blank(text_[i - 1])) {
            const size_t begin = piece_;
            piece_ = i + 1;
            piece_start_ = true;
            if (i > begin) {
                step = view_part(text_, begin, i - begin);
                return true;
            }
        } else if (piece_start_) {
            piece_ = i + 1;
            piece_start_ = false;
        }
    }
    if (piece_ < text_.size()) {
        step = view_from(text_, piece_);
        piece_ = text_.size();
        return true;
    }
    return false;
}

void split_pattern_steps(std::string_view pattern, StepViews &out) noexcept
{
    out.count = 0;
    PatternStepReader reader(pattern);
    std::string_view step;
    while (reader.next(step))
        out.push(step);
}

void store_steps(cmd_elem_list_t &list, const StepViews &steps) noexcept
{
    const size_t kept = steps.kept();
    list.count = static_cast<uint32_t>(kept);
    // Every element is emptied first, in sixteen stores without a loop; the copy of a kept
    // step then writes its first byte again.
#pragma GCC unroll 16
    for (size_t i = 0; i < CMD_ELEM_MAX; ++i)
        list.elems[i][0] = '\0';
    for (size_t i = 0; i < kept; ++i)
        copy_bounded(list.elems[i], steps.steps[i]);
}

}  // namespace cli

int split_fq_cmd(cmd_elem_list_t *list, const char *fq_cmd, int strip_no)
{
    if (list == nullptr)
        return -1;
    cli::StepViews steps;
    cli::split_fq_steps(cli::text_view(fq_cmd), strip_no != 0, steps);
    cli::store_steps(*list, steps);
    return static_cast<int>(list->count);
}

int split_rule_pattern(cmd_elem_list_t *list, const char *pattern)
{
    if (list == nullptr)
        return -1;
    cli::StepViews steps;
    cli::split_pattern_steps(cli::text_view(pattern), steps);
    cli::store_steps(*list, steps);
    return static_cast<int>(list->count);
}
