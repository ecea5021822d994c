// The state shared by the matches of one rule evaluation.
#include "match/eval_scope.hpp"

#include <cstring>

#include "cli_system/dispatch.h"
#include "cli_system/match.h"
#include "common/trace.hpp"
#include "common/util.hpp"
#include "match/cut_command.hpp"
#include "match/dispatch_names.hpp"
#include "match/feature_memo.hpp"
#include "match/scope_refusal.hpp"
#include "match/token.hpp"

namespace cli {

namespace {

struct EvalState {
    bool armed = false;
    bool cut = false;
    CutCommand cmd[2];         // [0] as cut, [1] with a leading "no " of the last step dropped
    bool keyword_read = false;
    std::string_view keyword;  // cmd_line_info.keyword
};

EvalState g_eval;

}  // namespace

detail::ServedState detail::g_served{nullptr, {&g_eval.cmd[0], &g_eval.cmd[1]}, -1, false, 0, false, nullptr, nullptr, false, -1};

namespace {

void cut_command() noexcept
{
    const bool differ = cut_both(detail::g_served.scope_fq, g_eval.cmd);
    detail::g_served.cut_for[1] = differ ? &g_eval.cmd[1] : &g_eval.cmd[0];
    scope_refusals_forget();
    g_eval.cut = true;
    detail::g_served.fq = detail::g_served.scope_fq;
}

void note_served(int strip) noexcept
{
    detail::note_served(detail::g_served, strip);
}

}  // namespace

RuleEvalScope::RuleEvalScope() noexcept
{
    if (g_eval.armed)
        return;
    owner_ = true;
    g_eval.armed = true;
    g_eval.cut = false;
    detail::g_served.fq = nullptr;
    detail::g_served.live = true;
    detail::g_served.scope_fq = cmd_line_info.fq_cmd;
    detail::g_served.last_strip = -1;
    detail::g_served.unstripped_served = false;
    detail::g_served.ruk_rule = nullptr;
    memo_forget();
    g_eval.keyword_read = false;
    detail::g_served.help_verb = -1;
}

namespace {

// Both kinds of match are served from one cut: a command whose last step does not open with
// "no " (cut_both makes a second cut only for one that does, whose last step then differs).
bool cuts_alike() noexcept
{
    return detail::g_served.cut_for[0] == detail::g_served.cut_for[1];
}

// Writes what the matches so far owe: the element list and the conversion entry.
void flush_owed() noexcept
{
    // The list ends byte for byte as match-by-match stores would leave it. The two cuts differ
    // only in the last step, where the one with "no " covers the other completely; so what
    // remains of an earlier unstripped store after a stripped one is reproduced by making
    // both stores, in that order. When the cuts are alike the second store writes what the
    // first wrote, and one does.
    if (detail::g_served.last_strip == 1 && detail::g_served.unstripped_served && !cuts_alike())
        store_steps(cmd_line_info.cmd_elems, detail::g_served.cut_for[0]->steps);
    if (detail::g_served.last_strip >= 0)
        store_steps(cmd_line_info.cmd_elems, detail::g_served.cut_for[detail::g_served.last_strip]->steps);
    detail::g_served.last_strip = -1;
    detail::g_served.unstripped_served = false;
    if (const rule_entry_t *rule = detail::g_served.ruk_rule) {
        detail::g_served.ruk_rule = nullptr;
        write_ruk_conversion(*rule, detail::g_served.ruk_built);
    }
}

}  // namespace

RuleEvalScope::~RuleEvalScope()
{
    if (!owner_)
        return;
    flush_owed();
    g_eval.armed = false;
    detail::g_served.live = false;
    g_eval.cut = false;
    detail::g_served.fq = nullptr;
    memo_forget();
}

void command_changed() noexcept
{
    if (!detail::g_served.live)
        return;
    flush_owed();
    detail::g_served.live = false;
    detail::g_served.fq = nullptr;
}

CutCommand *scoped_command_slow(bool strip_no) noexcept
{
    if (!eval_scope_applies())
        return nullptr;
    if (!g_eval.cut)
        cut_command();
    note_served(strip_no ? 1 : 0);
    return detail::g_served.cut_for[strip_no ? 1 : 0];
}

CutCommand *peek_scoped_command_slow(bool strip_no) noexcept
{
    if (!eval_scope_applies())
        return nullptr;
    if (!g_eval.cut)
        cut_command();
    return detail::g_served.cut_for[strip_no ? 1 : 0];
}

int scoped_keyword_match(const char *word) noexcept
{
    if (!eval_scope_applies())
        return keyword_match(word);
    if (!g_eval.keyword_read) {
        g_eval.keyword = bounded_view(cmd_line_info.keyword);
        g_eval.keyword_read = true;
    }
    // The word equals the keyword when it holds the keyword's characters and ends there; the
    // comparison stops at the first difference, so a shorter word is never read past its end.
    if (word != nullptr) {
        const std::string_view kw = g_eval.keyword;
        size_t i = 0;
        while (i < kw.size() && word[i] == kw[i])
            ++i;
        if (i == kw.size() && word[i] == '\0')
            return CLI_MATCH_FULL;
    }
    return scoped_other_keyword();
}

void cmd_elems_stored() noexcept
{
    detail::g_served.last_strip = -1;
    detail::g_served.unstripped_served = false;
}

void ruk_conversion_written() noexcept
{
    detail::g_served.ruk_rule = nullptr;
}

}  // namespace cli
