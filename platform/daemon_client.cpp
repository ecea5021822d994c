// Asking the role daemon over its socket (see daemon_client.hpp).
#include "daemon_client.hpp"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "cli_system/platform.h"
#include "role_daemon_protocol.hpp"

namespace cli::daemon_client {
namespace {

using Clock = std::chrono::steady_clock;
using roled::Kind;
using roled::Status;

class Socket {
public:
    Socket() = default;
    ~Socket()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    void reset(int fd) noexcept { fd_ = fd; }
    int get() const noexcept { return fd_; }

private:
    int fd_ = -1;
};

// A block from malloc, freed unless handed out.
class Block {
public:
    ~Block() { std::free(data_); }
    bool allocate(size_t n) noexcept { return (data_ = static_cast<uint8_t *>(std::malloc(n))) != nullptr; }
    uint8_t *get() const noexcept { return data_; }
    uint8_t *release() noexcept
    {
        uint8_t *p = data_;
        data_ = nullptr;
        return p;
    }

private:
    uint8_t *data_ = nullptr;
};

// Connects within kClientConnectMs. A Unix socket's connect waits only while the daemon's
// backlog is full, and then for at most the send timeout.
bool connect_to(const char *path, Socket &sock) noexcept
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const size_t len = std::strlen(path);
    if (len == 0 || len >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path, len);
    sock.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (sock.get() < 0)
        return false;
    const timeval limit{roled::kClientConnectMs / 1000, (roled::kClientConnectMs % 1000) * 1000};
    if (::setsockopt(sock.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0)
        return false;
    // A signal while waiting for room in the backlog interrupts the wait before any
    // connection is made: try again while the deadline allows.
    const auto deadline = Clock::now() + std::chrono::milliseconds(roled::kClientConnectMs);
    while (::connect(sock.get(), reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0 && errno != EISCONN) {
        if (errno != EINTR || Clock::now() >= deadline)
            return false;
    }
    const int flags = ::fcntl(sock.get(), F_GETFL);
    return flags >= 0 && ::fcntl(sock.get(), F_SETFL, flags | O_NONBLOCK) == 0;
}

// Waits until fd is ready for events or the deadline passes.
bool wait_for(int fd, short events, Clock::time_point deadline) noexcept
{
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left));
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

// Moves exactly size bytes with step (a send or a recv), waiting for events whenever the
// socket is not ready; an end of stream, an error or the deadline fails.
template <typename Step>
bool transfer(int fd, short events, size_t size, Clock::time_point deadline, Step step) noexcept
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = step(done, size - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_for(fd, events, deadline))
            continue;
        else
            return false;
    }
    return true;
}

bool send_all(int fd, const uint8_t *data, size_t size, Clock::time_point deadline) noexcept
{
    return transfer(fd, POLLOUT, size, deadline,
                    [&](size_t at, size_t left) { return ::send(fd, data + at, left, MSG_NOSIGNAL); });
}

bool recv_all(int fd, uint8_t *data, size_t size, Clock::time_point deadline) noexcept
{
    return transfer(fd, POLLIN, size, deadline, [&](size_t at, size_t left) { return ::recv(fd, data + at, left, 0); });
}

// One exchange: sends the request and reads the answer's header. On success the socket is
// left where the payload starts and payload holds its length, at most max_payload.
bool ask(const char *path, Kind kind, const char *user, size_t max_payload, Socket &sock, size_t &payload,
         Clock::time_point &deadline) noexcept
{
    uint8_t request[roled::kMaxRequestFrame];
    const size_t request_size = roled::write_request(kind, user != nullptr ? user : "", request);
    if (request_size == 0 || !connect_to(path, sock))
        return false;
    deadline = Clock::now() + std::chrono::milliseconds(roled::kClientAnswerMs);
    uint8_t header[roled::kHeaderBytes];
    if (!send_all(sock.get(), request, request_size, deadline) ||
        !recv_all(sock.get(), header, sizeof header, deadline))
        return false;
    const uint32_t length = roled::get_u32(header);
    if (roled::get_u16(header + 4) != roled::kVersion || length < roled::kHeaderBytes - roled::kLengthBytes ||
        roled::get_u16(header + 6) != static_cast<uint16_t>(Status::kOk))
        return false;
    payload = length - (roled::kHeaderBytes - roled::kLengthBytes);
    return payload <= max_payload;
}

Kind kind_of(uint32_t request) noexcept
{
    return request == USHD_REQUEST_ROLE_LIST ? Kind::kRoleList : Kind::kFeatureGroups;
}

// Reads the role names of a user-roles answer into roles; false when they do not fit.
bool read_roles(const uint8_t *p, size_t size, ush_role_names_t &roles) noexcept
{
    if (size == 0 || p[0] > USH_MAX_ROLES)
        return false;
    const int32_t count = p[0];
    size_t at = 1;
    for (int32_t i = 0; i < count; ++i) {
        if (at >= size)
            return false;
        const size_t n = p[at++];
        if (n == 0 || n >= USH_ROLE_NAME_SIZE || n > size - at ||
            !roled::valid_name(reinterpret_cast<const char *>(p + at), n))
            return false;
        std::memcpy(roles.names[i], p + at, n);
        roles.names[i][n] = '\0';
        at += n;
    }
    roles.count = count;
    return at == size;
}

}  // namespace

const char *socket_path() noexcept
{
    const char *daemon = ::secure_getenv(CLI_ROLE_DAEMON_ENV);
    if (daemon != nullptr && daemon[0] != '\0')
        return daemon;
    const char *store = ::secure_getenv(CLI_ROLE_STORE_ENV);
    if (store != nullptr && store[0] != '\0')
        return nullptr;
    struct stat st;
    return ::stat(CLI_ROLE_DAEMON_DEFAULT, &st) == 0 && S_ISSOCK(st.st_mode) ? CLI_ROLE_DAEMON_DEFAULT : nullptr;
}

int fetch_message(const char *path, uint32_t request, void **data, uint32_t *size) noexcept
{
    Socket sock;
    size_t payload = 0;
    Clock::time_point deadline;
    if (!ask(path, kind_of(request), nullptr, roled::kMaxMessageBytes, sock, payload, deadline))
        return -1;
    if (payload == 0)
        return 0;  // the store holds no such message
    Block block;
    if (!block.allocate(payload) || !recv_all(sock.get(), block.get(), payload, deadline))
        return -1;
    *data = block.release();
    *size = static_cast<uint32_t>(payload);
    return 0;
}

int fetch_user_roles(const char *path, const char *user, ush_role_names_t &roles) noexcept
{
    Socket sock;
    size_t payload = 0;
    Clock::time_point deadline;
    uint8_t buf[roled::kMaxRolesPayload];
    if (!ask(path, Kind::kUserRoles, user, sizeof buf, sock, payload, deadline) ||
        !recv_all(sock.get(), buf, payload, deadline) || !read_roles(buf, payload, roles)) {
        std::memset(&roles, 0, sizeof roles);
        return -1;
    }
    return 0;
}

}  // namespace cli::daemon_client
