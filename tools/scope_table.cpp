#include "scope_table.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "interface_names.hpp"

namespace policy {
namespace {

constexpr uint32_t kMaxNumber = 4095; // what the VSAN set and the VLAN mask hold
constexpr uint32_t kFirstId = 1, kLastId = 4094; // the VLANs and VSANs a command may name
constexpr size_t kMaxListWords = 32;             // words one interface or number list may span

bool is_list_fragment(std::string_view w) noexcept
{
    for (char c : w)
        if (!((c >= '0' && c <= '9') || c == ',' || c == '-'))
            return false;
    return !w.empty();
}

bool is_digit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

bool ends_scan(std::string_view word) noexcept
{
    return word[0] == '|' || word[0] == '>';
}

// The words [from, to) joined by single blanks.
std::string join(const std::vector<Word> &w, size_t from, size_t to)
{
    std::string text;
    for (size_t k = from; k < to; ++k)
        text += (k > from ? " " : "") + std::string(w[k].text);
    return text;
}

// What the scanner reads: the scopes named so far, or why the command cannot be read.
struct Scan {
    ScopeSet named;
    std::string error;
};

// Reads a number list that starts at word i and may run over several words ("1 - 10 , 20").
// No list there names nothing; a list that cannot be read is an error of the command.
size_t read_numbers(const std::vector<Word> &w, size_t i, std::string_view what, std::vector<NumberRange> &out,
                    Scan &scan)
{
    size_t j = i;
    while (j < w.size() && j - i < kMaxListWords && is_list_fragment(w[j].text))
        ++j;
    if (j == i)
        return i;
    const std::string text = join(w, i, j);
    TextError err;
    if (!parse_number_list(text, kFirstId, kLastId, what, out, err))
        scan.error = std::string(what) + " list '" + text + "': " + err.message;
    return j;
}

// Interface types that the switch knows but that name no interface scope (an SVI, a tunnel).
bool is_unscoped_interface_type(std::string_view letters) noexcept
{
    std::string lower;
    for (char c : letters)
        lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    return lower == "vlan" || lower == "tunnel";
}

// Whether the words from i on begin with what is meant as an interface name: a word with a
// digit after its leading letters ("ethernet1/1", "foo1/1"), or a word of letters followed
// by a number ("ethernet 1/1", "foo 1/1"). Other words ("brief", "status") name no interface.
bool names_an_interface(const std::vector<Word> &w, size_t i) noexcept
{
    const std::string_view word = w[i].text;
    size_t n = 0;
    while (n < word.size() && ((word[n] >= 'a' && word[n] <= 'z') || (word[n] >= 'A' && word[n] <= 'Z') ||
                               word[n] == '-'))
        ++n;
    if (n == 0 || is_unscoped_interface_type(word.substr(0, n)))
        return false;
    if (n < word.size())
        return is_digit(word[n]);
    return i + 1 < w.size() && is_digit(w[i + 1].text[0]);
}

// Reads interfaces from word i on: the longest run of words that reads as a list of
// interfaces and ranges, blanks allowed anywhere between the parts ("ethernet 1/5 - 30",
// "eth1/1, eth1/3"). A name that cannot be read is an error of the command.
size_t read_interfaces(const std::vector<Word> &w, size_t i, Scan &scan)
{
    if (i >= w.size() || ends_scan(w[i].text) || !names_an_interface(w, i))
        return i;
    size_t end = i;
    while (end < w.size() && end - i < kMaxListWords && !ends_scan(w[end].text))
        ++end;
    for (size_t to = end; to > i; --to) {
        std::string text = join(w, i, to);
        while (!text.empty() && (text.back() == ',' || is_blank(text.back())))
            text.pop_back();
        std::vector<role_intf_range_t> ranges;
        TextError ignored;
        if (parse_interface_list(text, ranges, ignored)) {
            scan.named.interfaces.insert(scan.named.interfaces.end(), ranges.begin(), ranges.end());
            return to;
        }
    }
    // Nothing reads: say why for the name as typed (with its number when apart from the type).
    const size_t name_words = w[i].text.find_first_of("0123456789") == std::string_view::npos ? 2 : 1;
    const std::string name = join(w, i, std::min(i + name_words, end));
    std::string message;
    TextError err;
    std::vector<role_intf_range_t> ignored;
    if (!parse_interface_list(name, ignored, err))
        message = err.message;
    scan.error = "interface '" + name + "': " + (message.empty() ? "not an interface or interface range" : message);
    return end;
}

void add_vrf(ScopeSet &named, std::string_view word)
{
    const std::string name(word);
    if (std::find(named.vrfs.begin(), named.vrfs.end(), name) == named.vrfs.end())
        named.vrfs.push_back(name);
}

// "vlan LIST", "vlan id LIST", and the trunk forms: "add LIST" and "remove LIST" name the
// LIST; "all", "none" and "except LIST" set the membership of every VLAN and so name all of
// them.
size_t read_vlans(const std::vector<Word> &w, size_t i, Scan &scan)
{
    if (i >= w.size())
        return i;
    const std::string_view word = w[i].text;
    if (word == "all" || word == "none" || word == "except") {
        scan.named.vlans.push_back({kFirstId, kLastId});
        if (word != "except")
            return i + 1;
        std::vector<NumberRange> excepted;
        const size_t after = read_numbers(w, i + 1, "VLAN", excepted, scan);
        if (after == i + 1 && scan.error.empty())
            scan.error = "expected the VLANs after 'except'";
        return after;
    }
    if (word == "id" || word == "add" || word == "remove")
        ++i;
    return read_numbers(w, i, "VLAN", scan.named.vlans, scan);
}

void scan_words(const std::vector<Word> &w, Scan &scan)
{
    size_t i = 0;
    while (i < w.size() && scan.error.empty()) {
        const std::string_view word = w[i].text;
        if (ends_scan(word))
            return;
        ++i;
        if (word == "interface") {
            i = read_interfaces(w, i, scan);
        } else if (word == "vlan") {
            i = read_vlans(w, i, scan);
        } else if (word == "vsan") {
            i = read_numbers(w, i, "VSAN", scan.named.vsans, scan);
        } else if (word == "vrf") {
            if (i < w.size() && (w[i].text == "context" || w[i].text == "member"))
                ++i;
            if (i < w.size() && is_vrf_name(w[i].text))
                add_vrf(scan.named, w[i++].text);
        }
    }
}

void set_vlan(uint8_t *mask, uint32_t vlan) noexcept
{
    mask[vlan / 8] = static_cast<uint8_t>(mask[vlan / 8] | (0x80u >> (vlan % 8)));
}

// Adds one range to an interface list through the library's union.
bool add_interface(role_intf_list_t &list, const role_intf_range_t &range)
{
    role_intf_range_entry_t *entry = get_new_intf_list_entry(1);
    if (entry == nullptr)
        return false;
    entry->count = 1;
    entry->pairs[0] = range;
    role_intf_range_union(&list, entry);
    std::free(entry); // the library allocates with calloc
    return true;
}

bool add_interfaces(role_intf_list_t &list, const std::vector<role_intf_range_t> &ranges)
{
    for (const role_intf_range_t &r : ranges)
        if (!add_interface(list, r))
            return false;
    return true;
}

bool add_vrfs(role_vrf_list_t &list, const std::vector<std::string> &names)
{
    for (const std::string &n : names)
        if (insert_new_vrf_entry(&list, n.c_str()) != 0)
            return false;
    return true;
}

void add_vsans(vsan_bitset_t &set, const std::vector<NumberRange> &ranges)
{
    for (const NumberRange &r : ranges)
        vsan_bitset_add_range(&set, r.first, r.last);
}

void add_vlans(uint8_t *mask, const std::vector<NumberRange> &ranges)
{
    for (const NumberRange &r : ranges)
        for (uint32_t v = r.first; v <= r.last && v <= kMaxNumber; ++v)
            set_vlan(mask, v);
}

} // namespace

std::optional<ScopeSet> read_command_scope(const ModePath &mode, std::string_view command, std::string &error)
{
    Scan scan;
    for (const std::string &step : mode.steps)
        if (scan.error.empty())
            scan_words(split_words(step), scan);
    if (scan.error.empty())
        scan_words(split_words(command), scan);
    if (!scan.error.empty()) {
        error = scan.error;
        return std::nullopt;
    }
    return std::move(scan.named);
}

ScopeSet command_scope(const ModePath &mode, std::string_view command)
{
    std::string ignored;
    return read_command_scope(mode, command, ignored).value_or(ScopeSet());
}

AttrTable::AttrTable() noexcept
{
    std::memset(&table_, 0, sizeof table_);
    init_role_attribute_table(&table_);
}

AttrTable::~AttrTable()
{
    cleanup_role_attribute_table(&table_);
}

bool fill_command_table(role_attr_table_t &table, const ScopeSet &named)
{
    table.attr_type = named.named_kinds();
    add_vsans(table.vsan_set, named.vsans);
    add_vlans(table.vlan_mask, named.vlans);
    return add_interfaces(table.intf_list, named.interfaces) && add_vrfs(table.vrf_list, named.vrfs);
}

bool restrict_role_table(role_attr_table_t &table, uint32_t restricted, const ScopeSet &permitted)
{
    table.attr_type |= restricted;
    if (restricted & ATTR_VSAN) {
        vsan_bitset_init(&table.vsan_set);
        add_vsans(table.vsan_set, permitted.vsans);
    }
    if (restricted & ATTR_VLAN) {
        std::memset(table.vlan_mask, 0, sizeof table.vlan_mask);
        add_vlans(table.vlan_mask, permitted.vlans);
    }
    if (restricted & ATTR_INTF) {
        table.intf_list.policy = 1;
        if (!add_interfaces(table.intf_list, permitted.interfaces))
            return false;
    }
    if (restricted & ATTR_VRF) {
        table.vrf_list.policy = 1;
        if (!add_vrfs(table.vrf_list, permitted.vrfs))
            return false;
    }
    return true;
}

} // namespace policy
