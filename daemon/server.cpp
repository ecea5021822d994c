// The event loop (see server.hpp).
#include "server.hpp"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <list>
#include <unordered_map>

#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include "answer.hpp"
#include "log.hpp"
#include "request_reader.hpp"

namespace cli::roled {
namespace {

using Clock = std::chrono::steady_clock;

// Epoll holds this object's address as its tag, so a Connection must keep its address while its fd
// is open. It lives in a std::list, where adding, removing or splicing other nodes leaves it in
// place.
struct Connection {
    int fd = -1;
    Peer peer;
    Clock::time_point deadline;
    // Its own position in connections_, which lets a bare reference from epoll be moved or erased
    // in constant time.
    std::list<Connection>::iterator self;
    std::array<uint8_t, kMaxRequestFrame> in{};
    size_t in_size = 0;
    bool writing = false;  // an answer is being written; no input is read meanwhile
    bool waiting_to_write = false;  // watched for room to write rather than for input
    Answer out;
    size_t out_done = 0;
};

// Everything runs on the loop's thread, so the store, the counts and the list need no lock. The
// destructor leaves listen_fd_ open.
class Server {
public:
    Server(int listen_fd, const std::string &store_dir, const Limits &limits, std::shared_ptr<const ServedStore> store)
        : listen_fd_(listen_fd), store_dir_(store_dir), limits_(limits), store_(std::move(store))
    {
    }
    ~Server();
    bool start();
    int run();

private:
    bool watch(int fd, uint32_t events, void *tag, int op = EPOLL_CTL_ADD);
    void accept_clients();
    void admit(int fd);
    void set_accepting(bool on);
    void on_event(Connection &c, uint32_t events);
    void read_input(Connection &c);
    void handle_input(Connection &c);
    void begin_answer(Connection &c, Answer answer);
    void write_output(Connection &c);
    void restart_deadline(Connection &c);
    void close_connection(Connection &c, const char *why);
    void expire_deadlines();
    int wait_timeout_ms() const;
    void on_signals();
    void reload();

    int listen_fd_;
    std::string store_dir_;
    Limits limits_;
    std::shared_ptr<const ServedStore> store_;
    int epoll_fd_ = -1;
    int signal_fd_ = -1;
    bool accepting_ = true;
    bool stopping_ = false;
    // Ordered by deadline: every deadline is "now + the same span", so a connection whose
    // deadline restarts moves to the back and the front is always the first to expire.
    std::list<Connection> connections_;
    // Counts open connections by uid. A uid's entry goes when its last connection closes, so the
    // map doesn't grow with every user ever seen.
    std::unordered_map<uid_t, size_t> per_user_;
};

Server::~Server()
{
    // Connections go before epoll_fd_: after run() ends on an error, stopping_ is still false and
    // close_connection may yet call epoll_ctl through set_accepting.
    while (!connections_.empty())
        close_connection(connections_.front(), nullptr);
    if (signal_fd_ >= 0)
        ::close(signal_fd_);
    if (epoll_fd_ >= 0)
        ::close(epoll_fd_);
}

// EPOLL_CTL_MOD replaces the tag along with the event mask, so every change has to pass the same
// tag again. Watching is level-triggered: whatever is left unread is reported in the next round.
bool Server::watch(int fd, uint32_t events, void *tag, int op)
{
    epoll_event ev{};
    ev.events = events;
    ev.data.ptr = tag;
    return ::epoll_ctl(epoll_fd_, op, fd, &ev) == 0;
}

bool Server::start()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGHUP);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    epoll_fd_ = ::epoll_create1(EPOLL_CLOEXEC);
    signal_fd_ = ::signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
    // A signalfd delivers only signals that are blocked; unblocked, SIGTERM would end the process
    // by its default action. The tags tell the sources apart: null is the listener, the address of
    // signal_fd_ the signals, anything else a Connection.
    if (epoll_fd_ < 0 || signal_fd_ < 0 || ::sigprocmask(SIG_BLOCK, &signals, nullptr) != 0 ||
        !watch(listen_fd_, EPOLLIN, nullptr) || !watch(signal_fd_, EPOLLIN, &signal_fd_)) {
        log(Level::kError, "setting up the event loop: %s", std::strerror(errno));
        return false;
    }
    return true;
}

int Server::run()
{
    std::array<epoll_event, 64> events;
    while (!stopping_) {
        const int n = ::epoll_wait(epoll_fd_, events.data(), static_cast<int>(events.size()), wait_timeout_ms());
        if (n < 0 && errno != EINTR) {
            log(Level::kError, "waiting for events: %s", std::strerror(errno));
            return 1;
        }
        // After EINTR n is -1, so the loop is skipped and only the deadlines are looked at.
        for (int i = 0; i < n; ++i) {
            void *tag = events[static_cast<size_t>(i)].data.ptr;
            if (tag == nullptr)
                accept_clients();
            else if (tag == &signal_fd_)
                on_signals();
            else  // only this connection can close here, so the other tags stay valid
                on_event(*static_cast<Connection *>(tag), events[static_cast<size_t>(i)].events);
        }
        // Expiry waits until the batch is done: closing connections earlier could leave a later
        // event's tag pointing at a freed Connection, and a request that has just arrived gets its
        // chance first.
        expire_deadlines();
    }
    return 0;
}

int Server::wait_timeout_ms() const
{
    if (connections_.empty())
        return -1;
    const auto left = connections_.front().deadline - Clock::now();
    // Rounded up, because with 0.4 ms left rounding down would give a timeout of 0 and the loop
    // would spin until the deadline passed.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return ms < 0 ? 0 : static_cast<int>(ms);
}

// ---- connections coming and going ----

void Server::set_accepting(bool on)
{
    if (on == accepting_)
        return;
    accepting_ = on;
    watch(listen_fd_, on ? static_cast<uint32_t>(EPOLLIN) : 0u, nullptr, EPOLL_CTL_MOD);
}

void Server::accept_clients()
{
    while (connections_.size() < limits_.max_clients) {
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        // Any failure ends the round with the listener still watched, so a client still pending is
        // reported again.
        if (fd < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
                log(Level::kWarning, "accepting a connection: %s", std::strerror(errno));
            return;
        }
        admit(fd);
    }
    // Full: the rest wait in the backlog (within their own connect deadline) until a slot
    // frees.
    set_accepting(false);
}

void Server::admit(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) {
        log(Level::kWarning, "no credentials for a connection: %s", std::strerror(errno));
        ::close(fd);
        return;
    }
    // A lookup rather than operator[], so that a connection which fails below leaves no zero entry
    // behind. With max_per_user at 64, the 64th connection sees 63 held and is admitted, the 65th
    // sees 64 and is refused.
    const auto found = per_user_.find(cred.uid);
    const size_t held = found == per_user_.end() ? 0 : found->second;
    if (cred.uid != 0 && held >= limits_.max_per_user) {
        log(Level::kWarning, "refused a connection of uid %u (pid %d): it holds %zu already",
            static_cast<unsigned>(cred.uid), static_cast<int>(cred.pid), held);
        ::close(fd);
        return;
    }
    connections_.emplace_back();
    Connection &c = connections_.back();
    c.self = std::prev(connections_.end());
    c.fd = fd;
    c.peer = Peer{cred.uid, cred.gid, cred.pid};
    c.deadline = Clock::now() + std::chrono::milliseconds(limits_.deadline_ms);
    if (!watch(fd, EPOLLIN | EPOLLRDHUP, &c)) {
        log(Level::kWarning, "watching a connection: %s", std::strerror(errno));
        ::close(fd);
        connections_.pop_back();
        return;
    }
    // Counted only once nothing more can fail, so the error paths above have no count to undo.
    ++per_user_[cred.uid];
}

// Destroys c. A caller must return without touching it again, and so must that caller's own
// callers, up to on_event.
void Server::close_connection(Connection &c, const char *why)
{
    if (why != nullptr)
        log(Level::kDebug, "closing the connection of uid %u (pid %d): %s", static_cast<unsigned>(c.peer.uid),
            static_cast<int>(c.peer.pid), why);
    ::close(c.fd);  // also leaves the epoll set
    auto held = per_user_.find(c.peer.uid);
    if (held != per_user_.end() && --held->second == 0)
        per_user_.erase(held);
    connections_.erase(c.self);
    // A slot is free now, so the listener is watched again; this does nothing if it already was.
    if (!stopping_)
        set_accepting(true);
}

void Server::restart_deadline(Connection &c)
{
    c.deadline = Clock::now() + std::chrono::milliseconds(limits_.deadline_ms);
    // splice relinks the node without copying it, so c.self and the epoll tag stay valid.
    connections_.splice(connections_.end(), connections_, c.self);
}

void Server::expire_deadlines()
{
    const auto now = Clock::now();
    while (!connections_.empty() && connections_.front().deadline <= now)
        close_connection(connections_.front(), connections_.front().writing ? "answer not taken in time"
                                                                             : "no whole request in time");
}

// ---- one connection's input and output ----

void Server::on_event(Connection &c, uint32_t events)
{
    // While an answer is under way any event, a hangup included, leads to another send, whose
    // error then closes the connection. Otherwise input comes before hangup, so a peer that sent
    // its request and shut down its sending side is still read.
    if (c.writing)
        write_output(c);
    else if (events & EPOLLIN)
        read_input(c);
    else if (events & (EPOLLHUP | EPOLLERR | EPOLLRDHUP))
        close_connection(c, "closed by the peer");
}

void Server::read_input(Connection &c)
{
    // A recv into no room would return 0 and look like a closed peer, so this relies on
    // handle_input leaving space in the buffer.
    const ssize_t got = ::recv(c.fd, c.in.data() + c.in_size, c.in.size() - c.in_size, 0);
    if (got == 0) {
        close_connection(c, "closed by the peer");
        return;
    }
    if (got < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            close_connection(c, std::strerror(errno));
        return;
    }
    // The deadline isn't restarted here: a client sending one byte at a time still has a single
    // span for the whole request.
    c.in_size += static_cast<size_t>(got);
    handle_input(c);
}

void Server::handle_input(Connection &c)
{
    const ReadResult r = read_request(c.in.data(), c.in_size);
    switch (r.state) {
    case ReadState::kNeedMore:
        return;  // the frame's bound is checked by the reader: in never overflows
    case ReadState::kFatal:
        log(Level::kWarning, "malformed request from uid %u (pid %d): status %u", static_cast<unsigned>(c.peer.uid),
            static_cast<int>(c.peer.pid), static_cast<unsigned>(r.status));
        begin_answer(c, status_answer(r.status, true));
        return;
    case ReadState::kAnswer:
    case ReadState::kComplete:
        break;
    }
    Answer answer = r.state == ReadState::kAnswer ? status_answer(r.status, false)
                                                  : answer_request(r.request, c.peer, store_);
    // The request's bytes (which the answer may still view) go only after the answer is
    // built; later bytes wait for the next round.
    std::memmove(c.in.data(), c.in.data() + r.consumed, c.in_size - r.consumed);
    c.in_size -= r.consumed;
    // write_output may call back into handle_input for the next buffered request. Each level has
    // taken a frame off the buffer and none reads the socket, so the buffer bounds the depth. c
    // may be closed on return.
    begin_answer(c, std::move(answer));
}

void Server::begin_answer(Connection &c, Answer answer)
{
    c.out = std::move(answer);
    c.out_done = 0;
    c.writing = true;
    restart_deadline(c);
    write_output(c);  // most answers fit the socket's buffer at once
}

void Server::write_output(Connection &c)
{
    while (c.out_done < c.out.size()) {
        // Rebuilt for each send, since a partial one can stop inside either part. With a head of 8
        // bytes, a body of 100 and 20 sent, the head is left out, body_done is 12 and 88 bytes
        // remain.
        std::array<iovec, 2> parts{};
        size_t count = 0;
        const size_t head = c.out.head.size();
        if (c.out_done < head)
            parts[count++] = iovec{c.out.head.data() + c.out_done, head - c.out_done};
        const size_t body_done = c.out_done > head ? c.out_done - head : 0;
        if (body_done < c.out.body.size())
            parts[count++] = iovec{const_cast<char *>(c.out.body.data()) + body_done, c.out.body.size() - body_done};
        msghdr msg{};
        msg.msg_iov = parts.data();
        msg.msg_iovlen = count;
        // MSG_NOSIGNAL turns a vanished peer into an EPIPE error; SIGPIPE would by default end the
        // whole daemon.
        const ssize_t sent = ::sendmsg(c.fd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                close_connection(c, std::strerror(errno));
                return;
            }
            if (!c.waiting_to_write)  // the rest goes out as the peer reads
                c.waiting_to_write = watch(c.fd, EPOLLOUT, &c, EPOLL_CTL_MOD);
            return;
        }
        c.out_done += static_cast<size_t>(sent);
    }
    if (c.out.close_after) {
        close_connection(c, "after refusing a malformed request");
        return;
    }
    c.out = Answer{};  // lets go of the store it pinned
    c.writing = false;
    restart_deadline(c);
    // Back to input only: an idle socket nearly always has room to write and would be reported in
    // every round.
    if (c.waiting_to_write)
        c.waiting_to_write = !watch(c.fd, EPOLLIN | EPOLLRDHUP, &c, EPOLL_CTL_MOD);
    // Bytes already in the buffer raise no epoll event, so a request sent along with the previous
    // one would otherwise sit here until its deadline.
    if (c.in_size != 0)
        handle_input(c);
}

// ---- signals and reload ----

void Server::on_signals()
{
    signalfd_siginfo info;
    // Reads until nothing is pending. Repeated SIGHUPs that arrive before a read merge into one,
    // so they cause one reload.
    while (::read(signal_fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        if (info.ssi_signo == SIGHUP) {
            reload();
        } else {
            log(Level::kInfo, "stopping on signal %u", info.ssi_signo);
            stopping_ = true;
        }
    }
}

void Server::reload()
{
    // store_ is replaced only after a complete load. If generation 5 is served and loading 6
    // fails, 5 stays and the next SIGHUP tries 6 again.
    const uint64_t generation = store_->generation() + 1;
    std::string error;
    std::shared_ptr<const ServedStore> next = ServedStore::load(store_dir_, generation, error);
    if (next == nullptr) {
        log(Level::kError, "reload failed, still serving generation %llu: %s",
            static_cast<unsigned long long>(store_->generation()), error.c_str());
        return;
    }
    // Answers being written keep the store they began with until they are done.
    store_ = std::move(next);
    log(Level::kInfo, "reloaded %s: generation %llu, %zu users", store_dir_.c_str(),
        static_cast<unsigned long long>(generation), store_->user_count());
}

}  // namespace

int serve(int listen_fd, const std::string &store_dir, const Limits &limits, std::shared_ptr<const ServedStore> store)
{
    Server server(listen_fd, store_dir, limits, std::move(store));
    if (!server.start())
        return 1;
    return server.run();
}

}  // namespace cli::roled
