// Cutting fully qualified commands and rule patterns into steps.
#include "match/steps.hpp"

#include <cstdint>
#include <cstring>
#include <optional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cli_system/platform.h"
#include "cli_system/state.h"
#include "cli_system/static_role.h"
#include "common/trace.hpp"
#include "common/util.hpp"
#include "common/view.hpp"
#include "match/config_keyword.hpp"
#include "match/shortcuts.hpp"
#include "match/token.hpp"

namespace cli {

namespace {

constexpr std::string_view kExecStep = "ex\x19";
constexpr std::string_view kConfStep = "conf";

bool starts_conf_step(std::string_view rest) noexcept
{
    if (!rest.starts_with(kConfStep))
        return false;
    return rest.size() == kConfStep.size() || rest[kConfStep.size()] == CLI_FQ_STEP_SEP ||
           rest[kConfStep.size()] == ' ';
}

}  // namespace

uint32_t session_config_mode() noexcept
{
    if (cli_permission_config_sync() != 0 || cli_permission_config_switch_profile() != 0 ||
        cli_permission_config_switch_profile_import() != 0 || g_cli_ignore_ssn != 0)
        return CLI_CONFIG_MODE_SYNC;
    if ((cli_user_static_role & CLI_SR_CONFIG_TERMINAL) != 0)
        return CLI_CONFIG_MODE_TERMINAL;
    if ((cli_user_static_role & CLI_SR_CONFIG_SESSION) != 0)
        return CLI_CONFIG_MODE_SESSION;
    return CLI_CONFIG_MODE_TERMINAL;
}

void split_fq_steps(std::string_view fq, bool strip_no, StepViews &out) noexcept
{
    out.count = 0;
    out.config_mode = 0;
    size_t pos = 0;
    while (pos < fq.size() && (fq[pos] == CLI_FQ_STEP_SEP || fq[pos] == ' '))
        ++pos;

    if (view_from(fq, pos).starts_with(kExecStep)) {
        pos += kExecStep.size();
        const std::string_view rest = view_from(fq, pos);
        uint32_t mode = 0;
        if (starts_conf_step(rest)) {
            mode = session_config_mode();
            out.push(config_step_text(mode));
            out.config_mode = mode;
            pos += kConfStep.size();
        } else if (const auto after = expand_config(rest, mode)) {
            out.push(config_step_text(mode));
            out.config_mode = mode;
            pos += *after;
        }
    }

    while (pos < fq.size()) {
        const size_t sep = fq.find(CLI_FQ_STEP_SEP, pos);
        const size_t end = sep == std::string_view::npos ? fq.size() : sep;
        if (end > pos) {
            CLI_TRACE_ROLE("remainder: '%.*s'\n", static_cast<int>(fq.size() - pos), fq.data() + pos);
            out.push(view_part(fq, pos, end - pos));
        }
        pos = end + 1;
    }

    if (strip_no)
        drop_leading_no(out);
}

void drop_leading_no(StepViews &steps) noexcept
{
    if (steps.count > 0 && !steps.overflow()) {
        std::string_view &last = steps.steps[steps.count - 1];
        if (last.starts_with("no "))
            last.remove_prefix(3);
    }
}

namespace {

#if defined(__SSE2__)
// Steps of kChunk to kMaskedStep bytes are read a chunk of kChunk bytes at a time: where
// the word characters, the blanks and the word characters that open no word lie, as bit
// masks, then the words from the masks.
constexpr size_t kChunk = 16;
constexpr size_t kMaskedStep = 64;

// The token reader's classes as the compares below see them: a word character is a
// printable ASCII character other than '"', '\'', '*', '=' and '\\'; a word may not open
// with ';', '|', '>' or '<'; the blanks are ' ' and '\t'.
constexpr bool masked_word_char(unsigned c) noexcept
{
    return c >= 0x21 && c < 0x7F && c != '"' && c != '\'' && c != '*' && c != '=' && c != '\\';
}
constexpr bool masked_closer(unsigned c) noexcept
{
    return c == ';' || c == '|' || c == '>' || c == '<';
}
constexpr bool masks_agree_with_tokens() noexcept
{
    for (unsigned c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        if (masked_word_char(c) != is_word_char(ch) || (masked_word_char(c) && !masked_closer(c)) != opens_word(ch) ||
            (c == ' ' || c == '\t') != is_blank(ch))
            return false;
    }
    return true;
}
static_assert(masks_agree_with_tokens(), "the chunk masks follow the token reader's classes");

struct ChunkMasks {
    uint64_t word = 0;    // a word character
    uint64_t other = 0;   // neither a word character nor a blank
    uint64_t closer = 0;  // a word character that opens no word
};

// Adds the classes of the kChunk bytes at step + at to the masks.
void add_chunk(const char *step, size_t at, ChunkMasks &m) noexcept
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(step + at));
    auto eq = [&v](char c) noexcept { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
    // Bytes from 0x80 on are negative: below '!' as signed bytes, like the controls.
    __m128i nonword = _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8('!')), eq('\x7F'));
    nonword = _mm_or_si128(nonword, _mm_or_si128(eq('"'), eq('\'')));
    nonword = _mm_or_si128(nonword, _mm_or_si128(eq('*'), _mm_or_si128(eq('='), eq('\\'))));
    const __m128i other = _mm_andnot_si128(_mm_or_si128(eq(' '), eq('\t')), nonword);
    const __m128i closer = _mm_or_si128(_mm_or_si128(eq(';'), eq('|')), _mm_or_si128(eq('>'), eq('<')));
    m.word |= uint64_t{static_cast<uint16_t>(~_mm_movemask_epi8(nonword))} << at;
    m.other |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(other))} << at;
    m.closer |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(closer))} << at;
}

// read_plain_words of a step of kChunk to kMaskedStep bytes: the last chunk is the step's
// last kChunk bytes, overlapping the one before it.
bool read_masked_words(std::string_view step, LeadWords &lead) noexcept
{
    ChunkMasks m;
    const size_t last = step.size() - kChunk;
    for (size_t at = 0; at < last; at += kChunk)
        add_chunk(step.data(), at, m);
    add_chunk(step.data(), last, m);
    uint64_t starts = m.word & ~(m.word << 1);
    // Plain words only: every byte a word character or a blank, every word opening one.
    if (m.other != 0 || (starts & m.closer) != 0)
        return false;
    size_t count = 0;
    for (; starts != 0; starts &= starts - 1) {
        if (count == kLeadWordsMax) {
            lead.count = count;
            lead.whole = false;  // a sixteenth word is followed by another
            return true;
        }
        const auto begin = static_cast<size_t>(__builtin_ctzll(starts));
        const uint64_t after = ~m.word >> begin;  // the word ends at the first byte that is none
        const size_t len = after == 0 ? step.size() - begin : static_cast<size_t>(__builtin_ctzll(after));
        lead.words[count++] = std::string_view(step.data() + begin, len);
    }
    lead.count = count;
    lead.whole = true;
    return true;
}
#endif

// read_lead_words of a step of plain words only (each opening with a character that opens a
// word, blanks between them): false, with lead unspecified, for any other step.
// The count is kept in a register and stored once: stores into the words could otherwise
// be the count's, for all the compiler knows.
bool read_plain_words(std::string_view step, LeadWords &lead) noexcept
{
#if defined(__SSE2__)
    if (step.size() >= kChunk && step.size() <= kMaskedStep)
        return read_masked_words(step, lead);
#endif
    const char *p = step.data();
    const char *const end = p + step.size();
    size_t count = 0;
    for (;;) {
        while (p < end && is_blank(*p))
            ++p;
        if (p == end) {
            lead.count = count;
            lead.whole = true;
            return true;
        }
        if (!opens_word(*p))
            return false;
        if (count == kLeadWordsMax) {
            lead.count = count;
            lead.whole = false;  // a sixteenth word is followed by another
            return true;
        }
        const char *w = p;
        while (p < end && is_word_char(*p))
            ++p;
        lead.words[count++] = std::string_view(w, static_cast<size_t>(p - w));
    }
}

// read_lead_words token by token, for steps that are not plain words only; out of line, so
// that the plain road saves no registers for it.
[[gnu::noinline]] void read_lead_tokens(std::string_view step, LeadWords &lead) noexcept
{
    lead.count = 0;
    TokenReader reader(step);
    while (lead.count < kLeadWordsMax && reader.next() == TokenType::Word)
        lead.words[lead.count++] = reader.text();
    lead.whole = (lead.count == kLeadWordsMax ? reader.next() : reader.type()) == TokenType::Eol;
}

}  // namespace

void read_lead_words(std::string_view step, LeadWords &lead) noexcept
{
    if (!kShortcuts || !read_plain_words(step, lead))
        read_lead_tokens(step, lead);
}

PatternStepReader::PatternStepReader(std::string_view pattern) noexcept : text_(pattern)
{
    size_t pos = 0;
    while (pos < text_.size() && is_blank(text_[pos]))
        ++pos;
    uint32_t mode = 0;
    // A configure command opens with the first letter of every form of "configure": any
    // other first character rules it out without a call.
    const char lead = configure_lead();
    if (pos == text_.size() || (lead != '\0' && text_[pos] != lead)) {
        piece_ = pos_ = pos;
        return;
    }
    // The two configure commands most patterns begin with are known by their first bytes.
    std::optional<size_t> after;
    if (const int common = common_config_form(view_from(text_, pos)); common >= 0 && common_config_known(common)) {
        mode = common_config_known(common)->mode;
        after = common_config_known(common)->length;
    } else {
        after = expand_config(view_from(text_, pos), mode);
    }
    if (after) {
        config_ = config_step_text(mode);
        config_pending_ = true;
        config_mode_ = mode;
        pos += *after;
    }
    piece_ = pos_ = pos;
}

// A cut is a ";" after a blank; a ";" that opens a piece (just after a cut, or at the very
// start of the text) is dropped; any other ";" stays inside its step.
bool PatternStepReader::next(std::string_view &step) noexcept
{
    if (config_pending_) {
        config_pending_ = false;
        step = config_;
        return true;
    }
    while (pos_ < text_.size()) {
        const size_t i = text_.find(';', pos_);
        if (i == std::string_view::npos) {
            pos_ = text_.size();
            break;
        }
        if (i > pos_)
            piece_start_ = false;
        pos_ = i + 1;
        if (i > 0 && is_blank(text_[i - 1])) {
            const size_t begin = piece_;
            piece_ = i + 1;
            piece_start_ = true;
            if (i > begin) {
                step = view_part(text_, begin, i - begin);
                return true;
            }
        } else if (piece_start_) {
            piece_ = i + 1;
            piece_start_ = false;
        }
    }
    if (piece_ < text_.size()) {
        step = view_from(text_, piece_);
        piece_ = text_.size();
        return true;
    }
    return false;
}

void split_pattern_steps(std::string_view pattern, StepViews &out) noexcept
{
    out.count = 0;
    PatternStepReader reader(pattern);
    std::string_view step;
    while (reader.next(step))
        out.push(step);
}

void store_steps(cmd_elem_list_t &list, const StepViews &steps) noexcept
{
    const size_t kept = steps.kept();
    list.count = static_cast<uint32_t>(kept);
    // Every element is emptied first, in sixteen stores without a loop; the copy of a kept
    // step then writes its first byte again.
#pragma GCC unroll 16
    for (size_t i = 0; i < CMD_ELEM_MAX; ++i)
        list.elems[i][0] = '\0';
    for (size_t i = 0; i < kept; ++i)
        copy_bounded(list.elems[i], steps.steps[i]);
}

}  // namespace cli

int split_fq_cmd(cmd_elem_list_t *list, const char *fq_cmd, int strip_no)
{
    if (list == nullptr)
        return -1;
    cli::StepViews steps;
    cli::split_fq_steps(cli::text_view(fq_cmd), strip_no != 0, steps);
    cli::store_steps(*list, steps);
    return static_cast<int>(list->count);
}

int split_rule_pattern(cmd_elem_list_t *list, const char *pattern)
{
    if (list == nullptr)
        return -1;
    cli::StepViews steps;
    cli::split_pattern_steps(cli::text_view(pattern), steps);
    cli::store_steps(*list, steps);
    return static_cast<int>(list->count);
}
