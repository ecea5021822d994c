// The shell's questions to the library, asked the way the switch shell asks them: session
// set-up once, then a permission check for every command line and a help-entry check for
// every word that online help would offer. The requests are built and asked by the same code
// as cli-policy's (library_request.hpp), so the shell and the policy checker decide alike.
#pragma once

#include <string>

#include "command_model.hpp"

namespace ush {

// Runs the library's session set-up for the login user. When the set-up fails the library
// offers forced mode on standard input and ends the process if it is not taken. Afterwards
// the user is on the active supervisor.
void start_session(const std::string &user);

// Keeps the configuration-mode bits of the user's static role in step with the mode.
void enter_mode(const policy::ModePath &mode);

struct Verdict {
    int code = 0;        // CLI_PERM_*
    std::string reason;  // the library's reason text for a refusal
    bool permitted() const noexcept;
};

// Whether the user may run the (expanded) command in the mode.
Verdict check_command(const policy::ModePath &mode, const std::string &command);

// Whether online help may offer entry after the line typed so far.
bool help_entry_visible(const policy::ModePath &mode, const std::string &line, const std::string &entry);

} // namespace ush
