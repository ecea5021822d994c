// The questions a session asks the library, built and asked the one way that both cli-policy
// and the login shell use: the mode path and the command expanded by the command model, the
// model's static-role mask and sub-mode answer, the scope table of what the command names,
// the user's configuration-mode bits set for the mode, and then check_user_permission for a
// command line or check_help_entry_permission for a word that online help would offer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "command_model.hpp"
#include "scope_table.hpp"

namespace policy {

enum class RequestKind : uint32_t { Command = 1, Help = 2 };

struct Request {
    RequestKind kind = RequestKind::Command;
    ModePath mode;       // as the shell holds it: sub-mode steps with their words expanded
    std::string command; // the command line as the library gets it, or for help the line so far
    std::string entry;   // help: the entry's word
    std::string merged;  // help: the line that the entry completes, which the library judges
    uint32_t mask = 0;   // the command's static-role mask
    bool chmode = false; // the command enters a sub-mode
    ScopeSet scope;      // what the command names
    bool explain = false;
    // As typed, and the abbreviations expanded on the way (typed word, full word).
    ModePath typed_mode;
    std::string typed;
    std::vector<std::pair<std::string, std::string>> expansions;
};

// A command check as the shell makes it: the mode path's steps and the command's words
// expanded (expand_mode_path, expand_command), the model's mask and sub-mode answer unless
// overridden, and the scopes that the command's words name. nullopt, with error saying what,
// when the command line is in error: an ambiguous abbreviation, an interface name or a VLAN
// or VSAN list that cannot be read.
std::optional<Request> make_command_request(const ModePath &mode, const std::string &command,
                                            std::optional<uint32_t> mask, std::optional<bool> chmode, bool explain,
                                            std::string &error);
// A help entry: the words typed in full before the partial one are expanded; the mask is
// the model's for the merged line (the line that the entry would complete).
std::optional<Request> make_help_request(const ModePath &mode, const std::string &line, const std::string &entry,
                                         std::optional<uint32_t> mask, bool explain, std::string &error);
// As make_command_request and make_help_request; a line in error is taken as typed, with
// nothing named.
Request command_request(const ModePath &mode, const std::string &command, std::optional<uint32_t> mask,
                        std::optional<bool> chmode, bool explain);
Request help_request(const ModePath &mode, const std::string &line, const std::string &entry,
                     std::optional<uint32_t> mask, bool explain);

// Keeps the configuration-mode bits of the user's static role, and the platform's
// configuration-session flag, in step with the mode.
void enter_mode(const ModePath &mode);

// Asks the library the request in the current session: CLI_PERM_* for a command, with the
// library's reason text in reason when it is refused; for a help entry whether online help
// may offer it. A scope table that cannot be built refuses the request with reason set.
int ask(const Request &req, std::string &reason);

} // namespace policy
