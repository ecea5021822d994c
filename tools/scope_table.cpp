#include "scope_table.hpp"

#include <cstdlib>
#include <cstring>

#include "interface_names.hpp"

namespace policy {
namespace {

constexpr uint32_t kMaxNumber = 4095; // what the VSAN set and the VLAN mask hold

bool is_list_fragment(std::string_view w) noexcept
{
    for (char c : w)
        if (!((c >= '0' && c <= '9') || c == ',' || c == '-'))
            return false;
    return !w.empty();
}

// Reads a number list that starts at word i and may run over several words ("1-10, 20").
size_t read_numbers(const std::vector<Word> &w, size_t i, std::vector<NumberRange> &out)
{
    std::string text;
    size_t j = i;
    while (j < w.size() && is_list_fragment(w[j].text)) {
        text += w[j].text;
        ++j;
    }
    TextError ignored;
    if (j > i && parse_number_list(text, 0, kMaxNumber, "number", out, ignored))
        return j;
    return i;
}

// Reads interfaces from word i on: names and ranges, a type word apart from its number
// ("ethernet 1/1"), commas inside or between words.
size_t read_interfaces(const std::vector<Word> &w, size_t i, std::vector<role_intf_range_t> &out)
{
    while (i < w.size()) {
        std::string_view word = w[i].text;
        while (!word.empty() && word.front() == ',')
            word.remove_prefix(1);
        while (!word.empty() && word.back() == ',')
            word.remove_suffix(1);
        if (word.empty()) { // a lone comma
            ++i;
            continue;
        }
        std::vector<role_intf_range_t> ranges;
        TextError ignored;
        if (parse_interface_list(word, ranges, ignored)) {
            out.insert(out.end(), ranges.begin(), ranges.end());
            ++i;
            continue;
        }
        if (i + 1 < w.size() && looks_like_interface_type(word)) {
            std::string joined = std::string(word) + std::string(w[i + 1].text);
            while (!joined.empty() && joined.back() == ',')
                joined.pop_back();
            if (parse_interface_list(joined, ranges, ignored)) {
                out.insert(out.end(), ranges.begin(), ranges.end());
                i += 2;
                continue;
            }
        }
        break;
    }
    return i;
}

void scan_words(const std::vector<Word> &w, ScopeSet &named)
{
    size_t i = 0;
    while (i < w.size()) {
        const std::string_view word = w[i].text;
        if (word[0] == '|' || word[0] == '>')
            return;
        ++i;
        if (word == "interface") {
            i = read_interfaces(w, i, named.interfaces);
        } else if (word == "vlan") {
            if (i < w.size() && (w[i].text == "id" || w[i].text == "add" || w[i].text == "remove"))
                ++i;
            i = read_numbers(w, i, named.vlans);
        } else if (word == "vsan") {
            i = read_numbers(w, i, named.vsans);
        } else if (word == "vrf") {
            if (i < w.size() && (w[i].text == "context" || w[i].text == "member"))
                ++i;
            if (i < w.size() && is_vrf_name(w[i].text)) {
                const std::string name(w[i].text);
                bool seen = false;
                for (const std::string &v : named.vrfs)
                    seen = seen || v == name;
                if (!seen)
                    named.vrfs.push_back(name);
                ++i;
            }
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

ScopeSet command_scope(const ModePath &mode, std::string_view command)
{
    ScopeSet named;
    for (const std::string &step : mode.steps)
        scan_words(split_words(step), named);
    scan_words(split_words(command), named);
    return named;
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
