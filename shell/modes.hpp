// Where the user is: the exec level, configuration mode, or a sub-mode of it, as a mode
// path of the command model. Gives the prompt, the words each mode knows for online help,
// and the mode a command runs in (a configuration command typed in a sub-mode runs in
// configuration mode, as it would on the switch, and leaves the sub-mode).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "command_model.hpp"

namespace ush {

// "sw1#", "sw1(config)#", "sw1(config-if)#", ...
std::string prompt(const std::string &hostname, const policy::ModePath &mode);

// The mode's name for help tables: "exec", "config", or the first word of the sub-mode
// step ("interface", "vlan", "router", ...).
std::string_view mode_context(const policy::ModePath &mode);

// The mode the expanded command runs in when typed in mode.
policy::ModePath command_mode(const policy::ModePath &mode, std::string_view command);

// Whether the mode knows the command's first significant word: a mode without a word list
// (a sub-mode the model has none for) knows every word.
bool knows_command(const policy::ModePath &mode, std::string_view command);

// Words online help offers after the line typed so far (the last word possibly partial):
// the command model's candidates, then the words this shell adds, without repeats.
std::vector<std::string> next_words(const policy::ModePath &mode, std::string_view typed);

} // namespace ush
