#include "subsumption.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <set>
#include <utility>

#include <cli_system.h>

#include "sequence_order.hpp"

namespace policy {
namespace {

// The longest word the token reader keeps whole; a longer one is cut in its text.
constexpr size_t kMaxWordChars = TOKEN_TEXT_SIZE - 2;
// Stars before a word that one step may hold: each adds a bit to an automaton state.
constexpr size_t kMaxStarWords = 24;
// Product states one comparison may visit; past it the question is left undecided.
constexpr size_t kMaxNodes = 20000;

bool begins_with(std::string_view s, std::string_view p) noexcept
{
    return s.substr(0, p.size()) == p;
}

bool comparable(std::string_view a, std::string_view b) noexcept
{
    return begins_with(a, b) || begins_with(b, a);
}

bool is_trailing_blank(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

PatternStep read_step(const char *text)
{
    PatternStep step;
    step.text = text;
    token_info_t tok;
    std::memset(&tok, 0, sizeof tok);
    get_token(&tok, TOKEN_OP_START, text);
    size_t star_words = 0;
    for (;;) {
        const int type = get_token(&tok, TOKEN_OP_NEXT, text);
        if (type == static_cast<int>(TOKEN_TYPE_EOL))
            break;
        if (type == static_cast<int>(TOKEN_TYPE_WILDCARD)) {
            if (step.tokens.empty() || !step.tokens.back().star)
                step.tokens.push_back({true, {}});
            continue;
        }
        if (type != static_cast<int>(TOKEN_TYPE_WORD)) {
            // The matcher meets this token and stops with no match (a "*" before it fails too).
            step.unreadable = true;
            break;
        }
        const std::string_view word = tok.text;
        // A word the command's end of line or separator could match by its text, or one the
        // reader cut: not modelled.
        if (word.empty() || word[0] == '<' || word[0] == ';' || word.size() > kMaxWordChars)
            step.opaque = true;
        if (!step.tokens.empty() && step.tokens.back().star && ++star_words > kMaxStarWords)
            step.opaque = true;
        step.tokens.push_back({false, std::string(word)});
    }
    return step;
}

// A step of words, optionally ending in "*": its commands are those words (each beginning
// with the pattern's), then the end of the step, or anything when the star ends it.
bool is_simple(const PatternStep &s) noexcept
{
    for (size_t i = 0; i < s.tokens.size(); ++i)
        if (s.tokens[i].star && i + 1 != s.tokens.size())
            return false;
    return true;
}

bool ends_in_star(const PatternStep &s) noexcept
{
    return !s.tokens.empty() && s.tokens.back().star;
}

// ---- the step automaton ----
//
// Symbols: the word classes 0..n-1 (a command word whose longest prefix among the alphabet's
// words is words[c]), n: a word beginning with none of them, n+1: a token other than a word
// (a separator, an unreadable character), n+2: a leading "no " of the command's last step.
class Alphabet {
public:
    Alphabet(const PatternStep *a, const PatternStep *b, bool last)
    {
        for (const PatternStep *s : {a, b})
            if (s != nullptr)
                for (const PatternToken &t : s->tokens)
                    if (!t.star)
                        words_.push_back(t.word);
        if (last)
            words_.push_back("no");
        std::sort(words_.begin(), words_.end());
        words_.erase(std::unique(words_.begin(), words_.end()), words_.end());
        fits_.assign(words_.size() * words_.size(), 0);
        for (size_t c = 0; c < words_.size(); ++c)
            for (size_t w = 0; w < words_.size(); ++w)
                fits_[c * words_.size() + w] = begins_with(words_[c], words_[w]);
    }
    size_t index(std::string_view w) const
    {
        return static_cast<size_t>(std::lower_bound(words_.begin(), words_.end(), w) - words_.begin());
    }
    size_t words() const noexcept { return words_.size(); }
    size_t nonword() const noexcept { return words_.size() + 1; }
    size_t leading_no() const noexcept { return words_.size() + 2; }
    // A command word of class sym begins with word w.
    bool fits(size_t sym, size_t w) const noexcept { return sym < words_.size() && fits_[sym * words_.size() + w]; }
    size_t no_class() const { return index("no"); }

private:
    std::vector<std::string> words_;
    std::vector<char> fits_;
};

// A state: the pattern token reached (k; tokens.size() is the end of the step, kAll "the rest
// of the step is taken by a trailing star") and the words after stars whose last fitting word
// has been taken, so that no later word of the same run of words may fit them.
using State = uint64_t;
constexpr uint32_t kAll = 0xFFFF;
constexpr State make_state(uint32_t k, uint64_t forbidden) noexcept
{
    return static_cast<State>(k) | (forbidden << 16);
}
constexpr uint32_t state_k(State s) noexcept
{
    return static_cast<uint32_t>(s & 0xFFFF);
}
constexpr uint64_t state_forbidden(State s) noexcept
{
    return s >> 16;
}

using StateSet = std::vector<State>; // sorted, unique

class StepAutomaton {
public:
    // step null: every command step.
    StepAutomaton(const PatternStep *step, bool strip, const Alphabet &alphabet) : step_(step), strip_(strip), ab_(alphabet)
    {
        if (step_ == nullptr)
            return;
        size_t bit = 0;
        for (size_t k = 0; k < step_->tokens.size(); ++k) {
            word_.push_back(step_->tokens[k].star ? 0 : ab_.index(step_->tokens[k].word));
            bit_.push_back(k > 0 && step_->tokens[k - 1].star ? bit++ : 0);
        }
    }

    StateSet initial() const
    {
        StateSet s{make_state(step_ == nullptr ? kAll : 0, 0)};
        return close(std::move(s));
    }

    bool accepting(const StateSet &set) const
    {
        for (State s : set)
            if (state_k(s) == kAll || state_k(s) == end())
                return true;
        return false;
    }

    StateSet next(const StateSet &set, size_t sym) const
    {
        if (sym == ab_.leading_no())
            return strip_ ? set : next(set, ab_.no_class());
        StateSet out;
        for (State s : set)
            advance(s, sym, out);
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return close(std::move(out));
    }

private:
    uint32_t end() const noexcept { return step_ == nullptr ? kAll : static_cast<uint32_t>(step_->tokens.size()); }

    bool forbidden(uint64_t f, size_t sym) const noexcept
    {
        for (size_t k = 1; f != 0 && k < word_.size(); ++k) {
            if (!step_->tokens[k - 1].star || step_->tokens[k].star)
                continue;
            if ((f >> bit_[k]) & 1u) {
                if (ab_.fits(sym, word_[k]))
                    return true;
            }
        }
        return false;
    }

    void advance(State s, size_t sym, StateSet &out) const
    {
        const uint32_t k = state_k(s);
        const uint64_t f = state_forbidden(s);
        const bool word = sym < ab_.nonword();
        if (k == kAll) {
            if (!word)
                out.push_back(make_state(kAll, 0)); // the run of words ends: nothing is forbidden
            else if (!forbidden(f, sym))
                out.push_back(s);
            return;
        }
        if (k == end() || !word || forbidden(f, sym))
            return;
        const PatternToken &t = step_->tokens[k];
        if (!t.star) {
            if (ab_.fits(sym, word_[k]))
                out.push_back(make_state(k + 1, f));
            return;
        }
        // "*" before a word W: any word is passed over; a word that fits W may be the last one
        // of the run that does.
        out.push_back(s);
        if (ab_.fits(sym, word_[k + 1]))
            out.push_back(make_state(k + 2, f | (uint64_t{1} << bit_[k + 1])));
    }

    StateSet close(StateSet set) const
    {
        if (step_ == nullptr)
            return set;
        StateSet out;
        for (State s : set) {
            const uint32_t k = state_k(s);
            if (k != kAll && k + 1 == end() && step_->tokens[k].star)
                out.push_back(make_state(kAll, state_forbidden(s)));
            else
                out.push_back(s);
        }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }

    const PatternStep *step_;
    bool strip_;
    const Alphabet &ab_;
    std::vector<size_t> word_; // alphabet index of each word token
    std::vector<size_t> bit_;  // bit of a word token that follows a star
};

// True when every command step that a (null: any) matches is matched by b; last: the step is
// the command's last, whose "no " strip drops before matching.
bool step_includes_by_automata(const PatternStep *a, bool a_strip, const PatternStep &b, bool b_strip, bool last)
{
    const Alphabet ab(a, &b, last);
    const StepAutomaton A(a, a_strip && last, ab), B(&b, b_strip && last, ab);
    struct Node {
        StateSet a, b;
        bool start;
        bool operator<(const Node &o) const
        {
            const SequenceLess less;
            if (a != o.a)
                return less(a, o.a);
            if (b != o.b)
                return less(b, o.b);
            return start < o.start;
        }
    };
    std::set<Node> seen;
    std::deque<Node> queue;
    queue.push_back({A.initial(), B.initial(), true});
    seen.insert(queue.back());
    const size_t symbols = ab.nonword() + 1;
    while (!queue.empty()) {
        const Node node = std::move(queue.front());
        queue.pop_front();
        if (A.accepting(node.a) && !B.accepting(node.b))
            return false;
        if (seen.size() > kMaxNodes)
            return false; // not decided: no claim
        for (size_t sym = 0; sym < symbols + (node.start && last ? 1 : 0); ++sym) {
            const size_t s = sym < symbols ? sym : ab.leading_no();
            Node n{A.next(node.a, s), B.next(node.b, s), false};
            if (n.a.empty())
                continue;
            if (seen.insert(n).second)
                queue.push_back(std::move(n));
        }
    }
    return true;
}

bool step_includes(const PatternStep *a, bool a_strip, const PatternStep &b, bool b_strip, bool last)
{
    if (b.unreadable)
        return false;
    // The same transformation of the last step on both sides leaves inclusion as it is: every
    // step is the stripped form of some step.
    const bool same_strip = !last || a_strip == b_strip;
    if (same_strip && is_simple(b) && (a == nullptr || is_simple(*a))) {
        const size_t bw = b.tokens.size() - (ends_in_star(b) ? 1 : 0);
        if (a == nullptr)
            return bw == 0 && ends_in_star(b);
        const size_t aw = a->tokens.size() - (ends_in_star(*a) ? 1 : 0);
        if (ends_in_star(b) ? aw < bw : (aw != bw || ends_in_star(*a)))
            return false;
        for (size_t i = 0; i < bw; ++i)
            if (!begins_with(a->tokens[i].word, b.tokens[i].word))
                return false;
        return true;
    }
    return step_includes_by_automata(a, a_strip, b, b_strip, last);
}

// True when no command step matches the step.
bool step_is_empty(const PatternStep &s)
{
    if (s.unreadable)
        return true;
    if (is_simple(s))
        return false;
    const Alphabet ab(&s, nullptr, false);
    const StepAutomaton A(&s, false, ab);
    std::set<StateSet, SequenceLess> seen;
    std::deque<StateSet> queue{A.initial()};
    seen.insert(queue.back());
    while (!queue.empty()) {
        const StateSet set = std::move(queue.front());
        queue.pop_front();
        if (A.accepting(set) || seen.size() > kMaxNodes)
            return false; // a step that matches, or one not decided: no claim
        for (size_t sym = 0; sym <= ab.nonword(); ++sym) {
            StateSet n = A.next(set, sym);
            if (!n.empty() && seen.insert(n).second)
                queue.push_back(std::move(n));
        }
    }
    return true;
}

// The status a pattern of n steps gives a command of m steps whose compared steps all match.
int filtered_status(size_t n, bool confined, size_t m, bool chmode) noexcept
{
    if (m > n)
        return n > 1 && !confined ? CLI_MATCH_FULL : CLI_MATCH_NONE;
    if (m == n)
        return chmode && confined ? CLI_MATCH_NONE : CLI_MATCH_FULL;
    return CLI_MATCH_SUBMODE;
}

bool decides(int status, bool permit) noexcept
{
    return status == CLI_MATCH_FULL || (status == CLI_MATCH_SUBMODE && permit);
}

struct PatternSide {
    const CommandPattern &p;
    bool permit;
    bool strip;
};

bool pattern_decides_whenever(const PatternSide &h, const PatternSide &r)
{
    if (h.p.opaque || r.p.opaque || h.p.steps.empty() || r.p.steps.empty())
        return false;
    const size_t nh = h.p.steps.size(), nr = r.p.steps.size();
    const size_t deepest = std::max(nh, nr) + 1; // every deeper command fares as this one
    for (size_t m = 1; m <= deepest; ++m) {
        for (const bool chmode : {false, true}) {
            if (!decides(filtered_status(nr, r.p.confined, m, chmode), r.permit))
                continue;
            bool possible = true;
            for (size_t i = 0; i < std::min(nr, m); ++i)
                possible = possible && !r.p.steps[i].never;
            if (!possible)
                continue;
            if (!decides(filtered_status(nh, h.p.confined, m, chmode), h.permit))
                return false;
            for (size_t i = 0; i < std::min(nh, m); ++i) {
                const PatternStep *a = i < nr ? &r.p.steps[i] : nullptr;
                if (!step_includes(a, r.strip, h.p.steps[i], h.strip, i + 1 == m))
                    return false;
            }
        }
    }
    return true;
}

// A pattern that decides every command: "* ; *" as a permit rule (one step: leads into it;
// two: matches; deeper: covered by its two steps).
const CommandPattern &universal_pattern()
{
    static const CommandPattern p = read_pattern("* ; *");
    return p;
}

const char *first_word(const RuleCover &r) noexcept
{
    if (r.kind != Cover::Pattern || r.pattern.opaque || r.pattern.steps.size() != 1)
        return nullptr;
    const std::vector<PatternToken> &t = r.pattern.steps[0].tokens;
    return t.empty() || t[0].star ? nullptr : t[0].word.c_str();
}

// Every command the rule decides is a show command.
bool show_commands_only(const RuleCover &r) noexcept
{
    if (r.show_only)
        return true;
    const char *w = first_word(r);
    return w != nullptr && begins_with(w, "show");
}

// No command the rule decides begins with show, debug or clear (as typed).
bool never_opens_with_verb(const RuleCover &r) noexcept
{
    if (r.exec_scope)
        return true;
    const char *w = first_word(r);
    if (w == nullptr)
        return false;
    for (std::string_view verb : {"show", "debug", "clear"})
        if (comparable(w, verb))
            return false;
    return true;
}

bool same_rule(const RuleCover &a, const RuleCover &b) noexcept
{
    return a.kind == b.kind && a.text == b.text && a.show_only == b.show_only && a.strip_no == b.strip_no &&
           a.exec_scope == b.exec_scope;
}

} // namespace

CommandPattern read_pattern(std::string_view text)
{
    CommandPattern p;
    const std::string z(text);
    cmd_elem_list_t list;
    std::memset(&list, 0, sizeof list);
    const int count = split_rule_pattern(&list, z.c_str());
    if (count < 0 || count >= CMD_ELEM_MAX) {
        p.opaque = true; // as many steps as the list holds: there may be more
        return p;
    }
    for (int i = 0; i < count; ++i) {
        list.elems[i][CMD_ELEM_SIZE - 1] = '\0';
        p.steps.push_back(read_step(list.elems[i]));
        PatternStep &s = p.steps.back();
        p.opaque = p.opaque || s.opaque;
        s.never = !s.opaque && step_is_empty(s);
    }
    std::string_view trimmed = text;
    while (!trimmed.empty() && is_trailing_blank(trimmed.back()))
        trimmed.remove_suffix(1);
    p.confined = !trimmed.empty() && trimmed.back() == ';';
    return p;
}

bool is_scope_feature_name(std::string_view text) noexcept
{
    static constexpr std::array<std::string_view, 5> kNames = {"sme", "sme-stg-admin", "sme-kmc-admin",
                                                                "sme-recovery-officer", "vsan-assign-intf"};
    return std::find(kNames.begin(), kNames.end(), text) != kNames.end();
}

RuleCover rule_cover(const RuleDef &rule)
{
    RuleCover c;
    c.permit = rule.perm == ROLE_RULE_PERMIT;
    c.text = std::string(rule.text.data(), strnlen(rule.text.data(), rule.text.size()));
    const bool read_type = rule.type == ROLE_RULE_TYPE_READ || rule.type == ROLE_RULE_TYPE_READ_WRITE;
    if (read_type) {
        c.show_only = rule.type == ROLE_RULE_TYPE_READ;
        switch (rule.entity) {
        case ROLE_RULE_ENTITY_ALL:
            c.kind = Cover::Everything;
            c.text.clear();
            break;
        case ROLE_RULE_ENTITY_FEATURE:
            c.kind = Cover::Feature;
            break;
        case ROLE_RULE_ENTITY_FEATURE_GROUP:
            c.kind = Cover::Group;
            break;
        case ROLE_RULE_ENTITY_OID:
            c.kind = Cover::Nothing;
            break;
        default:
            break;
        }
        return c;
    }
    if (rule.type == ROLE_RULE_TYPE_COMMAND && rule.entity == ROLE_RULE_ENTITY_COMMAND) {
        c.kind = Cover::Pattern;
        c.pattern = read_pattern(c.text);
        return c;
    }
    if (rule.type != ROLE_RULE_TYPE_ACCESS_SCOPE || rule.entity < ROLE_RULE_ENTITY_SCOPE_SHOW ||
        rule.entity > ROLE_RULE_ENTITY_SCOPE_EXEC)
        return c;
    c.exec_scope = rule.entity == ROLE_RULE_ENTITY_SCOPE_EXEC;
    if (is_scope_feature_name(c.text)) {
        c.kind = Cover::Feature; // the feature's entries, whatever the verb
        return c;
    }
    // The pattern the rule stands for, as the library writes it.
    rule_entry_t entry;
    std::memset(&entry, 0, sizeof entry);
    entry.id = rule.id;
    entry.perm = rule.perm;
    entry.type = rule.type;
    entry.entity = rule.entity;
    std::memcpy(entry.rule_str, rule.text.data(), std::min(sizeof entry.rule_str, rule.text.size()));
    entry.rule_str[sizeof entry.rule_str - 1] = '\0';
    const rule_entry_t *converted = role_convert_to_ruk_rule(&entry);
    if (converted == nullptr)
        return c;
    c.kind = Cover::Pattern;
    c.strip_no = true;
    c.text = std::string(converted->rule_str, strnlen(converted->rule_str, sizeof converted->rule_str));
    c.pattern = read_pattern(c.text);
    return c;
}

bool may_decide_whenever(const RuleCover &higher, const RuleCover &lower) noexcept
{
    const RuleCover &h = higher, &r = lower;
    if ((h.kind == Cover::Feature || h.kind == Cover::Group) && r.kind != h.kind)
        return false;
    if (h.kind != Cover::Pattern || r.kind != Cover::Pattern || h.pattern.steps.empty() || r.pattern.steps.empty())
        return true;
    const std::vector<PatternToken> &h0 = h.pattern.steps[0].tokens, &r0 = r.pattern.steps[0].tokens;
    return h0.empty() || h0[0].star || (!r0.empty() && !r0[0].star && begins_with(r0[0].word, h0[0].word));
}

bool decides_whenever(const RuleCover &higher, const RuleCover &lower)
{
    const RuleCover &h = higher, &r = lower;
    if (r.kind == Cover::Nothing || r.kind == Cover::Unknown || h.kind == Cover::Unknown)
        return false;
    if (same_rule(h, r) && (h.permit || !r.permit))
        return true; // the same matches; h decides at least where r does
    switch (h.kind) {
    case Cover::Everything:
        return !h.show_only || show_commands_only(r);
    case Cover::Feature:
    case Cover::Group:
        // The same feature's entries, filtered by the command's access kind, not the rule's.
        return r.kind == h.kind && r.text == h.text && (!h.show_only || r.show_only) &&
               (!h.exec_scope || r.exec_scope) && (h.permit || !r.permit);
    case Cover::Pattern: {
        if (r.kind != Cover::Pattern && r.kind != Cover::Everything)
            return false;
        if (h.exec_scope && !never_opens_with_verb(r))
            return false;
        // The first steps are always compared: a word that opens the higher pattern's first
        // step must open the lower's too.
        if (!may_decide_whenever(h, r))
            return false;
        const bool everything = r.kind == Cover::Everything;
        return pattern_decides_whenever({h.pattern, h.permit, h.strip_no},
                                        {everything ? universal_pattern() : r.pattern, everything || r.permit,
                                         r.strip_no});
    }
    case Cover::Nothing:
    case Cover::Unknown:
        break;
    }
    return false;
}

bool never_both(const RuleCover &a, const RuleCover &b)
{
    if (a.kind != Cover::Pattern || b.kind != Cover::Pattern || a.pattern.opaque || b.pattern.opaque)
        return false;
    const size_t na = a.pattern.steps.size(), nb = b.pattern.steps.size();
    // A full match needs at least as many command steps as the pattern has, so every step
    // below the deeper pattern's last is compared before the command's last step.
    for (size_t i = 0; i < std::min(na, nb); ++i) {
        if (a.strip_no != b.strip_no && i + 1 >= std::max(na, nb))
            break;
        const std::vector<PatternToken> &ta = a.pattern.steps[i].tokens, &tb = b.pattern.steps[i].tokens;
        if (!ta.empty() && !tb.empty() && !ta[0].star && !tb[0].star && !comparable(ta[0].word, tb[0].word))
            return true;
    }
    return false;
}

std::optional<size_t> unmatched_step(const CommandPattern &p) noexcept
{
    if (p.opaque)
        return std::nullopt;
    if (p.steps.empty())
        return 0;
    for (size_t i = 0; i < p.steps.size(); ++i)
        if (p.steps[i].never)
            return i;
    return std::nullopt;
}

} // namespace policy
