// The forced-mode prompt: offered when role set-up fails, it waits a few seconds for one key
// on standard input and records whether the user chose to start the shell anyway.
#include <cstdio>

#include <poll.h>
#include <unistd.h>

#include "cli_system/session.h"
#include "cli_system/state.h"

namespace {

constexpr int kStdin = 0;
constexpr int kWaitMs = USH_FORCED_MODE_WAIT_SECONDS * 1000;

// One byte from descriptor 0 when it becomes readable within the wait; -1 for no answer. A
// wait that fails or is interrupted is no answer, and so is end of input. The byte is read
// with read(2), not through stdio, so nothing beyond it leaves standard input.
int wait_for_key() noexcept
{
    struct pollfd in = {};
    in.fd = kStdin;
    in.events = POLLIN;
    if (::poll(&in, 1, kWaitMs) <= 0)
        return -1;
    if ((in.revents & (POLLIN | POLLHUP | POLLERR)) == 0)
        return -1;
    unsigned char key = 0;
    if (::read(kStdin, &key, 1) != 1)
        return -1;
    return key;
}

}  // namespace

int ush_forced_mode_check(void)
{
    std::fputs("System is not ready. Please retry when system is ready.\n", stdout);
    std::fputs("Press F and hit <Enter> to start shell in Forced mode.\n", stdout);
    std::fputs("[Note: Shell may not be fully functional in Forced mode]\n", stdout);
    std::fflush(stdout);

    switch (wait_for_key()) {
    case 'f':
    case 'F':
        g_cli_forced_mode = 1;
        std::fputs("Entering Forced mode\n", stdout);
        break;
    case 's':
    case 'S':
        g_cli_forced_mode = 1;
        g_cli_forced_mode_bash = 1;
        std::fputs("Entering bash\n", stdout);
        break;
    default:
        break;
    }
    std::fflush(stdout);
    return g_cli_forced_mode;
}
