// Helpers of the role daemon tests: a scratch directory, a store written with the library's
// own writers, a cli-roled process of the test's own on a socket in that directory, raw
// protocol connections, and running a body as the unprivileged user nobody.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli_system.h"
#include "emulator.hpp"
#include "role_daemon_protocol.hpp"
#include "session_fixture.hpp"
#include "store_support.hpp"

namespace daemontest {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using cli::roled::Kind;
using cli::roled::Status;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// A scratch directory that every user may enter (a peer dropped to nobody must reach the
// socket in it), removed at the end.
class ScratchDir {
public:
    ScratchDir()
    {
        char tmpl[] = "/tmp/cli_roled_test_XXXXXX";
        const char *d = ::mkdtemp(tmpl);
        EXPECT_NE(d, nullptr);
        dir_ = d != nullptr ? d : "/tmp";
        ::chmod(dir_.c_str(), 0755);
    }
    ~ScratchDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    std::string path(const std::string &name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

inline void write_file(const std::string &path, const std::string &bytes, mode_t mode = 0644)
{
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    ::chmod(path.c_str(), mode);
}

inline std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A store's contents: written with the store writer, the way cli-policy compile writes them
// (a new generation and a manifest naming it), so the daemon reads what a compile leaves.
struct StoreFiles {
    std::string roles, groups, users;
    bool has_users = true;  // false: the store holds no user table
    void write_to(const std::string &dir, const policy::StoreWriteOptions &options = {}) const
    {
        std::vector<policy::StoreFile> files = {{"roles.msg", roles}, {"groups.msg", groups}};
        if (has_users)
            files.push_back({"users", users});
        std::string error;
        EXPECT_TRUE(policy::write_store_files(dir, files, options, error)) << error;
    }
};

// Path of a file of the current generation of the store in dir.
inline std::string in_generation(const std::string &dir, const std::string &file)
{
    return dir + "/" + store_generation(dir) + "/" + file;
}

// Flips one byte of a file in place, keeping its size, owner and mode.
inline void flip_byte(const std::string &path, size_t at)
{
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekg(static_cast<std::streamoff>(at));
    const int c = f.get();
    ASSERT_NE(c, EOF) << path << " holds no byte " << at;
    f.seekp(static_cast<std::streamoff>(at));
    f.put(static_cast<char>(c ^ 0x20));
    ASSERT_TRUE(f.good()) << path;
}

// A written store damaged in one way that the store reader refuses, with a piece of the
// reason it gives.
struct StoreDamage {
    const char *what;
    std::function<void(const std::string &dir)> damage;
    const char *reason;
};

inline std::vector<StoreDamage> store_damages()
{
    return {
        {"a flipped byte in the role list", [](const std::string &d) { flip_byte(in_generation(d, "roles.msg"), 10); },
         "roles.msg (SHA-256 differs)"},
        {"a user table cut short", [](const std::string &d) { ::truncate(in_generation(d, "users").c_str(), 5); },
         "users (size differs)"},
        {"a changed byte in the manifest", [](const std::string &d) { flip_byte(d + "/manifest", 3); },
         "its checksum does not match"},
        {"a manifest naming a missing generation",
         [](const std::string &d) { std::filesystem::remove_all(d + "/" + store_generation(d)); },
         "role store generation missing"},
        {"a group-writable file", [](const std::string &d) { ::chmod(in_generation(d, "groups.msg").c_str(), 0660); },
         "groups.msg (mode 0660 lets group or others write)"},
        {"a generation others may write",
         [](const std::string &d) { ::chmod((d + "/" + store_generation(d)).c_str(), 0757); },
         "(mode 0757 lets group or others write)"},
        {"a file of another owner", [](const std::string &d) { ::chown(in_generation(d, "users").c_str(), kNobody, 0); },
         "users (owned by uid 65534, not by root or uid 0)"},
        {"a symbolic link for a file",
         [](const std::string &d) {
             const std::string users = in_generation(d, "users");
             ::rename(users.c_str(), (users + ".real").c_str());
             ::symlink("users.real", users.c_str());
         },
         "users (a symbolic link)"},
        {"a directory for a file",
         [](const std::string &d) {
             const std::string users = in_generation(d, "users");
             ::unlink(users.c_str());
             ::mkdir(users.c_str(), 0755);
         },
         "role store file unreadable"},
        {"store files without a manifest",
         [](const std::string &d) {
             std::filesystem::remove_all(d + "/" + store_generation(d));
             ::unlink((d + "/manifest").c_str());
             write_file(d + "/roles.msg", "");
         },
         "has no manifest"},
        {"no store at all", [](const std::string &d) { std::filesystem::remove_all(d); }, "role store missing"},
    };
}

// A small store: two configured roles, one feature group, three users.
inline StoreFiles small_store(const std::string &first_rule = "show a")
{
    using namespace sessiontest;
    StoreFiles s;
    s.roles = role_list_message(
        {{10001, "netops", "Network operations",
          {{2, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, first_rule},
           {1, ROLE_RULE_DENY, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, "reload"}}},
         {10002, "viewer", "Read only", {{1, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ, ROLE_RULE_ENTITY_ALL, ""}}}});
    s.groups = group_list_message({{"L2", {"vlan", "interface"}}});
    s.users = "# users\nalice netops network-operator\nbob viewer\nnobody viewer\ncarol\n";
    return s;
}

// A role list of many roles, a few megabytes: answers that take a while to write.
inline std::string large_role_list(int roles)
{
    using namespace sessiontest;
    std::vector<RoleDef> defs;
    for (int r = 0; r < roles; ++r) {
        RoleDef d{static_cast<uint32_t>(20000 + r), "bulk-" + std::to_string(r), std::string(100, 'd'), {}};
        for (uint32_t i = 1; i <= 8; ++i)
            d.rules.push_back({i, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND,
                               "show bulk " + std::to_string(i) + " *"});
        defs.push_back(std::move(d));
    }
    return role_list_message(defs);
}

// ---- the daemon ---------------------------------------------------------------------------

// A cli-roled of the test's own: --store and --socket in the scratch directory, its
// standard error in a log file there.
class Daemon {
public:
    Daemon(const ScratchDir &dir, std::vector<std::string> extra = {})
        : store_(dir.path("store")), socket_(dir.path("roled.sock")), log_(dir.path("roled.log")),
          extra_(std::move(extra))
    {
    }
    ~Daemon() { stop(SIGKILL); }
    Daemon(const Daemon &) = delete;
    Daemon &operator=(const Daemon &) = delete;

    const std::string &store() const { return store_; }
    const std::string &socket() const { return socket_; }
    pid_t pid() const { return pid_; }

    // Starts the daemon and waits until its socket answers; false when it exits first.
    bool start()
    {
        const size_t log_from = log().size();  // the lines of this start on
        std::vector<std::string> args = {"--store", store_, "--socket", socket_, "--log-level", "debug"};
        args.insert(args.end(), extra_.begin(), extra_.end());
        args = cli_test::program_command(CLI_ROLED_BIN, args);
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            // The one log of every start of this daemon, in the test's own directory (root's,
            // 0755: nobody else can have made it): appended to across restarts, never through
            // a link.
            const int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
            ::dup2(fd, STDERR_FILENO);
            std::vector<char *> argv;
            for (std::string &a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        const auto until = Clock::now() + 10s;
        while (Clock::now() < until) {
            if (exited())
                return false;
            if (log().find("info: serving", log_from) != std::string::npos)
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    // Sends sig and waits for the process; the exit status (or 128 + signal).
    int stop(int sig = SIGTERM)
    {
        if (pid_ <= 0)
            return status_;
        signal(sig);
        wait();
        return status_;
    }
    // The exit status once the process has ended, else nothing.
    bool exited()
    {
        if (pid_ <= 0)
            return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_)
            return false;
        record(status);
        return true;
    }
    int wait()
    {
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_)
            record(status);
        return status_;
    }
    // Never with a pid of 0 or -1: kill() would then signal the whole process group, or
    // every process the suite may signal.
    void signal(int sig) const
    {
        if (pid_ > 0)
            ::kill(pid_, sig);
    }

    std::string log() const { return read_file(log_); }
    // Waits until the log holds text (counting from the count-th occurrence on).
    bool wait_for_log(const std::string &text, size_t count = 1, std::chrono::milliseconds limit = 10s) const
    {
        const auto until = Clock::now() + limit;
        while (Clock::now() < until) {
            const std::string l = log();
            size_t seen = 0;
            for (size_t at = l.find(text); at != std::string::npos; at = l.find(text, at + 1))
                ++seen;
            if (seen >= count)
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    // Reload on SIGHUP and wait for the outcome line: true when the store was swapped.
    bool reload()
    {
        ++reloads_;
        signal(SIGHUP);
        const auto until = Clock::now() + 10s;
        while (Clock::now() < until) {
            const std::string l = log();
            size_t ok = 0, failed = 0;
            for (size_t at = l.find("info: reloaded"); at != std::string::npos; at = l.find("info: reloaded", at + 1))
                ++ok;
            for (size_t at = l.find("reload failed"); at != std::string::npos; at = l.find("reload failed", at + 1))
                ++failed;
            if (ok + failed >= reloads_)
                return ok > reloaded_ ? (++reloaded_, true) : false;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

private:
    void record(int status)
    {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -1;
    }

    std::string store_, socket_, log_;
    std::vector<std::string> extra_;
    pid_t pid_ = -1;
    int status_ = -1;
    size_t reloads_ = 0, reloaded_ = 0;
};

// Points the client at the daemon while it lives.
class UseDaemon {
public:
    explicit UseDaemon(const std::string &socket) { ::setenv(CLI_ROLE_DAEMON_ENV, socket.c_str(), 1); }
    ~UseDaemon() { ::unsetenv(CLI_ROLE_DAEMON_ENV); }
};

// ---- the client's answers ---------------------------------------------------------------

struct Fetched {
    int rc = -2;
    bool null = true;
    std::string bytes;
};

inline Fetched fetch(uint32_t request)
{
    Fetched f;
    void *data = nullptr;
    uint32_t size = 0;
    f.rc = ushd_role_info_get(0, 1, request, 0, &data, &size);
    f.null = data == nullptr;
    if (data != nullptr)
        f.bytes.assign(static_cast<const char *>(data), size);
    std::free(data);
    return f;
}

// get_roles_for_user as "rc:name,name".
inline std::string user_roles(const char *user)
{
    ush_role_names_t roles;
    const int rc = get_roles_for_user(0, user, &roles);
    return std::to_string(rc) + ":" + sessiontest::role_names_record(roles);
}

// ---- raw protocol connections -------------------------------------------------------------

inline int connect_raw(const std::string &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A frame from its fields, any of them wrong on purpose: the length word, the version, the
// kind or status word, and the bytes after the header.
inline std::string raw_frame(uint32_t length, uint16_t version, uint16_t word, const std::string &rest)
{
    std::string f(cli::roled::kHeaderBytes, '\0');
    auto *p = reinterpret_cast<uint8_t *>(f.data());
    cli::roled::put_u32(p, length);
    cli::roled::put_u16(p + 4, version);
    cli::roled::put_u16(p + 6, word);
    return f + rest;
}

inline std::string request_frame(Kind kind, const std::string &user = "")
{
    uint8_t buf[cli::roled::kMaxRequestFrame];
    const size_t n = cli::roled::write_request(kind, user, buf);
    return std::string(reinterpret_cast<const char *>(buf), n);
}

inline bool send_raw(int fd, const std::string &bytes)
{
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// Reads up to n bytes within the time limit; fewer when the peer closes or time runs out.
inline std::string recv_raw(int fd, size_t n, std::chrono::milliseconds limit = 5s)
{
    std::string out;
    const auto until = Clock::now() + limit;
    while (out.size() < n) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0)
            break;
        char buf[65536];
        const ssize_t got = ::recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
        if (got <= 0)
            break;
        out.append(buf, static_cast<size_t>(got));
    }
    return out;
}

// True when the peer has closed the connection (end of stream within the limit).
inline bool closed_by_peer(int fd, std::chrono::milliseconds limit = 5s)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(limit.count())) <= 0)
        return false;
    char c;
    return ::recv(fd, &c, 1, MSG_DONTWAIT) == 0;
}

struct RawAnswer {
    bool whole = false;  // a whole frame arrived
    uint16_t version = 0;
    uint16_t status = 0xFFFF;
    std::string payload;
};

inline RawAnswer recv_answer(int fd, std::chrono::milliseconds limit = 5s)
{
    RawAnswer a;
    const std::string head = recv_raw(fd, cli::roled::kHeaderBytes, limit);
    if (head.size() != cli::roled::kHeaderBytes)
        return a;
    const auto *h = reinterpret_cast<const uint8_t *>(head.data());
    a.version = cli::roled::get_u16(h + 4);
    a.status = cli::roled::get_u16(h + 6);
    const size_t payload = cli::roled::get_u32(h) - 4;
    a.payload = recv_raw(fd, payload, limit);
    a.whole = a.payload.size() == payload;
    return a;
}

// ---- another user -------------------------------------------------------------------------

// Runs body in a child process that has dropped to nobody:nogroup with no supplementary
// groups; the child's exit status is body's result (0..125), or -1 when it did not exit.
inline int as_nobody(const std::function<int()> &body)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0)
            ::_exit(126);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace daemontest
