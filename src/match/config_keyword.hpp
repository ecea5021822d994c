// Recognition of a configure command ("configure terminal", "conf s name", ...) at the start
// of a fully qualified command step or a rule pattern.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "cli_system/match.h"

namespace cli {

// True when word is one of the row's accepted forms: it begins with the shortest form and
// is itself a beginning of the keyword.
bool keyword_form(const keyword_expansion_entry_t &row, std::string_view word) noexcept;

// The position just after a configure command at the start of text (after its step
// separator, or where its line ends), or nothing. mode receives CLI_CONFIG_MODE_* as soon
// as the configuration kind is read, also when the command is then not recognised.
std::optional<size_t> expand_config(std::string_view text, uint32_t &mode) noexcept;

// The first letter of every form of "configure" (0 when the shortest form is empty).
inline char configure_lead() noexcept
{
    return keyword_expansion_table[KEYWORD_ID_CONFIGURE].abbreviation[0];
}

// True when word is a form of "configure" (row 0 of keyword_expansion_table).
bool is_configure_word(std::string_view word) noexcept;
// The first letter of every word is_configure_word accepts (0 when it accepts none).
char configure_initial() noexcept;

// A configure command as patterns usually begin ("config t ;", "conf t ;", "config s ;",
// "config sync ;"): its length, separator included, and its mode.
struct KnownConfigure {
    size_t length;
    uint32_t mode;
};
// The known configure command that text begins with (at its first character), if any:
// expand_config of such a text gives its mode and the position just after it.
std::optional<KnownConfigure> known_configure(std::string_view text) noexcept;

// The two configure commands most patterns begin with: 0 when text begins (at its first
// character) with "config t ;", 1 with "config s ;", -1 otherwise.
inline int common_config_form(std::string_view text) noexcept
{
    if (text.size() < 10 || text[8] != ' ' || text[9] != ';')
        return -1;
    // The first eight bytes as one word against the two forms' (the compiler folds these).
    auto word = [](const char *p) noexcept {
        uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    const uint64_t head = word(text.data());
    return head == word("config t") ? 0 : head == word("config s") ? 1 : -1;
}

// known_configure of a text that begins with common form 0 or 1, worked out at load.
extern const std::optional<KnownConfigure> common_config_forms[2];
inline const std::optional<KnownConfigure> &common_config_known(int form) noexcept
{
    return common_config_forms[form == 1 ? 1 : 0];
}

// "config t", "config sync" or "config s" for a mode of expand_config.
std::string_view config_step_text(uint32_t mode) noexcept;

}  // namespace cli
