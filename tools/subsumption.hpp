// Which commands a rule decides, and whether one rule decides every command another one does,
// following the library's pattern language for command checks (not online help).
//
// A pattern is cut into steps as the library cuts it (split_rule_pattern: at every ";" after a
// blank, a leading configure command becoming the configuration step) and each step into the
// tokens the library reads (get_token): words and "*". Within a step a pattern word matches a
// command word that begins with it, and "*" before a word W jumps to the last word of the
// command's run of words that begins with W (it is greedy: "* a b" does not match "a b a");
// a trailing "*" takes the rest of the step. Over the steps: a step that fails gives no match;
// a command deeper than the pattern is covered only by a pattern of two or more steps without
// a trailing ";"; a command that stops short of the pattern's steps leads into its mode path
// (status 3, which decides for a permit rule only); a trailing ";" refuses a command that
// enters a sub-mode at the pattern's last step.
//
// How it is decided: every command word is abstracted by the longest of the two patterns'
// words it begins with (that is all the matcher can tell about it), each step's matching is an
// automaton over those classes, and inclusion is decided on the automata for every depth of
// command and both values of the sub-mode flag; a leading "no " of the command's last step is
// one more symbol, dropped for the rules that strip it. Each step comparison is exact; the
// command's steps are taken as independent texts (a real configuration-mode command always
// opens with the configuration step), which can only hide a finding, never make one. Where
// the rules are not both patterns (features, feature groups, everything), only what follows
// from the dispatch itself is concluded. Anything the analysis does not model (pattern words
// that begin with '<' or ';', cut words, more steps than the matcher keeps, what a feature's
// entries cover) gives "not decided", never a claim.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config_model.hpp"

namespace policy {

struct PatternToken {
    bool star = false;
    std::string word;
};

struct PatternStep {
    std::vector<PatternToken> tokens; // consecutive stars read as one
    std::string text;                 // the step as cut, for messages
    bool unreadable = false;          // a token other than a word or "*": no command step matches
    bool opaque = false;              // a word the analysis does not model
    bool never = false;               // no command step matches it (e.g. "* a * a": the first star takes the last "a")
};

struct CommandPattern {
    std::vector<PatternStep> steps;
    bool confined = false; // the pattern ends with ";"
    bool opaque = false;   // a step is opaque, or the pattern has more steps than the matcher keeps
};

// The steps and tokens of a pattern as the library reads them.
CommandPattern read_pattern(std::string_view text);

enum class Cover {
    Everything, // every command (read: every show command)
    Pattern,    // a command pattern, or the pattern an access-scope rule stands for
    Feature,    // a feature of the catalogue, by name
    Group,      // a feature group, by name
    Nothing,    // no command at all (an oid rule)
    Unknown,    // not modelled
};

// What the dispatch makes of one rule for a command check.
struct RuleCover {
    Cover kind = Cover::Unknown;
    bool permit = false;
    bool show_only = false;  // a read rule: show commands only
    bool strip_no = false;   // the command's "no " is dropped before matching
    bool exec_scope = false; // refused for commands that begin with show, debug or clear
    std::string text;        // the pattern, feature or group name
    CommandPattern pattern;
};

// The names an access-scope rule takes as a whole feature rather than as a command word.
bool is_scope_feature_name(std::string_view text) noexcept;

RuleCover rule_cover(const RuleDef &rule);

// True when higher, read before lower, decides every command check that lower would decide
// (a full match, or a partial one by a permit rule): lower then never decides.
bool decides_whenever(const RuleCover &higher, const RuleCover &lower);

// A cheap necessary condition of decides_whenever (false when the rules' kinds or the words
// that open their patterns already rule it out).
bool may_decide_whenever(const RuleCover &higher, const RuleCover &lower) noexcept;

// True when no command is matched in full by both (a cheap test; false when not shown).
bool never_both(const RuleCover &a, const RuleCover &b);

// The first step of the pattern that no command step matches (0 for a pattern without
// steps); nullopt when every step matches some command step, or when that is not decided.
std::optional<size_t> unmatched_step(const CommandPattern &p) noexcept;

} // namespace policy
