/*
 * Turns pieces of text into checked values and turns text back into quoted or escaped forms for
 * output. split_words records where each word starts, and rest_of_line uses that column to get
 * back to the raw text. parse_number_list walks its text by offset, using small helpers for blanks
 * and digits and parse_number for the limits. Bad input comes back as an empty optional or as
 * false with an error, and no state is kept between calls. Words and trimmed views point into the
 * caller's text, which must outlive them.
 */
#include "text.hpp"

#include "input_file.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace policy {

// An empty list adds no bit, so a set with all four lists empty gives ATTR_NONE.
uint32_t ScopeSet::named_kinds() const noexcept
{
    uint32_t kinds = ATTR_NONE;
    if (!vsans.empty())
        kinds |= ATTR_VSAN;
    if (!vlans.empty())
        kinds |= ATTR_VLAN;
    if (!interfaces.empty())
        kinds |= ATTR_INTF;
    if (!vrfs.empty())
        kinds |= ATTR_VRF;
    return kinds;
}

bool is_blank(char c) noexcept
{
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) noexcept
{
    while (!s.empty() && is_blank(s.front()))
        s.remove_prefix(1);
    // Line ends are dropped at the back only; a leading '\r' or '\n' stays and stops the trimming
    // there.
    while (!s.empty() && (is_blank(s.back()) || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

std::vector<Word> split_words(std::string_view line)
{
    std::vector<Word> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_blank(line[i]))
            ++i;
        size_t start = i;
        while (i < line.size() && !is_blank(line[i]))
            ++i;
        // After trailing blanks start equals the line's size, and this test keeps an empty word
        // out. For "  vlan 10" the columns are 3 and 8.
        if (i > start)
            words.push_back({line.substr(start, i - start), static_cast<int>(start) + 1});
    }
    return words;
}

std::string_view rest_of_line(std::string_view line, const Word &from) noexcept
{
    // The word must come from split_words on this same line. A default Word has column 0, which
    // would wrap to a huge offset, and the exception from substr would end the program in this
    // noexcept function.
    return trim(line.substr(static_cast<size_t>(from.column - 1)));
}

bool has_control_char(std::string_view s) noexcept
{
    for (char c : s) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters without this cast.
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return true;
    }
    return false;
}

std::optional<uint32_t> parse_number(std::string_view s, uint32_t max) noexcept
{
    // Ten digits hold the largest 32-bit value, 4294967295, and cannot overflow the 64-bit sum.
    // Leading zeros count towards the ten.
    if (s.empty() || s.size() > 10)
        return std::nullopt;
    uint64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > max)
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

std::optional<uint32_t> parse_mask(std::string_view s) noexcept
{
    int base = 10;
    // from_chars does not accept a 0x prefix, so it is cut off here. A bare "0x" stays decimal and
    // fails below, because parsing stops at the x.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty())
        return std::nullopt;
    uint32_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    // Both tests are needed: "4294967296" sets ec for overflow, while "12a" parses as 12 without
    // an error but stops before the end.
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

namespace {

// Skips blanks from i on.
size_t skip_blanks(std::string_view s, size_t i) noexcept
{
    while (i < s.size() && is_blank(s[i]))
        ++i;
    return i;
}

// Reads digits from i on; sets end past them.
std::string_view read_digits(std::string_view s, size_t i, size_t &end) noexcept
{
    end = i;
    while (end < s.size() && s[end] >= '0' && s[end] <= '9')
        ++end;
    return s.substr(i, end - i);
}

std::string range_text(uint32_t min, uint32_t max)
{
    return std::to_string(min) + "-" + std::to_string(max);
}

} // namespace

bool parse_number_list(std::string_view text, uint32_t min, uint32_t max, std::string_view what,
                       std::vector<NumberRange> &out, TextError &error)
{
    // Ranges gather here and reach out only once the whole text has parsed, so a failure leaves
    // out as it was.
    std::vector<NumberRange> ranges;
    size_t i = skip_blanks(text, 0);
    if (i >= text.size()) {
        error = {i, "expected a " + std::string(what) + " list such as 1-10,20"};
        return false;
    }
    for (;;) {
        const size_t item = i;
        size_t end = 0;
        std::string_view digits = read_digits(text, i, end);
        auto first = parse_number(digits, max);
        // parse_number gives nullopt for no digits as well as for too large a number; this test
        // comes first so that each gets its own message.
        if (digits.empty()) {
            error = {i, "expected a " + std::string(what) + " number"};
            return false;
        }
        // parse_number has already refused values above max, so only the lower limit is left to
        // compare.
        if (!first || *first < min) {
            error = {item, std::string(what) + " " + std::string(digits) + " is outside " + range_text(min, max)};
            return false;
        }
        uint32_t last = *first;
        i = skip_blanks(text, end);
        if (i < text.size() && text[i] == '-') {
            i = skip_blanks(text, i + 1);
            const size_t second_at = i;
            digits = read_digits(text, i, end);
            auto second = parse_number(digits, max);
            if (digits.empty()) {
                error = {i, "expected the last " + std::string(what) + " of the range"};
                return false;
            }
            if (!second || *second < min) {
                error = {second_at, std::string(what) + " " + std::string(digits) + " is outside " + range_text(min, max)};
                return false;
            }
            if (*second < *first) {
                error = {item, "range " + std::to_string(*first) + "-" + std::to_string(*second) +
                                   " runs backwards"};
                return false;
            }
            last = *second;
            i = skip_blanks(text, end);
        }
        // A single number becomes a range with equal ends: "1-10,20" gives {1,10} and {20,20}.
        // Order, overlaps and duplicates are kept as written.
        ranges.push_back({*first, last});
        if (i >= text.size())
            break;
        if (text[i] != ',') {
            error = {i, "expected ',' or the end of the " + std::string(what) + " list"};
            return false;
        }
        // A comma must be followed by a number: "1," goes round again with i at the end of the
        // text and fails there with offset 2.
        i = skip_blanks(text, i + 1);
    }
    out.insert(out.end(), ranges.begin(), ranges.end());
    return true;
}

bool is_vrf_name(std::string_view s) noexcept
{
    if (s.empty() || s.size() > kMaxVrfName)
        return false;
    for (char c : s) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '_' || c == '.' || c == ':';
        if (!ok)
            return false;
    }
    return true;
}

std::string quoted_bounded(std::string_view s, size_t max)
{
    std::string out = "'";
    for (char c : s.substr(0, max))
        out.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c);
    // The size compared and reported is that of the whole text in bytes, not of the part kept.
    if (s.size() <= max)
        return out + "'";
    return out + "...' (" + std::to_string(s.size()) + " characters)";
}

std::string json_string(std::string_view s)
{
    std::string out;
    out.reserve(s.size() + 2);
    out.push_back('"');
    for (char c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (u < 0x20 || u == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", u);
                out += buf;
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
    return out;
}

std::optional<std::string> read_file(const std::string &path, std::string &error)
{
    return read_input_file(path, error);
}

} // namespace policy
