// The rule pattern matcher.
#include "common/view.hpp"
#include "match/pattern.hpp"

#include <algorithm>
#include <optional>

#include "cli_system/match.h"
#include "common/trace.hpp"
#include "common/util.hpp"
#include "match/eval_scope.hpp"
#include "match/config_keyword.hpp"
#include "match/steps.hpp"
#include "match/token.hpp"

namespace cli {

namespace {

// Token texts appear in traces as the reader's 127-character text would.
constexpr size_t kTraceTokenChars = TOKEN_TEXT_SIZE - 1;

int trace_len(std::string_view s, size_t limit = std::string_view::npos) noexcept
{
    return static_cast<int>(std::min({s.size(), limit, size_t{0x7FFFFFFF}}));
}
const char *trace_ptr(std::string_view s) noexcept
{
    return s.data() != nullptr ? s.data() : "";
}

// A command word fits a pattern word: in full matching the command word begins with the
// pattern word (so "ip" covers "ipv6"); in online help the pattern word begins with what has
// been typed of the command word.
bool word_fits(std::string_view pattern_word, std::string_view cmd_word, int match_type) noexcept
{
    return match_type == CLI_MATCH_TYPE_HELP ? begins_with(pattern_word, cmd_word)
                                             : begins_with(cmd_word, pattern_word);
}

// The command step of match_step as the words it consists of (LeadWords::whole), read once
// for every pattern: reads like a TokenReader over the step, token j being words[j], then
// the end of line for good.
class WordCursor {
public:
    explicit WordCursor(const LeadWords &lead) noexcept : lead_(&lead) {}

    TokenType next() noexcept
    {
        j_ = j_ == kBefore ? 0 : (j_ < lead_->count ? j_ + 1 : j_);
        return type();
    }
    TokenType skip_rest() noexcept
    {
        j_ = lead_->count;
        return TokenType::Eol;
    }
    TokenType type() const noexcept
    {
        return j_ == kBefore ? TokenType::Unknown : j_ < lead_->count ? TokenType::Word : TokenType::Eol;
    }
    bool is(TokenType t) const noexcept { return type() == t; }
    std::string_view text() const noexcept
    {
        switch (type()) {
        case TokenType::Word:
            return lead_->words[j_];
        case TokenType::Eol:
            return "<eol>";
        default:
            return "";
        }
    }

private:
    static constexpr size_t kBefore = ~size_t{0};
    const LeadWords *lead_;
    size_t j_ = kBefore;
};

// Entered with the pattern reader on a "*". A "*" before a word W swallows as many command
// words as it can: W is matched against the last command word that fits before the command's
// words end. A "*" at the end of the step takes the rest of the command.
template <typename CmdReader>
bool match_wildcard(TokenReader &pattern, CmdReader &cmd, int match_type) noexcept
{
    pattern.next();
    if (pattern.is(TokenType::Word)) {
        const std::string_view w = pattern.text();
        std::optional<CmdReader> last_fit;
        while (cmd.is(TokenType::Word)) {
            CLI_TRACE_ROLE("regex=%.*s cmd=%.*s match_type=%d\n", trace_len(w, kTraceTokenChars), trace_ptr(w),
                           trace_len(cmd.text(), kTraceTokenChars), trace_ptr(cmd.text()), match_type);
            if (word_fits(w, cmd.text(), match_type))
                last_fit = cmd;
            cmd.next();
        }
        if (!last_fit)
            return false;
        cmd = *last_fit;
        return true;
    }
    if (pattern.is(TokenType::Eol)) {
        cmd.skip_rest();
        return true;
    }
    return false;
}

enum class StepState { Advance, Compare, Wildcard, Match, Partial, NoMatch };

}  // namespace

namespace {

// match_step with the command step read by c (a TokenReader over the step text cmd, or the
// step's words read once).
template <typename CmdReader>
int match_step_with(std::string_view pat, std::string_view cmd, CmdReader c, int match_type) noexcept
{
    CLI_TRACE_ROLE("Comparing regex: %.*s, command: %.*s\n", trace_len(pat), trace_ptr(pat), trace_len(cmd),
                   trace_ptr(cmd));
    TokenReader p(pat);
    StepState state = StepState::Advance;
    for (;;) {
        switch (state) {
        case StepState::Advance:
            p.next();
            c.next();
            CLI_TRACE_ROLE("Comparing, regex=%.*s, command=%.*s, match_type=%d, regex_token_info.type=%d, "
                           "cmd_token_info.type=%d\n",
                           trace_len(p.text(), kTraceTokenChars), trace_ptr(p.text()),
                           trace_len(c.text(), kTraceTokenChars), trace_ptr(c.text()), match_type,
                           static_cast<int>(p.type()), static_cast<int>(c.type()));
            if (p.is(TokenType::Wildcard))
                state = StepState::Wildcard;
            else if (p.is(TokenType::Eol) && c.is(TokenType::Eol))
                state = StepState::Match;
            else if (match_type == CLI_MATCH_TYPE_HELP && c.is(TokenType::Eol))
                state = StepState::Partial;
            else if (!p.is(TokenType::Word))
                state = StepState::NoMatch;
            else
                state = StepState::Compare;
            break;
        case StepState::Compare:
            if (word_fits(p.text(), c.text(), match_type)) {
                state = StepState::Advance;
            } else if (p.text().size() < c.text().size() && begins_with(c.text(), p.text())) {
                // Online help on a command word longer than the pattern word: only a
                // wildcard right after the pattern word can take the rest of it.
                p.next();
                state = p.is(TokenType::Wildcard) ? StepState::Wildcard : StepState::NoMatch;
            } else {
                state = StepState::NoMatch;
            }
            break;
        case StepState::Wildcard:
            if (match_wildcard(p, c, match_type))
                state = StepState::Advance;
            else if (match_type == CLI_MATCH_TYPE_HELP && c.is(TokenType::Eol))
                state = StepState::Partial;
            else if (p.is(TokenType::Wildcard))
                state = StepState::Wildcard;
            else
                state = StepState::NoMatch;
            break;
        case StepState::Match:
            CLI_TRACE_ROLE("Regex command line match regex: %.*s, command: %.*s\n", trace_len(pat), trace_ptr(pat),
                           trace_len(cmd), trace_ptr(cmd));
            return CLI_MATCH_FULL;
        case StepState::Partial:
            CLI_TRACE_ROLE("Regex command line partial match regex: %.*s, command: %.*s\n", trace_len(pat),
                           trace_ptr(pat), trace_len(cmd), trace_ptr(cmd));
            return CLI_MATCH_PARTIAL;
        case StepState::NoMatch:
            CLI_TRACE_ROLE("Regex command line no match regex: %.*s, command: %.*s\n", trace_len(pat),
                           trace_ptr(pat), trace_len(cmd), trace_ptr(cmd));
            return CLI_MATCH_NONE;
        default:
            CLI_TRACE_ROLE("Regex match in undefined state.\n");
            return CLI_MATCH_NONE;
        }
    }
}

}  // namespace

int match_step(std::string_view pat, std::string_view cmd, int match_type) noexcept
{
    return match_step_with(pat, cmd, TokenReader(cmd), match_type);
}

int match_step_words(std::string_view pat, const LeadWords &lead, int match_type) noexcept
{
    // Reached with tracing off only; a traced match reads the step text itself.
    return match_step_with(pat, {}, WordCursor(lead), match_type);
}

namespace {

// The status after the steps were compared: i steps matched with the given status, the
// pattern having pat_count steps. A pattern naming a sub-mode covers the commands inside it,
// a trailing ";" confines it to its own steps, a command may lead into a pattern's mode path.
int filter_status(std::string_view pattern, size_t pat_count, const StepViews &cmd, size_t i, int status,
                  int match_type, bool is_chmode) noexcept
{
    // Steps beyond the kept ones are never compared: when both sides have more, nothing
    // can be said about them.
    if (pat_count > CMD_ELEM_MAX && cmd.overflow())
        status = CLI_MATCH_NONE;

    std::string_view trimmed = pattern;
    while (!trimmed.empty() && (is_blank(trimmed.back()) || trimmed.back() == '\n' || trimmed.back() == '\r' ||
                                trimmed.back() == '\v' || trimmed.back() == '\f'))
        trimmed.remove_suffix(1);
    const bool confined = trimmed.ends_with(';');

    CLI_TRACE_ROLE("last idx:%d match status:%d online help match:%s cmd line count:%d regex count:%d is "
                   "chmode:%d\n",
                   static_cast<int>(i), status, match_type == CLI_MATCH_TYPE_HELP ? "yes" : "no",
                   static_cast<int>(cmd.count), static_cast<int>(pat_count), is_chmode ? 1 : 0);

    if (cmd.count > i) {
        // The command lies deeper than the pattern: a pattern naming a sub-mode covers the
        // commands inside it, unless a trailing ";" confines it to its own steps.
        if (!(i > 1 && !confined))
            status = CLI_MATCH_NONE;
    } else if (pat_count == i && is_chmode) {
        if (confined)
            status = CLI_MATCH_NONE;
    } else if (pat_count > i) {
        // The command leads into the pattern's mode path; a command without any step leads
        // nowhere.
        if (status != CLI_MATCH_NONE)
            status = CLI_MATCH_SUBMODE;
    }
    CLI_TRACE_ROLE("filtered match status:%d\n", status);
    return status;
}

}  // namespace

int match_steps(std::string_view pattern, const StepViews &pat, const StepViews &cmd, int match_type,
                bool is_chmode) noexcept
{
    const size_t limit = std::min({pat.count, cmd.count, size_t{CMD_ELEM_MAX}});
    int status = CLI_MATCH_NONE;
    size_t i = 0;
    for (; i < limit; ++i) {
        status = match_step(pat.steps[i], cmd.steps[i], match_type);
        if (status == CLI_MATCH_NONE)
            break;
    }
    return filter_status(pattern, pat.count, cmd, i, status, match_type, is_chmode);
}

bool probe_refuses_past_first_char(const char *field, size_t size, CutCommand &cmd) noexcept
{
    if (size < kProbeSize + 16)
        return cheap_tests_refuse(field, size, cmd);
    const char c0 = field[0];
    const bool help = cmd.match_type == CLI_MATCH_TYPE_HELP;
    if (c0 == 'c') {
        // "config t ;" and "config s ;": the configuration step's status is known, then the
        // second step's words are probed.
        if (const int which = common_config_form({field, size}); which >= 0) {
            const std::optional<KnownConfigure> &form = common_config_known(which);
            if (form.has_value() && form->length + kProbeSize + 8 <= size) {
                if (config_step_status(cmd, form->mode, cmd.match_type) == CLI_MATCH_NONE)
                    return true;
                if (cmd.steps.count < 2)
                    return false;
                size_t q = form->length;
                while (q + kProbeSize + 1 < size && is_blank(field[q]))
                    ++q;
                const WordProbe &probe = cmd.probe(1);
                return probe.len != 0 && q + kProbeSize + 1 <= size && probe_refuses_words(field + q, probe, help);
            }
        }
    }
    if (may_open_with_configure(field))
        return cheap_tests_refuse(field, size, cmd);
    const WordProbe &probe = cmd.probe(0);
    if (probe.len == 0)
        return cheap_tests_refuse(field, size, cmd);
    return probe_refuses_words(field, probe, help);
}

int first_config_step_status(uint32_t mode, CutCommand &cmd, int match_type) noexcept
{
    const LeadWords &lead = cmd.lead_words(0);
    return lead.whole ? match_step_words(config_step_text(mode), lead, match_type)
                      : match_step(config_step_text(mode), cmd.steps.steps[0], match_type);
}

namespace {

// The word at p is a form of "configure". Every form begins with the shortest one, so a
// second character that differs from the shortest form's rules it out at once.
[[gnu::noinline]] bool word_is_configure_slow(const char *p, const char *end) noexcept
{
    const char *w = p;
    while (w < end && is_word_char(*w))
        ++w;
    return is_configure_word({p, static_cast<size_t>(w - p)});
}
inline bool word_is_configure(const char *p, const char *end) noexcept
{
    const char second = keyword_expansion_table[KEYWORD_ID_CONFIGURE].abbreviation[1];
    if (configure_lead() != '\0' && second != '\0' && end - p >= 2 && p[1] != second)
        return false;
    return word_is_configure_slow(p, end);
}

// The words of a pattern step from pos on, read straight from the text as the token reader
// would read them, against the words the command step opens with: false when a pair cannot
// fit, which ends match_step of the step with no match; true when the step must be compared
// in full (a token other than a plain word, or the command's words run out). With
// first_step, a first word that may be a configure command (to become the configuration
// step) decides nothing. The text may be a whole field: reading stops at its NUL.
//
// Each pair is compared as match_step compares two words: in full matching the command word
// must begin with the pattern word; in online help the pattern word must begin with the
// command word, failing which a shorter pattern word that the command word begins with
// leaves the answer to the token after it. The pattern word is compared as it is read.
[[gnu::always_inline]] inline bool step_words_may_fit(std::string_view text, size_t pos, const LeadWords &cmd_lead, int match_type,
                        bool first_step) noexcept
{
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

// known_configure of the pattern text from pos, which begins with "conf".
[[gnu::always_inline]] inline std::optional<KnownConfigure> configure_form_at(std::string_view pattern,
                                                                              size_t pos) noexcept
{
    const std::string_view text = view_from(pattern, pos);
    if (const int form = common_config_form(text); form >= 0)
        return common_config_known(form);
    return known_configure(text);
}

// False when the pattern certainly gives 0 against the command, seen from the words its
// first steps open with: a first step that fails ends every match with 0. A pattern that
// begins with a known configure command has the configuration step (whose status against
// the command's first step is worked out once) and then its second step.
[[gnu::always_inline]] inline bool pattern_may_match(std::string_view pattern, CutCommand &cmd, int match_type) noexcept
{
    size_t pos = 0;
    while (pos < pattern.size() && is_blank(pattern[pos]))
        ++pos;
    // Every known configure command begins with "conf".
    if (pos + 4 <= pattern.size() && pattern[pos] == 'c' && pattern[pos + 1] == 'o' && pattern[pos + 2] == 'n' &&
        pattern[pos + 3] == 'f')
        if (const auto form = configure_form_at(pattern, pos)) {
            if (config_step_status(cmd, form->mode, match_type) == CLI_MATCH_NONE)
                return false;
            return cmd.steps.count < 2 ||
                   step_words_may_fit(pattern, pos + form->length, cmd.lead_words(1), match_type, false);
        }
    return step_words_may_fit(pattern, pos, cmd.lead_words(0), match_type, true);
}

// match_step of a pattern step against the command's step i, from the step's words; for the
// steps after the first, the last such status is remembered by the pattern step's text.
int step_status(std::string_view step, CutCommand &cmd, size_t i, int match_type) noexcept
{
    CutCommand::StepMemo *const slot =
        i > 0 && i <= CutCommand::kStepMemos && step.size() <= sizeof CutCommand::StepMemo::text ? &cmd.step_memo[i - 1]
                                                                                                  : nullptr;
    if (slot != nullptr && slot->valid && slot->match_type == match_type && slot->len == step.size() &&
        std::memcmp(slot->text, step.data(), step.size()) == 0)
        return slot->status;
    const LeadWords &lead = cmd.lead_words(i);
    int status = CLI_MATCH_NONE;
    if (step_words_may_fit(step, 0, lead, match_type, false))
        status = lead.whole ? match_step_words(step, lead, match_type) : match_step(step, cmd.steps.steps[i], match_type);
    if (slot != nullptr) {
        slot->valid = true;
        slot->len = static_cast<uint8_t>(step.size());
        slot->match_type = static_cast<int8_t>(match_type);
        slot->status = static_cast<int8_t>(status);
        std::memcpy(slot->text, step.data(), step.size());
    }
    return status;
}

int lazily_after_first_word(std::string_view pattern, CutCommand &cmd, int match_type, bool is_chmode) noexcept
{
    // A step that fails, or no step compared at all, leaves the status 0 whatever the
    // filter says: the rest of the pattern need not even be cut.
    PatternStepReader reader(pattern);
    const StepViews &steps = cmd.steps;
    const size_t limit = std::min(steps.count, size_t{CMD_ELEM_MAX});
    int status = CLI_MATCH_NONE;
    size_t i = 0;
    size_t pat_count = 0;
    std::string_view step;
    while (i < limit && reader.next(step)) {
        ++pat_count;
        if (i == 0 && reader.config_mode() != 0) {
            status = config_step_status(cmd, reader.config_mode(), match_type);
        } else {
            status = step_status(step, cmd, i, match_type);
        }
        if (status == CLI_MATCH_NONE)
            return CLI_MATCH_NONE;
        ++i;
    }
    if (status == CLI_MATCH_NONE)
        return CLI_MATCH_NONE;
    while (reader.next(step))
        ++pat_count;
    return filter_status(pattern, pat_count, steps, i, status, match_type, is_chmode);
}

int match_type_of_check() noexcept
{
    return cmd_line_info.cmd_type == CLI_CMD_TYPE_HELP ? CLI_MATCH_TYPE_HELP : CLI_MATCH_TYPE_FULL;
}

// The match of a pattern without a shared cut: cut the command, store its steps, compare.
int match_pattern_alone(std::string_view pattern, bool strip_no) noexcept
{
    StepViews cmd;
    split_fq_steps(text_view(cmd_line_info.fq_cmd), strip_no, cmd);
    store_steps(cmd_line_info.cmd_elems, cmd);
    cmd_elems_stored();
    StepViews pat;
    split_pattern_steps(pattern, pat);
    return match_steps(pattern, pat, cmd, match_type_of_check(), cmd_line_info.is_chmode != 0);
}

}  // namespace

int match_pattern_lazily(std::string_view pattern, CutCommand &cmd, int match_type, bool is_chmode) noexcept
{
    if (cmd.steps.count == 0 || pattern_fails_on_first_char(pattern.data(), pattern.size(), cmd) ||
        !pattern_may_match(pattern, cmd, match_type))
        return CLI_MATCH_NONE;
    return lazily_after_first_word(pattern, cmd, match_type, is_chmode);
}

int match_pattern(std::string_view pattern, bool strip_no) noexcept
{
    if (CutCommand *cmd = scoped_command(strip_no))
        return match_pattern_lazily(pattern, *cmd, match_type_of_check(), cmd_line_info.is_chmode != 0);
    return match_pattern_alone(pattern, strip_no);
}

int cut_pattern_status(const char *field, size_t size, CutCommand &cmd) noexcept
{
    if (probe_refuses(field, size, cmd))
        return CLI_MATCH_NONE;
    return cut_pattern_status_past_first_char(field, size, cmd);
}

int cut_pattern_status_past_first_char(const char *field, size_t size, CutCommand &cmd) noexcept
{
    // The first words are read from the field as it stands; only a pattern that gets past
    // them is measured. A command without steps has no first character to refuse on.
    if (cmd.steps.count == 0 || !pattern_may_match({field, size}, cmd, cmd.match_type))
        return CLI_MATCH_NONE;
    return lazily_after_first_word(bounded_view(field, size), cmd, cmd.match_type, cmd.is_chmode);
}

int match_pattern_field(const char *field, size_t size, bool strip_no) noexcept
{
    if (CutCommand *cmd = scoped_command(strip_no))
        return cut_pattern_status(field, size, *cmd);
    return match_pattern_alone(bounded_view(field, size), strip_no);
}

}  // namespace cli

int match_cmd_elem(const char *pattern_step, const char *cmd_step, int match_type)
{
    return cli::match_step(cli::text_view(pattern_step), cli::text_view(cmd_step), match_type);
}

int match_rule_pattern(const char *pattern, int strip_no)
{
    return cli::match_pattern(cli::text_view(pattern), strip_no != 0);
}

int cli_regex_match(const char *pattern, const char *fq_cmd)
{
    cli::StepViews pat;
    cli::split_pattern_steps(cli::text_view(pattern), pat);
    cli::StepViews cmd;
    cli::split_fq_steps(cli::text_view(fq_cmd), false, cmd);
    if (pat.count == 0 || pat.count != cmd.count || pat.overflow())
        return 0;
    for (size_t i = 0; i < pat.count; ++i)
        if (cli::match_step(pat.steps[i], cmd.steps[i], CLI_MATCH_TYPE_FULL) != CLI_MATCH_FULL)
            return 0;
    return 1;
}
