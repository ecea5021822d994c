// Interface names: the display text of indexes and ranges, and its parser.
//
// A name is the type's word followed by numbers with '/' or '.' between them, as
// TextForm says. Optional trailing parts are left out when zero (a port's sub-interface 0,
// a san port-channel's second and third fields, a VSAN interface's slot and port, an
// overlay's kind). Indexes of types without names are written as 0x%08x.
#include <cstdio>
#include <optional>
#include <string_view>

#include "cli_system/platform.h"
#include "if_index_layout.hpp"

namespace {

using cli::ifx::Fields;
using cli::ifx::TextForm;
using cli::ifx::TypeLayout;

// The numbers of a name and the separator before each (sep[0] is unused).
struct Printed {
    uint32_t num[cli::ifx::kMaxFields] = {};
    char sep[cli::ifx::kMaxFields] = {};
    unsigned count = 0;

    // Does not check for room, so the caller must keep count below kMaxFields. to_printed adds at
    // most four numbers, and read_name tests the count before each further one.
    void add(char s, uint32_t v) noexcept
    {
        sep[count] = s;
        num[count] = v;
        ++count;
    }
    // Compares how the numbers are separated, not their values: 1/2 and 3/4 match, 1/2 and 1/2.3
    // do not.
    bool same_shape(const Printed &o) const noexcept
    {
        if (count != o.count)
            return false;
        for (unsigned i = 1; i < count; ++i)
            if (sep[i] != o.sep[i])
                return false;
        return true;
    }
    // The separators as a text, for matching a form ("/.", "//", "").
    std::string_view shape(char (&buf)[cli::ifx::kMaxFields]) const noexcept
    {
        // At most three separators are copied, so buf has room. The view points into buf and has
        // no terminating NUL, so the caller must keep buf alive while using it.
        unsigned n = 0;
        for (unsigned i = 1; i < count; ++i)
            buf[n++] = sep[i];
        return {buf, n};
    }
};

// The counterpart of from_printed. A form changed here must change there too, or displayed names
// no longer parse back to the same index.
Printed to_printed(const TypeLayout &l, const Fields &f) noexcept
{
    Printed p;
    switch (l.form) {
    case TextForm::SlotPortSub:
        p.add(0, f[0]);
        p.add('/', f[1]);
        if (f[2] != 0)
            p.add('.', f[2]);
        break;
    case TextForm::FexSlotPortSub:
        p.add(0, f[0]);
        p.add('/', f[1]);
        p.add('/', f[2]);
        if (f[3] != 0)
            p.add('.', f[3]);
        break;
    case TextForm::SlotPort:
        p.add(0, f[0]);
        p.add('/', f[1]);
        break;
    case TextForm::NumberDotted:
        p.add(0, f[0]);
        // The second number is written even when zero if the third is not: {5, 0, 7} gives 5.0.7,
        // since 5.7 would be read as second = 7.
        if (f[1] != 0 || f[2] != 0)
            p.add('.', f[1]);
        if (f[2] != 0)
            p.add('.', f[2]);
        break;
    case TextForm::Vsan:
        // A slot or a port alone is enough to bring out all three numbers: {0, 2, 100} gives
        // 0/2/100, while {0, 0, 100} gives 100.
        if (f[0] != 0 || f[1] != 0) {
            p.add(0, f[0]);
            p.add('/', f[1]);
            p.add('/', f[2]);
        } else {
            p.add(0, f[2]);
        }
        break;
    case TextForm::Number:
        p.add(0, f[0]);
        break;
    case TextForm::NumberSub:
        p.add(0, f[0]);
        if (f[1] != 0)
            p.add('.', f[1]);
        break;
    case TextForm::KindNumber:
        if (f[0] != 0)
            p.add(0, f[0]);
        // Without a kind the number comes first and has no separator before it.
        p.add(p.count ? '/' : 0, f[1]);
        break;
    }
    return p;
}

// The fields that a name's numbers stand for, when its shape is one of the type's forms.
std::optional<Fields> from_printed(const TypeLayout &l, const Printed &p) noexcept
{
    // Backs the view s, so it has to live as long as the comparisons below.
    char buf[cli::ifx::kMaxFields];
    std::string_view s = p.shape(buf);
    const uint32_t *n = p.num;
    // Matches shapes only; whether the numbers fit their fields is left to encode_fields. A shape
    // outside the type's forms, such as a lone number for a slot and port type, falls through to
    // the empty result.
    switch (l.form) {
    case TextForm::SlotPortSub:
        if (s == "/")
            return Fields{n[0], n[1], 0, 0};
        if (s == "/.")
            return Fields{n[0], n[1], n[2], 0};
        break;
    case TextForm::FexSlotPortSub:
        if (s == "//")
            return Fields{n[0], n[1], n[2], 0};
        if (s == "//.")
            return Fields{n[0], n[1], n[2], n[3]};
        break;
    case TextForm::SlotPort:
        if (s == "/")
            return Fields{n[0], n[1], 0, 0};
        break;
    case TextForm::NumberDotted:
        if (s == "")
            return Fields{n[0], 0, 0, 0};
        if (s == ".")
            return Fields{n[0], n[1], 0, 0};
        if (s == "..")
            return Fields{n[0], n[1], n[2], 0};
        break;
    // A lone number is the VSAN, which is the third field, so it does not go to the first.
    case TextForm::Vsan:
        if (s == "")
            return Fields{0, 0, n[0], 0};
        if (s == "//")
            return Fields{n[0], n[1], n[2], 0};
        break;
    case TextForm::Number:
        if (s == "")
            return Fields{n[0], 0, 0, 0};
        break;
    case TextForm::NumberSub:
        if (s == "")
            return Fields{n[0], 0, 0, 0};
        if (s == ".")
            return Fields{n[0], n[1], 0, 0};
        break;
    // A lone number goes to the second field, with kind 0.
    case TextForm::KindNumber:
        if (s == "")
            return Fields{0, n[0], 0, 0};
        if (s == "/")
            return Fields{n[0], n[1], 0, 0};
        break;
    }
    return std::nullopt;
}

// A decoded name: its layout (null for a hexadecimal index) and numbers.
struct Name {
    const TypeLayout *layout = nullptr;
    uint32_t index = 0;
    Printed printed;
};

// An index that does not decode and one whose type has no layout both keep a null layout, and
// write_name then prints them in hexadecimal.
Name describe(uint32_t index) noexcept
{
    Name name;
    name.index = index;
    std::optional<uint8_t> type = cli::ifx::decode_type(index);
    if (type)
        name.layout = cli::ifx::find_layout(*type);
    if (name.layout) {
        // The dereference below relies on the layout having come from decode_type on this same
        // index, so decode_fields finds a matching type and returns a value.
        std::optional<Fields> f = cli::ifx::decode_fields(index, *name.layout);
        name.printed = to_printed(*name.layout, *f);
    }
    return name;
}

// Appends to buf within size, keeping count of the full length.
class TextOut {
public:
    TextOut(char *buf, size_t size) noexcept : buf_(buf), size_(size)
    {
        // With size 0 there is no room even for the NUL, so buf is left untouched.
        if (size_ != 0)
            buf_[0] = '\0';
    }
    void put(std::string_view s) noexcept
    {
        for (char c : s) {
            // Keeps one byte for the NUL and rewrites it after each character, so the text is
            // terminated at every step. With size 4, three characters are stored and later ones
            // are just counted. Writing the test as len_ + 1 avoids size_ - 1, which would wrap at
            // size 0.
            if (len_ + 1 < size_) {
                buf_[len_] = c;
                buf_[len_ + 1] = '\0';
            }
            ++len_;
        }
    }
    void number(uint32_t v) noexcept
    {
        char tmp[16];
        int n = std::snprintf(tmp, sizeof tmp, "%u", v);
        put(std::string_view(tmp, n > 0 ? static_cast<size_t>(n) : 0));
    }
    void hex(uint32_t v) noexcept
    {
        char tmp[16];
        int n = std::snprintf(tmp, sizeof tmp, "0x%08x", v);
        put(std::string_view(tmp, n > 0 ? static_cast<size_t>(n) : 0));
    }
    // The length the full text needs, without the NUL, as snprintf reports it: a result of size or
    // more means the text was cut.
    int length() const noexcept { return static_cast<int>(len_); }

private:
    char *buf_;
    size_t size_;
    size_t len_ = 0;
};

void write_name(TextOut &out, const Name &name) noexcept
{
    if (name.layout == nullptr) {
        out.hex(name.index);
        return;
    }
    out.put(name.layout->name);
    // The first number follows the word directly, as in fc1/2; separators come before the later
    // ones.
    for (unsigned i = 0; i < name.printed.count; ++i) {
        if (i != 0)
            out.put(std::string_view(&name.printed.sep[i], 1));
        out.number(name.printed.num[i]);
    }
}

// True when b differs from a only in a larger last number, so "a-<last>" says it.
bool short_range(const Name &a, const Name &b) noexcept
{
    // Layouts can be compared by pointer because both point into kLayouts. A differing shape, such
    // as fc1/2 to fc1/2.3, needs both names in full.
    if (a.layout == nullptr || a.layout != b.layout || !a.printed.same_shape(b.printed))
        return false;
    // Does not wrap, since to_printed adds at least one number for every form.
    unsigned last = a.printed.count - 1;
    for (unsigned i = 0; i < last; ++i)
        if (a.printed.num[i] != b.printed.num[i])
            return false;
    // Strictly larger also means that the last number is not 0, so it starts with a digit 1 to 9,
    // which parse_range requires of its short form.
    return a.printed.num[last] < b.printed.num[last];
}

// ---- parsing ----

bool is_word_char(char c) noexcept
{
    // The hyphen counts as a letter because names such as port-channel contain it. A digit ends
    // the word.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

char lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Lowers the text alone, so the names in kLayouts must stay lower-case to match.
bool word_equal(std::string_view text, std::string_view name) noexcept
{
    if (text.size() != name.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (lower(text[i]) != name[i])
            return false;
    return true;
}

// Consumes digits from the front of s. On failure both s and out keep their values. Leading zeros
// are accepted, so 007 reads as 7.
bool read_decimal(std::string_view &s, uint32_t &out) noexcept
{
    if (s.empty() || s[0] < '0' || s[0] > '9')
        return false;
    uint64_t v = 0;
    size_t i = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + static_cast<uint64_t>(s[i] - '0');
        // Checked after each digit, so v is at most 32 bits wide before the next multiplication
        // and the 64 bit sum can't overflow.
        if (v > 0xFFFFFFFFu)
            return false;
    }
    s.remove_prefix(i);
    out = static_cast<uint32_t>(v);
    return true;
}

bool read_hex(std::string_view &s, uint32_t &out) noexcept
{
    // Three characters are the least that can hold the prefix and one digit.
    if (s.size() < 3 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X'))
        return false;
    size_t i = 2;
    uint32_t v = 0;
    for (; i < s.size() && i < 10; ++i) {  // "0x" and at most eight digits
        char c = lower(s[i]);
        uint32_t d;
        if (c >= '0' && c <= '9')
            d = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<uint32_t>(c - 'a' + 10);
        else
            break;
        v = (v << 4) | d;
    }
    if (i == 2)
        return false;
    // The loop stops after eight digits, so a ninth must be refused here; otherwise it would be
    // left in s as trailing text.
    if (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || (lower(s[i]) >= 'a' && lower(s[i]) <= 'f')))
        return false;  // more than eight digits
    s.remove_prefix(i);
    out = v;
    return true;
}

// Reads one name or hexadecimal index from the front of s.
std::optional<Name> read_name(std::string_view &s) noexcept
{
    Name name;
    // Type names start with a letter, so a leading 0 can only mean a hexadecimal index. s moves on
    // success alone, here and below.
    if (!s.empty() && s[0] == '0') {
        std::string_view rest = s;
        // The index must decode, yet layout stays null even when its type has one, so a
        // hexadecimal index carries no numbers to build a short range from.
        if (!read_hex(rest, name.index) || !cli::ifx::decode_type(name.index))
            return std::nullopt;
        s = rest;
        return name;
    }
    size_t w = 0;
    while (w < s.size() && is_word_char(s[w]))
        ++w;
    std::string_view word(s.data(), w);  // w <= s.size(): no form that could throw
    std::string_view rest(s.data() + w, s.size() - w);
    Printed p;
    uint32_t first;
    // A name needs a number right after the word: a bare word, or a space between the two, is
    // refused.
    if (word.empty() || !read_decimal(rest, first))
        return std::nullopt;
    p.add(0, first);
    // Further numbers, each after a '/' or '.'.
    while (!rest.empty() && (rest[0] == '/' || rest[0] == '.')) {
        char sep = rest[0];
        rest.remove_prefix(1);
        uint32_t v;
        // The count is tested first, so a fifth number is refused before add would write past the
        // arrays. A separator with no digits after it fails too.
        if (p.count == cli::ifx::kMaxFields || !read_decimal(rest, v))
            return std::nullopt;
        p.add(sep, v);
    }
    // For ethernet1/2 the shape fits the first ethernet entry. For ethernet101/1/1 it does not, so
    // the search goes on to the satellite entry with its three or four numbers.
    for (const TypeLayout &l : cli::ifx::kLayouts) {
        if (!word_equal(word, l.name))
            continue;
        std::optional<Fields> f = from_printed(l, p);
        if (!f)
            continue;  // "ethernet" names two types, told apart by their numbers
        std::optional<uint32_t> index = cli::ifx::encode_fields(l, *f);
        // Once the shape fits, a number out of range ends the search: ethernet64/1 is refused, as
        // slot has 6 bits, and no later entry is tried.
        if (!index)
            return std::nullopt;
        name.layout = &l;
        name.index = *index;
        // Keeps the numbers as typed, including an explicit zero, so in fc1/2.0-5 the short form
        // replaces the sub-interface and not the port.
        name.printed = p;
        s = rest;
        return name;
    }
    return std::nullopt;
}

std::optional<role_intf_range_t> parse_range(std::string_view s) noexcept
{
    std::optional<Name> first = read_name(s);
    if (!first)
        return std::nullopt;
    // A single name gives a range whose two ends are equal.
    uint32_t last = first->index;
    if (!s.empty()) {
        if (s[0] != '-')
            return std::nullopt;
        s.remove_prefix(1);
        // A digit 1 to 9 can't start a full name, so it marks the short form. A 0 goes to
        // read_name instead, which allows a hexadecimal end but refuses fc1/2-0.
        if (!s.empty() && s[0] >= '1' && s[0] <= '9' && first->layout != nullptr) {
            // Short form: the number replaces the first name's last number.
            Name end = *first;
            // In fc1/2-5 the 5 replaces port 2, so the range runs from 0x01040400 to 0x01040A00.
            if (!read_decimal(s, end.printed.num[end.printed.count - 1]))
                return std::nullopt;
            std::optional<Fields> f = from_printed(*first->layout, end.printed);
            std::optional<uint32_t> index = f ? cli::ifx::encode_fields(*first->layout, *f) : std::nullopt;
            if (!index)
                return std::nullopt;
            last = *index;
        } else {
            std::optional<Name> second = read_name(s);
            if (!second)
                return std::nullopt;
            last = second->index;
        }
        if (!s.empty())
            return std::nullopt;
    }
    // Both ends must have the same type and be in ascending order, so fc1/5-2 is refused. One end
    // may be a name and the other hexadecimal.
    if (cli::ifx::decode_type(first->index) != cli::ifx::decode_type(last) || first->index > last)
        return std::nullopt;
    return role_intf_range_t{first->index, last};
}

// The text must not be null; the callers test for it. The view points into the caller's string,
// and spaces inside it remain, so "fc1/2 - 5" does not parse.
std::string_view trimmed(const char *text) noexcept
{
    std::string_view s(text);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // Line ends are stripped at the back only, so a line passed with its newline still parses.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

extern "C" {

int snprintf_if_index(char *buf, size_t size, uint32_t index)
{
    if (buf == nullptr)
        return -1;
    TextOut out(buf, size);
    write_name(out, describe(index));
    return out.length();
}

int snprintf_if_index_range(char *buf, size_t size, const role_intf_range_t *range)
{
    if (buf == nullptr || range == nullptr) {
        // Leaves an empty string when just the range is missing, so the caller doesn't read stale
        // text.
        if (buf != nullptr && size != 0)
            buf[0] = '\0';
        return -1;
    }
    TextOut out(buf, size);
    Name first = describe(range->first);
    write_name(out, first);
    // Equal ends are written as one name. The order and types of the ends are not checked here; a
    // pair that short_range refuses is written as two full names.
    if (range->last != range->first) {
        Name last = describe(range->last);
        out.put("-");
        if (short_range(first, last))
            out.number(last.printed.num[last.printed.count - 1]);
        else
            write_name(out, last);
    }
    return out.length();
}

// The range is written only after the whole text has parsed, so on failure it keeps its old value.
int if_index_parse_range(const char *text, role_intf_range_t *range)
{
    if (text == nullptr || range == nullptr)
        return -1;
    std::optional<role_intf_range_t> parsed = parse_range(trimmed(text));
    if (!parsed)
        return -1;
    *range = *parsed;
    return 0;
}

int if_index_parse(const char *text, uint32_t *index)
{
    if (text == nullptr || index == nullptr)
        return -1;
    std::string_view s = trimmed(text);
    std::optional<Name> name = read_name(s);
    // The whole text must be one name: fc1/2-5 leaves "-5" unread and is refused.
    if (!name || !s.empty())
        return -1;
    *index = name->index;
    return 0;
}

}  // extern "C"
