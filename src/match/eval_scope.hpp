// What the matches of one rule evaluation share: the command of cmd_line_info cut into steps
// once rather than for every pattern (cut_command.hpp), the keyword read once, and the
// feature and group statuses of feature_memo.hpp. Every rule of every role is matched
// against the same command, so within one evaluation none of these changes.
#pragma once

#include <cstdint>

#include "cli_system/match.h"
#include "cli_system/role.h"
#include "common/trace.hpp"
#include "common/util.hpp"
#include "match/cut_command.hpp"
#include "match/shortcuts.hpp"

namespace cli {

// While one is alive, the matches of one rule evaluation share its state. Everything a match
// leaves behind comes out as match-by-match evaluation leaves it; what the served matches
// owe is written when the scope ends:
// - the element list cmd_line_info.cmd_elems, which every pattern match rewrites, with the
//   steps of the last match (whose strip_no decides whether the last step keeps a leading
//   "no ");
// - the library's access-scope conversion entry (role_convert_to_ruk_rule), from the last
//   access-scope rule matched (from the pattern built for its match, when it was built).
// A match is served when it is matched against the scope's cut instead of cutting the
// command itself. The shared state is used only while tracing is off (a traced match cuts,
// looks up and traces as always), while cmd_line_info still names the command the scope
// began with, and never in a build without shortcuts. A scope inside another does nothing.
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

namespace detail {
// What a served match changes, kept where the inline scoped_command reaches it.
struct ServedState {
    const char *fq;     // the command the scope has cut, while its cuts apply; else null
    // The cut each kind of match is served from: [0] as cut, [1] with a leading "no " of
    // the last step dropped (the same cut when there is no such "no ").
    CutCommand *cut_for[2];
    int last_strip;     // strip_no of the last match served, -1 when none is owed
    bool unstripped_served;  // a match with strip_no 0 was served since the last store
    uint32_t served;    // matches served so far
    bool live;            // a scope is alive and its command has not changed since it began
    const char *scope_fq; // cmd_line_info.fq_cmd when the scope began
    const rule_entry_t *ruk_rule;  // the access-scope rule whose conversion is owed, or null
    // The pattern of ruk_rule has been built for its match since it was deferred (the field
    // of build_scope_pattern holds it): the conversion copies it rather than build it again.
    bool ruk_built;
    int help_verb;                 // help_verb_match() of the scope's command, -1 until read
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

// True while a scope's shared state applies.
inline bool eval_scope_applies() noexcept
{
    const detail::ServedState &s = detail::g_served;
    return kShortcuts && s.live && !trace_on(CLI_TRACE_BIT_ROLE) && cmd_line_info.fq_cmd == s.scope_fq;
}

CutCommand *scoped_command_slow(bool strip_no) noexcept;

// The scope's cuts by kind of match (cut_for: [0] as cut, [1] with a leading "no " of the
// last step dropped, the same cut when there is none) when a match can be served from them
// at once (the scope has cut the command it began with, and
// tracing is off), else null. Counts nothing: the caller counts each match it serves with
// note_pattern_matched.
inline CutCommand *const *served_cuts() noexcept
{
    if constexpr (!kShortcuts)
        return nullptr;
    const detail::ServedState &s = detail::g_served;
    if (s.fq != nullptr && s.fq == cmd_line_info.fq_cmd && !trace_on(CLI_TRACE_BIT_ROLE))
        return s.cut_for;
    return nullptr;
}

// The command of cmd_line_info for a pattern match with strip_no, from the scope's cut; null
// when no scope applies, and the caller cuts and stores the steps itself. A caller that got
// the cut must not store it: the scope does.
inline CutCommand *scoped_command(bool strip_no) noexcept
{
    if constexpr (!kShortcuts)
        return nullptr;
    if (CutCommand *const *cuts = served_cuts()) {
        const int strip = strip_no ? 1 : 0;
        detail::note_served(detail::g_served, strip);
        return cuts[strip];
    }
    return scoped_command_slow(strip_no);
}

CLI_INTERNAL_EXPORT CutCommand *peek_scoped_command_slow(bool strip_no) noexcept;

// The scope's cut without counting a pattern match: for a caller that matches several
// patterns with the same strip_no and calls note_pattern_matched before the first. Once the
// scope has cut the command, the cut is handed out inline.
inline CutCommand *peek_scoped_command(bool strip_no) noexcept
{
    if (CutCommand *const *cuts = served_cuts())
        return cuts[strip_no ? 1 : 0];
    return peek_scoped_command_slow(strip_no);
}
inline void note_pattern_matched(bool strip_no) noexcept
{
    detail::note_served(detail::g_served, strip_no ? 1 : 0);
}

// keyword_match while a scope applies: the keyword and the help-verb status of the command
// are read once.
int scoped_keyword_match(const char *word) noexcept;

// What scoped_keyword_match gives a word that is not the command's keyword (the help-verb
// status, read once); only while a scope's cut serves the caller.
inline int scoped_other_keyword() noexcept
{
    detail::ServedState &s = detail::g_served;
    if (s.help_verb < 0)
        s.help_verb = help_verb_match();
    return s.help_verb;
}

// A pattern match that stored the element list itself: the scope has nothing to write.
void cmd_elems_stored() noexcept;

// How many pattern matches the scope has served so far: a feature whose matching changed it
// has matched patterns.
inline uint32_t patterns_served() noexcept
{
    return detail::g_served.served;
}

// The access-scope rule whose conversion the scope writes when it ends.
inline void defer_ruk_conversion(const rule_entry_t *rule) noexcept
{
    detail::g_served.ruk_rule = rule;
    detail::g_served.ruk_built = false;
}
// The pattern of this rule has just been built in the field of build_scope_pattern: the
// conversion owed copies it when it is that rule's (any other rule's pattern there is gone).
inline void ruk_pattern_built(const rule_entry_t *rule) noexcept
{
    detail::g_served.ruk_built = kShortcuts && detail::g_served.ruk_rule == rule;
}
// A conversion entry written now: nothing deferred is owed any more.
void ruk_conversion_written() noexcept;

}  // namespace cli
