// The role daemon client over a role store directory: messages as stored bytes, the user
// table, and every way the store can be missing or broken.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "cli_system/platform.h"
#include "cli_system/state.h"
#include "store_support.hpp"

namespace {

// Each test gets its own StoreDir, and the environment variable points the client at it for the
// length of the test. The helpers below never hand the client a path; redirecting it, as the
// missing-store test does, means changing the variable.
class PlatformRoleStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = store_.dir();
        // The pointer from getenv may go stale once setenv runs, so the value is copied into
        // old_env_ first. had_env_ keeps a variable that was unset apart from one that was set but
        // empty, so TearDown can put back either state.
        const char *old = std::getenv(CLI_ROLE_STORE_ENV);
        had_env_ = old != nullptr;
        if (had_env_)
            old_env_ = old;
        setenv(CLI_ROLE_STORE_ENV, dir_.c_str(), 1);
    }
    void TearDown() override
    {
        if (had_env_)
            setenv(CLI_ROLE_STORE_ENV, old_env_.c_str(), 1);
        else
            unsetenv(CLI_ROLE_STORE_ENV);
    }

    // The store then holds the file with these bytes, besides those written before.
    void write(const std::string &name, const std::string &bytes) { store_.write(name, bytes); }

    // Asks the client and keeps what it hands out.
    int fetch(uint32_t request, std::string &bytes, bool &null_data)
    {
        // Starting values that no good answer would leave behind: a call that returns without
        // writing its outputs cannot pass for one that gave null data and size 0.
        void *data = reinterpret_cast<void *>(1);
        uint32_t size = 99;
        int rc = ushd_role_info_get(7, 1, request, 0, &data, &size);
        null_data = data == nullptr;
        // Copies the bytes by length, so zero bytes inside a message survive. The null case
        // becomes an empty string, and null_data is what tells it from a message of no bytes.
        bytes.assign(static_cast<const char *>(data ? data : ""), data ? size : 0);
        if (data == nullptr) {
            EXPECT_EQ(size, 0u);
        }
        std::free(data);  // the caller frees with the standard allocator
        return rc;
    }

    StoreDir store_;
    std::string dir_;
    bool had_env_ = false;
    std::string old_env_;
};

TEST_F(PlatformRoleStore, HandsOutTheStoredMessages)
{
    // The explicit lengths are needed because both messages start with a zero byte, where a plain
    // C string would end. Here 4 + 10 + 2 gives 16, and 4 + 6 gives 10 for the groups.
    const std::string roles("\x00\x00\x00\x05role-bytes\x00\xff", 16);
    const std::string groups("\x00\x00\x00\x01groups", 10);
    write("roles.msg", roles);
    write("groups.msg", groups);
    std::string got;
    bool null_data = true;
    EXPECT_EQ(fetch(USHD_REQUEST_ROLE_LIST, got, null_data), 0);
    EXPECT_FALSE(null_data);
    EXPECT_EQ(got, roles);
    EXPECT_EQ(fetch(USHD_REQUEST_COMP_GROUPS, got, null_data), 0);
    EXPECT_EQ(got, groups);
}

TEST_F(PlatformRoleStore, AStoreWithoutAMessageHoldsNothing)
{
    std::string got;
    bool null_data = false;
    // Nothing has been written yet, and that counts as success with null data, not as a failure.
    // The user table differs: asking for roles without one gives -1.
    EXPECT_EQ(fetch(USHD_REQUEST_ROLE_LIST, got, null_data), 0);
    EXPECT_TRUE(null_data);
    // A message of zero length gives the same answer as one that was never written.
    write("groups.msg", "");
    EXPECT_EQ(fetch(USHD_REQUEST_COMP_GROUPS, got, null_data), 0);
    EXPECT_TRUE(null_data);
}

TEST_F(PlatformRoleStore, FailuresGiveMinusOneAndNoData)
{
    std::string got;
    bool null_data = false;
    EXPECT_EQ(fetch(0x2005, got, null_data), -1);  // unknown request
    EXPECT_TRUE(null_data);

    // A message that cannot be read as a file.
    store_.unreadable("roles.msg");
    EXPECT_EQ(fetch(USHD_REQUEST_ROLE_LIST, got, null_data), -1);
    EXPECT_TRUE(null_data);
    if (geteuid() != 0) {  // permissions do not stop root
        write("groups.msg", "x");
        ASSERT_EQ(chmod(store_.in_generation("groups.msg").c_str(), 0), 0);
        EXPECT_EQ(fetch(USHD_REQUEST_COMP_GROUPS, got, null_data), -1);
    }

    // A missing store: the daemon cannot be reached.
    setenv(CLI_ROLE_STORE_ENV, (dir_ + "/absent").c_str(), 1);
    EXPECT_EQ(fetch(USHD_REQUEST_ROLE_LIST, got, null_data), -1);
    EXPECT_EQ(fetch(USHD_REQUEST_COMP_GROUPS, got, null_data), -1);
    // Left uninitialised on purpose, so the count of 0 checked below has to come from the failing
    // call itself.
    ush_role_names_t roles;
    EXPECT_EQ(get_roles_for_user(0, "alice", &roles), -1);
    EXPECT_EQ(roles.count, 0);

    uint32_t size = 0;
    EXPECT_EQ(ushd_role_info_get(0, 1, USHD_REQUEST_ROLE_LIST, 0, nullptr, &size), -1);
}

TEST_F(PlatformRoleStore, EmptyVariableMeansTheDefaultStore)
{
    setenv(CLI_ROLE_STORE_ENV, "", 1);
    struct stat st;
    // An empty variable sends the client to the default place, so the expected -1 holds only while
    // nothing exists there. The fixture's own store still exists, but nothing names it now.
    if (stat(CLI_ROLE_STORE_DEFAULT, &st) == 0)
        GTEST_SKIP() << "this machine has a role store at the default place";
    std::string got;
    bool null_data = false;
    EXPECT_EQ(fetch(USHD_REQUEST_ROLE_LIST, got, null_data), -1);
}

TEST_F(PlatformRoleStore, UserTable)
{
    // Covers blank lines, comments, mixed spaces and tabs, leading and trailing blanks and a
    // repeated user. The first alice line yields network-operator, ops and lab; the words after
    // its # are dropped, and someone-else on her later line is never added.
    write("users",
          "# user table\n"
          "\n"
          "alice network-operator  ops\tlab   # trailing comment\n"
          "bob\n"
          "carol role-a\r\n"
          "alice someone-else\n"
          "  dave   x  \n");
    struct Case {
        const char *user;
        std::vector<std::string> roles;
    };
    const Case cases[] = {
        {"alice", {"network-operator", "ops", "lab"}},  // the first line of a user counts
        {"bob", {}},
        {"carol", {"role-a"}},                         // a CRLF line end is not part of a name
        {"dave", {"x"}},
        {"nobody", {}},                                // not in the table: no roles, no failure
        {"#", {}},
    };
    for (const Case &c : cases) {
        ush_role_names_t roles;
        // Fills the result with a non-zero pattern, so a missing terminator or an unwritten count
        // cannot be hidden by memory that happened to be zero.
        std::memset(&roles, 0x55, sizeof roles);
        ASSERT_EQ(get_roles_for_user(3, c.user, &roles), 0) << c.user;
        // Must stop the test on a mismatch, since the loop below indexes names by the expected
        // count.
        ASSERT_EQ(roles.count, static_cast<int32_t>(c.roles.size())) << c.user;
        for (size_t i = 0; i < c.roles.size(); ++i)
            EXPECT_STREQ(roles.names[i], c.roles[i].c_str());
    }
    ush_role_names_t roles;
    // An empty or null user and a null result are errors, unlike a user the table does not list,
    // who gets 0 with no roles.
    EXPECT_EQ(get_roles_for_user(0, "", &roles), -1);
    EXPECT_EQ(get_roles_for_user(0, nullptr, &roles), -1);
    EXPECT_EQ(get_roles_for_user(0, "alice", nullptr), -1);
}

TEST_F(PlatformRoleStore, NameLengthsAndRoleCountLimits)
{
    const std::string name64(64, 'r');
    const std::string name65(65, 'r');
    // Builds one line for user many with the 64 roles role0 to role63, exactly the limit.
    std::string many = "many";
    for (int i = 0; i < 64; ++i)
        many += " role" + std::to_string(i);
    // The second line for many ends in role63x and role64. Since the first line of a user counts,
    // the check of names[63] against role63 also shows that this second line was not used.
    write("users", "fits " + name64 + "\n" + "long ok " + name65 + "\n" + many + "\n" + many + "x role64\n" +
                       name65 + " a\n" + "other ok\n");
    ush_role_names_t roles;
    ASSERT_EQ(get_roles_for_user(0, "fits", &roles), 0);
    ASSERT_EQ(roles.count, 1);
    // Comparing as a C string also proves that a terminator follows the full 64 characters.
    EXPECT_EQ(std::string(roles.names[0]), name64);

    // An over-long name is skipped with a warning, never cut to another name; the user
    // keeps the other roles of the line.
    testing::internal::CaptureStderr();
    // Roles are numbered from 1 by their place on the line: ok is role 1 and the 65-character name
    // is role 2.
    ASSERT_EQ(get_roles_for_user(0, "long", &roles), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Role store: role 2 of user long skipped: longer than 64 characters.\n");
    ASSERT_EQ(roles.count, 1);
    EXPECT_STREQ(roles.names[0], "ok");

    ASSERT_EQ(get_roles_for_user(0, "many", &roles), 0);
    EXPECT_EQ(roles.count, 64);
    EXPECT_STREQ(roles.names[63], "role63");

    // The names run from role0 to role64, so the one left out is role64, reported as number 65.
    // The call still succeeds with the first 64, and the line for other that follows is read as
    // usual.
    write("users", many + " role64\nother ok\n");
    testing::internal::CaptureStderr();
    ASSERT_EQ(get_roles_for_user(0, "many", &roles), 0);  // 65 roles: the 65th is left out
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Role store: role 65 of user many skipped: beyond the 64 roles a user may hold.\n");
    EXPECT_EQ(roles.count, 64);
    EXPECT_STREQ(roles.names[63], "role63");
    ASSERT_EQ(get_roles_for_user(0, "other", &roles), 0);
    EXPECT_EQ(roles.count, 1);
}

TEST_F(PlatformRoleStore, RoleNameWithControlBytesIsSkippedWithAWarning)
{
    // Built from the array size, less the closing terminator, so that the zero byte inside the
    // last line reaches the file instead of ending the string.
    static const char table[] = "eve ops bad\x01name lab\nfrank ok\ngrace nul\0byte\n";
    write("users", std::string(table, sizeof table - 1));
    ush_role_names_t roles;
    testing::internal::CaptureStderr();
    ASSERT_EQ(get_roles_for_user(0, "eve", &roles), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Role store: role 2 of user eve skipped: holds control bytes.\n");
    // The skipped role leaves no gap: lab, third on the line, moves up to index 1.
    ASSERT_EQ(roles.count, 2);
    EXPECT_STREQ(roles.names[0], "ops");
    EXPECT_STREQ(roles.names[1], "lab");
    testing::internal::CaptureStderr();
    ASSERT_EQ(get_roles_for_user(0, "grace", &roles), 0);
    // Checks that a warning is given without fixing its text. The zero byte does not end the name
    // early either: neither nul nor byte becomes a role.
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(roles.count, 0);
    ASSERT_EQ(get_roles_for_user(0, "frank", &roles), 0);
    EXPECT_EQ(roles.count, 1);
}

TEST_F(PlatformRoleStore, UnreadableUserTable)
{
    ush_role_names_t roles;
    // A store with no user table is a failure, because roles cannot be looked up at all; compare a
    // missing user in a table that exists.
    EXPECT_EQ(get_roles_for_user(0, "alice", &roles), -1);  // no table at all
    store_.unreadable("users");
    EXPECT_EQ(get_roles_for_user(0, "alice", &roles), -1);
    EXPECT_EQ(roles.count, 0);
}

}  // namespace
