// Recognition of a configure command.
#include "match/config_keyword.hpp"

#include <array>

#include "cli_system/match.h"
#include "common/util.hpp"
#include "common/view.hpp"
#include "match/token.hpp"

namespace cli {

namespace {

// The table's two texts of each row as views, measured once: the table is constant.
struct RowViews {
    std::string_view shortest;
    std::string_view keyword;
};
const std::array<RowViews, KEYWORD_EXPANSION_TABLE_SIZE> kRows = [] {
    std::array<RowViews, KEYWORD_EXPANSION_TABLE_SIZE> r{};
    for (size_t i = 0; i < r.size(); ++i)
        r[i] = {bounded_view(keyword_expansion_table[i].abbreviation), bounded_view(keyword_expansion_table[i].keyword)};
    return r;
}();

inline const RowViews &row_views(uint32_t id) noexcept
{
    return kRows[id];
}

bool is_form(uint32_t id, const TokenReader &token) noexcept
{
    if (!token.is(TokenType::Word))
        return false;
    const RowViews &row = row_views(id);
    const std::string_view word = token.text();
    return begins_with(word, row.shortest) && begins_with(row.keyword, word);
}

bool ends_configure(const TokenReader &token) noexcept
{
    return token.is(TokenType::Eol) || token.is(TokenType::Separator);
}

}  // namespace

bool keyword_form(const keyword_expansion_entry_t &row, std::string_view word) noexcept
{
    const std::string_view shortest = bounded_view(row.abbreviation);
    const std::string_view keyword = bounded_view(row.keyword);
    return word.starts_with(shortest) && keyword.starts_with(word);
}

namespace {

// Reads a configure command token by token.
std::optional<size_t> read_configure(std::string_view text, uint32_t &mode) noexcept
{
    TokenReader token(text);
    token.next();
    if (!is_form(KEYWORD_ID_CONFIGURE, token))
        return std::nullopt;

    token.next();
    if (is_form(KEYWORD_ID_TERMINAL, token)) {
        mode = CLI_CONFIG_MODE_TERMINAL;
        token.next();
    } else if (is_form(KEYWORD_ID_SYNC, token)) {
        mode = CLI_CONFIG_MODE_SYNC;
        token.next();
    } else if (is_form(KEYWORD_ID_SESSION, token)) {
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
    std::optional<size_t> after;
    uint32_t mode = 0;
};
enum KnownFormId { kConfigT, kConfT, kConfigS, kConfigSync, kKnownForms };
const std::array<KnownForm, kKnownForms> kForms = [] {
    std::array<KnownForm, kKnownForms> f{{{"config t ;", std::nullopt, 0},
                                          {"conf t ;", std::nullopt, 0},
                                          {"config s ;", std::nullopt, 0},
                                          {"config sync ;", std::nullopt, 0}}};
    for (KnownForm &k : f)
        k.after = read_configure(k.text, k.mode);
    return f;
}();

// The known form a text begins with: all share "conf", so that is compared once and then
// only the form that the next characters can still be.
const KnownForm *known_form_of(std::string_view text) noexcept
{
    if (!begins_with(text, "conf"))
        return nullptr;
    const std::string_view rest = view_from(text, 4);
    KnownFormId id = kKnownForms;
    if (begins_with(rest, " t ;")) {
        id = kConfT;
    } else if (begins_with(rest, "ig ")) {
        const std::string_view kind = view_from(rest, 3);
        if (begins_with(kind, "t ;"))
            id = kConfigT;
        else if (begins_with(kind, "s ;"))
            id = kConfigS;
        else if (begins_with(kind, "sync ;"))
            id = kConfigSync;
    }
    return id == kKnownForms ? nullptr : &kForms[id];
}

}  // namespace

bool is_configure_word(std::string_view word) noexcept
{
    const RowViews &row = row_views(KEYWORD_ID_CONFIGURE);
    return begins_with(word, row.shortest) && begins_with(row.keyword, word);
}

char configure_initial() noexcept
{
    const RowViews &row = row_views(KEYWORD_ID_CONFIGURE);
    return row.keyword.empty() ? '\0' : row.keyword.front();
}

std::optional<KnownConfigure> known_configure(std::string_view text) noexcept
{
    const KnownForm *form = known_form_of(text);
    if (form == nullptr || !form->after)
        return std::nullopt;
    return KnownConfigure{*form->after, form->mode};
}

const std::optional<KnownConfigure> common_config_forms[2] = {known_configure("config t ;"),
                                                              known_configure("config s ;")};

std::optional<size_t> expand_config(std::string_view text, uint32_t &mode) noexcept
{
    // A configure command's first word begins with the shortest form of "configure": any
    // other first character rules it out before a token is read.
    size_t first = 0;
    while (first < text.size() && is_blank(text[first]))
        ++first;
    const char lead = keyword_expansion_table[KEYWORD_ID_CONFIGURE].abbreviation[0];
    if (lead != '\0' && (first == text.size() || text[first] != lead))
        return std::nullopt;
    if (const auto known = known_configure(view_from(text, first))) {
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
