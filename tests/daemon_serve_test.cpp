// End to end through a running cli-roled: sessions set up through ush_init_user_role_info
// get the same roles and the same decisions as from the store files; the store may be
// readable by root alone; a peer other than root learns only its own user's role names,
// and every refusal is logged; malformed requests hurt nobody else.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "config_parser.hpp"
#include "daemon_support.hpp"
#include "policy_file.hpp"
#include "session.hpp"
#include "store_writer.hpp"

namespace {

using namespace daemontest;

class DaemonServe : public ::testing::Test {
protected:
    void SetUp() override { ::unsetenv(CLI_ROLE_STORE_ENV); }
    void TearDown() override { ::unsetenv(CLI_ROLE_STORE_ENV); }
    void start(const StoreFiles &files)
    {
        files.write_to(daemon_.store());
        ASSERT_TRUE(daemon_.start()) << daemon_.log();
    }
    ScratchDir dir_;
    Daemon daemon_{dir_};
};

// The example site: every user of its policy test, one session through the store files and
// one through the daemon, with every command of the test.
TEST_F(DaemonServe, SessionsGetTheSameRolesAndDecisionsAsFromTheFiles)
{
    const policy::ParseResult parsed = policy::parse_config_file(CLI_EXAMPLES_DIR "/site.conf");
    ASSERT_TRUE(parsed.ok());
    policy::StoreImage image;
    std::string error;
    ASSERT_TRUE(policy::encode_store(parsed.config, "site.conf", image, error)) << error;
    ASSERT_TRUE(policy::write_store(daemon_.store(), image, error)) << error;
    ASSERT_TRUE(daemon_.start()) << daemon_.log();
    const policy::PolicyFile tests = policy::parse_policy_file(CLI_EXAMPLES_DIR "/site.policy");
    ASSERT_TRUE(tests.errors.empty());

    std::map<std::string, std::vector<const policy::PolicyCase *>> by_user;
    for (const policy::PolicyCase &c : tests.cases)
        by_user[c.user].push_back(&c);
    ASSERT_GE(by_user.size(), 4u);
    for (const auto &[user, cases] : by_user) {
        std::vector<policy::Request> requests;
        for (const policy::PolicyCase *c : cases)
            requests.push_back(policy::command_request(c->mode, c->command, c->mask, c->chmode, false));
        const policy::SessionResult files = policy::run_session(daemon_.store(), user, requests, false);
        policy::SessionResult served;
        {
            UseDaemon use(daemon_.socket());  // the session's child inherits it
            served = policy::run_session(daemon_.store(), user, requests, false);
        }
        ASSERT_TRUE(files.started) << user << ": " << files.failure;
        ASSERT_TRUE(served.started) << user << ": " << served.failure;
        EXPECT_TRUE(daemon_.wait_for_log("roles of user '" + user + "' to uid 0")) << daemon_.log();
        EXPECT_EQ(served.roles, files.roles) << user;
        EXPECT_EQ(served.store_roles, files.store_roles) << user;
        EXPECT_EQ(served.static_role, files.static_role) << user;
        EXPECT_EQ(served.setup_output, files.setup_output) << user;
        ASSERT_EQ(served.replies.size(), cases.size());
        for (size_t i = 0; i < cases.size(); ++i) {
            EXPECT_EQ(served.replies[i].code, cases[i]->expected) << user << ": " << cases[i]->command;
            EXPECT_EQ(served.replies[i].code, files.replies[i].code) << user << ": " << cases[i]->command;
            EXPECT_EQ(served.replies[i].reason, files.replies[i].reason) << user << ": " << cases[i]->command;
        }
    }
}

TEST_F(DaemonServe, AnswersWhatTheStoreHolds)
{
    StoreFiles files = small_store();
    files.groups.clear();  // no feature groups: nothing handed out
    start(files);
    UseDaemon use(daemon_.socket());
    const Fetched roles = fetch(USHD_REQUEST_ROLE_LIST);
    EXPECT_EQ(roles.rc, 0);
    EXPECT_EQ(roles.bytes, files.roles);
    const Fetched groups = fetch(USHD_REQUEST_COMP_GROUPS);
    EXPECT_EQ(groups.rc, 0);
    EXPECT_TRUE(groups.null);
    EXPECT_EQ(fetch(0x2005).rc, -1);
    EXPECT_EQ(user_roles("alice"), "0:netops,network-operator");
    EXPECT_EQ(user_roles("carol"), "0:");
    EXPECT_EQ(user_roles("zed"), "0:");  // no line: no roles
    EXPECT_EQ(user_roles(""), "-1:");

    // A store without a user table: roles cannot be read, as from the files.
    files.has_users = false;
    files.write_to(daemon_.store());
    ASSERT_TRUE(daemon_.reload()) << daemon_.log();
    EXPECT_EQ(user_roles("alice"), "-1:");
    EXPECT_EQ(fetch(USHD_REQUEST_ROLE_LIST).bytes, files.roles);
}

// A store that only root can read (as a compile writes it: owner root, root's group, nothing
// for others): the session of another user, which takes that user's identity before it
// asks, cannot read the files but is served by the daemon.
TEST_F(DaemonServe, ARootOnlyStoreStillServesTheSessionsOfOtherUsers)
{
    start(small_store());
    for (const std::string &path : {daemon_.store(), in_generation(daemon_.store(), "users")}) {
        struct stat st;
        ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
        ASSERT_EQ(st.st_mode & 0007, 0u) << path;
        ASSERT_EQ(st.st_uid, 0u) << path;
        ASSERT_EQ(st.st_gid, ::getegid()) << path;
    }

    auto session = [] {
        return sessiontest::run_in_child({}, [] {
            ush_init_user_role_info(0, "nobody");
            return sessiontest::session_report();
        });
    };
    ::setenv(CLI_ROLE_STORE_ENV, daemon_.store().c_str(), 1);
    const sessiontest::ChildResult from_files = session();
    EXPECT_TRUE(from_files.report.empty()) << "the files cannot be read as nobody";
    EXPECT_NE(from_files.out.find("Error getting roles for user: nobody"), std::string::npos) << from_files.out;

    UseDaemon use(daemon_.socket());
    const sessiontest::ChildResult served = session();
    ASSERT_FALSE(served.report.empty()) << served.out;
    EXPECT_EQ(served["uid"], std::to_string(kNobody));
    EXPECT_EQ(served["names"], "viewer");
    EXPECT_EQ(served["roles"], "1 Default role, 10002 viewer");
    EXPECT_EQ(served["security"], "1");
}

TEST_F(DaemonServe, APeerOtherThanRootLearnsOnlyItsOwnRoleNames)
{
    start(small_store());
    UseDaemon use(daemon_.socket());
    const std::string roles = small_store().roles;
    const int rc = as_nobody([&] {
        int failures = 0;
        failures += user_roles("nobody") != "0:viewer";
        failures += user_roles("alice") != "-1:";  // not in the password database
        failures += user_roles("root") != "-1:";
        failures += fetch(USHD_REQUEST_ROLE_LIST).bytes != roles;  // every session needs these
        failures += fetch(USHD_REQUEST_COMP_GROUPS).rc != 0;
        return failures;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(daemon_.wait_for_log("warning: refused the roles of user 'alice' to uid 65534")) << daemon_.log();
    EXPECT_TRUE(daemon_.wait_for_log("warning: refused the roles of user 'root' to uid 65534")) << daemon_.log();
    EXPECT_EQ(user_roles("alice"), "0:netops,network-operator");  // root may ask for anyone
}

#ifdef CLI_POLICY_BIN
// The same through a real program started as nobody with setpriv: cli-policy's session for
// a user other than its own is refused, its own user's session works. The tool reads the
// store's users table itself, so the store is given to nobody's group; the sessions still
// ask the daemon, since its variable wins over the files.
TEST_F(DaemonServe, AProgramRunAsNobodyIsRefusedAnotherUsersRoles)
{
    if (as_nobody([] { return ::access(CLI_POLICY_BIN, X_OK) == 0 ? 0 : 1; }) != 0)
        GTEST_SKIP() << "nobody cannot reach " CLI_POLICY_BIN;
    policy::StoreWriteOptions readable_by_nogroup;
    readable_by_nogroup.group = kNogroup;
    small_store().write_to(daemon_.store(), readable_by_nogroup);
    ASSERT_TRUE(daemon_.start()) << daemon_.log();
    auto run_as_nobody = [&](const std::string &user) {
        const std::string cmd = "CLI_ROLE_DAEMON='" + daemon_.socket() +
                                "' setpriv --reuid=nobody --regid=nogroup --clear-groups " CLI_TEST_EMULATOR " " CLI_POLICY_BIN
                                " check --store '" + daemon_.store() + "' --user " + user + " 'show a' 2>&1";
        FILE *p = ::popen(cmd.c_str(), "r");
        std::string out;
        char buf[512];
        while (p != nullptr && std::fgets(buf, sizeof buf, p) != nullptr)
            out += buf;
        const int status = p != nullptr ? ::pclose(p) : -1;
        return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, out);
    };
    const auto [refused_rc, refused] = run_as_nobody("alice");
    EXPECT_EQ(refused_rc, 2) << refused;
    EXPECT_NE(refused.find("Error getting roles for user: alice"), std::string::npos) << refused;
    EXPECT_TRUE(daemon_.wait_for_log("refused the roles of user 'alice' to uid 65534")) << daemon_.log();
    const auto [own_rc, own] = run_as_nobody("nobody");
    EXPECT_EQ(own_rc, 0) << own;
    EXPECT_NE(own.find("permit"), std::string::npos) << own;
}
#endif

// Each malformed request gets its error (or a closed connection) and harms no other client:
// a connection opened before them is still answered afterwards.
TEST_F(DaemonServe, MalformedRequestsAreRefusedWithoutHarmingOthers)
{
    start(small_store());
    const int bystander = connect_raw(daemon_.socket());
    ASSERT_GE(bystander, 0);
    ASSERT_TRUE(send_raw(bystander, request_frame(Kind::kUserRoles, "alice").substr(0, 5)));

    struct Case {
        const char *what;
        std::string bytes;
        Status status;
        bool closes;
    };
    const std::vector<Case> cases = {
        {"oversized", raw_frame(64u << 20, 1, 1, ""), Status::kMalformed, true},
        {"other version", raw_frame(4, 9, 1, ""), Status::kBadVersion, true},
        {"unknown kind", raw_frame(4, 1, 77, ""), Status::kUnknownKind, false},
        {"control character", raw_frame(7, 1, 3, "a\x1b["), Status::kMalformed, true},
        {"argument for the role list", raw_frame(6, 1, 1, "xx"), Status::kMalformed, true},
    };
    for (const Case &c : cases) {
        const int fd = connect_raw(daemon_.socket());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(send_raw(fd, c.bytes));
        const RawAnswer a = recv_answer(fd);
        EXPECT_TRUE(a.whole) << c.what;
        EXPECT_EQ(a.status, static_cast<uint16_t>(c.status)) << c.what;
        EXPECT_TRUE(a.payload.empty()) << c.what;
        if (c.closes) {
            EXPECT_TRUE(closed_by_peer(fd, 1s)) << c.what;
        } else {  // the connection goes on with a good request
            ASSERT_TRUE(send_raw(fd, request_frame(Kind::kRoleList)));
            const RawAnswer next = recv_answer(fd);
            EXPECT_EQ(next.status, 0) << c.what;
            EXPECT_EQ(next.payload, small_store().roles) << c.what;
        }
        ::close(fd);
    }
    ASSERT_TRUE(send_raw(bystander, request_frame(Kind::kUserRoles, "alice").substr(5)));
    const RawAnswer a = recv_answer(bystander);
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.payload, std::string("\x02\x06netops\x10network-operator"));
    ::close(bystander);
    EXPECT_TRUE(daemon_.wait_for_log("malformed request from uid 0")) << daemon_.log();
}

// One user other than root cannot take every slot: past its limit its connections are
// closed at once, while root is still served.
TEST_F(DaemonServe, ConnectionsOfOneUserAreCapped)
{
    Daemon capped(dir_, {"--max-per-user", "3"});
    small_store().write_to(capped.store());
    ASSERT_TRUE(capped.start()) << capped.log();
    const std::string socket = capped.socket();
    const int rc = as_nobody([&] {
        std::vector<int> held;
        for (int i = 0; i < 3; ++i)
            held.push_back(connect_raw(socket));
        const int extra = connect_raw(socket);
        const bool extra_closed = closed_by_peer(extra, 2s);
        // The held ones are still served.
        const bool served = send_raw(held[0], request_frame(Kind::kRoleList)) && recv_answer(held[0]).status == 0;
        return (extra_closed ? 0 : 1) + (served ? 0 : 2);
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(capped.wait_for_log("refused a connection of uid 65534")) << capped.log();
    UseDaemon use(socket);
    EXPECT_EQ(user_roles("bob"), "0:viewer");
}

// Socket activation: the socket is made by the service manager (here its test tool) and
// handed over on the first connection; the daemon needs no --socket then.
TEST_F(DaemonServe, ServesASocketHandedOverBySocketActivation)
{
    const char *tool = "/usr/bin/systemd-socket-activate";
    if (::access(tool, X_OK) != 0)
        GTEST_SKIP() << tool << " is not installed";
    small_store().write_to(daemon_.store());
    const std::string socket = dir_.path("activated.sock"), log = dir_.path("activated.log");
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
        ::dup2(fd, STDERR_FILENO);
        std::vector<std::string> args = {tool, "-l", socket};
        for (const std::string &word : cli_test::program_command(CLI_ROLED_BIN, {"--store", daemon_.store()}))
            args.push_back(word);
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(tool, argv.data());
        ::_exit(127);
    }
    ASSERT_GT(pid, 0) << "fork failed";  // never kill() a pid of 0 or -1
    for (int i = 0; i < 500 && ::access(socket.c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(10ms);
    {
        UseDaemon use(socket);
        EXPECT_EQ(user_roles("alice"), "0:netops,network-operator");
        EXPECT_EQ(fetch(USHD_REQUEST_ROLE_LIST).bytes, small_store().roles);
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(read_file(log).find("info: serving " + daemon_.store() + " on the inherited socket"), std::string::npos)
        << read_file(log);
}

}  // namespace
