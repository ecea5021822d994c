// The platform's daemon client against a stand-in daemon that answers what each case
// scripts: well-formed answers are handed out as the file store would, and every broken,
// truncated, oversized, late or missing answer ends in -1 with nothing handed out, within
// the client's deadlines. Also which source the client chooses.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "daemon_support.hpp"

namespace {

using namespace daemontest;

// Answers every connection: reads the request frame, then sends `reply` and closes (or,
// with hold, keeps the connection open without another byte). With silent, it reads the
// request and never answers; with no_accept, it never even accepts.
class StandIn {
public:
    struct Script {
        std::string reply;
        bool hold = false;
        bool silent = false;
        bool no_accept = false;
    };

    StandIn(const std::string &path, Script script) : path_(path), script_(std::move(script))
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        EXPECT_EQ(::bind(fd_, reinterpret_cast<const sockaddr *>(&addr), sizeof addr), 0);
        EXPECT_EQ(::listen(fd_, 16), 0);
        if (!script_.no_accept)
            thread_ = std::thread([this] { serve(); });
    }
    ~StandIn()
    {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        for (int c : held_)
            ::close(c);
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    std::string last_request() const { return last_; }

private:
    void serve()
    {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0)
                continue;
            const std::string head = recv_raw(c, 4, 2s);
            const size_t rest = head.size() == 4 ? cli::roled::get_u32(reinterpret_cast<const uint8_t *>(head.data())) : 0;
            last_ = head + recv_raw(c, std::min<size_t>(rest, 512), 2s);
            if (!script_.silent)
                send_raw(c, script_.reply);
            if (script_.hold || script_.silent)
                held_.push_back(c);
            else
                ::close(c);
        }
    }

    std::string path_;
    Script script_;
    int fd_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::vector<int> held_;
    std::string last_;
};

std::string answer(uint16_t status, const std::string &payload, uint16_t version = 1, int64_t length = -1)
{
    return raw_frame(length >= 0 ? static_cast<uint32_t>(length) : static_cast<uint32_t>(4 + payload.size()), version,
                     status, payload);
}

std::string roles_payload(const std::vector<std::string> &names)
{
    std::string out(1, static_cast<char>(names.size()));
    for (const std::string &n : names)
        out += static_cast<char>(n.size()) + n;
    return out;
}

class DaemonClient : public ::testing::Test {
protected:
    void SetUp() override { ::unsetenv(CLI_ROLE_STORE_ENV); }
    void TearDown() override { ::unsetenv(CLI_ROLE_STORE_ENV); }
    ScratchDir dir_;
    std::string socket_ = dir_.path("standin.sock");
    UseDaemon use_{socket_};
};

TEST_F(DaemonClient, HandsOutWellFormedAnswers)
{
    {
        StandIn d(socket_, {answer(0, "role-list-bytes")});
        const Fetched f = fetch(USHD_REQUEST_ROLE_LIST);
        EXPECT_EQ(f.rc, 0);
        EXPECT_EQ(f.bytes, "role-list-bytes");
        EXPECT_EQ(d.last_request(), request_frame(Kind::kRoleList));
    }
    {
        StandIn d(socket_, {answer(0, "")});  // the store holds no such message
        const Fetched f = fetch(USHD_REQUEST_COMP_GROUPS);
        EXPECT_EQ(f.rc, 0);
        EXPECT_TRUE(f.null);
        EXPECT_EQ(d.last_request(), request_frame(Kind::kFeatureGroups));
    }
    {
        const std::string longest(USH_ROLE_NAME_SIZE - 1, 'r');
        std::vector<std::string> many(USH_MAX_ROLES, "x");
        many[0] = longest;
        StandIn d(socket_, {answer(0, roles_payload(many))});
        ush_role_names_t roles;
        EXPECT_EQ(get_roles_for_user(0, "alice", &roles), 0);
        EXPECT_EQ(roles.count, USH_MAX_ROLES);
        EXPECT_EQ(std::string(roles.names[0]), longest);
        EXPECT_EQ(d.last_request(), request_frame(Kind::kUserRoles, "alice"));
    }
}

TEST_F(DaemonClient, BrokenAnswersFailWithNothingHandedOut)
{
    struct Case {
        const char *what;
        std::string reply;
        bool roles;  // asked with get_roles_for_user, else for the role list
    };
    const std::vector<Case> cases = {
        {"refused", answer(4, ""), true},
        {"no user table", answer(5, ""), true},
        {"error status", answer(6, ""), false},
        {"other version", answer(0, "bytes", 2), false},
        {"length below the header", answer(0, "", 1, 3), false},
        {"length beyond the limit", answer(0, "", 1, 4 + (64 << 20) + 1), false},
        {"cut in the header", answer(0, "abc").substr(0, 5), false},
        {"cut in the payload", answer(0, std::string(1000, 'm')).substr(0, 500), false},
        {"nothing at all", "", false},
        {"roles: empty payload", answer(0, ""), true},
        {"roles: count above the limit", answer(0, roles_payload(std::vector<std::string>(65, "x"))), true},
        {"roles: name of 65 bytes", answer(0, roles_payload({std::string(65, 'n')})), true},
        {"roles: name of 0 bytes", answer(0, roles_payload({"a", ""})), true},
        {"roles: name past the end", answer(0, std::string("\x01\x05" "ab", 4)), true},
        {"roles: bytes after the names", answer(0, roles_payload({"a"}) + "z"), true},
        {"roles: control character", answer(0, roles_payload({"a\nb"})), true},
        {"roles: payload beyond its limit", answer(0, std::string(5000, '\x01')), true},
    };
    for (const Case &c : cases) {
        StandIn d(socket_, {c.reply});
        if (c.roles) {
            EXPECT_EQ(user_roles("alice"), "-1:") << c.what;
        } else {
            const Fetched f = fetch(USHD_REQUEST_ROLE_LIST);
            EXPECT_EQ(f.rc, -1) << c.what;
            EXPECT_TRUE(f.null) << c.what;
        }
    }
}

// The deadlines: a daemon that accepts and never answers, one that never accepts, and one
// that sends half an answer and stalls, each fail the call in about the answer deadline;
// a socket nobody listens on fails at once.
TEST_F(DaemonClient, AHungDaemonFailsTheCallWithinTheDeadline)
{
    const auto limit = std::chrono::milliseconds(cli::roled::kClientConnectMs + cli::roled::kClientAnswerMs) + 1s;
    const std::vector<std::pair<const char *, StandIn::Script>> cases = {
        {"silent", {"", false, true, false}},
        {"never accepts", {"", false, false, true}},
        {"stalls mid-answer", {answer(0, std::string(100, 'm')).substr(0, 50), true, false, false}},
    };
    for (const auto &[what, script] : cases) {
        StandIn d(socket_, script);
        const auto start = Clock::now();
        EXPECT_EQ(user_roles("alice"), "-1:") << what;
        const auto took = Clock::now() - start;
        EXPECT_LT(took, limit) << what;
        EXPECT_GE(took, std::chrono::milliseconds(cli::roled::kClientAnswerMs) - 100ms) << what;
    }
    const auto start = Clock::now();
    EXPECT_EQ(fetch(USHD_REQUEST_ROLE_LIST).rc, -1);  // nothing at the path
    EXPECT_LT(Clock::now() - start, 1s);
}

TEST_F(DaemonClient, TheDaemonVariableWinsOverTheStoreVariable)
{
    const StoreFiles files = small_store();
    files.write_to(dir_.path("store"));
    ::setenv(CLI_ROLE_STORE_ENV, dir_.path("store").c_str(), 1);
    // CLI_ROLE_DAEMON names a socket nobody serves: the store is not read instead.
    EXPECT_EQ(user_roles("alice"), "-1:");
    EXPECT_EQ(fetch(USHD_REQUEST_ROLE_LIST).rc, -1);
    {
        StandIn d(socket_, {answer(0, roles_payload({"from-daemon"}))});
        EXPECT_EQ(user_roles("alice"), "0:from-daemon");
    }
    ::setenv(CLI_ROLE_DAEMON_ENV, "", 1);  // empty: as if unset
    EXPECT_EQ(user_roles("alice"), "0:netops,network-operator");
    EXPECT_EQ(fetch(USHD_REQUEST_ROLE_LIST).bytes, files.roles);
    // Too long for a socket address: refused without a connection.
    ::setenv(CLI_ROLE_DAEMON_ENV, (std::string("/tmp/") + std::string(200, 's')).c_str(), 1);
    EXPECT_EQ(user_roles("alice"), "-1:");
}

}  // namespace
