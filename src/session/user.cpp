// Who the session user is: the name from the shell's switch, the start-up argument or the
// password database, and the change to that user's id.
#include <cstdio>
#include <cstdlib>

#include <grp.h>
#include <pwd.h>
#include <sys/auxv.h>
#include <unistd.h>

#include "cli_system/state.h"
#include "common/util.hpp"
#include "session/user.hpp"

namespace {

constexpr size_t kUserNameMax = sizeof effective_user - 1;  // 127

void keep_name(const char *name) noexcept
{
    cli::copy_field(effective_user, sizeof effective_user, cli::text_view(name), kUserNameMax);
}

}  // namespace

namespace cli {

bool settle_user_name(const char *user) noexcept
{
    effective_user[0] = '\0';
    if (g_cli_role_username != nullptr && g_cli_role_username[0] != '\0') {
        keep_name(g_cli_role_username);
        return true;
    }
    if (user != nullptr && user[0] != '\0') {
        keep_name(user);
        return true;
    }
    const struct passwd *pw = ::getpwuid(::geteuid());
    if (pw == nullptr) {
        std::fputs("Error getting passwd file entry.\n", stdout);
        return false;
    }
    keep_name(pw->pw_name);
    return true;
}

// Takes on the user's whole identity: supplementary groups and group id first (they can no
// longer be changed once the user id is dropped), then the user id. A process that already
// runs as the user keeps its groups.
bool take_identity(const struct passwd &pw) noexcept
{
    if (::getuid() == pw.pw_uid && ::geteuid() == pw.pw_uid)
        return true;
    return ::initgroups(pw.pw_name, pw.pw_gid) == 0 && ::setgid(pw.pw_gid) == 0 && ::setuid(pw.pw_uid) == 0;
}

// True when the process holds more than an ordinary user's identity: root's effective id,
// or ids (or privileges) gained from a set-id program or file capabilities.
bool privileged_identity() noexcept
{
    return ::geteuid() == 0 || ::getuid() != ::geteuid() || ::getgid() != ::getegid() || ::getauxval(AT_SECURE) != 0;
}

void change_to_user_id(const char *name) noexcept
{
    const struct passwd *pw = ::getpwnam(name);
    if (pw == nullptr)
        return;
    const struct passwd entry = *pw;  // initgroups may reuse the database's static storage
    // An ordinary process that cannot become the user goes on as it is, as set-up always
    // did: it gains nothing it did not have.
    if (take_identity(entry) || !privileged_identity())
        return;
    // Going on would run the session with a more powerful identity than the user's
    // (root's, or one a set-id program lent); falling into forced mode would grant
    // network-admin. End it.
    std::printf("Cannot change to the user id of %s.\n", name);
    std::fflush(stdout);
    std::exit(1);
}

}  // namespace cli
