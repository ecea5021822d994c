// The rule pattern matcher.
#include "common/view.hpp"
#include "match/pattern.hpp"

#include <algorithm>
#include <optional>

#include "cli_system/match.h"
#include "common/trace.hpp"
#include "common/util.hpp"
#include "match/cut_command.hpp"
#include "match/eval_scope.hpp"
#include "match/refusals.hpp"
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

namespace {

// The word that opens at p (an opening character), up to the first character that is no
// word character.
std::string_view word_at(const char *&p, const char *end) noexcept
{
    const char *w = p;
    while (p < end && is_word_char(*p))
        ++p;
    return {w, static_cast<size_t>(p - w)};
}

}  // namespace

int plain_step_status(std::string_view pat, const LeadWords &lead, int match_type) noexcept
{
    if constexpr (!kShortcuts)
        return -1;
    const bool help = match_type == CLI_MATCH_TYPE_HELP;
    const char *p = pat.data();
    const char *const end = p + pat.size();
    size_t k = 0;  // the command word the next pattern token meets
    for (;;) {
        while (p < end && is_blank(*p))
            ++p;
        if (p == end)
            return k == lead.count ? CLI_MATCH_FULL : CLI_MATCH_NONE;
        if (*p != '*') {
            if (!opens_word(*p))
                return -1;
            if (k == lead.count)
                return help ? CLI_MATCH_PARTIAL : CLI_MATCH_NONE;
            // The pattern word against command word k, compared as it is read (the command
            // word holds word characters only).
            const std::string_view cmd = lead.words[k];
            const size_t avail = static_cast<size_t>(end - p);
            size_t i = 0;
            if (!help) {
                // The command word must begin with the pattern word: past the bytes both
                // share (word characters, as the command word's are), the pattern word ends.
                const size_t n = cmd.size() < avail ? cmd.size() : avail;
                while (i < n && p[i] == cmd[i])
                    ++i;
                if (i < avail && is_word_char(p[i]))
                    return CLI_MATCH_NONE;
                p += i;
                ++k;
                continue;
            }
            // Online help: the pattern word must begin with the command word.
            while (i < cmd.size() && i < avail && p[i] == cmd[i])
                ++i;
            if (i == cmd.size()) {
                while (i < avail && is_word_char(p[i]))
                    ++i;
                p += i;
                ++k;
                continue;
            }
            if (i < avail && is_word_char(p[i]))
                return CLI_MATCH_NONE;
            // A pattern word the command word begins with: only a wildcard right after it
            // can take the rest of the command word.
            p += i;
            while (p < end && is_blank(*p))
                ++p;
            if (p == end || *p != '*')
                return CLI_MATCH_NONE;
        }
        // A wildcard: it takes the rest of the command, or as many words as it can before
        // the last command word from here on that fits the word after it.
        ++p;
        while (p < end && is_blank(*p))
            ++p;
        if (p == end)
            return CLI_MATCH_FULL;
        if (!opens_word(*p))
            return -1;
        const std::string_view word = word_at(p, end);
        size_t fit = lead.count;
        for (size_t j = k; j < lead.count; ++j)
            if (help ? begins_with(word, lead.words[j]) : begins_with(lead.words[j], word))
                fit = j;
        if (fit == lead.count)
            return help ? CLI_MATCH_PARTIAL : CLI_MATCH_NONE;
        k = fit + 1;
    }
}

int match_step_words(std::string_view pat, const LeadWords &lead, int match_type) noexcept
{
    // Reached with tracing off only; a traced match reads the step text itself.
    if (const int status = plain_step_status(pat, lead, match_type); status >= 0)
        return status;
    return match_step_with(pat, {}, WordCursor(lead), match_type);
}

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

namespace {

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

int match_pattern(std::string_view pattern, bool strip_no) noexcept
{
    if (CutCommand *cmd = scoped_command(strip_no))
        return match_pattern_lazily(pattern, *cmd, match_type_of_check(), cmd_line_info.is_chmode != 0);
    return match_pattern_alone(pattern, strip_no);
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
