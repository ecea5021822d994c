/*
 * Keeps the simulated switch's configuration in memory and prints it back as listings. Interface
 * text is first parsed into names, which are checked against one table of types; that table also
 * fixes the sort order and says which interfaces can be created or removed. The state itself
 * checks only whether a type may be created, not number ranges, so names should come from the
 * parser. VLANs, blocks and interfaces come into being on first use, and the listings are built
 * afresh from them on each call.
 */
#include "switch_state.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

#include "sequence_order.hpp"

namespace ush {
namespace {

// The order of the rows in kTypes is also the sort rank of the types, so moving a row changes how
// interface names compare.
struct TypeRule {
    std::string_view type;
    size_t numbers;      // how many numbers the name has: 1 ("loopback0") or 2 ("ethernet1/5")
    uint32_t first, last; // range of the last number
    bool created;         // configured into existence, and removable
};

// Interface types the simulated switch has. Ethernet has slots 1 and 2.
constexpr std::array<TypeRule, 5> kTypes = {{
    {"ethernet", 2, 1, 48, false},
    {"mgmt", 1, 0, 0, false},
    {"port-channel", 1, 1, 4096, true},
    {"loopback", 1, 0, 1023, true},
    {"vlan", 1, 1, 4094, true},
}};
constexpr uint32_t kEthernetSlots = 2;

const TypeRule *type_rule(std::string_view type) noexcept
{
    for (const TypeRule &t : kTypes)
        if (t.type == type)
            return &t;
    return nullptr;
}

// A type not in the table ranks after all the known ones.
size_t type_rank(std::string_view type) noexcept
{
    for (size_t i = 0; i < kTypes.size(); ++i)
        if (kTypes[i].type == type)
            return i;
    return kTypes.size();
}

std::string_view trim(std::string_view s) noexcept
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

std::optional<uint32_t> read_number(std::string_view s) noexcept
{
    uint32_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be digits: "4x", "-1" and an empty text are refused, and so is a value
    // too large for 32 bits, such as 4294967296.
    if (ec != std::errc() || end != s.data() + s.size() || s.empty())
        return std::nullopt;
    return v;
}

// One item of a list: "ethernet1/1-4" or "loopback7".
bool parse_item(std::string_view item, std::vector<InterfaceName> &names, std::string &error)
{
    size_t n = 0;
    // The dash counts as part of the type so that "port-channel" is read whole; the scan stops at
    // the first digit, which leaves a range dash in the rest.
    while (n < item.size() && ((item[n] >= 'a' && item[n] <= 'z') || item[n] == '-'))
        ++n;
    InterfaceName base;
    base.type = std::string(item.substr(0, n));
    std::string_view rest = item.substr(n);
    std::optional<uint32_t> last;
    if (const size_t dash = rest.find('-'); dash != std::string_view::npos) {
        // The end of a range is a bare number: "ethernet1/1-4" is read, "ethernet1/1-1/4" is
        // refused.
        last = read_number(rest.substr(dash + 1));
        if (!last) {
            error = "cannot read the range '" + std::string(item) + "'";
            return false;
        }
        rest = rest.substr(0, dash);
    }
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::optional<uint32_t> v = read_number(rest.substr(0, slash));
        if (!v) {
            error = "cannot read the interface '" + std::string(item) + "'";
            return false;
        }
        base.numbers.push_back(*v);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        // A trailing slash, as in "ethernet1/", must be caught here, because the loop would
        // otherwise end on the empty rest as if the name were complete.
        if (slash != std::string_view::npos && rest.empty()) {
            error = "cannot read the interface '" + std::string(item) + "'";
            return false;
        }
    }
    const TypeRule *rule = type_rule(base.type);
    // This also refuses a name without numbers, which is what makes back() valid below.
    if (rule == nullptr || base.numbers.size() != rule->numbers) {
        error = "no such interface on this switch: " + std::string(item);
        return false;
    }
    const uint32_t first = base.numbers.back();
    const uint32_t end = last.value_or(first);
    // Checking both ends covers the whole range: "ethernet1/47-49" fails because 49 is above 48,
    // and "ethernet1/4-1" because it runs backwards.
    if (end < first || first < rule->first || end > rule->last ||
        (rule->numbers == 2 && (base.numbers[0] < 1 || base.numbers[0] > kEthernetSlots))) {
        error = "no such interface on this switch: " + std::string(item);
        return false;
    }
    // The limit covers the whole list, since names already holds the earlier items. A range adds
    // end - first + 1 names, hence >= rather than >. The test comes before the loop, so an
    // oversized range adds nothing.
    if (end - first >= kMaxInterfacesPerCommand || names.size() + (end - first) >= kMaxInterfacesPerCommand) {
        error = "too many interfaces in one command";
        return false;
    }
    // Only the last number varies: "ethernet1/1-4" adds ethernet1/1, 1/2, 1/3 and 1/4.
    for (uint32_t v = first;; ++v) {
        base.numbers.back() = v;
        names.push_back(base);
        if (v == end)
            break;
    }
    return true;
}

void append_lines(std::string &out, const std::vector<std::string> &lines)
{
    for (const std::string &l : lines)
        out += "  " + l + "\n";
}

} // namespace

std::string InterfaceName::text() const
{
    std::string out = type;
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0)
            out += '/';
        out += std::to_string(numbers[i]);
    }
    return out;
}

// Orders by table rank, then by numbers as SequenceLess compares them, so ethernet names come
// before mgmt and vlan names come last of the known types.
bool InterfaceName::operator<(const InterfaceName &other) const
{
    const size_t a = type_rank(type), b = type_rank(other.type);
    if (a != b)
        return a < b;
    // Two unknown types share one rank; without this step they would count as equal whenever their
    // numbers match.
    if (type != other.type)
        return type < other.type;
    return policy::SequenceLess{}(numbers, other.numbers);
}

// Each item needs its own type, so "ethernet1/1,2" is refused at "2". Repeated names are kept as
// typed. On failure names may still hold the items read before the bad one, so use it only when
// the result is true.
bool parse_interface_names(std::string_view text, std::vector<InterfaceName> &names, std::string &error)
{
    names.clear();
    while (true) {
        const size_t comma = text.find(',');
        const std::string_view item = trim(text.substr(0, comma));
        // Catches an empty text, a doubled comma and a trailing comma alike.
        if (item.empty()) {
            error = "an interface name is missing";
            return false;
        }
        if (!parse_item(item, names, error))
            return false;
        if (comma == std::string_view::npos)
            return true;
        text = text.substr(comma + 1);
    }
}

// Lines match by their exact text. Adding one that is present leaves it in its old place, and
// removing one that is absent does nothing.
void keep_line(std::vector<std::string> &lines, const std::string &line, bool remove)
{
    const auto it = std::find(lines.begin(), lines.end(), line);
    if (remove && it != lines.end())
        lines.erase(it);
    else if (!remove && it == lines.end())
        lines.push_back(line);
}

SwitchState::SwitchState()
{
    // Creates the 96 fixed ethernet ports; the 48 here has to agree with the ethernet row of
    // kTypes, which bounds what the parser accepts.
    for (uint32_t slot = 1; slot <= kEthernetSlots; ++slot)
        for (uint32_t port = 1; port <= 48; ++port)
            interfaces_[InterfaceName{"ethernet", {slot, port}}] = Interface{};
    interfaces_[InterfaceName{"mgmt", {0}}] = Interface{};
    vlans_[1].name = "default";
}

// An existing interface is returned whatever create says; create matters only for a missing one of
// a type that can be configured into existence. The pointer refers to the stored entry, so it must
// not be used after that interface is removed. error is set only when the result is null.
Interface *SwitchState::interface(const InterfaceName &name, bool create, std::string &error)
{
    if (auto it = interfaces_.find(name); it != interfaces_.end())
        return &it->second;
    const TypeRule *rule = type_rule(name.type);
    if (rule == nullptr || !rule->created || !create) {
        error = "no such interface on this switch: " + name.text();
        return nullptr;
    }
    return &interfaces_[name];
}

bool SwitchState::remove_interface(const InterfaceName &name, std::string &error)
{
    const TypeRule *rule = type_rule(name.type);
    const auto it = interfaces_.find(name);
    // A missing interface is an error here, whereas remove_vlan accepts an id that does not exist.
    if (rule == nullptr || !rule->created || it == interfaces_.end()) {
        error = "cannot remove the interface " + name.text();
        return false;
    }
    interfaces_.erase(it);
    return true;
}

Vlan &SwitchState::vlan(uint32_t id)
{
    // The lookup creates the VLAN when it is new. An empty name marks one that still needs its
    // default: id 20 has two digits, so two zeros are added to give "VLAN0020". The min keeps the
    // subtraction from wrapping for an id longer than four digits.
    Vlan &v = vlans_[id];
    if (v.name.empty())
        v.name = id == 1 ? "default" : "VLAN" + std::string(4 - std::min<size_t>(4, std::to_string(id).size()), '0') +
                                           std::to_string(id);
    return v;
}

bool SwitchState::remove_vlan(uint32_t id, std::string &error)
{
    if (id == 1) {
        error = "the default VLAN cannot be removed";
        return false;
    }
    // Ports keep their access VLAN number, so vlan_brief lists them under no VLAN until that id
    // exists again.
    vlans_.erase(id);
    return true;
}

// A new block goes to the end, so running_config prints blocks in the order they were first
// entered, and prints the header even while a block has no lines.
Block &SwitchState::block(const std::string &header)
{
    for (Block &b : blocks_)
        if (b.header == header)
            return b;
    blocks_.push_back(Block{header, {}});
    return blocks_.back();
}

void SwitchState::remove_block(const std::string &header)
{
    std::erase_if(blocks_, [&](const Block &b) { return b.header == header; });
}

void SwitchState::add_line(const std::string &line) { keep_line(lines_, line, false); }

void SwitchState::remove_line(const std::string &line) { keep_line(lines_, line, true); }

std::string SwitchState::running_config() const
{
    std::string out = "!Running configuration of the simulated switch\n\nhostname " + hostname_ + "\n";
    for (const std::string &l : lines_)
        out += l + "\n";
    for (const auto &[id, v] : vlans_) {
        out += "\nvlan " + std::to_string(id) + "\n";
        // VLAN 1 keeps its fixed name out of the listing.
        if (id != 1)
            out += "  name " + v.name + "\n";
        if (v.shutdown)
            out += "  shutdown\n";
        append_lines(out, v.other);
    }
    for (const Block &b : blocks_) {
        out += "\n" + b.header + "\n";
        append_lines(out, b.lines);
    }
    for (const auto &[name, i] : interfaces_) {
        // A fixed port at its defaults is left out, as the switch's own listing leaves it.
        const bool at_defaults = !i.shutdown && i.description.empty() && !i.access_vlan &&
                                 i.switchport_mode.empty() && i.other.empty();
        // The type lookup cannot give null, because the constructor and interface() store only
        // types from kTypes; keep that true when adding another way to insert. A created interface
        // is printed even at its defaults, since its existence is itself configuration.
        if (at_defaults && !type_rule(name.type)->created)
            continue;
        out += "\ninterface " + name.text() + "\n";
        if (!i.description.empty())
            out += "  description " + i.description + "\n";
        if (!i.switchport_mode.empty())
            out += "  switchport mode " + i.switchport_mode + "\n";
        if (i.access_vlan)
            out += "  switchport access vlan " + std::to_string(*i.access_vlan) + "\n";
        append_lines(out, i.other);
        out += i.shutdown ? "  shutdown\n" : "  no shutdown\n";
    }
    return out;
}

namespace {

// The column widths must match the format in brief_line: 18, 8 and 6 characters, each followed by
// a blank.
constexpr std::string_view kBriefHeader = "Interface          Status   VLAN   Description\n"
                                          "------------------------------------------------------------\n";

std::string brief_line(const InterfaceName &name, const Interface &i)
{
    char line[256];
    const std::string vlan = i.access_vlan ? std::to_string(*i.access_vlan) : "--";
    // Descriptions are cut to 32 characters here; the stored text stays whole.
    std::snprintf(line, sizeof line, "%-18s %-8s %-6s %.32s\n", name.text().c_str(), i.shutdown ? "down" : "up",
                  vlan.c_str(), i.description.c_str());
    return line;
}

} // namespace

std::string SwitchState::interface_brief() const
{
    std::string out(kBriefHeader);
    for (const auto &[name, i] : interfaces_)
        out += brief_line(name, i);
    return out;
}

bool SwitchState::interface_brief(const std::vector<InterfaceName> &names, std::string &out,
                                  std::string &error) const
{
    // Replaces whatever out held. Rows follow the order of names, and on a missing interface out
    // is left with the rows built so far.
    out.assign(kBriefHeader);
    for (const InterfaceName &name : names) {
        const auto it = interfaces_.find(name);
        if (it == interfaces_.end()) {
            error = "no such interface on this switch: " + name.text();
            return false;
        }
        out += brief_line(name, it->second);
    }
    return true;
}

std::string SwitchState::vlan_brief() const
{
    std::string out = "VLAN Name                             Status    Ports\n"
                      "---- -------------------------------- --------- ------------------------\n";
    char line[256];
    for (const auto &[id, v] : vlans_) {
        std::string ports;
        // An ethernet port without an access VLAN counts as a member of VLAN 1; other types appear
        // only when one is set.
        for (const auto &[name, i] : interfaces_)
            if (i.access_vlan == id || (id == 1 && !i.access_vlan && name.type == "ethernet"))
                ports += (ports.empty() ? "" : ",") + name.text();
        // Keeps the column at 60 characters, 57 of the list plus three dots, which may cut a port
        // name in the middle. It also keeps the row well inside the 256-byte buffer.
        if (ports.size() > 60)
            ports = ports.substr(0, 57) + "...";
        std::snprintf(line, sizeof line, "%-4u %-32.32s %-9s %s\n", id, v.name.c_str(),
                      v.shutdown ? "suspended" : "active", ports.c_str());
        out += line;
    }
    return out;
}

} // namespace ush
