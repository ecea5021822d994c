// The simulated switch that permitted commands act on: host name, interfaces, VLANs and the
// other configuration blocks, rendered as the show commands print them.
//
// Ethernet ports 1-48 of slots 1 and 2 and mgmt0 always exist; loopback, port-channel and
// vlan interfaces are created when first configured and removed with "no interface". VLAN 1
// always exists. The running configuration lists the fixed ports that are not at their
// defaults (up, no description, no VLAN), and every created interface. A configuration line the simulation has no model for is kept as typed in
// the block it was entered in, so every permitted configuration command shows in the
// running configuration.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ush {

// An interface name split into its type and numbers: "ethernet1/5" is {"ethernet", {1, 5}}.
struct InterfaceName {
    std::string type;
    std::vector<uint32_t> numbers;

    std::string text() const;
    bool operator<(const InterfaceName &other) const;
    bool operator==(const InterfaceName &other) const = default;
};

// Reads a list of canonical interface names and ranges ("ethernet1/1-4, loopback0") into
// names; false with error set when an item cannot be read or the list names more than
// kMaxInterfacesPerCommand interfaces.
bool parse_interface_names(std::string_view text, std::vector<InterfaceName> &names, std::string &error);
constexpr size_t kMaxInterfacesPerCommand = 512;

struct Interface {
    bool shutdown = false;
    std::string description;
    std::optional<uint32_t> access_vlan;
    std::string switchport_mode; // "", "access" or "trunk"
    std::vector<std::string> other; // further configuration lines, as typed
};

struct Vlan {
    std::string name;
    bool shutdown = false;
    std::vector<std::string> other;
};

// A configuration block the simulation keeps as text: "router bgp 65000" and its lines.
struct Block {
    std::string header;
    std::vector<std::string> lines;
};

class SwitchState {
public:
    SwitchState();

    const std::string &hostname() const noexcept { return hostname_; }
    void set_hostname(std::string name) { hostname_ = std::move(name); }

    // The interface, created when its type may be created; null for a port that does not
    // exist (error says why).
    Interface *interface(const InterfaceName &name, bool create, std::string &error);
    // Removes a created interface; false with error for a fixed port or an unknown one.
    bool remove_interface(const InterfaceName &name, std::string &error);

    Vlan &vlan(uint32_t id); // created when missing
    bool remove_vlan(uint32_t id, std::string &error);

    // The block with this header, created when missing.
    Block &block(const std::string &header);
    void remove_block(const std::string &header);

    // Top-level lines without a model ("snmp-server community x"), kept once each.
    void add_line(const std::string &line);
    void remove_line(const std::string &line);

    std::string running_config() const;
    // The interface table; with names, only those interfaces (false with error when one
    // does not exist).
    std::string interface_brief() const;
    bool interface_brief(const std::vector<InterfaceName> &names, std::string &out, std::string &error) const;
    std::string vlan_brief() const;

private:
    std::string hostname_ = "sw1";
    std::map<InterfaceName, Interface> interfaces_;
    std::map<uint32_t, Vlan> vlans_;
    std::vector<Block> blocks_;
    std::vector<std::string> lines_;
};

// Adds line to lines unless present; removes it for remove.
void keep_line(std::vector<std::string> &lines, const std::string &line, bool remove);

} // namespace ush
