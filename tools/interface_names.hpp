// Interface names as an administrator types them, turned into interface index ranges by the
// platform's interface-name parser (if_index_parse_range).
//
// The type word may be abbreviated to any prefix that names one type ("eth1/1", "po5",
// "lo0"), written in any case, and separated from its number by blanks ("ethernet 1/1").
// A range is "ethernet1/1-8", "ethernet1/1.1-5" or "fc1/1-fc2/4".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config_model.hpp"
#include "text.hpp"

namespace policy {

// The text with its type words in full and in lower case, no blank before a number; null
// when a type word is unknown or ambiguous (error says which).
std::optional<std::string> canonical_interface_text(std::string_view text, std::string *error = nullptr);

// One interface or range; null when the platform parser refuses it.
std::optional<role_intf_range_t> parse_interface_range(std::string_view text, std::string *error = nullptr);

// A comma-separated list of interfaces and ranges.
bool parse_interface_list(std::string_view text, std::vector<role_intf_range_t> &out, TextError &error);

// True when the word begins like an interface type ("eth", "Ethernet1/1", "po"): its letters
// are a prefix of exactly one type name.
bool looks_like_interface_type(std::string_view word) noexcept;

} // namespace policy
