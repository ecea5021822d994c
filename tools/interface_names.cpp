/*
 * Rewrites typed interface names into the full lower-case form and hands them to the platform
 * parser, which gives index ranges. Text passes through three layers: the list is split at commas,
 * each item is made canonical with its type words expanded, and if_index_parse_range reads the
 * result. The numbers are not checked here; that is left to the platform parser. Type words are
 * resolved against one table, which also answers whether a word looks like an interface.
 */
#include "interface_names.hpp"

#include <array>
#include <cctype>

namespace policy {
namespace {

// The type names that the platform's interface-name parser reads.
constexpr std::array<std::string_view, 16> kTypeNames = {
    "fc",  "ethernet", "san-port-channel", "mgmt",         "vsan", "iscsi",   "corvel", "faport",
    "sme", "loopback", "port-channel",     "phy-ethernet", "sif",  "overlay", "ioa",    "nve",
};

bool is_type_char(char c) noexcept
{
    return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '-';
}

std::string lower(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The full type name of a typed type word: an exact name, or the one name it begins.
std::optional<std::string_view> expand_type(std::string_view word, std::string *error)
{
    const std::string typed = lower(word);
    std::optional<std::string_view> found;
    int matches = 0;
    for (std::string_view name : kTypeNames) {
        // An exact name wins at once, whatever longer names it may also begin.
        if (name == typed)
            return name;
        if (name.substr(0, typed.size()) == typed) {
            found = name;
            ++matches;
        }
    }
    // "po" begins only port-channel and is expanded; "s" begins san-port-channel, sme and sif, so
    // three matches make it ambiguous.
    if (matches == 1)
        return found;
    if (error != nullptr)
        *error = matches == 0 ? "unknown interface type " + quoted_bounded(word)
                              : "interface type '" + std::string(word) + "' is ambiguous";
    return std::nullopt;
}

} // namespace

// Takes the leading letters and dashes as the type word: "Ethernet1/1" gives "Ethernet", which
// expands. A word that starts with a digit or a dash is refused before the table is asked.
bool looks_like_interface_type(std::string_view word) noexcept
{
    size_t n = 0;
    while (n < word.size() && is_type_char(word[n]))
        ++n;
    if (n == 0 || word[0] == '-')
        return false;
    std::string ignored;
    return expand_type(word.substr(0, n), &ignored).has_value();
}

// Alternates between two states: reading a type word, which is expanded, and copying the rest
// without its blanks. "Eth 1/1 - 8" becomes "ethernet1/1-8", and "fc1/1 - fc2/4" becomes
// "fc1/1-fc2/4".
std::optional<std::string> canonical_interface_text(std::string_view text, std::string *error)
{
    text = trim(text);
    std::string out;
    size_t i = 0;
    bool expect_name = true; // at the start and after a '-' followed by a letter
    while (i < text.size()) {
        if (expect_name) {
            size_t n = i;
            // A dash counts as part of the type word here, which is what lets "san-port-channel"
            // and "port-channel" be read whole.
            while (n < text.size() && is_type_char(text[n]))
                ++n;
            // A hexadecimal index is passed on as it is.
            if (text.substr(i, 2) == "0x" || text.substr(i, 2) == "0X") {
                out.append(text.substr(i));
                return out;
            }
            if (n == i) {
                if (error != nullptr)
                    *error = "expected an interface name such as ethernet1/1";
                return std::nullopt;
            }
            auto type = expand_type(text.substr(i, n - i), error);
            if (!type)
                return std::nullopt;
            out.append(*type);
            i = n;
            while (i < text.size() && is_blank(text[i]))
                ++i;
            expect_name = false;
            continue;
        }
        char c = text[i];
        if (c == '-') {
            // "ethernet1/1-8", "ethernet1/1 - 8", "fc1/1 - fc2/4": blanks around the dash are free.
            size_t next = i + 1;
            while (next < text.size() && is_blank(text[next]))
                ++next;
            out.push_back('-');
            i = next;
            // A letter after the dash starts a second full name to expand; a digit, as in "1-8",
            // only ends the range and is copied.
            expect_name = next < text.size() && std::isalpha(static_cast<unsigned char>(text[next]));
            continue;
        }
        if (is_blank(c)) {
            ++i; // "ethernet1/1 - 8"
            continue;
        }
        out.push_back(c);
        ++i;
    }
    if (expect_name) {
        if (error != nullptr)
            *error = "expected an interface name after '-'";
        return std::nullopt;
    }
    return out;
}

std::optional<role_intf_range_t> parse_interface_range(std::string_view text, std::string *error)
{
    auto canonical = canonical_interface_text(text, error);
    if (!canonical)
        return std::nullopt;
    role_intf_range_t range{};
    if (if_index_parse_range(canonical->c_str(), &range) != 0) {
        if (error != nullptr)
            *error = quoted_bounded(trim(text)) + " is not an interface or interface range";
        return std::nullopt;
    }
    return range;
}

// Collects into a local list and appends to out only after the last item parsed, so a failed call
// leaves out as it was. An empty item, as after a trailing comma, fails the whole list.
bool parse_interface_list(std::string_view text, std::vector<role_intf_range_t> &out, TextError &error)
{
    std::vector<role_intf_range_t> ranges;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        std::string_view item = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        size_t lead = 0;
        while (lead < item.size() && is_blank(item[lead]))
            ++lead;
        std::string message;
        auto range = parse_interface_range(item, &message);
        if (!range) {
            // The position counts from the start of the whole list, past the item's leading
            // blanks: in "eth1/1, foo1" the second item starts at 7, has one blank, and is
            // reported at 8.
            error = {start + lead, message.empty() ? "expected an interface or range such as ethernet1/1-8" : message};
            return false;
        }
        ranges.push_back(*range);
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    out.insert(out.end(), ranges.begin(), ranges.end());
    return true;
}

} // namespace policy
