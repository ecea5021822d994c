// The one recogniser of configure commands ("configure terminal", "conf s name", ...) and of
// the forms of the word "configure", for the step reader, the patterns and the probes.
//
// A form of a keyword row is a word that begins with the row's shortest form and is itself
// a beginning of the keyword ("con" to "configure"). Every form of "configure" therefore
// opens with the shortest form's characters, which lets most words be ruled out on their
// first two characters.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "cli_system/match.h"
#include "common/util.hpp"

namespace cli {

// The rows of the exported keyword table, known when the library is compiled: the table
// (match_tables.cpp) is made of them, and the matcher reads them here, so that tests of the
// first letters of "configure" fold into the code.
inline constexpr keyword_expansion_entry_t kKeywordRows[KEYWORD_EXPANSION_TABLE_SIZE] = {
    {KEYWORD_ID_CONFIGURE, "con", "configure"},
    {KEYWORD_ID_TERMINAL, "t", "terminal"},
    {KEYWORD_ID_SYNC, "sy", "sync"},
    {KEYWORD_ID_SESSION, "s", "session"},
};

// True when word is one of the row's accepted forms.
bool keyword_form(const keyword_expansion_entry_t &row, std::string_view word) noexcept;

// True when word is a form of "configure" (row KEYWORD_ID_CONFIGURE of the table).
bool is_configure_word(std::string_view word) noexcept;

// The first letter of every form of "configure" (0 when the shortest form is empty).
constexpr char configure_lead() noexcept
{
    return kKeywordRows[KEYWORD_ID_CONFIGURE].abbreviation[0];
}
// The first letter of the keyword "configure" itself (0 when it is empty).
constexpr char configure_initial() noexcept
{
    return kKeywordRows[KEYWORD_ID_CONFIGURE].keyword[0];
}

// The word that begins at p (and ends at the first character that is no word character, or
// at end) is a form of "configure".
CLI_INTERNAL_EXPORT bool word_is_configure(const char *p, const char *end) noexcept;

// A word that a configure command may begin with: a form of "configure", or any word that
// begins with "conf" (as the configure commands that patterns usually begin with do).
inline bool may_begin_configure(std::string_view word) noexcept
{
    return word.starts_with("conf") || is_configure_word(word);
}

// A pattern (in a field of two characters at least) whose first word may be a configure
// command: it opens with the first two characters of every form of "configure", or with
// "co". Its first step is then perhaps the configuration step.
inline bool may_open_with_configure(const char *field) noexcept
{
    const char lead = configure_lead();
    const char second = kKeywordRows[KEYWORD_ID_CONFIGURE].abbreviation[1];
    return lead == '\0' || (field[0] == lead && (second == '\0' || field[1] == second)) ||
           (field[0] == 'c' && field[1] == 'o');
}

// A configure command as patterns usually begin ("config t ;", "conf t ;", "config s ;",
// "config sync ;"): its length, separator included, and its mode.
struct KnownConfigure {
    size_t length;
    uint32_t mode;
};

// The two configure commands most patterns begin with: 0 when text begins (at its first
// character) with "config t ;", 1 with "config s ;", -1 otherwise.
inline int common_config_form(std::string_view text) noexcept
{
    if (text.size() < 10)
        return -1;
    // The separator as one half-word, the first eight bytes as one word, against the two
    // forms' (the compiler folds these).
    auto half = [](const char *p) noexcept {
        uint16_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    auto word = [](const char *p) noexcept {
        uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    if (half(text.data() + 8) != half(" ;"))
        return -1;
    const uint64_t head = word(text.data());
    return head == word("config t") ? 0 : head == word("config s") ? 1 : -1;
}

// The known configure command of common form 0 or 1: what expand_config makes of
// "config t ;" and "config s ;" with the keyword rows above (known_configure of those texts
// works it out at load, and the tests hold the two to each other). Known when the library
// is compiled, so that the tests of every pattern of these forms fold into the code.
inline constexpr std::optional<KnownConfigure> common_config_forms[2] = {
    KnownConfigure{10, CLI_CONFIG_MODE_TERMINAL},
    KnownConfigure{10, CLI_CONFIG_MODE_SESSION},
};
constexpr const std::optional<KnownConfigure> &common_config_known(int form) noexcept
{
    return common_config_forms[form == 1 ? 1 : 0];
}

// The known configure command that text begins with (at its first character), if any:
// expand_config of such a text gives its mode and the position just after it.
CLI_INTERNAL_EXPORT std::optional<KnownConfigure> known_configure(std::string_view text) noexcept;

// The position just after a configure command at the start of text (after its step
// separator, or where its line ends; blanks before it are skipped), or nothing. mode
// receives CLI_CONFIG_MODE_* as soon as the configuration kind is read, also when the
// command is then not recognised.
std::optional<size_t> expand_config(std::string_view text, uint32_t &mode) noexcept;

// "config t", "config sync" or "config s" for a mode of expand_config.
std::string_view config_step_text(uint32_t mode) noexcept;

}  // namespace cli
