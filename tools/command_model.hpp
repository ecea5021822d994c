// The command model: what the shell would hand the library for a command line.
//
// The shell knows, for every command, its static-role mask (from its command definitions)
// and whether it enters a sub-mode. This tool has no command definitions, so it derives
// both from the command's words with the documented model below; --mask (or mask= in a
// policy file) overrides the mask of one check.
//
// Class of a command, from its first significant word (the first word, or the second when
// the first is "no"), as the library classifies it:
//   show    the word begins with "show"
//   debug   the word begins with "debug" (debug, debug-filter)
//   clear   the word begins with "clear"
//   config  any other word, in configuration mode (the mode path begins with configure)
//   exec    any other word, at the exec level
//
// Static-role mask = role bits | mode bits | 0x0000C000 (valid on the active and on the
// standby supervisor) | 0x01000000 (CLI type 1):
//   class                       role bits   mode bits
//   show                        0x026       none (valid in every mode)
//   exec, read level            0x026       none
//   exec, clear, debug          0x2B6       none
//   config                      0x2B6       0x00003000 (config terminal and config session)
// 0x026 holds the bits that every predefined role has (network-admin, vdc-admin,
// network-operator, vdc-operator): those roles run such commands without rules. 0x2B6
// holds the bits of network-admin and vdc-admin only. The read-level exec words are the
// library's read_access_cmd_list (dir, cd, terminal, sleep, telnet) and configure, ping,
// ping6, traceroute, traceroute6, ssh, ssh6, where, pwd, exit, end.
// Special commands:
//   admin-only, role bits 0x2F6 (its bit 0x040 refuses everyone but network-admin and
//     vdc-admin before any rule is read): exec "reload", "write erase"; config "username",
//     "role"
//   global, bit 0x001 added (granted by the static roles in the default VDC only, and
//     refused to every user who is neither network-admin nor network-operator):
//     config "vdc", "system"
//   configuration session only, mode bits 0x00002000: config "commit", "verify", "abort"
//
// Entering a sub-mode (is_chmode): at the exec level a configure command; in configuration
// mode a command (not negated) that begins with one of: interface, vlan <number>, router,
// vrf context, role name, role feature-group, ip|ipv6|mac|arp access-list, class-map,
// policy-map, route-map, line, key chain, port-profile, zone name, zoneset name,
// vsan database, monitor session, address-family, neighbor.
//
// The user's side: the session user is on the active supervisor; in configuration mode the
// user's mask carries 0x00001000 (configure terminal or configure sync) or 0x00002000
// (configure session NAME); configure sync also marks the session as a configuration-sync
// session in the platform settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text.hpp"

namespace policy {

enum class ConfigKind { None, Terminal, Session, Sync };

// A mode path: the configure command that entered configuration mode and the commands that
// entered each further sub-mode. Empty for the exec level.
struct ModePath {
    ConfigKind kind = ConfigKind::None;
    std::string configure; // the configure step as typed
    std::vector<std::string> steps;

    bool in_config() const noexcept { return kind != ConfigKind::None; }
    // "config t ; interface ethernet1/1", or "" at the exec level.
    std::string text() const;
};

// Parses "config t ; interface ethernet1/1" (steps separated by ";" after a blank). The
// first step must be a configure command. An empty text is the exec level.
std::optional<ModePath> parse_mode_path(std::string_view text, TextError &error);

enum class CommandClass { None, Show, Exec, Config, Debug, Clear };
const char *class_name(CommandClass c) noexcept;

// The fully qualified command: 0x19 "ex" [0x19 "conf" [0x19 step ...]] 0x19 command.
std::string fq_command(const ModePath &mode, std::string_view command);
// Its mode part alone, ending in 0x19 (what a help request passes).
std::string fq_mode_part(const ModePath &mode);
// The fully qualified command with its 0x19 separators shown as " | ".
std::string printable_fq(std::string_view fq);

// The first significant word: the first word, or the second after a leading "no".
std::string_view significant_word(std::string_view command) noexcept;

CommandClass command_class(const ModePath &mode, std::string_view command) noexcept;

// What the model gives a command.
struct CommandModel {
    CommandClass cls = CommandClass::None;
    uint32_t mask = 0;
    const char *rule = ""; // which line of the model gave the mask ("show", "config", "admin-only", ...)
    bool enters_submode = false;
};

CommandModel model_command(const ModePath &mode, std::string_view command);

// The command as the shell hands it to the library: every word of the command model's known
// words typed as an unambiguous abbreviation is replaced by the full word ("show run" ->
// "show running-config"). The known words depend on the mode and the word before (see the
// word table in command_model.cpp); a word typed in full is kept even when it also begins a
// longer one ("ping" beside "ping6"). From the first word the model does not know on (an
// argument such as an interface name or a number), and from a "|" or ">" on, the words are
// handed on as typed. nullopt, with error naming the word and its candidates, when a word
// abbreviates more than one known word. When expansions is given, each replacement made is
// appended to it as (typed, full).
std::optional<std::string> expand_command(const ModePath &mode, std::string_view command, std::string &error,
                                          std::vector<std::pair<std::string, std::string>> *expansions = nullptr);

// The mode path as the shell holds it: each sub-mode step expanded as expand_command
// expands a command typed in the mode before it (the configure step is left as typed: the
// library reads its abbreviations itself).
std::optional<ModePath> expand_mode_path(const ModePath &mode, std::string &error,
                                         std::vector<std::pair<std::string, std::string>> *expansions = nullptr);

// Mode bits of the user's static-role mask in this mode.
uint32_t user_mode_bits(const ModePath &mode) noexcept;

// Help candidates of the model for a partly typed line (the shell's "?"): the words that may
// come next, filtered by the part of the last word typed so far; the words typed in full may
// be abbreviations. Empty when the model knows none.
std::vector<std::string> help_candidates(const ModePath &mode, std::string_view line);

// Model constants.
constexpr uint32_t kRoleBitsRead = 0x026;
constexpr uint32_t kRoleBitsWrite = 0x2B6;
constexpr uint32_t kRoleBitsAdminOnly = 0x2F6;
constexpr uint32_t kRoleBitGlobal = 0x001;
constexpr uint32_t kModeBitsConfig = CLI_SR_CONFIG_TERMINAL | CLI_SR_CONFIG_SESSION;
constexpr uint32_t kSupervisorBits = CLI_SR_ACTIVE_SUP | CLI_SR_STANDBY_SUP;
constexpr uint32_t kCliType = 0x01000000;

} // namespace policy
