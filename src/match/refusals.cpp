// The early refusals of the matcher (see refusals.hpp for the list and its terms).
#include "match/refusals.hpp"

#include <array>

#include "match/config_keyword.hpp"
#include "match/token.hpp"

namespace cli {

namespace {

// The characters that open a word (opens_word), one byte each: those a first character
// refuses, but for itself.
constexpr std::array<uint8_t, 256> kOpenersRefused = [] {
    std::array<uint8_t, 256> refused{};
    for (int c = 0; c < 256; ++c)
        refused[static_cast<size_t>(c)] = opens_word(static_cast<char>(c)) ? 1 : 0;
    return refused;
}();
constexpr std::array<uint8_t, 256> kNoneRefused{};

// first_char_fails for every first character at once: with a first character, only the
// characters that open a word other than it (and other than the configure initial when it
// is 'c') are refused. Without shortcuts nothing is.
void set_first_refused(CutCommand &c) noexcept
{
    c.first_refused = !kShortcuts || c.first_char == '\0' ? kNoneRefused : kOpenersRefused;
    c.first_refused[static_cast<unsigned char>(c.first_char)] = 0;
    if (c.first_char == 'c')
        c.first_refused[static_cast<unsigned char>(c.configure_initial)] = 0;
}

}  // namespace

void prepare_refusals(CutCommand &c) noexcept
{
    // The twin's first step is mostly the same text: what the refusals read of it is the same.
    if (const CutCommand *t = c.twin; kShortcuts && t != nullptr && c.steps.kept() > 0 && t->steps.kept() > 0 &&
                                      t->steps.steps[0].data() == c.steps.steps[0].data() &&
                                      t->steps.steps[0].size() == c.steps.steps[0].size() &&
                                      t->match_type == c.match_type) {
        c.first_char = t->first_char;
        c.configure_initial = t->configure_initial;
        c.quick = t->quick;
        c.quick_first = t->quick_first;
        c.quick_second = t->quick_second;
        c.first_refused = t->first_refused;
        return;
    }
    c.first_char = '\0';
    c.configure_initial = configure_initial();
    c.quick = false;
    if (c.steps.kept() > 0) {
        const LeadWords &first = c.lead_words(0);
        if (first.count > 0 && !first.words[0].empty())
            c.first_char = first.words[0].front();
        // The quick words are for full matching only (see refusals.hpp).
        if (c.match_type == CLI_MATCH_TYPE_FULL && first.count >= 2 && !first.words[0].empty() &&
            !first.words[1].empty()) {
            const std::string_view w = first.words[0];
            c.quick = opens_word(w.front()) && !may_begin_configure(w);
            c.quick_first = w;
            c.quick_second = first.words[1];
        }
    }
    set_first_refused(c);
}

bool config_form_refuses(const char *field, size_t size, CutCommand &cmd, const KnownConfigure &form,
                         int known) noexcept
{
    if constexpr (!kShortcuts)
        return false;
    if (known < 0 && config_step_status(cmd, form.mode, cmd.match_type) == CLI_MATCH_NONE)
        return true;
    if (cmd.steps.count < 2)
        return false;
    size_t q = form.length;
    // Mostly one blank before the second step.
    if (is_blank(field[q]) && !is_blank(field[q + 1]))
        ++q;
    else
        while (q + kProbeSize + 1 < size && is_blank(field[q]))
            ++q;
    const WordProbe &probe = cmd.probe(1);
    return probe.len != 0 && q + kProbeSize + 1 <= size &&
           probe_refuses_words(field + q, probe, cmd.match_type == CLI_MATCH_TYPE_HELP);
}

bool probe_refuses_past_first_char(const char *field, size_t size, CutCommand &cmd) noexcept
{
    if constexpr (!kShortcuts)
        return false;
    if (size < kProbeSize + 16)
        return cheap_tests_refuse(field, size, cmd);
    if (may_open_with_configure(field))
        return cheap_tests_refuse(field, size, cmd);
    // 3. The first step's probe, built by the first pattern that needs it.
    const WordProbe &probe = cmd.probe(0);
    if (probe.len == 0)
        return cheap_tests_refuse(field, size, cmd);
    return probe_refuses_words(field, probe, cmd.match_type == CLI_MATCH_TYPE_HELP);
}

bool help_tail_refuses(const char *p, const WordProbe &probe, uint32_t d) noexcept
{
    constexpr size_t avail = kProbeSize + 1;
    size_t i = d + 1;  // in the pattern: inside a word that holds the command word before j
    uint32_t j = d;    // in the probe: a blank joining two command words
    for (;;) {
        // p[i - 1] is a word character: the caller's at d, the last one compared after.
        while (i < avail && is_word_char(p[i]))
            ++i;
        // The pattern's next token must be a word, after blanks; anything else (a wildcard,
        // the end) decides nothing.
        if (i == avail || !is_blank(p[i]))
            return false;
        do
            ++i;
        while (i < avail && is_blank(p[i]));
        if (i == avail || !opens_word(p[i]))
            return false;
        ++j;  // where the command's next word begins
        while (j < probe.len && i < avail && p[i] == probe.text[j]) {
            ++i;
            ++j;
        }
        if (i == avail || j == probe.len)
            return false;
        const char c = p[i];
        const uint32_t bit = uint32_t{1} << j;
        if ((probe.blank_mask & bit) == 0)
            return (probe.start_mask & bit) != 0 ? opens_word(c) : is_word_char(c);
        if (!is_word_char(c))
            return false;
        ++i;
    }
}

}  // namespace cli
