// The state shared by the matches of one rule evaluation.
#include "match/eval_scope.hpp"

#include <cstring>

#include "cli_system/dispatch.h"
#include "cli_system/match.h"
#include "common/trace.hpp"
#include "common/util.hpp"
#include "match/config_keyword.hpp"
#include "match/pattern.hpp"
#include "match/token.hpp"

namespace cli {

namespace {

// Remembered statuses: open addressing over a power-of-two table, emptied by one word.
constexpr size_t kMemoSlots = 64;

struct MemoSlot {
    MemoKind kind;
    uint8_t len;
    bool matched_patterns;
    int status;
    char name[ROLE_RULE_STR_SIZE - 1];
};

struct EvalState {
    bool armed = false;
    bool stale = false;        // the command changed since the scope began: nothing is shared
    bool cut = false;
    const char *fq = nullptr;  // cmd_line_info.fq_cmd when the scope began
    CutCommand cmd[2];         // [0] as cut, [1] with a leading "no " of the last step dropped
    const rule_entry_t *ruk_rule = nullptr;  // conversion owed when the scope ends
    uint64_t memo_used = 0;                  // bit i: slot i holds a status
    MemoSlot memo[kMemoSlots];
    bool keyword_read = false;
    std::string_view keyword;  // cmd_line_info.keyword
    int help_verb = 0;         // help_verb_match()
};

EvalState g_eval;

}  // namespace

detail::ServedState detail::g_served{nullptr, g_eval.cmd, -1, false, 0};

namespace {

// The characters that open a word (opens_word), as a bit set.
constexpr std::array<uint64_t, 4> kOpensWord = [] {
    std::array<uint64_t, 4> bits{};
    for (int c = 0; c < 256; ++c)
        if (opens_word(static_cast<char>(c)))
            bits[static_cast<size_t>(c) >> 6] |= uint64_t{1} << (c & 63);
    return bits;
}();

// first_char_fails for every first character at once: with a first character, only the
// characters that open a word other than it (and other than the configure initial when it
// is 'c') are refused.
void set_first_pass(CutCommand &c) noexcept
{
    auto set = [&c](char ch) noexcept {
        const auto u = static_cast<unsigned char>(ch);
        c.first_pass[u >> 6] |= uint64_t{1} << (u & 63);
    };
    for (size_t w = 0; w < 4; ++w)
        c.first_pass[w] = c.first_char == '\0' ? ~uint64_t{0} : ~kOpensWord[w];
    set(c.first_char);
    if (c.first_char == 'c')
        set(c.configure_initial);
}

// Fills what every pattern reads of the cut: the first step's words (the others are read
// when needed).
void prepare(CutCommand &c, CutCommand *twin) noexcept
{
    c.twin = twin;
    c.match_type = cmd_line_info.cmd_type == CLI_CMD_TYPE_HELP ? CLI_MATCH_TYPE_HELP : CLI_MATCH_TYPE_FULL;
    c.is_chmode = cmd_line_info.is_chmode != 0;
    c.lead_ready = 0;
    c.probe_ready = 0;
    for (auto &memo : c.step_memo)
        memo.valid = false;
    c.first_char = '\0';
    c.configure_initial = configure_initial();
    c.quick = false;
    if (c.steps.kept() > 0) {
        const LeadWords &first = c.lead_words(0);
        if (first.count > 0 && !first.words[0].empty())
            c.first_char = first.words[0].front();
        if (c.match_type == CLI_MATCH_TYPE_FULL && first.count >= 2 && !first.words[0].empty() &&
            !first.words[1].empty()) {
            const std::string_view w = first.words[0];
            const char lead = w.front();
            const bool opens = is_word_char(lead) && lead != ';' && lead != '|' && lead != '>' && lead != '<';
            c.quick = opens && !w.starts_with("conf") && !is_configure_word(w);
            c.quick_first = w;
            c.quick_second = first.words[1];
        }
    }
    for (auto &mode : c.config_status)
        mode[0] = mode[1] = -1;
    set_first_pass(c);
}

void cut_command() noexcept
{
    split_fq_steps(text_view(g_eval.fq), false, g_eval.cmd[0].steps);
    g_eval.cmd[1].steps = g_eval.cmd[0].steps;
    StepViews &stripped = g_eval.cmd[1].steps;
    // As split_fq_steps drops it: only from a last step that is kept.
    if (stripped.count > 0 && !stripped.overflow()) {
        std::string_view &last = stripped.steps[stripped.count - 1];
        if (last.starts_with("no "))
            last.remove_prefix(3);
    }
    prepare(g_eval.cmd[0], nullptr);
    prepare(g_eval.cmd[1], &g_eval.cmd[0]);
    g_eval.cmd[0].peer = &g_eval.cmd[1];
    g_eval.cmd[1].peer = &g_eval.cmd[0];
    g_eval.cut = true;
    detail::g_served.fq = g_eval.fq;
}

void note_served(int strip) noexcept
{
    detail::note_served(detail::g_served, strip);
}

// Names of features and groups differ mostly in length and in their first and last letters.
size_t memo_hash(MemoKind kind, std::string_view name) noexcept
{
    if (name.empty())
        return static_cast<size_t>(kind);
    const auto first = static_cast<unsigned char>(name.front());
    const auto last = static_cast<unsigned char>(name.back());
    const uint32_t h = (static_cast<uint32_t>(name.size()) * 31u + first) * 31u + last + static_cast<uint32_t>(kind) * 17u;
    return (h ^ (h >> 6)) & (kMemoSlots - 1);
}

}  // namespace

void read_lead_words(std::string_view step, LeadWords &lead) noexcept
{
    lead.count = 0;
    TokenReader reader(step);
    while (lead.count < kLeadWordsMax && reader.next() == TokenType::Word)
        lead.words[lead.count++] = reader.text();
    lead.whole = (lead.count == kLeadWordsMax ? reader.next() : reader.type()) == TokenType::Eol;
}

void build_probe(const LeadWords &lead, WordProbe &probe) noexcept
{
    std::memset(probe.text, 0, sizeof probe.text);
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
        std::memcpy(probe.text + len, w.data(), n);
        len += n;
        if (n < w.size()) {
            probe.complete = false;
            break;
        }
    }
    probe.len = static_cast<uint32_t>(len);
}

RuleEvalScope::RuleEvalScope() noexcept
{
    if (g_eval.armed)
        return;
    owner_ = true;
    g_eval.armed = true;
    g_eval.stale = false;
    g_eval.cut = false;
    detail::g_served.fq = nullptr;
    g_eval.fq = cmd_line_info.fq_cmd;
    detail::g_served.last_strip = -1;
    detail::g_served.unstripped_served = false;
    g_eval.ruk_rule = nullptr;
    g_eval.memo_used = 0;
    g_eval.keyword_read = false;
}

// Writes what the matches so far owe: the element list and the conversion entry.
void flush_owed() noexcept
{
    // The list ends byte for byte as match-by-match stores would leave it. The two cuts differ
    // only in the last step, where the one with "no " covers the other completely; so what
    // remains of an earlier unstripped store after a stripped one is reproduced by making
    // both stores, in that order.
    if (detail::g_served.last_strip == 1 && detail::g_served.unstripped_served)
        store_steps(cmd_line_info.cmd_elems, g_eval.cmd[0].steps);
    if (detail::g_served.last_strip >= 0)
        store_steps(cmd_line_info.cmd_elems, g_eval.cmd[detail::g_served.last_strip].steps);
    detail::g_served.last_strip = -1;
    detail::g_served.unstripped_served = false;
    if (const rule_entry_t *rule = g_eval.ruk_rule) {
        g_eval.ruk_rule = nullptr;
        (void)role_convert_to_ruk_rule(rule);
    }
}

RuleEvalScope::~RuleEvalScope()
{
    if (!owner_)
        return;
    flush_owed();
    g_eval.armed = false;
    g_eval.stale = false;
    g_eval.cut = false;
    detail::g_served.fq = nullptr;
    g_eval.memo_used = 0;
}

void command_changed() noexcept
{
    if (!g_eval.armed || g_eval.stale)
        return;
    flush_owed();
    g_eval.stale = true;
    detail::g_served.fq = nullptr;
}

bool eval_scope_applies() noexcept
{
    return g_eval.armed && !g_eval.stale && !trace_on(CLI_TRACE_BIT_ROLE) && cmd_line_info.fq_cmd == g_eval.fq;
}

CutCommand *scoped_command_slow(bool strip_no) noexcept
{
    if (!eval_scope_applies())
        return nullptr;
    if (!g_eval.cut)
        cut_command();
    note_served(strip_no ? 1 : 0);
    return &g_eval.cmd[strip_no ? 1 : 0];
}

CutCommand *peek_scoped_command(bool strip_no) noexcept
{
    if (!eval_scope_applies())
        return nullptr;
    if (!g_eval.cut)
        cut_command();
    return &g_eval.cmd[strip_no ? 1 : 0];
}

void note_pattern_matched(bool strip_no) noexcept
{
    note_served(strip_no ? 1 : 0);
}

int scoped_keyword_match(const char *word) noexcept
{
    if (!eval_scope_applies())
        return keyword_match(word);
    if (!g_eval.keyword_read) {
        g_eval.keyword = bounded_view(cmd_line_info.keyword);
        g_eval.help_verb = help_verb_match();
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
    return g_eval.help_verb;
}

void cmd_elems_stored() noexcept
{
    detail::g_served.last_strip = -1;
    detail::g_served.unstripped_served = false;
}

uint32_t patterns_served() noexcept
{
    return detail::g_served.served;
}

void defer_ruk_conversion(const rule_entry_t *rule) noexcept
{
    g_eval.ruk_rule = rule;
}

void ruk_conversion_written() noexcept
{
    g_eval.ruk_rule = nullptr;
}

namespace {

// The slot that remembers the name, or null. same(slot) compares the slot's name with it.
template <typename Same>
const MemoSlot *memo_slot(MemoKind kind, std::string_view name, Same same) noexcept
{
    if (g_eval.memo_used == 0 || !eval_scope_applies())
        return nullptr;
    for (size_t n = 0, i = memo_hash(kind, name); n < kMemoSlots; ++n, i = (i + 1) & (kMemoSlots - 1)) {
        if ((g_eval.memo_used & (uint64_t{1} << i)) == 0)
            return nullptr;
        const MemoSlot &slot = g_eval.memo[i];
        if (slot.kind == kind && slot.len == name.size() && same(slot))
            return &slot;
    }
    return nullptr;
}

std::optional<int> memo_hit(const MemoSlot *slot) noexcept
{
    if (slot == nullptr)
        return std::nullopt;
    if (slot->matched_patterns)
        note_served(1);
    return slot->status;
}

}  // namespace

std::optional<int> memo_find_field(MemoKind kind, const char (&field)[ROLE_RULE_STR_SIZE], std::string_view name) noexcept
{
    return memo_hit(memo_slot(kind, name, [&field, name](const MemoSlot &slot) noexcept {
#if defined(__SSE2__)
        // Names are mostly shorter than 16 characters: one compare of 16 bytes of both (the
        // field and the slot hold that many), of which the name's own decide.
        if (name.size() <= 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(field));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(slot.name));
            const auto equal = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
            const uint32_t wanted = (uint32_t{1} << name.size()) - 1;
            return (equal & wanted) == wanted;
        }
#endif
        return begins_with(std::string_view(slot.name, name.size()), name);
    }));
}

void memo_store(MemoKind kind, std::string_view name, int status, bool matched_patterns) noexcept
{
    if (!eval_scope_applies() || name.size() > sizeof(MemoSlot::name))
        return;
    for (size_t n = 0, i = memo_hash(kind, name); n < kMemoSlots; ++n, i = (i + 1) & (kMemoSlots - 1)) {
        if ((g_eval.memo_used & (uint64_t{1} << i)) != 0)
            continue;
        MemoSlot &slot = g_eval.memo[i];
        slot.kind = kind;
        slot.len = static_cast<uint8_t>(name.size());
        slot.matched_patterns = matched_patterns;
        slot.status = status;
        std::memcpy(slot.name, name.data(), name.size());
        g_eval.memo_used |= uint64_t{1} << i;
        return;
    }
}

}  // namespace cli
