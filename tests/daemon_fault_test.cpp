// The daemon under faults: killed while answering (every client fails within its deadline,
// a restarted daemon serves again on the same path), reloads of broken stores (the old one
// keeps serving), a reload while an answer is being written (it finishes on the data it
// began with), silent clients (they meet the deadline and delay nobody), many clients at
// once, and a socket path that is taken.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "daemon_support.hpp"

namespace {

using namespace daemontest;

class DaemonFault : public ::testing::Test {
protected:
    void SetUp() override { ::unsetenv(CLI_ROLE_STORE_ENV); }
    void start(const StoreFiles &files)
    {
        files.write_to(daemon_.store());
        ASSERT_TRUE(daemon_.start()) << daemon_.log();
    }
    ScratchDir dir_;
    Daemon daemon_{dir_, {"--deadline", "1000"}};
};

// Forked clients ask in a loop while the daemon is killed in the middle of writing a large
// answer; each call returns, ok or -1, within the client's deadlines.
TEST_F(DaemonFault, KilledWhileAnsweringClientsFailInTimeAndARestartServes)
{
    StoreFiles files = small_store();
    files.roles = large_role_list(3000);  // several megabytes: answers take a while
    start(files);
    UseDaemon use(daemon_.socket());

    // An answer in the middle of being written: the header and a little of the body read.
    const int reader = connect_raw(daemon_.socket());
    ASSERT_TRUE(send_raw(reader, request_frame(Kind::kRoleList)));
    ASSERT_EQ(recv_raw(reader, 4096).size(), 4096u);

    const auto limit = std::chrono::milliseconds(cli::roled::kClientConnectMs + cli::roled::kClientAnswerMs);
    std::vector<pid_t> clients;
    for (int i = 0; i < 8; ++i) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0) << "fork failed";
        if (pid == 0) {
            // Exit status: 0 when every call came back in time and the last ones failed.
            const auto until = Clock::now() + 20s;
            while (Clock::now() < until) {
                const auto start = Clock::now();
                const int rc = fetch(USHD_REQUEST_ROLE_LIST).rc;
                if (Clock::now() - start > limit + 500ms)
                    ::_exit(1);
                if (rc != 0)
                    ::_exit(0);
            }
            ::_exit(2);
        }
        clients.push_back(pid);
    }
    std::this_thread::sleep_for(300ms);
    daemon_.stop(SIGKILL);
    for (pid_t pid : clients) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "client status " << status;
    }
    // The half-read answer ends short: the client sees a cut frame, not a hang.
    const std::string rest = recv_raw(reader, files.roles.size(), 3s);
    EXPECT_LT(4096 + rest.size(), cli::roled::kHeaderBytes + files.roles.size());
    ::close(reader);

    // Nobody listens on the stale socket: calls fail at once.
    const auto start = Clock::now();
    EXPECT_EQ(fetch(USHD_REQUEST_ROLE_LIST).rc, -1);
    EXPECT_EQ(user_roles("alice"), "-1:");
    EXPECT_LT(Clock::now() - start, 1s);

    ASSERT_TRUE(daemon_.start()) << daemon_.log();  // replaces the stale socket
    EXPECT_EQ(fetch(USHD_REQUEST_ROLE_LIST).bytes, files.roles);
    EXPECT_EQ(user_roles("alice"), "0:netops,network-operator");
}

// The last line of the log that holds text.
std::string last_line_with(const std::string &log, const std::string &text)
{
    const size_t at = log.rfind(text);
    if (at == std::string::npos)
        return {};
    const size_t begin = log.rfind('\n', at);
    const size_t end = log.find('\n', at);
    const size_t from = begin == std::string::npos ? 0 : begin + 1;
    return log.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// Every way a store can be broken, whether the store reader refuses it (damage on disk) or
// the daemon's own check does (a well-formed store whose contents do not decode): the reload
// fails with the reason, and the store loaded before goes on serving.
TEST_F(DaemonFault, AReloadOfABrokenStoreKeepsTheOldOneServing)
{
    const StoreFiles good = small_store();
    start(good);
    UseDaemon use(daemon_.socket());
    auto written = [](StoreFiles f) { return [f](const std::string &d) { f.write_to(d); }; };
    StoreFiles garbage_roles = good, cut_groups = good;
    garbage_roles.roles = std::string(100, '\x7f');
    cut_groups.groups = good.groups.substr(0, 50);
    std::vector<StoreDamage> cases = store_damages();
    cases.push_back({"role list of garbage", written(garbage_roles), "roles.msg does not decode as a role list"});
    cases.push_back({"feature groups cut", written(cut_groups), "groups.msg does not decode"});
    for (const StoreDamage &c : cases) {
        std::filesystem::remove_all(daemon_.store());
        good.write_to(daemon_.store());
        c.damage(daemon_.store());
        EXPECT_FALSE(daemon_.reload()) << c.what;
        const std::string failure = last_line_with(daemon_.log(), "reload failed");
        EXPECT_NE(failure.find("error: reload failed, still serving generation 1: "), std::string::npos) << c.what;
        EXPECT_NE(failure.find(c.reason), std::string::npos) << c.what << ": " << failure;
        EXPECT_EQ(fetch(USHD_REQUEST_ROLE_LIST).bytes, good.roles) << c.what;
        EXPECT_EQ(fetch(USHD_REQUEST_COMP_GROUPS).bytes, good.groups) << c.what;
        EXPECT_EQ(user_roles("alice"), "0:netops,network-operator") << c.what;
    }
    EXPECT_TRUE(daemon_.wait_for_log("error: reload failed, still serving generation 1", cases.size()))
        << daemon_.log();

    // A good store then replaces it at once.
    std::filesystem::remove_all(daemon_.store());
    StoreFiles next = small_store("show b");
    next.users = "alice viewer\n";
    next.write_to(daemon_.store());
    EXPECT_TRUE(daemon_.reload()) << daemon_.log();
    EXPECT_EQ(fetch(USHD_REQUEST_ROLE_LIST).bytes, next.roles);
    EXPECT_EQ(user_roles("alice"), "0:viewer");
    EXPECT_TRUE(daemon_.wait_for_log("info: reloaded")) << daemon_.log();
}

// A client that began reading a large answer before a reload gets the old answer whole.
TEST_F(DaemonFault, AnAnswerInFlightFinishesOnTheStoreItBeganWith)
{
    StoreFiles old_store = small_store();
    old_store.roles = large_role_list(2000);
    start(old_store);
    const int reader = connect_raw(daemon_.socket());
    ASSERT_TRUE(send_raw(reader, request_frame(Kind::kRoleList)));
    std::string got = recv_raw(reader, 1000);
    ASSERT_EQ(got.size(), 1000u);

    const StoreFiles new_store = small_store("show new");
    new_store.write_to(daemon_.store());  // a new generation beside the one being sent
    ASSERT_TRUE(daemon_.reload()) << daemon_.log();
    UseDaemon use(daemon_.socket());
    EXPECT_EQ(fetch(USHD_REQUEST_ROLE_LIST).bytes, new_store.roles);  // new requests: new store

    got += recv_raw(reader, cli::roled::kHeaderBytes + old_store.roles.size() - got.size());
    ::close(reader);
    ASSERT_EQ(got.size(), cli::roled::kHeaderBytes + old_store.roles.size());
    EXPECT_TRUE(got.substr(cli::roled::kHeaderBytes) == old_store.roles);
}

// Connections that send nothing, half a header, or never read their answer hold a slot
// only until the deadline (1 s here) and never hold up the client that asks meanwhile.
TEST_F(DaemonFault, SilentAndStalledClientsMeetTheDeadlineAndDelayNobody)
{
    StoreFiles files = small_store();
    files.roles = large_role_list(1000);
    start(files);
    std::vector<int> silent, partial, not_reading;
    for (int i = 0; i < 100; ++i)
        silent.push_back(connect_raw(daemon_.socket()));
    for (int i = 0; i < 50; ++i) {
        partial.push_back(connect_raw(daemon_.socket()));
        send_raw(partial.back(), request_frame(Kind::kUserRoles, "alice").substr(0, 6));
    }
    for (int i = 0; i < 20; ++i) {  // asks for megabytes and reads none of it
        not_reading.push_back(connect_raw(daemon_.socket()));
        send_raw(not_reading.back(), request_frame(Kind::kRoleList));
    }
    UseDaemon use(daemon_.socket());
    const auto start = Clock::now();
    EXPECT_EQ(user_roles("alice"), "0:netops,network-operator");
    EXPECT_EQ(fetch(USHD_REQUEST_ROLE_LIST).bytes, files.roles);
    EXPECT_LT(Clock::now() - start, 500ms);

    for (std::vector<int> *group : {&silent, &partial}) {
        for (int fd : *group) {
            EXPECT_TRUE(closed_by_peer(fd, 3s));
            ::close(fd);
        }
    }
    for (int fd : not_reading) {
        // Whatever was written before the deadline, then the end: never the whole answer.
        const std::string got = recv_raw(fd, cli::roled::kHeaderBytes + files.roles.size(), 5s);
        EXPECT_LT(got.size(), cli::roled::kHeaderBytes + files.roles.size());
        ::close(fd);
    }
    EXPECT_TRUE(daemon_.wait_for_log("no whole request in time", 150)) << daemon_.log();
    EXPECT_TRUE(daemon_.wait_for_log("answer not taken in time", 20)) << daemon_.log();
}

// 300 connections open at once, each asking before any is answered: every one is answered.
TEST_F(DaemonFault, ServesManyClientsAtOnce)
{
    start(small_store());
    constexpr int kClients = 300;
    std::vector<int> fds;
    for (int i = 0; i < kClients; ++i) {
        fds.push_back(connect_raw(daemon_.socket()));
        ASSERT_GE(fds.back(), 0) << i;
    }
    const std::vector<std::pair<std::string, std::string>> asks = {
        {request_frame(Kind::kUserRoles, "bob"), std::string("\x01\x06viewer")},
        {request_frame(Kind::kRoleList), small_store().roles},
        {request_frame(Kind::kFeatureGroups), small_store().groups},
    };
    for (int i = 0; i < kClients; ++i)
        ASSERT_TRUE(send_raw(fds[static_cast<size_t>(i)], asks[static_cast<size_t>(i) % asks.size()].first));
    for (int i = 0; i < kClients; ++i) {
        const RawAnswer a = recv_answer(fds[static_cast<size_t>(i)]);
        EXPECT_TRUE(a.whole) << i;
        EXPECT_EQ(a.status, 0) << i;
        EXPECT_EQ(a.payload, asks[static_cast<size_t>(i) % asks.size()].second) << i;
        ::close(fds[static_cast<size_t>(i)]);
    }
}

TEST_F(DaemonFault, ATakenSocketPathOrABadStoreStopsTheStart)
{
    start(small_store());
    Daemon second(dir_);
    EXPECT_FALSE(second.start());
    EXPECT_EQ(second.wait(), 1);
    EXPECT_NE(second.log().find("a daemon is already serving on"), std::string::npos) << second.log();
    UseDaemon use(daemon_.socket());
    EXPECT_EQ(user_roles("bob"), "0:viewer");  // the first one goes on

    // SIGTERM ends it cleanly and removes its socket.
    EXPECT_EQ(daemon_.stop(SIGTERM), 0);
    EXPECT_NE(::access(daemon_.socket().c_str(), F_OK), 0);

    write_file(daemon_.socket(), "not a socket");
    EXPECT_FALSE(daemon_.start());
    EXPECT_NE(daemon_.log().find("exists and is not a socket"), std::string::npos) << daemon_.log();
    EXPECT_EQ(read_file(daemon_.socket()), "not a socket");  // left alone
    ::unlink(daemon_.socket().c_str());

    flip_byte(in_generation(daemon_.store(), "roles.msg"), 10);
    EXPECT_FALSE(daemon_.start());
    EXPECT_EQ(daemon_.wait(), 1);
    EXPECT_NE(daemon_.log().find("error: cannot serve " + daemon_.store() +
                                 ": role store file does not match the manifest"),
              std::string::npos)
        << daemon_.log();
}

}  // namespace
