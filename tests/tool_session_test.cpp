// The per-user session runner of cli-policy, called directly: requests built as the shell
// builds them, the answers of one session, the user's listing in the store, the identity the
// session takes, and what the session reports about the roles it evaluates.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "config_parser.hpp"
#include "session.hpp"
#include "store_snapshot.hpp"
#include "store_writer.hpp"

namespace policy {
namespace {

// Each user serves a kind of test: nora and nobody share role noc so that their answers can be
// compared, dora has a static role and no role defined here, ann's role is limited to ports 1 to
// 24, and zoe is listed without a role. In noc, show running-config matches the deny of rule 30 as
// well as the read permit of rule 10, and the tests expect the deny to win.
const char kConfig[] = R"(role name noc
  rule 30 deny show feature running-config
  rule 10 permit read
role name access
  rule 20 permit config feature interface
  interface policy deny
    permit interface ethernet1/1-24
username nora role noc
username nobody role noc
username dora role network-operator
username ann role access
username zoe
)";

ModePath mode(const char *text)
{
    // Text that does not parse becomes a default ModePath and its error is dropped, so a misspelt
    // mode shows up only in a test's later expectations.
    TextError err;
    return parse_mode_path(text, err).value_or(ModePath());
}

// Each test compiles kConfig into a store directory of its own, so a test that rewrites the users
// table cannot disturb another.
class ToolSession : public testing::Test {
protected:
    void SetUp() override
    {
        char dir[] = "/tmp/tool-session-XXXXXX"; // mkdtemp: 0700, readable by its owner only
        ASSERT_NE(::mkdtemp(dir), nullptr);
        // Kept before the steps that can fail: gtest runs TearDown even after a fatal failure in
        // SetUp, and the directory is then still removed.
        store_ = dir;
        const ParseResult parsed = parse_config(kConfig, "campus.conf");
        ASSERT_TRUE(parsed.ok()) << parsed.errors[0].format();
        StoreImage image;
        std::string error;
        ASSERT_TRUE(encode_store(parsed.config, "campus.conf", image, error)) << error;
        ASSERT_TRUE(write_store(store_, image, error)) << error;
    }
    void TearDown() override { std::system(("rm -rf '" + store_ + "'").c_str()); }

    // ASSERT macros need a function returning void, so a refused command is recorded with EXPECT
    // and the caller goes on with an empty Request.
    Request check(const char *mode_text, const char *command, bool explain = false)
    {
        std::string error;
        std::optional<Request> req = make_command_request(mode(mode_text), command, std::nullopt, std::nullopt,
                                                          explain, error);
        EXPECT_TRUE(req.has_value()) << command << ": " << error;
        return req.value_or(Request());
    }

    // Replaces the store's users table, keeping its messages.
    void rewrite_users(const std::string &users)
    {
        // The two messages are loaded and written back because the new store is given as a full
        // set of three files. The users text goes in as it stands, without encode_store, so a test
        // can store a line of its own shape. A failed ASSERT leaves only this helper, not the test
        // that called it.
        cli::store::Snapshot snapshot;
        std::string error;
        ASSERT_TRUE(cli::store::load(store_.c_str(), cli::store::kAll, snapshot, error)) << error;
        const std::vector<StoreFile> files = {
            {"roles.msg", snapshot.roles}, {"groups.msg", snapshot.groups}, {"users", users}};
        ASSERT_TRUE(write_store_files(store_, files, StoreWriteOptions{}, error)) << error;
    }

    std::string store_;
};

TEST_F(ToolSession, RequestsAreExpandedAndLinesInErrorRefused)
{
    const Request run = check("", "show run");
    EXPECT_EQ(run.command, "show running-config");
    EXPECT_EQ(run.typed, "show run");
    // Only run was shortened; show is already a full keyword and adds no entry.
    ASSERT_EQ(run.expansions.size(), 1u);
    EXPECT_EQ(run.expansions[0].second, "running-config");

    const Request sub = check("conf t ; int eth1/5 - 30", "shut");
    // In the mode only int is spelt out; conf t and the port range stay as typed.
    EXPECT_EQ(sub.mode.text(), "conf t ; interface eth1/5 - 30");
    EXPECT_EQ(sub.command, "shutdown");
    ASSERT_EQ(sub.scope.interfaces.size(), 1u);
    EXPECT_NE(sub.scope.interfaces[0].first, sub.scope.interfaces[0].last); // the whole range

    std::string error;
    EXPECT_FALSE(make_command_request(mode(""), "show s", std::nullopt, std::nullopt, false, error));
    EXPECT_NE(error.find("ambiguous"), std::string::npos) << error;
    // The type is the name without its port numbers, so foo1/1 is reported as foo.
    EXPECT_FALSE(make_command_request(mode("config t"), "interface foo1/1", std::nullopt, std::nullopt, false, error));
    EXPECT_NE(error.find("unknown interface type 'foo'"), std::string::npos) << error;

    std::optional<Request> help = make_help_request(mode(""), "sh ru", "running-config", std::nullopt, false, error);
    ASSERT_TRUE(help.has_value()) << error;
    // The chosen keyword takes the place of the unfinished word ru instead of being added after
    // it.
    EXPECT_EQ(help->merged, "show running-config");
}

TEST_F(ToolSession, AbbreviationsAreDecidedAsTheFullCommand)
{
    const std::vector<Request> requests = {check("", "show run"), check("", "show running-config"),
                                           check("", "sh ver"),
                                           check("config t ; interface ethernet1/5 - 30", "shutdown")};
    // One session answers all the requests, and replies come back in request order, so reply 0
    // (abbreviated) and reply 1 (in full) must agree.
    const SessionResult nora = run_session(store_, "nora", requests, false);
    ASSERT_TRUE(nora.started) << nora.failure << nora.setup_output;
    ASSERT_EQ(nora.replies.size(), 4u);
    EXPECT_EQ(nora.replies[0].code, CLI_PERM_DENY);
    EXPECT_EQ(nora.replies[1].code, CLI_PERM_DENY);
    EXPECT_EQ(nora.replies[2].code, CLI_PERM_PERMIT);

    const SessionResult ann = run_session(store_, "ann", {requests[3]}, false);
    ASSERT_TRUE(ann.started) << ann.failure;
    // Ports 5 to 24 of the range are permitted, but one part outside is enough to refuse it all.
    // The code differs from CLI_PERM_DENY because rule 20 permits the command itself and only the
    // interface policy stops it.
    EXPECT_EQ(ann.replies[0].code, CLI_PERM_INTF); // ethernet1/25-30 lie outside the role's ports
}

TEST_F(ToolSession, AUserThePasswordDatabaseKnowsGetsTheSameAnswers)
{
    const struct passwd *pw = ::getpwnam("nobody");
    if (pw == nullptr || ::geteuid() != 0)
        GTEST_SKIP() << "needs root and a password-database entry for nobody";
    // Copied out at once, since getpwnam returns static storage that a later lookup may overwrite.
    const uid_t nobody = pw->pw_uid;
    const std::vector<Request> requests = {check("", "show version"), check("", "show running-config")};
    const SessionResult as_nobody = run_session(store_, "nobody", requests, false);
    // The baseline: nora has the same role, so a difference in the replies would come from the
    // identity taken and not from the rules.
    const SessionResult as_nora = run_session(store_, "nora", requests, false);
    ASSERT_TRUE(as_nobody.started) << as_nobody.failure << as_nobody.setup_output;
    ASSERT_TRUE(as_nora.started) << as_nora.failure;
    EXPECT_EQ(as_nobody.uid, nobody); // the session took the identity, as in the login shell
    EXPECT_EQ(as_nobody.store_roles, 1);
    for (size_t i = 0; i < requests.size(); ++i)
        EXPECT_EQ(as_nobody.replies[i].code, as_nora.replies[i].code) << requests[i].command;
    EXPECT_EQ(as_nobody.replies[0].code, CLI_PERM_PERMIT);
    // The private copy that the session read is gone.
    struct stat st;
    EXPECT_EQ(::stat(store_.c_str(), &st), 0);
    // The mask picks the group and other bits; one of them set could mean that the store had been
    // opened up so that nobody could read it.
    EXPECT_EQ(st.st_mode & 077, 0u) << "the store itself is left as it was";
}

TEST_F(ToolSession, TheUsersListingIsReported)
{
    // An empty request list still runs a session, which is enough to learn the listing.
    EXPECT_EQ(run_session(store_, "nora", {}, false).listing, Listing::Listed);
    const SessionResult zoe = run_session(store_, "zoe", {}, false);
    EXPECT_EQ(zoe.listing, Listing::Listed);
    // Listed with no roles is a different answer from not being listed, which stranger gets below
    // without the session failing to start.
    EXPECT_EQ(zoe.store_roles, 0);
    const SessionResult stranger = run_session(store_, "stranger", {}, false);
    ASSERT_TRUE(stranger.started) << stranger.failure;
    EXPECT_EQ(stranger.listing, Listing::NotListed);

    // A line that the daemon client takes only part of is named with its number.
    std::string line = "# users\nnora noc\nwide";
    for (int i = 0; i < 65; ++i)
        line += " r" + std::to_string(i);
    rewrite_users(line + "\n");
    const SessionResult wide = run_session(store_, "wide", {}, false);
    // The client gives the user the first 64 and skips the rest; the listing names the line.
    EXPECT_EQ(wide.listing, Listing::Listed);
    EXPECT_NE(wide.listing_problem.find("users table, line 3: more than 64 roles"), std::string::npos)
        << wide.listing_problem;
}

TEST_F(ToolSession, ANameLongerThanTheSessionKeepsIsRefused)
{
    // The limit itself is accepted: 127 characters start a session, and the b added below makes
    // 128, the first length refused.
    const std::string longest(kMaxUserName, 'a');
    EXPECT_TRUE(run_session(store_, longest, {}, false).started);
    const SessionResult too_long = run_session(store_, longest + "b", {}, false);
    EXPECT_FALSE(too_long.started);
    EXPECT_NE(too_long.failure.find("longer than 127 characters"), std::string::npos) << too_long.failure;
    // The message cuts the name short with dots, so it gives the full length beside it.
    EXPECT_NE(too_long.failure.find("...' (128 characters)"), std::string::npos) << too_long.failure;
    // A users line is a name followed by its roles with spaces between, so a name holding a space
    // would read as a name and a role.
    EXPECT_FALSE(user_name_problem("a b").empty());
    EXPECT_FALSE(user_name_problem("").empty());
}

TEST_F(ToolSession, RolesStaticRolesAndTheStaticStageAreReported)
{
    // The third argument asks for an explanation, which the checks of stage and summary below
    // depend on.
    const SessionResult dora = run_session(store_, "dora", {check("", "show running-config", true)}, false);
    ASSERT_TRUE(dora.started) << dora.failure;
    EXPECT_EQ(dora.static_roles, (std::vector<std::string>{"network-operator"}));
    ASSERT_EQ(dora.roles.size(), 1u); // static roles are not in the role list: the default role only
    EXPECT_EQ(dora.roles[0].id, 1u);
    // The newline in the searched text pins the end of the rule, so a longer command starting the
    // same way would not match.
    EXPECT_NE(dora.roles[0].listing.find("rule 40000 permit command configure terminal\n"), std::string::npos)
        << dora.roles[0].listing;
    const Explanation &ex = dora.replies[0].explanation;
    EXPECT_EQ(dora.replies[0].code, CLI_PERM_DENY);
    EXPECT_EQ(ex.stage, "static-role");
    EXPECT_NE(ex.summary.find("the static role network-operator does not grant show running-config"),
              std::string::npos)
        << ex.summary;

    // A permit must name the static role as well, not only the refusal above.
    const SessionResult granted = run_session(store_, "dora", {check("", "show version", true)}, false);
    EXPECT_NE(granted.replies[0].explanation.summary.find("by the static role network-operator"), std::string::npos)
        << granted.replies[0].explanation.summary;

    const SessionResult ann = run_session(store_, "ann", {}, false);
    // The default role comes first, so ann's own role is at index 1.
    ASSERT_EQ(ann.roles.size(), 2u);
    EXPECT_EQ(ann.roles[1].name, "access");
    EXPECT_NE(ann.roles[1].listing.find("rule 20 permit config feature interface\n"), std::string::npos)
        << ann.roles[1].listing;
    EXPECT_NE(ann.roles[1].listing.find("Interface policy: deny"), std::string::npos) << ann.roles[1].listing;
}

} // namespace
} // namespace policy
