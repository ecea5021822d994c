// Small text helpers shared by the configuration parser, the policy file reader and the
// command model: words with their columns, number lists, VRF names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config_model.hpp"

namespace policy {

// One blank-separated word of a line and its 1-based column.
struct Word {
    std::string_view text;
    int column = 0;
};

bool is_blank(char c) noexcept;
std::string_view trim(std::string_view s) noexcept;
// The words of a line, split at spaces and tabs.
std::vector<Word> split_words(std::string_view line);
// The rest of the line from the word's start, trailing blanks removed.
std::string_view rest_of_line(std::string_view line, const Word &from) noexcept;
// True when the text holds a control character (below 0x20, or 0x7F).
bool has_control_char(std::string_view s) noexcept;

// A failed parse of a piece of text: what was expected, and the 0-based offset in the text
// where it went wrong.
struct TextError {
    size_t offset = 0;
    std::string message;
};

// A decimal number without sign, at most max.
std::optional<uint32_t> parse_number(std::string_view s, uint32_t max) noexcept;
// A number in decimal or, with 0x, hexadecimal (32 bits).
std::optional<uint32_t> parse_mask(std::string_view s) noexcept;

// "1-10,20, 30" into ranges, each within [min, max]. Blanks around the commas and dashes
// are allowed. `what` names the numbers in messages ("VLAN", "VSAN").
bool parse_number_list(std::string_view text, uint32_t min, uint32_t max, std::string_view what,
                       std::vector<NumberRange> &out, TextError &error);

// Whether the text is a VRF name: 1 to 31 characters among letters, digits and - _ . :
bool is_vrf_name(std::string_view s) noexcept;
constexpr size_t kMaxVrfName = 31;

// The whole content of the file at path; nullopt when it cannot be read or is no regular
// file of at most 64 MiB, with the reason in error (see input_file.hpp).
std::optional<std::string> read_file(const std::string &path, std::string &error);

// Parses the file at path with parse(text, path); a file that cannot be read gives a Result
// whose errors hold that one error for the path.
template <typename Result, typename Parse>
Result parse_file(const std::string &path, Parse parse)
{
    std::string error;
    if (const std::optional<std::string> text = read_file(path, error))
        return parse(*text, path);
    Result result;
    result.errors.push_back({path, {}, error});
    return result;
}

// The text in single quotes for a message, cut to its first max characters ("...' (300
// characters)") so that one bad token cannot flood a diagnostic; control characters shown as
// '?'.
constexpr size_t kQuotedMax = 64;
std::string quoted_bounded(std::string_view s, size_t max = kQuotedMax);

// JSON string literal of the text (quotes included).
std::string json_string(std::string_view s);

} // namespace policy
