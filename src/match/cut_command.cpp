// The command cut once for a rule evaluation, and patterns matched against that cut.
#include "match/cut_command.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cli_system/match.h"
#include "common/util.hpp"
#include "match/config_keyword.hpp"
#include "match/pattern.hpp"
#include "match/refusals.hpp"
#include "match/steps.hpp"
#include "match/token.hpp"

namespace cli {

namespace {

// The bytes from the first lead word's start to the last one's end, when every word opens
// a word and follows the one before it after exactly one ' ' in the step's text: the probe
// is then those bytes as they stand. Null otherwise.
const char *joined_in_place(const LeadWords &lead, size_t &span) noexcept
{
    if (lead.count == 0)
        return nullptr;
    const char *const base = lead.words[0].data();
    const char *end = base;
    for (size_t k = 0; k < lead.count; ++k) {
        const std::string_view w = lead.words[k];
        if (w.empty() || !opens_word(w.front()) || (k > 0 && (w.data() != end + 1 || *end != ' ')))
            return nullptr;
        end = w.data() + w.size();
    }
    span = static_cast<size_t>(end - base);
    return base;
}

// Bit i: text[i] is a ' ', for the probe's kProbeSize bytes.
uint32_t blanks_of(const char *text) noexcept
{
#if defined(__SSE2__)
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + 16));
    const auto lo_bits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(lo, blank)));
    const auto hi_bits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(hi, blank)));
    return lo_bits | (hi_bits << 16);
#else
    uint32_t bits = 0;
    for (size_t i = 0; i < kProbeSize; ++i)
        bits |= static_cast<uint32_t>(text[i] == ' ') << i;
    return bits;
#endif
}
static_assert(kProbeSize == 32, "blanks_of reads two halves of 16 bytes");

}  // namespace

void build_probe(const LeadWords &lead, WordProbe &probe) noexcept
{
    std::memset(probe.text, 0, sizeof probe.text);
    size_t span = 0;
    if (const char *base = joined_in_place(lead, span)) {
        const size_t n = span < kProbeSize ? span : kProbeSize;
        copy_bytes(probe.text, base, n);
        probe.len = static_cast<uint32_t>(n);
        probe.complete = span <= kProbeSize;
        // Words hold no blank: every ' ' in the text joins two words, and the next word
        // begins right after it (one past the text's end is dropped by the shift).
        probe.blank_mask = blanks_of(probe.text);
        probe.start_mask = 1u | (probe.blank_mask << 1);
        return;
    }
    probe.len = 0;
    probe.complete = true;
    probe.blank_mask = 0;
    probe.start_mask = 0;
    size_t len = 0;
    for (size_t k = 0; k < lead.count; ++k) {
        // A pattern word must open with a character that opens a word; a command word that
        // does not ("<x", or ";x" at the start of a step) ends what the probe can tell.
        if (lead.words[k].empty() || !opens_word(lead.words[k].front())) {
            probe.complete = false;
            break;
        }
        if (k > 0) {
            if (len == kProbeSize) {
                probe.complete = false;
                break;
            }
            probe.blank_mask |= uint32_t{1} << len;
            probe.text[len++] = ' ';
        }
        if (len == kProbeSize) {
            probe.complete = false;
            break;
        }
        probe.start_mask |= uint32_t{1} << len;
        const std::string_view w = lead.words[k];
        const size_t n = w.size() < kProbeSize - len ? w.size() : kProbeSize - len;
        for (size_t j = 0; j < n; ++j)  // words are short: no call to memcpy
            probe.text[len + j] = w[j];
        len += n;
        if (n < w.size()) {
            probe.complete = false;
            break;
        }
    }
    probe.len = static_cast<uint32_t>(len);
}

namespace {

// Fills what every pattern reads of the cut (the first step's words; the others are read
// when needed) and empties its memos.
void prepare(CutCommand &c, CutCommand *twin, CutCommand *peer) noexcept
{
    c.twin = twin;
    c.peer = peer;
    c.match_type = cmd_line_info.cmd_type == CLI_CMD_TYPE_HELP ? CLI_MATCH_TYPE_HELP : CLI_MATCH_TYPE_FULL;
    c.is_chmode = cmd_line_info.is_chmode != 0;
    c.lead_ready = 0;
    c.probe_ready = 0;
    for (auto &memo : c.step_memo)
        memo.valid = false;
    c.prefix_memo.valid = false;
    for (auto &mode : c.config_status)
        mode[0] = mode[1] = -1;
    prepare_refusals(c);
}

}  // namespace

bool cut_both(const char *fq, CutCommand (&cuts)[2]) noexcept
{
    split_fq_steps(text_view(fq), false, cuts[0].steps);
    const StepViews &a = cuts[0].steps;
    // What drop_leading_no drops: a leading "no " of the last step, when that step is kept.
    const bool differ = !kShortcuts || (a.count > 0 && !a.overflow() && a.steps[a.count - 1].starts_with("no "));
    if (differ) {
        cuts[1].steps = cuts[0].steps;
        drop_leading_no(cuts[1].steps);
    }
    prepare(cuts[0], nullptr, differ ? &cuts[1] : nullptr);
    if (differ)
        prepare(cuts[1], &cuts[0], &cuts[0]);
    return differ;
}

namespace {

// The configuration step texts, by mode 1 to 3 (config_step_text).
constexpr uint32_t kConfigModes[] = {CLI_CONFIG_MODE_TERMINAL, CLI_CONFIG_MODE_SYNC, CLI_CONFIG_MODE_SESSION};
constexpr size_t kConfigTexts = std::size(kConfigModes);

size_t config_mode_index(uint32_t mode) noexcept
{
    return mode == CLI_CONFIG_MODE_SYNC ? 1 : mode == CLI_CONFIG_MODE_SESSION ? 2 : 0;
}

// The texts themselves, as config_step_text gives them (the views split_fq_steps stores).
const std::array<std::string_view, kConfigTexts> kConfigStepTexts = [] {
    std::array<std::string_view, kConfigTexts> t{};
    for (size_t k = 0; k < kConfigTexts; ++k)
        t[k] = config_step_text(kConfigModes[k]);
    return t;
}();

// The index of the configuration step text the cut's first step is, as split_fq_steps
// stored it (the same view), or -1.
int stored_config_text(const StepViews &steps) noexcept
{
    if (steps.config_mode == 0)
        return -1;
    const size_t k = config_mode_index(steps.config_mode);
    const std::string_view first = steps.steps[0];
    return first.data() == kConfigStepTexts[k].data() && first.size() == kConfigStepTexts[k].size()
               ? static_cast<int>(k)
               : -1;
}

// The status of each configuration step text against each, for full matching and online
// help, worked out at load as first_config_step_status works it out (the texts are plain
// words, compared from the command text's words without tracing): a command in
// configuration mode opens with one of these texts, and patterns that begin with a
// configure command compare theirs with it.
using ConfigStatusTable = std::array<std::array<std::array<int8_t, 2>, kConfigTexts>, kConfigTexts>;
const ConfigStatusTable kConfigVsConfig = [] {
    ConfigStatusTable t{};
    for (size_t c = 0; c < kConfigTexts; ++c) {
        const std::string_view cmd_text = config_step_text(kConfigModes[c]);
        LeadWords lead;
        read_lead_words(cmd_text, lead);
        for (size_t p = 0; p < kConfigTexts; ++p)
            for (size_t h = 0; h < 2; ++h) {
                const std::string_view text = config_step_text(kConfigModes[p]);
                const int type = h == 1 ? CLI_MATCH_TYPE_HELP : CLI_MATCH_TYPE_FULL;
                const int status = lead.whole ? match_step_words(text, lead, type) : match_step(text, cmd_text, type);
                t[p][c][h] = static_cast<int8_t>(status);
            }
    }
    return t;
}();

}  // namespace

int first_config_step_status(uint32_t mode, CutCommand &cmd, int match_type) noexcept
{
    // A command in configuration mode opens with one of the configuration step texts: their
    // statuses against each other are known.
    if (kShortcuts)
        if (const int c = stored_config_text(cmd.steps); c >= 0)
            return kConfigVsConfig[config_mode_index(mode)][static_cast<size_t>(c)][match_type == CLI_MATCH_TYPE_HELP ? 1 : 0];
    const std::string_view text = config_step_text(mode);
    const LeadWords &lead = cmd.lead_words(0);
    return lead.whole ? match_step_words(text, lead, match_type) : match_step(text, cmd.steps.steps[0], match_type);
}

namespace {

// The pattern step without the blank that ends it (the one before a ";" that cuts the
// pattern): the step matcher skips blanks, so it changes no status.
std::string_view without_end_blank(std::string_view step) noexcept
{
    return step.size() > 1 && is_blank(step.back()) ? std::string_view(step.data(), step.size() - 1) : step;
}

// The step memo for the command's step i (1 to kStepMemos): the twin's, when it holds the
// step as the same text, so that both cuts of a "no" line share what either worked out.
CutCommand::StepMemo &step_memo_of(CutCommand &cmd, size_t i) noexcept
{
    return cmd.twin_shares_step(i) ? cmd.twin->step_memo[i - 1] : cmd.step_memo[i - 1];
}

// match_step of a pattern step against the command's step i, from the step's words; for the
// steps after the first, the last such status is remembered by the pattern step's text
// (without a blank that ends it).
int step_status(std::string_view step, CutCommand &cmd, size_t i, int match_type) noexcept
{
    const bool memo_step = kShortcuts && i > 0 && i <= CutCommand::kStepMemos;
    const std::string_view key = memo_step ? without_end_blank(step) : step;
    CutCommand::StepMemo *const slot =
        memo_step && key.size() <= sizeof CutCommand::StepMemo::text ? &step_memo_of(cmd, i) : nullptr;
    if (slot != nullptr && slot->valid && slot->match_type == match_type && slot->len == key.size() &&
        std::memcmp(slot->text, key.data(), key.size()) == 0)
        return slot->status;
    const LeadWords &lead = cmd.lead_words(i);
    // A plain step against a step of words is matched in one pass; any other is first
    // tried word by word, pair by pair.
    int status = lead.whole ? plain_step_status(step, lead, match_type) : -1;
    if (status < 0)
        status = !step_words_may_fit(step, 0, lead, match_type, false) ? CLI_MATCH_NONE
                 : lead.whole ? match_step_words(step, lead, match_type)
                              : match_step(step, cmd.steps.steps[i], match_type);
    if (slot != nullptr) {
        slot->valid = true;
        slot->len = static_cast<uint8_t>(key.size());
        slot->match_type = static_cast<int8_t>(match_type);
        slot->status = static_cast<int8_t>(status);
        std::memcpy(slot->text, key.data(), key.size());
    }
    return status;
}

// True when the pattern opens with the bytes of the prefix memo and its step after them
// fails: the steps before it are those of the pattern the memo was taken from, which all
// passed, so the match ends there with 0.
bool prefix_memo_refuses(std::string_view pattern, CutCommand &cmd, int match_type,
                         const char *readable_end = nullptr) noexcept
{
    const CutCommand::PrefixMemo &memo = cmd.prefix_memo;
    if (!kShortcuts || !memo.valid || memo.match_type != match_type || pattern.size() <= memo.len)
        return false;
    // Most patterns differ from the memo within their first eight bytes (every memo holds
    // at least two steps, so more than eight bytes, when it is that long).
    if (memo.len >= 8) {
        uint64_t a = 0;
        uint64_t b = 0;
        std::memcpy(&a, pattern.data(), 8);
        std::memcpy(&b, memo.text, 8);
        if (a != b)
            return false;
    }
    if (memo.step >= std::min(cmd.steps.count, size_t{CMD_ELEM_MAX}) ||
        std::memcmp(pattern.data(), memo.text, memo.len) != 0)
        return false;
    // The memo's step, whose words begin after the blanks at the resume point, against the
    // probe of the command's step there, when the pattern's field holds room for it.
    if (readable_end != nullptr) {
        const char *p = pattern.data() + memo.len;
        const char *const end = pattern.data() + pattern.size();
        while (p < end && is_blank(*p))
            ++p;
        if (p < end && readable_end - p >= static_cast<ptrdiff_t>(kProbeSize + 1)) {
            const WordProbe &probe = cmd.probe(memo.step);
            if (probe.len != 0 && probe_refuses_words(p, probe, match_type == CLI_MATCH_TYPE_HELP))
                return true;
        }
    }
    PatternStepReader reader(pattern, memo.len);
    std::string_view step;
    if (!reader.next(step))
        return false;
    // The patterns that share a prefix mostly differ in the step after it: a plain one is
    // matched at once, without the step memo, which would only be rewritten.
    const LeadWords &lead = cmd.lead_words(memo.step);
    const int plain = lead.whole ? plain_step_status(step, lead, match_type) : -1;
    return (plain >= 0 ? plain : step_status(step, cmd, memo.step, match_type)) == CLI_MATCH_NONE;
}

// Remembers the bytes before the step at which a pattern failed (see PrefixMemo).
void remember_prefix(std::string_view pattern, size_t resume, size_t i, CutCommand &cmd, int match_type) noexcept
{
    CutCommand::PrefixMemo &memo = cmd.prefix_memo;
    if (!kShortcuts || i < 2 || resume > sizeof memo.text || resume > pattern.size())
        return;
    memo.valid = true;
    memo.match_type = static_cast<int8_t>(match_type);
    memo.step = static_cast<uint8_t>(i);
    memo.len = static_cast<uint8_t>(resume);
    std::memcpy(memo.text, pattern.data(), resume);
}

int lazily_after_first_word(std::string_view pattern, CutCommand &cmd, int match_type, bool is_chmode) noexcept
{
    // A step that fails, or no step compared at all, leaves the status 0 whatever the
    // filter says: the rest of the pattern need not even be cut.
    const StepViews &steps = cmd.steps;
    const size_t limit = std::min(steps.count, size_t{CMD_ELEM_MAX});
    PatternStepReader reader(pattern);
    int status = CLI_MATCH_NONE;
    size_t i = 0;
    size_t pat_count = 0;
    std::string_view step;
    size_t resume = std::string_view::npos;
    while (i < limit && (resume = reader.resume_point(), reader.next(step))) {
        ++pat_count;
        if (i == 0 && reader.config_mode() != 0)
            status = config_step_status(cmd, reader.config_mode(), match_type);
        else
            status = step_status(step, cmd, i, match_type);
        if (status == CLI_MATCH_NONE) {
            remember_prefix(pattern, resume, i, cmd, match_type);
            return CLI_MATCH_NONE;
        }
        ++i;
    }
    if (status == CLI_MATCH_NONE)
        return CLI_MATCH_NONE;
    while (reader.next(step))
        ++pat_count;
    return filter_status(pattern, pat_count, steps, i, status, match_type, is_chmode);
}

}  // namespace

int match_pattern_lazily(std::string_view pattern, CutCommand &cmd, int match_type, bool is_chmode) noexcept
{
    if (cmd.steps.count == 0 || pattern_fails_on_first_char(pattern.data(), pattern.size(), cmd) ||
        (cmd.prefix_memo.valid && prefix_memo_refuses(pattern, cmd, match_type)) ||
        !pattern_may_match(pattern, cmd, match_type))
        return CLI_MATCH_NONE;
    return lazily_after_first_word(pattern, cmd, match_type, is_chmode);
}

int cut_pattern_status(const char *field, size_t size, CutCommand &cmd) noexcept
{
    if (probe_refuses<true>(field, size, cmd))
        return CLI_MATCH_NONE;
    return cut_pattern_status_past_first_char(field, size, cmd);
}

namespace {

// The status of a pattern of one step against a command of one step, when the pattern holds
// no ";" and cannot open with a configure command: that step's match, as the step-by-step
// match and its filter leave it (one step each: nothing lies deeper, nothing is confined).
// -1 for any other pattern.
int single_step_status(std::string_view pattern, CutCommand &cmd) noexcept
{
    if constexpr (!kShortcuts)
        return -1;
    size_t pos = 0;
    while (pos < pattern.size() && is_blank(pattern[pos]))
        ++pos;
    if (pos == pattern.size())
        return CLI_MATCH_NONE;  // no step to compare
    const char lead = configure_lead();
    if (lead == '\0' || pattern[pos] == lead || pattern.find(';', pos) != std::string_view::npos)
        return -1;
    return step_status(std::string_view(pattern.data() + pos, pattern.size() - pos), cmd, 0, cmd.match_type);
}

}  // namespace

int cut_pattern_status_past_first_char(const char *field, size_t size, CutCommand &cmd) noexcept
{
    // The probes have had their say: the pattern is matched step by step (the prefix memo
    // first), each step's words compared as they are read. A command without steps has no
    // first character to refuse on.
    if (cmd.steps.count == 0)
        return CLI_MATCH_NONE;
    const std::string_view pattern = field_view(field, size);
    if (cmd.steps.count == 1)
        if (const int status = single_step_status(pattern, cmd); status >= 0)
            return status;
    if (cmd.prefix_memo.valid && prefix_memo_refuses(pattern, cmd, cmd.match_type, field + size))
        return CLI_MATCH_NONE;
    return lazily_after_first_word(pattern, cmd, cmd.match_type, cmd.is_chmode);
}

}  // namespace cli
