// The token reader of the pattern matcher, over a view of the text being read: words,
// wildcards, step separators and the end of line. The exported get_token is a thin shell
// around it; the matcher itself reads views of the caller's texts and copies nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cli_system/match.h"
#include "common/view.hpp"

namespace cli {

enum class TokenType : uint32_t {
    Unknown = TOKEN_TYPE_UNKNOWN,
    Eol = TOKEN_TYPE_EOL,
    Word = TOKEN_TYPE_WORD,
    Wildcard = TOKEN_TYPE_WILDCARD,
    Separator = TOKEN_TYPE_SEPARATOR,
};

namespace detail {
constexpr std::array<bool, 256> make_word_chars() noexcept
{
    std::array<bool, 256> t{};
    for (int c = 'a'; c <= 'z'; ++c)
        t[static_cast<size_t>(c)] = true;
    for (int c = 'A'; c <= 'Z'; ++c)
        t[static_cast<size_t>(c)] = true;
    for (int c = '0'; c <= '9'; ++c)
        t[static_cast<size_t>(c)] = true;
    for (unsigned char c : std::string_view("<>/.-_;+,:$^~!#%&[]{}|?()@`"))
        t[c] = true;
    return t;
}
inline constexpr std::array<bool, 256> kWordChars = make_word_chars();
}  // namespace detail

constexpr bool is_word_char(char c) noexcept
{
    return detail::kWordChars[static_cast<unsigned char>(c)];
}
constexpr bool is_blank(char c) noexcept
{
    return c == ' ' || c == '\t';
}
namespace detail {
// A character that begins a word token wherever it stands first in a step: a word character
// that is neither a step separator nor an end of line ("|", ">", "<CR>").
inline constexpr std::array<bool, 256> kOpensWord = [] {
    std::array<bool, 256> t = kWordChars;
    for (unsigned char c : std::string_view(";|><"))
        t[c] = false;
    return t;
}();
}  // namespace detail

constexpr bool opens_word(char c) noexcept
{
    return detail::kOpensWord[static_cast<unsigned char>(c)];
}

// s begins with p. Words are short: a byte loop beats a call to memcmp.
inline bool begins_with(std::string_view s, std::string_view p) noexcept
{
    if (p.size() > s.size())
        return false;
    for (size_t i = 0; i < p.size(); ++i)
        if (s[i] != p[i])
            return false;
    return true;
}

class TokenReader {
public:
    TokenReader() noexcept = default;
    explicit TokenReader(std::string_view text, size_t cursor = 0) noexcept
        : text_(text), start_(cursor), cursor_(cursor < text.size() ? cursor : text.size())
    {
    }

    // Reads the next token. The end of the text, "|", ">", CR, LF and a rest of exactly
    // "<CR>" end the line and keep the cursor there (">>" steps over its first ">"), so
    // every later read ends the line again.
    TokenType next() noexcept
    {
        while (cursor_ < text_.size() && is_blank(text_[cursor_]))
            ++cursor_;
        start_ = cursor_;
        if (cursor_ >= text_.size()) {
            word_ = {};
            return type_ = TokenType::Eol;
        }
        const char c = text_[cursor_];
        // Most tokens are words that open with a letter or a digit.
        if (opens_word(c)) {
            size_t end = cursor_ + 1;
            while (end < text_.size() && is_word_char(text_[end]))
                ++end;
            word_ = std::string_view(text_.data() + cursor_, end - cursor_);
            cursor_ = end;
            return type_ = TokenType::Word;
        }
        word_ = {};
        if (c == '|' || c == '>' || c == '\r' || c == '\n' || (c == '<' && cli::view_from(text_, cursor_) == "<CR>")) {
            if (c == '>' && cursor_ + 1 < text_.size() && text_[cursor_ + 1] == '>')
                ++cursor_;
            return type_ = TokenType::Eol;
        }
        if (c == '*') {
            ++cursor_;
            return type_ = TokenType::Wildcard;
        }
        if (c == ';' && cursor_ > 0 && is_blank(text_[cursor_ - 1])) {
            ++cursor_;
            return type_ = TokenType::Separator;
        }
        size_t end = cursor_;
        while (end < text_.size() && is_word_char(text_[end]))
            ++end;
        if (end == cursor_)
            return type_ = TokenType::Unknown;
        word_ = cli::view_part(text_, cursor_, end - cursor_);
        cursor_ = end;
        return type_ = TokenType::Word;
    }

    // Skips the rest of the text: end of line.
    TokenType skip_rest() noexcept
    {
        cursor_ = text_.size();
        start_ = cursor_;
        word_ = {};
        return type_ = TokenType::Eol;
    }

    TokenType type() const noexcept { return type_; }
    bool is(TokenType t) const noexcept { return type_ == t; }
    // The token as text: the word, "<eol>", "*", ";", or empty for an unreadable position.
    std::string_view text() const noexcept
    {
        switch (type_) {
        case TokenType::Word:
            return word_;
        case TokenType::Eol:
            return "<eol>";
        case TokenType::Wildcard:
            return "*";
        case TokenType::Separator:
            return ";";
        case TokenType::Unknown:
            break;
        }
        return "";
    }
    size_t start() const noexcept { return start_; }
    size_t cursor() const noexcept { return cursor_; }

private:
    std::string_view text_;
    size_t start_ = 0;
    size_t cursor_ = 0;
    TokenType type_ = TokenType::Unknown;
    std::string_view word_;
};

}  // namespace cli
