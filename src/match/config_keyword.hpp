// Recognition of a configure command ("configure terminal", "conf s name", ...) at the start
// of a fully qualified command step or a rule pattern.
#pragma once

#include <cstdint>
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

// "config t", "config sync" or "config s" for a mode of expand_config.
std::string_view config_step_text(uint32_t mode) noexcept;

}  // namespace cli
