// The recogniser of configure commands.
#include "match/config_keyword.hpp"

#include <array>

#include "cli_system/match.h"
#include "common/util.hpp"
#include "common/view.hpp"
#include "match/token.hpp"

namespace cli {

namespace {

// The table's two texts of a row as views.
struct RowViews {
    std::string_view shortest;
    std::string_view keyword;
};

RowViews views_of(const keyword_expansion_entry_t &row) noexcept
{
    return {bounded_view(row.abbreviation), bounded_view(row.keyword)};
}

// The one test of a form: word begins with the shortest form and the keyword with word.
bool is_form_of(const RowViews &row, std::string_view word) noexcept
{
    return begins_with(word, row.shortest) && begins_with(row.keyword, word);
}

// The rows measured once: the table is constant.
const std::array<RowViews, KEYWORD_EXPANSION_TABLE_SIZE> kRows = [] {
    std::array<RowViews, KEYWORD_EXPANSION_TABLE_SIZE> r{};
    for (size_t i = 0; i < r.size(); ++i)
        r[i] = views_of(kKeywordRows[i]);
    return r;
}();

bool token_is_form(uint32_t id, const TokenReader &token) noexcept
{
    return token.is(TokenType::Word) && is_form_of(kRows[id], token.text());
}

bool ends_configure(const TokenReader &token) noexcept
{
    return token.is(TokenType::Eol) || token.is(TokenType::Separator);
}

// Reads a configure command token by token.
std::optional<size_t> read_configure(std::string_view text, uint32_t &mode) noexcept
{
    TokenReader token(text);
    token.next();
    if (!token_is_form(KEYWORD_ID_CONFIGURE, token))
        return std::nullopt;

    token.next();
    if (token_is_form(KEYWORD_ID_TERMINAL, token)) {
        mode = CLI_CONFIG_MODE_TERMINAL;
        token.next();
    } else if (token_is_form(KEYWORD_ID_SYNC, token)) {
        mode = CLI_CONFIG_MODE_SYNC;
        token.next();
    } else if (token_is_form(KEYWORD_ID_SESSION, token)) {
        mode = CLI_CONFIG_MODE_SESSION;
        token.next();
        if (!ends_configure(token))
            token.next();  // past the session's name
    } else {
        mode = CLI_CONFIG_MODE_TERMINAL;
    }
    if (!ends_configure(token))
        return std::nullopt;
    return token.cursor();
}

// Configure commands as patterns usually begin, each ending in a step separator. What
// read_configure makes of a text that begins with one of them depends on these characters
// alone (it stops right after the separator), so it is worked out once, by read_configure
// itself, and reused.
struct KnownForm {
    std::string_view text;
    std::optional<KnownConfigure> known;
};
enum KnownFormId { kConfigT, kConfT, kConfigS, kConfigSync, kKnownForms };
const std::array<KnownForm, kKnownForms> kForms = [] {
    std::array<KnownForm, kKnownForms> f{{{"config t ;", {}}, {"conf t ;", {}}, {"config s ;", {}}, {"config sync ;", {}}}};
    for (KnownForm &k : f) {
        uint32_t mode = 0;
        if (const auto after = read_configure(k.text, mode))
            k.known = KnownConfigure{*after, mode};
    }
    return f;
}();

// The known form a text begins with: the two common ones by one compare of eight bytes; the
// others share "conf", which is compared once, then only the form that the next characters
// can still be.
KnownFormId known_form_of(std::string_view text) noexcept
{
    if (const int common = common_config_form(text); common >= 0)
        return common == 0 ? kConfigT : kConfigS;
    if (!begins_with(text, "conf"))
        return kKnownForms;
    const std::string_view rest(text.data() + 4, text.size() - 4);
    if (begins_with(rest, " t ;"))
        return kConfT;
    if (begins_with(rest, "ig sync ;"))
        return kConfigSync;
    return kKnownForms;
}

}  // namespace

bool keyword_form(const keyword_expansion_entry_t &row, std::string_view word) noexcept
{
    return is_form_of(views_of(row), word);
}

bool is_configure_word(std::string_view word) noexcept
{
    return is_form_of(kRows[KEYWORD_ID_CONFIGURE], word);
}

bool word_is_configure(const char *p, const char *end) noexcept
{
    // A second character that differs from the shortest form's rules it out at once.
    const char second = kKeywordRows[KEYWORD_ID_CONFIGURE].abbreviation[1];
    if (configure_lead() != '\0' && second != '\0' && end - p >= 2 && p[1] != second)
        return false;
    const char *w = p;
    while (w < end && is_word_char(*w))
        ++w;
    return is_configure_word({p, static_cast<size_t>(w - p)});
}

std::optional<KnownConfigure> known_configure(std::string_view text) noexcept
{
    const KnownFormId id = known_form_of(text);
    return id == kKnownForms ? std::nullopt : kForms[id].known;
}

std::optional<size_t> expand_config(std::string_view text, uint32_t &mode) noexcept
{
    // A configure command's first word begins with the shortest form of "configure": any
    // other first character rules it out before a token is read.
    size_t first = 0;
    while (first < text.size() && is_blank(text[first]))
        ++first;
    const char lead = configure_lead();
    if (lead != '\0' && (first == text.size() || text[first] != lead))
        return std::nullopt;
    if (const auto known = known_configure({text.data() + first, text.size() - first})) {
        mode = known->mode;
        return first + known->length;
    }
    return read_configure(text, mode);
}

std::string_view config_step_text(uint32_t mode) noexcept
{
    switch (mode) {
    case CLI_CONFIG_MODE_SYNC:
        return "config sync";
    case CLI_CONFIG_MODE_SESSION:
        return "config s";
    default:
        return "config t";
    }
}

}  // namespace cli

int keyword_expansion_match(const keyword_expansion_entry_t *row, const char *word)
{
    if (row == nullptr || word == nullptr)
        return 0;
    return cli::keyword_form(*row, word) ? 1 : 0;
}

const char *expand_config_keyword(const char *text, uint32_t *mode)
{
    if (text == nullptr)
        return nullptr;
    uint32_t found = 0;
    const std::optional<size_t> pos = cli::expand_config(text, found);
    if (mode != nullptr && found != 0)
        *mode = found;
    return pos ? text + *pos : nullptr;
}
