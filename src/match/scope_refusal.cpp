// Access-scope rules refused before their pattern is built (see scope_refusal.hpp).
#include "match/scope_refusal.hpp"

#include <array>
#include <cstring>
#include <string_view>

#include "match/config_keyword.hpp"
#include "match/dispatch_names.hpp"
#include "match/refusals.hpp"
#include "match/shortcuts.hpp"
#include "match/token.hpp"

namespace cli {

namespace {

// Room for the verb, its blank and the probe's bytes of the text: the probe reads 32 bytes
// and the one after them.
constexpr size_t kHeadSize = 64;
constexpr size_t kTextRead = kProbeSize + 8;

enum class Verdict : uint8_t {
    Unknown,    // not worked out for this cut
    RefuseAll,  // every pattern of the verb with a text is refused
    Undecided,  // nothing is decided before the pattern is built
    ByText,     // the probe decides on the text's bytes
};

// What one verb's patterns meet, worked out once per cut.
struct VerbRefusal {
    Verdict verdict = Verdict::Unknown;
    const CutCommand *cut = nullptr;  // the cut it was worked out for
    // The text's leading blanks are skipped and the text itself meets the probe (config:
    // the second step's probe); else the verb and blank in head come first (the first
    // step's probe).
    bool text_alone = false;
    uint8_t lead = 0;  // bytes of head before the text
    const WordProbe *probe = nullptr;
    char head[kHeadSize] = {};
};

// By entity, from ROLE_RULE_ENTITY_SCOPE_SHOW: show, config, clear, debug.
std::array<VerbRefusal, 4> g_verbs;

// The config verb: past the configuration step ("config t ;" and its blank), the text meets
// the second step's probe as config_form_refuses puts it there.
Verdict config_verdict(VerbRefusal &v, const char *head, size_t lead, CutCommand &cmd) noexcept
{
    const int which = common_config_form({head, kHeadSize});
    if (which < 0)
        return Verdict::Undecided;
    const std::optional<KnownConfigure> &form = common_config_known(which);
    // The room config_form_refuses asks of a rule-sized field for the second step's probe.
    const ConfigFormJudgement judged = judge_config_form(cmd, form, ROLE_RULE_STR_SIZE);
    if (judged.kind != ConfigFormJudgement::ByProbe)
        return judged.kind == ConfigFormJudgement::RefuseAll ? Verdict::RefuseAll : Verdict::Undecided;
    // Only blanks may stand between the configure command and the text.
    size_t q = form->length;
    while (q < lead && is_blank(head[q]))
        ++q;
    if (q != lead)
        return Verdict::Undecided;
    v.probe = judged.probe;
    v.text_alone = true;
    return Verdict::ByText;
}

// The verbs that open a word of their own: their pattern's first step meets the first
// step's probe.
Verdict word_verdict(VerbRefusal &v, const char *head, size_t lead, CutCommand &cmd) noexcept
{
    if (may_open_with_configure(head))
        return Verdict::Undecided;
    const WordProbe &probe = cmd.probe(0);
    if (probe.len == 0)
        return Verdict::Undecided;
    // Parting inside the verb or its blank, the text is never reached.
    if (probe_difference(head, probe) < lead)
        return probe_refuses_words(head, probe, cmd.match_type == CLI_MATCH_TYPE_HELP) ? Verdict::RefuseAll
                                                                                         : Verdict::Undecided;
    v.probe = &probe;
    v.text_alone = false;
    return Verdict::ByText;
}

// The verbs' heads (scope_pattern_head), in the order of g_verbs: each a verb and its blank.
constexpr bool verbs_have_heads = [] {
    for (size_t k = 0; k < std::tuple_size_v<decltype(g_verbs)>; ++k)
        if (detail::kPatternHeads[k].lead < 2)
            return false;
    return true;
}();
static_assert(verbs_have_heads, "every verb is there before its blank");

void work_out(VerbRefusal &v, const PatternHead &verb_head, CutCommand &cmd) noexcept
{
    // The head as the pattern holds it: the verb and its blank, then zeros.
    std::memset(v.head, 0, sizeof v.head);
    std::memcpy(v.head, verb_head.text, sizeof verb_head.text);
    const char *const head = v.head;
    const size_t lead = verb_head.lead;
    v.cut = &cmd;
    v.lead = static_cast<uint8_t>(lead);
    if (cmd.steps.count == 0 || cmd.first_byte_refuses(head[0]))
        v.verdict = Verdict::RefuseAll;
    else if (head[0] == 'c' && common_config_form({head, kHeadSize}) >= 0)
        v.verdict = config_verdict(v, head, lead, cmd);
    else
        v.verdict = word_verdict(v, head, lead, cmd);
}

// The probe against the text of the field where the pattern holds it: Refused when it
// refuses the text's bytes; else Passed, also when the text ends before the two part (the
// pattern's " *" is not in the field) or the config text opens with a probe's length of
// blanks, where the probe would mostly decide nothing.
ScopeProbe text_probe(VerbRefusal &v, const char (&field)[ROLE_RULE_STR_SIZE], bool help) noexcept
{
    const char *p = field;
    if (v.text_alone) {
        size_t b = 0;
        while (b < kProbeSize && is_blank(field[b]))
            ++b;
        if (b == kProbeSize)
            return ScopeProbe::Passed;
        p = field + b;  // kProbeSize + 1 readable bytes and more: the field holds 129
    } else {
        std::memcpy(v.head + v.lead, field, kTextRead);
        p = v.head;
    }
    // Before the text's NUL the bytes are the pattern's; the probe holds no NUL, so the two
    // part at the latest there.
    if (p[probe_difference(p, *v.probe)] == '\0')
        return ScopeProbe::Passed;
    return probe_refuses_words(p, *v.probe, help) ? ScopeProbe::Refused : ScopeProbe::Passed;
}

}  // namespace

static_assert(ROLE_RULE_STR_SIZE >= kTextRead + kProbeSize + 1 && kHeadSize >= sizeof PatternHead::text + kTextRead,
              "the field and head hold what the probe reads");

namespace {

ScopeProbe decide(VerbRefusal &v, const char (&field)[ROLE_RULE_STR_SIZE], const CutCommand &cmd) noexcept
{
    switch (v.verdict) {
    case Verdict::RefuseAll:
        return ScopeProbe::Refused;
    case Verdict::ByText:
        return text_probe(v, field, cmd.match_type == CLI_MATCH_TYPE_HELP);
    default:
        return ScopeProbe::Unknown;
    }
}

// The first rule of a verb in this cut: its verdict is worked out, then applied.
[[gnu::noinline]] ScopeProbe decide_anew(VerbRefusal &v, const PatternHead &head,
                                         const char (&field)[ROLE_RULE_STR_SIZE], CutCommand &cmd) noexcept
{
    work_out(v, head, cmd);
    return decide(v, field, cmd);
}

}  // namespace

ScopeProbe scope_pattern_probe(uint32_t entity, const char (&field)[ROLE_RULE_STR_SIZE], CutCommand &cmd) noexcept
{
    if constexpr (!kShortcuts)
        return ScopeProbe::Unknown;
    const uint32_t k = entity - ROLE_RULE_ENTITY_SCOPE_SHOW;
    // An empty text stands for an empty pattern, without the verb.
    if (k >= g_verbs.size() || field[0] == '\0')
        return ScopeProbe::Unknown;
    VerbRefusal &v = g_verbs[k];
    if (v.verdict == Verdict::Unknown || v.cut != &cmd)
        return decide_anew(v, detail::kPatternHeads[k], field, cmd);
    return decide(v, field, cmd);
}

void scope_refusals_forget() noexcept
{
    for (VerbRefusal &v : g_verbs)
        v.verdict = Verdict::Unknown;
}

}  // namespace cli
