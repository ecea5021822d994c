// get_token: the token reader over a NUL-terminated text, for callers of the C interface.
#include <cstring>

#include "cli_system/match.h"
#include "common/trace.hpp"
#include "common/util.hpp"
#include "match/token.hpp"

namespace {

// Keeps the state of a token walk in the caller's token_info_t and lends it to a TokenReader for
// one read at a time. TOKEN_OP_START must come first, since it binds base, start and cursor to the
// text. TOKEN_OP_NEXT then turns the cursor into an offset, reads one token and writes the new
// position back as pointers, and TOKEN_OP_SKIP ends the line at once. The text is borrowed, so it
// must stay alive and in place for the whole walk.
void set_eol(token_info_t *token) noexcept
{
    token->type = TOKEN_TYPE_EOL;
    cli::copy_bounded(token->text, "<eol>");
}

}  // namespace

int get_token(token_info_t *token, int op, const char *text)
{
    if (token == nullptr)
        return -1;
    switch (op) {
    case TOKEN_OP_START:
        if (text == nullptr)
            return static_cast<int>(TOKEN_TYPE_UNKNOWN);
        token->base = token->start = token->cursor = text;
        token->type = TOKEN_TYPE_UNKNOWN;
        token->text[0] = '\0';
        return static_cast<int>(token->type);
    case TOKEN_OP_NEXT: {
        if (token->base == nullptr || token->cursor == nullptr) {
            set_eol(token);
            return static_cast<int>(token->type);
        }
        const std::string_view all(token->base);
        // A cursor exactly at the end is allowed, and the reader answers it with end of line.
        if (token->cursor < token->base || static_cast<size_t>(token->cursor - token->base) > all.size()) {
            // A cursor outside its text: nothing more can be read.
            set_eol(token);
            return static_cast<int>(token->type);
        }
        // Offsets count from base. In "a ;b" with the cursor at 1, the blank is skipped, the ";"
        // at 2 follows a blank and is a separator, and the cursor becomes 3.
        cli::TokenReader reader(all, static_cast<size_t>(token->cursor - token->base));
        reader.next();
        token->start = token->base + reader.start();
        token->cursor = token->base + reader.cursor();
        token->type = static_cast<uint32_t>(reader.type());
        // A word longer than the token text is read whole; its text keeps 127 characters.
        cli::copy_bounded(token->text, reader.text());
        return static_cast<int>(token->type);
    }
    case TOKEN_OP_SKIP:
        if (token->base != nullptr) {
            token->cursor = token->base + std::strlen(token->base);
            token->start = token->cursor;
        }
        set_eol(token);
        return static_cast<int>(token->type);
    default:
        token->type = TOKEN_TYPE_UNKNOWN;
        cli::copy_bounded(token->text, "<unknown>");
        CLI_TRACE_ROLE("Unknown token type: %s\n", token->start != nullptr ? token->start : "");
        return static_cast<int>(token->type);
    }
}
