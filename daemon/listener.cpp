// The listening socket (see listener.hpp).
#include "listener.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace cli::roled {
namespace {

// Produces the listening descriptor, either by adopting the one systemd passed or by binding a new
// socket at the path. For a new one, the address is built first, since the probe for a live daemon
// connects to it, and the path is cleared before bind, which fails on an existing file. Failures
// leave a reason in error and give -1. g_inherited is set only once an inherited socket has passed
// its checks, so listener_inherited means something only after open_listener.
constexpr int kActivatedFd = 3;  // the first socket systemd hands over
bool g_inherited = false;

// Reads errno, so call it before anything that may overwrite it.
std::string why(const std::string &what) { return what + ": " + std::strerror(errno); }

bool make_address(const std::string &path, sockaddr_un &addr, std::string &error)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // The >= keeps one byte for the terminating zero: with a 108-byte sun_path the longest path is
    // 107 bytes.
    if (path.empty() || path.size() >= sizeof addr.sun_path) {
        error = "socket path empty or longer than " + std::to_string(sizeof addr.sun_path - 1) + " bytes";
        return false;
    }
    std::memcpy(addr.sun_path, path.data(), path.size());
    return true;
}

bool activated() noexcept
{
    // Read as every variable of a privileged program is: a set-id start ignores them.
    const char *pid = ::secure_getenv("LISTEN_PID");
    const char *fds = ::secure_getenv("LISTEN_FDS");
    // The pid must match because a child inherits variables meant for its parent. Text that isn't
    // a number parses as 0, which is never this process's pid.
    return pid != nullptr && fds != nullptr && std::strtol(pid, nullptr, 10) == ::getpid() &&
           std::strcmp(fds, "1") == 0;
}

int inherited_listener(std::string &error)
{
    ::unsetenv("LISTEN_PID");
    ::unsetenv("LISTEN_FDS");
    ::unsetenv("LISTEN_FDNAMES");
    int type = 0, listening = 0;
    socklen_t n = sizeof type;
    sockaddr_storage addr;
    socklen_t addr_len = sizeof addr;
    // getsockopt overwrites n with the size it returned, so n is set again before the second call.
    // SO_ACCEPTCONN is nonzero only after listen.
    if (::getsockopt(kActivatedFd, SOL_SOCKET, SO_TYPE, &type, &n) != 0 || type != SOCK_STREAM ||
        (n = sizeof listening, ::getsockopt(kActivatedFd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &n)) != 0 ||
        !listening || ::getsockname(kActivatedFd, reinterpret_cast<sockaddr *>(&addr), &addr_len) != 0 ||
        addr.ss_family != AF_UNIX) {
        error = "the socket handed over is not a listening Unix stream socket";
        return -1;
    }
    const int flags = ::fcntl(kActivatedFd, F_GETFL);
    ::fcntl(kActivatedFd, F_SETFL, flags | O_NONBLOCK);
    ::fcntl(kActivatedFd, F_SETFD, FD_CLOEXEC);
    g_inherited = true;
    return kActivatedFd;
}

// Removes a socket that a dead daemon of ours left at the path; refuses anything else.
bool clear_path(const sockaddr_un &addr, const std::string &path, std::string &error)
{
    struct stat st;
    // lstat doesn't follow links, so a symbolic link at the path is refused below as not being a
    // socket, even if it points to one.
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return true;
        error = why(path);
        return false;
    }
    if (!S_ISSOCK(st.st_mode)) {
        error = path + " exists and is not a socket";
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        error = path + " is a socket of another owner";
        return false;
    }
    // Only a refused connection shows a dead daemon; a full backlog (EAGAIN) is a live one.
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        error = why("socket");
        return false;
    }
    // errno is looked at only when connect fails, and before close can change it. Any failure
    // other than ECONNREFUSED counts as live, so in doubt the file stays.
    const bool live = ::connect(probe, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0 ||
                      errno != ECONNREFUSED;
    ::close(probe);
    if (live) {
        error = "a daemon is already serving on " + path;
        return false;
    }
    // ENOENT is fine here: the file went away by itself after the check.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        error = why("removing the stale socket " + path);
        return false;
    }
    return true;
}

}  // namespace

bool listener_inherited() noexcept { return g_inherited; }

int open_listener(const std::string &path, std::string &error)
{
    if (activated())
        return inherited_listener(error);
    sockaddr_un addr;
    if (!make_address(path, addr, error) || !clear_path(addr, path, error))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = why("socket");
        return -1;
    }
    // The socket file is made by bind, with the process's umask applied: 0666 wanted.
    const mode_t old_mask = ::umask(0111);
    // With mask 0111 the file gets 0777 & ~0111 = 0666. The umask belongs to the whole process, so
    // the old one is put back at once.
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr);
    ::umask(old_mask);
    if (bound != 0 || ::listen(fd, SOMAXCONN) != 0) {
        // The reason is composed before close, which could replace errno.
        error = why("binding " + path);
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace cli::roled
