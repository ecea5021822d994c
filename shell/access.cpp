#include "access.hpp"

#include <cli_system.h>

#include <optional>
#include <vector>

#include "library_request.hpp"

namespace ush {

void start_session(const std::string &user)
{
    std::vector<char> name(user.begin(), user.end());
    name.push_back('\0');
    ush_init_user_role_info(0, name.data());
    cli_user_static_role_redundancy(1); // the active supervisor
    ush_set_user_session_permission();
}

void enter_mode(const policy::ModePath &mode) { policy::enter_mode(mode); }

bool Verdict::permitted() const noexcept { return code == CLI_PERM_PERMIT; }

Verdict check_command(const policy::ModePath &mode, const std::string &command)
{
    // A command whose names cannot be read is checked with nothing named; carrying it out
    // then reports the name.
    const policy::Request req = policy::command_request(mode, command, std::nullopt, std::nullopt, false);
    Verdict v;
    v.code = policy::ask(req, v.reason);
    return v;
}

bool help_entry_visible(const policy::ModePath &mode, const std::string &line, const std::string &entry)
{
    const policy::Request req = policy::help_request(mode, line, entry, std::nullopt, false);
    std::string unused_reason;
    return policy::ask(req, unused_reason) == CLI_PERM_PERMIT;
}

} // namespace ush
