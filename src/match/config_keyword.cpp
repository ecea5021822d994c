// Recognition of a configure command.
#include "match/config_keyword.hpp"

#include "cli_system/match.h"
#include "common/util.hpp"
#include "match/token.hpp"

namespace cli {

namespace {

bool is_form(uint32_t id, const TokenReader &token) noexcept
{
    return token.is(TokenType::Word) && keyword_form(keyword_expansion_table[id], token.text());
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

std::optional<size_t> expand_config(std::string_view text, uint32_t &mode) noexcept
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
