// Session set-up end to end: each case runs ush_init_user_role_info once in a child process
// of its own, against a role store written with the library's own message writers, and
// checks the state that set-up left, what it printed and how the process ended.
#include <gtest/gtest.h>

#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "session_fixture.hpp"

namespace {

using namespace sessiontest;

// Runs role set-up in a child process and compares a keyed report of the state it left with exact
// strings. The fixture fills a role store with roles, feature groups and a user table; a test may
// then damage or remove parts of it, and passes setup a callback that changes the child's
// environment or globals just before set-up runs. A filled report means that set-up returned, an
// empty one that it ended the process. Globals changed in the child do not carry over to the next
// run, whereas a store path set in the test itself is inherited by the children started after it.
constexpr uint32_t kHandle = 0x1234;

// The report shows a rule as its id, three numbers and the text: permit_cmd(1, "show a") reads
// back as "1 1/3/4 show a", and a deny has 2 as the first of the three numbers.
const RuleDef permit_cmd(uint32_t id, const char *text)
{
    return {id, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, text};
}
const RuleDef deny_cmd(uint32_t id, const char *text)
{
    return {id, ROLE_RULE_DENY, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, text};
}

const std::vector<RoleDef> &switch_roles()
{
    // The set is chosen for its edge cases: two names held twice under different ids, privilege
    // levels with gaps (no priv-4, priv-2 or priv-1), and a role that bears the name of the static
    // network-admin. Changing an entry alters the expected role strings in many tests, and the
    // message size in the trace test.
    static const std::vector<RoleDef> roles = {
        {10, "role-a", "Role A", {permit_cmd(1, "show a"), deny_cmd(2, "show a b")}, 5},
        {12, "dup", "Dup one", {permit_cmd(1, "show dup")}},
        {13, "dup", "Dup two", {permit_cmd(1, "show dup two")}},
        {20, "priv-5", "Level 5", {permit_cmd(1, "show p5")}},
        {21, "priv-3", "Level 3", {permit_cmd(1, "show p3")}},
        {22, "priv-0", "Level 0", {permit_cmd(1, "show p0")}},
        {30, "default-role", "Platform default", {permit_cmd(1, "show clock")}},
        {31, "default-role", "Platform default too", {permit_cmd(1, "show users")}},
        {40, "network-admin", "Shadows the predefined role", {permit_cmd(1, "reload")}},
    };
    return roles;
}

// A line holds a user name followed by that user's role names. "ghost" is deliberately absent from
// switch_roles, and a user without a line simply has no roles, which is not an error.
const char *const kUsers =
    "# user table\n"
    "alice role-a network-operator ghost\n"
    "bob network-admin\n"
    "carol dup\n"
    "nobody role-a\n";

// The rules of role 1, which set-up supplies itself, as the store has no such role. They are
// listed by descending id, like those of copied roles.
const char *const kDefaultRoleRules =
    "40002 1/3/4 sync-snmp-password *; 40001 1/3/4 configure; 40000 1/3/4 configure terminal";

class SessionSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        store_.roles(switch_roles());
        store_.groups({{"grpA", {"aaa", "snmp"}}, {"grpB", {}}});
        store_.users(kUsers);
    }

    // Runs set-up for user in a child: `before` prepares the child's state first.
    ChildResult setup(const char *user, const Stdin &in = {}, const std::function<void()> &before = {})
    {
        return run_in_child(in, [&]() {
            // Cleared first, so that the environment of the test run cannot steer set-up, and
            // before the callback, so that the callback can set them again.
            unsetenv("CURR_PRIV_LEVEL");
            unsetenv("PRIVILEGE_LEVEL");
            unsetenv("SYSMGR_VDC_ID");
            unsetenv("USH_ROLES");
            if (before)
                before();
            ush_init_user_role_info(kHandle, user);
            // Reached only if set-up returns, which is why the presence of a report tells the two
            // outcomes apart.
            return session_report();
        });
    }

    static void expect_continued(const ChildResult &r)
    {
        // The exit status alone proves nothing here: a process that ends at the forced-mode prompt
        // also exits with 0. The filled report is the real evidence that set-up went on.
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_FALSE(r.report.empty()) << "set-up ended the process; output:\n" << r.out;
    }
    static void expect_ended(const ChildResult &r, int code)
    {
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.exit_code, code);
        EXPECT_TRUE(r.report.empty()) << "set-up went on; output:\n" << r.out;
    }
    static void expect_group_list_built(const ChildResult &r)
    {
        EXPECT_NE(r["cli_groups"].find("grpA"), std::string::npos) << r["cli_groups"];
        EXPECT_NE(r["cli_groups"].find("grpB"), std::string::npos) << r["cli_groups"];
        const std::string &g = r["cli_groups"];
        // The size test must come first: for a shorter string, size() - 2 would wrap around and
        // compare would throw.
        EXPECT_TRUE(g.size() >= 2 && g.compare(g.size() - 2, 2, "L3") == 0) << g;
    }

    RoleStore store_;
};

TEST_F(SessionSetup, AaaUserGetsCopiesOfNamedRolesPlusTheDefaultRole)
{
    ChildResult r = setup("alice");
    expect_continued(r);
    EXPECT_EQ(r.out, "");  // a name the switch does not define ("ghost") is not reported
    EXPECT_EQ(r["user"], "alice");
    EXPECT_EQ(r["names"], "role-a,network-operator,ghost");
    EXPECT_EQ(r["roles"], "1 Default role, 10 role-a");
    // Three names give two roles: role-a is copied and the default role is added, while
    // network-operator counts only through its mask and ghost has no definition to copy.
    EXPECT_EQ(r["role_count"], "2");
    EXPECT_EQ(r["role.1.descr"], "Default rule set for all users");
    EXPECT_EQ(r["role.1.rules"], kDefaultRoleRules);
    EXPECT_EQ(r["role.1.attr_type"], "0");
    // The copy keeps the role's rules (descending id) and its scopes.
    EXPECT_EQ(r["role.10.descr"], "Role A");
    EXPECT_EQ(r["role.10.rules"], "2 2/3/4 show a b; 1 1/3/4 show a");
    EXPECT_EQ(r["role.10.attr_type"], std::to_string(ATTR_VLAN));
    // network-operator is a static role: its mask, no copy.
    EXPECT_EQ(r["bitmask"], hex(0x2F));
    // The low bits repeat the mask above. The top byte becomes 3 when the gathered mask brings
    // none, and is kept when it brings one, as the next test shows with 1.
    EXPECT_EQ(r["static_role"], hex(0x0300002F));
    EXPECT_EQ(r["security"], "1");
    EXPECT_EQ(r["forced"], "0");
    EXPECT_EQ(r["cli_role_list"], "user");
    // The full list received from the daemon is only a working list; set-up leaves it empty once
    // the user's copies are made.
    EXPECT_EQ(r["complete"], "0 empty");
    EXPECT_EQ(r["daemon_groups"], "0 empty");
    expect_group_list_built(r);
}

TEST_F(SessionSetup, CliTypeByteOfTheGatheredMaskIsKept)
{
    ChildResult r = setup("alice", {}, [] { user_static_role_bitmask = 0x01000000u; });
    expect_continued(r);
    EXPECT_EQ(r["static_role"], hex(0x0100002F));
}

// Root does not even get the default role. That sets it apart from a user such as bob, who reaches
// the same mask through the name network-admin but does get role 1.
TEST_F(SessionSetup, RootGetsTheAdminMaskWithoutAskingForRoles)
{
    store_.remove("users");  // asking AAA would fail
    ChildResult r = setup("root");
    expect_continued(r);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r["user"], "root");
    EXPECT_EQ(r["bitmask"], hex(0x2FF));
    EXPECT_EQ(r["static_role"], hex(0x030002FF));
    EXPECT_EQ(r["roles"], "");
    EXPECT_EQ(r["name_count"], "0");
    EXPECT_EQ(r["cli_role_list"], "user");
    expect_group_list_built(r);  // the feature groups are still fetched
}

TEST_F(SessionSetup, UserNameComesFromTheSwitchThenTheArgumentThenThePasswordDatabase)
{
    // Static, so that the callbacks can name them without a capture.
    static char bob[] = "bob";
    static char empty[] = "";
    ChildResult r = setup("alice", {}, [] { g_cli_role_username = bob; });
    expect_continued(r);
    EXPECT_EQ(r["user"], "bob");
    EXPECT_EQ(r["bitmask"], hex(0x2FF));
    EXPECT_EQ(r["roles"], "1 Default role");  // the "network-admin" role of the store is not copied

    r = setup("alice", {}, [] { g_cli_role_username = empty; });
    expect_continued(r);
    EXPECT_EQ(r["user"], "alice");

    const struct passwd *pw = getpwuid(geteuid());
    ASSERT_NE(pw, nullptr);
    // Copied into a string because the entry lives in storage that a later password lookup may
    // overwrite.
    const std::string own = pw->pw_name;
    // An empty argument counts as none, so both values lead to the password database. The cast
    // gives both list elements the same type; a bare nullptr would not let the list type be
    // deduced.
    for (const char *user : {static_cast<const char *>(nullptr), ""}) {
        r = setup(user);
        expect_continued(r);
        EXPECT_EQ(r["user"], own);
    }
}

// A long name is cut and not refused: 200 characters go in, 127 come out, and set-up carries on
// with the shortened name.
TEST_F(SessionSetup, LongUserNameIsKeptTo127Characters)
{
    const std::string name(200, 'u');
    ChildResult r = setup(name.c_str());
    expect_continued(r);
    EXPECT_EQ(r["user"], std::string(127, 'u'));
    EXPECT_EQ(r["roles"], "1 Default role");  // no line in the user table: no roles
}

// The inherited level replaces the user's own names, so alice's role-a does not appear.
TEST_F(SessionSetup, InheritedPrivilegeLevelGivesThatPrivilegeRoleOnly)
{
    store_.remove("users");  // AAA is not asked
    ChildResult r = setup("alice", {}, [] { setenv("CURR_PRIV_LEVEL", "5", 1); });
    expect_continued(r);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r["names"], "priv-5");
    EXPECT_EQ(r["roles"], "1 Default role, 20 priv-5");
    EXPECT_EQ(r["max_priv"], "-1");  // privilege levels are off
    EXPECT_EQ(r["env.PRIVILEGE_LEVEL"], "<unset>");
}

// Text that is no number does not stop set-up: "abc" gives priv-0, the lowest level, which the
// store defines as role 22.
TEST_F(SessionSetup, InheritedPrivilegeLevelThatIsNoNumberCountsAsZero)
{
    store_.remove("users");
    ChildResult r = setup("alice", {}, [] { setenv("CURR_PRIV_LEVEL", "abc", 1); });
    expect_continued(r);
    EXPECT_EQ(r["names"], "priv-0");
    EXPECT_EQ(r["roles"], "1 Default role, 22 priv-0");
}

TEST_F(SessionSetup, PrivilegeFeatureAddsEveryLowerLevelAndPublishesTheLevel)
{
    store_.remove("users");
    ChildResult r = setup("alice", {}, [] {
        setenv("CURR_PRIV_LEVEL", "5", 1);
        // The variable alone yields only priv-5; this switch adds the five names below it. The
        // names without a role in the store drop out without a message.
        g_cli_feature_privilege = 1;
    });
    expect_continued(r);
    EXPECT_EQ(r["names"], "priv-5,priv-4,priv-3,priv-2,priv-1,priv-0");
    // Only the levels the switch defines as roles are copied; none of them is static.
    EXPECT_EQ(r["roles"], "1 Default role, 20 priv-5, 21 priv-3, 22 priv-0");
    EXPECT_EQ(r["bitmask"], hex(0));
    EXPECT_EQ(r["max_priv"], "5");
    EXPECT_EQ(r["env.PRIVILEGE_LEVEL"], "5");
    EXPECT_EQ(r["env.CURR_PRIV_LEVEL"], "5");
}

TEST_F(SessionSetup, WithoutRoleListNonStaticRolesAreObsolete)
{
    // A missing list is not a failure, unlike an unreadable one: set-up goes on without the
    // prompt. With no definitions to look in, names that are not static are reported as obsolete,
    // whereas with a list an unknown name is passed over silently. network-operator still
    // resolves, since static roles do not need the list.
    store_.remove("roles.msg");  // the daemon holds no role list
    ChildResult r = setup("alice");
    expect_continued(r);
    EXPECT_EQ(r.out, "User has obsolete role: role-a\nUser has obsolete role: ghost\n");
    EXPECT_EQ(r["bitmask"], hex(0x2F));
    EXPECT_EQ(r["roles"], "1 Default role");
}

TEST_F(SessionSetup, NetworkAdminOnlyGetsTheMaskAndTheDefaultRole)
{
    ChildResult r = setup("bob");
    expect_continued(r);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r["bitmask"], hex(0x2FF));
    EXPECT_EQ(r["static_role"], hex(0x030002FF));
    EXPECT_EQ(r["roles"], "1 Default role");
}

// The search by name must not stop at the first match. The rule text checked for role 13 shows
// that the second copy carries its own rules and not those of role 12.
TEST_F(SessionSetup, RoleNameHeldTwiceIsCopiedTwice)
{
    ChildResult r = setup("carol");
    expect_continued(r);
    EXPECT_EQ(r["roles"], "1 Default role, 12 dup, 13 dup");
    EXPECT_EQ(r["role.13.rules"], "1 1/3/4 show dup two");
}

TEST_F(SessionSetup, PlatformDefaultRolesAreCopiedOnlyWithPlatformBit4)
{
    // OR keeps the bits already set: 11 is 8 + 2 + 1, so adding 4 gives 15. The change stays in
    // this child, and the second run below therefore sees 11 again.
    ChildResult r = setup("alice", {}, [] { role_platform_info_bitmask |= 4u; });
    expect_continued(r);
    EXPECT_EQ(r["roles"], "1 Default role, 10 role-a, 30 default-role, 31 default-role");
    EXPECT_EQ(r["role.31.rules"], "1 1/3/4 show users");

    r = setup("alice");  // the platform word as built (11) lacks bit value 4
    expect_continued(r);
    EXPECT_EQ(r["roles"], "1 Default role, 10 role-a");
}

TEST_F(SessionSetup, SwitchedToVdcTakesTheMaskFromTheEnvironment)
{
    // The environment's mask is taken only if the VDC is not 1 and USH_ROLES names a switch-to
    // role. The mask alone cannot tell the paths apart: 0x2F comes from the environment in the
    // second case but from alice's own network-operator in the third and fourth. The granted flag
    // therefore selects a check on the names and roles as well.
    struct Case {
        const char *vdc;
        const char *roles;
        bool granted;
        uint32_t bitmask;
    };
    const Case cases[] = {
        {"3", "NETWORK_ADMIN", true, 0x2FF},
        {"3", "NETWORK_OPERATOR", true, 0x2F},
        {"1", "NETWORK_ADMIN", false, 0x2F},  // the default VDC: normal set-up
        {"3", "NONE", false, 0x2F},
        {"abc", "NETWORK_ADMIN", true, 0x2FF},  // read as a decimal: VDC 0, not the default VDC
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.vdc) + " " + c.roles);
        ChildResult r = setup("alice", {}, [&] {
            setenv("SYSMGR_VDC_ID", c.vdc, 1);
            setenv("USH_ROLES", c.roles, 1);
        });
        expect_continued(r);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r["user"], "alice");
        EXPECT_EQ(r["bitmask"], hex(c.bitmask));
        if (c.granted) {
            EXPECT_EQ(r["names"], "");  // AAA not asked
            EXPECT_EQ(r["roles"], "");
        } else {
            EXPECT_EQ(r["roles"], "1 Default role, 10 role-a");
        }
        expect_group_list_built(r);
    }
}

TEST_F(SessionSetup, EemSessionGetsTheEemMaskAndNoRoles)
{
    // There are two ways into an EEM session: a name set beforehand, which wins over the argument
    // alice, or the reserved user name passed as the argument below. Both give the mask 0x1FF
    // without the default role.
    ChildResult r = setup("alice", {}, [] { ush_set_eem_role("eem-bot"); });
    expect_continued(r);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r["user"], "eem-bot");
    EXPECT_EQ(r["bitmask"], hex(0x1FF));
    EXPECT_EQ(r["static_role"], hex(0x030001FF));
    EXPECT_EQ(r["roles"], "");
    EXPECT_EQ(r["names"], "");

    r = setup("__eemuser");
    expect_continued(r);
    EXPECT_EQ(r["user"], "__eemuser");
    EXPECT_EQ(r["bitmask"], hex(0x1FF));
    EXPECT_EQ(r["roles"], "");
}

TEST_F(SessionSetup, RoleSecurityOffSkipsRoleAndGroupSetUp)
{
    // With a store path that does not exist, an attempt to read roles or groups would print an
    // error. The empty output below therefore shows that neither was tried.
    setenv(CLI_ROLE_STORE_ENV, "/nonexistent/cli_session_store", 1);
    ChildResult r = setup("alice", {}, [] { g_cli_role_security_mode = 0; });
    expect_continued(r);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r["bitmask"], hex(0x2FF));
    EXPECT_EQ(r["static_role"], hex(0x030002FF));
    EXPECT_EQ(r["cli_role_list"], "null");
    // Set-up skips the choice of the user name too, so this stays empty although alice was passed.
    EXPECT_EQ(r["user"], "");
    EXPECT_EQ(r["cli_groups"], "");
}

// ---- failures and the forced-mode prompt ----

TEST_F(SessionSetup, UnreachableDaemonWithoutAnswerEndsTheProcessWithStatusZero)
{
    setenv(CLI_ROLE_STORE_ENV, "/nonexistent/cli_session_store", 1);
    ChildResult r = setup("alice");  // standard input at its end: no key
    // The status is 0 although set-up failed: ending at the prompt without a key to continue
    // counts as an ordinary exit. Status 1 is what a refused change of user id gives.
    expect_ended(r, 0);
    EXPECT_EQ(r.out, "Error getting roles for user: alice\n" + kPrompt);
}

TEST_F(SessionSetup, UnreachableDaemonWithFContinuesWithRoleSecurityOff)
{
    setenv(CLI_ROLE_STORE_ENV, "/nonexistent/cli_session_store", 1);
    ChildResult r = setup("alice", {"F\nls\n"});
    expect_continued(r);
    // The prompt is shown once: the feature-group failure that follows goes straight on.
    EXPECT_EQ(r.out, "Error getting roles for user: alice\n" + kPrompt +
                         "Entering Forced mode\n"
                         "User role list initialization failed\n"
                         "Error while communicating with ushd.\n"
                         "Component group list initialization failed\n");
    EXPECT_EQ(r["security"], "0");
    EXPECT_EQ(r["forced"], "1");
    EXPECT_EQ(r["bash"], "0");
    // Forced mode replaces whatever roles the user would have had with the full admin mask, the
    // same value as with role security switched off from the start.
    EXPECT_EQ(r["bitmask"], hex(0x2FF));
    EXPECT_EQ(r["static_role"], hex(0x030002FF));
    EXPECT_EQ(r["roles"], "");
    // The report writes a newline as a backslash and an n. What follows the key must stay unread
    // in standard input, because it belongs to whatever reads commands after set-up.
    EXPECT_EQ(r["stdin_rest"], "\\nls\\n");  // only the key was taken
}

// Both F and s count as forced mode and set the forced flag; only the bash flag tells them apart.
// Lower-case f works like F, as the malformed-list test shows.
TEST_F(SessionSetup, BashKeyAlsoContinuesAndOtherKeysEndTheProcess)
{
    setenv(CLI_ROLE_STORE_ENV, "/nonexistent/cli_session_store", 1);
    ChildResult r = setup("alice", {"s"});
    expect_continued(r);
    EXPECT_EQ(r["forced"], "1");
    EXPECT_EQ(r["bash"], "1");
    EXPECT_NE(r.out.find(kPrompt + "Entering bash\nUser role list initialization failed\n"), std::string::npos)
        << r.out;

    r = setup("alice", {"x\n"});
    expect_ended(r, 0);
    EXPECT_EQ(r.out, "Error getting roles for user: alice\n" + kPrompt);
}

TEST_F(SessionSetup, UnreadableRoleListIsAFailure)
{
    // The file exists but cannot be read, which counts as a communication error and leads to the
    // prompt. Removing the file instead would mean that the daemon holds no list.
    store_.unreadable("roles.msg");
    ChildResult r = setup("alice");
    expect_ended(r, 0);
    EXPECT_EQ(r.out, "Error while communicating with ushd.\nError setting roles for user: alice\n" + kPrompt);
}

TEST_F(SessionSetup, MalformedRoleListIsAFailureAndLeavesNoRoles)
{
    std::string msg = role_list_message(switch_roles());
    // The cut falls in the last record, so role-a at the front of the message is still intact. It
    // must not be used all the same: the list is taken whole or not at all, and even the default
    // role is missing afterwards.
    store_.write("roles.msg", msg.substr(0, msg.size() - 100));  // the last record cut short
    ChildResult r = setup("alice", {"f\n"});
    expect_continued(r);
    EXPECT_NE(r.out.find("Error setting roles for user: alice\n" + kPrompt + "Entering Forced mode\n"
                         "User role list initialization failed\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r["complete"], "0 empty");
    EXPECT_EQ(r["roles"], "");
    EXPECT_EQ(r["security"], "0");
    EXPECT_EQ(r["bitmask"], hex(0x2FF));
    expect_group_list_built(r);  // the feature groups still come
}

// The groups are fetched after the roles, so the copies made before the failure stay in place.
// Only the mask changes, from alice's 0x2F to 0x2FF, and role security is turned off.
TEST_F(SessionSetup, FeatureGroupFailureOffersForcedMode)
{
    store_.unreadable("groups.msg");
    ChildResult r = setup("alice");
    expect_ended(r, 0);
    EXPECT_EQ(r.out, "Error while communicating with ushd.\n" + kPrompt);

    r = setup("alice", {"F\n"});
    expect_continued(r);
    EXPECT_EQ(r.out, "Error while communicating with ushd.\n" + kPrompt +
                         "Entering Forced mode\n"
                         "Component group list initialization failed\n");
    EXPECT_EQ(r["security"], "0");
    EXPECT_EQ(r["bitmask"], hex(0x2FF));
    EXPECT_EQ(r["roles"], "1 Default role, 10 role-a");
    EXPECT_EQ(r["cli_groups"], "");
}

// ---- the user id ----

TEST_F(SessionSetup, ProcessTakesTheUsersId)
{
    const struct passwd *pw = getpwnam("nobody");
    if (pw == nullptr)
        GTEST_SKIP() << "no user nobody";
    const std::string uid = std::to_string(pw->pw_uid);
    store_.open_to_all();  // the store is read after the change
    ChildResult r = setup("nobody");
    expect_continued(r);
    EXPECT_EQ(r["uid"], uid);
    EXPECT_EQ(r["roles"], "1 Default role, 10 role-a");
    if (geteuid() == 0) {
        // A root process also gives up root's group and supplementary groups.
        EXPECT_EQ(r["gid"], std::to_string(pw->pw_gid));
        // The added blanks let group 0 match at either end of the list, and only as a whole
        // number: 10 or 100 does not count.
        EXPECT_EQ((" " + r["groups"] + " ").find(" 0 "), std::string::npos) << r["groups"];
    }
}

TEST_F(SessionSetup, RefusedUserIdChangeOfAnOrdinaryProcessGoesOn)
{
    const struct passwd *pw = getpwnam("nobody");
    if (pw == nullptr || getpwnam("daemon") == nullptr || geteuid() != 0)
        GTEST_SKIP() << "needs root and the users nobody and daemon";
    pw = getpwnam("nobody");  // the lookup of daemon reused the entry's storage
    const uid_t unprivileged = pw->pw_uid;
    const gid_t unprivileged_gid = pw->pw_gid;
    store_.open_to_all();
    // Running as nobody, the process cannot become daemon; it gains nothing by going on as
    // it is, so set-up goes on, with daemon's roles (none in the table) and nobody's id.
    ChildResult r = setup("daemon", {}, [unprivileged, unprivileged_gid] {
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups or its group id.
        ASSERT_EQ(setgroups(0, nullptr), 0);
        ASSERT_EQ(setgid(unprivileged_gid), 0);
        ASSERT_EQ(setuid(unprivileged), 0);
    });
    expect_continued(r);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r["user"], "daemon");
    EXPECT_EQ(r["uid"], std::to_string(unprivileged));
    EXPECT_EQ(r["roles"], "1 Default role");
    EXPECT_EQ(r["security"], "1");
}

// Drops the capabilities to change user and group ids: the process keeps root's ids but
// can no longer give them up.
void drop_id_capabilities()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    ASSERT_EQ(syscall(SYS_capget, &header, data), 0);
    // Both capability numbers are below 32, so their bits lie in the first of the data words and
    // data[1] can stay as it was read.
    const uint32_t ids = (1u << CAP_SETUID) | (1u << CAP_SETGID);
    data[0].effective &= ~ids;
    // Clearing the effective set alone would not be enough: a capability still in the permitted
    // set can be raised again.
    data[0].permitted &= ~ids;
    data[0].inheritable &= ~ids;
    ASSERT_EQ(syscall(SYS_capset, &header, data), 0);
}

TEST_F(SessionSetup, RefusedUserIdChangeOfARootProcessEndsItWithStatusOne)
{
    if (getpwnam("nobody") == nullptr || geteuid() != 0)
        GTEST_SKIP() << "needs root and a user nobody";
    // Still root after the refusal: it must neither go on as root nor reach the forced-mode
    // prompt (which would grant network-admin).
    ChildResult r = setup("nobody", {"F\n"}, [] { drop_id_capabilities(); });
    expect_ended(r, 1);
    EXPECT_EQ(r.out, "Cannot change to the user id of nobody.\n");
}

TEST_F(SessionSetup, UnusableRoleNameOnTheUsersLineLeavesTheOtherRoles)
{
    // One name too long and one with a control byte: the user gets role-a and the
    // network-operator mask, never the forced-mode offer.
    store_.users("alice " + std::string(65, 'x') + " role-a bad\x01name network-operator\n");
    ChildResult r = setup("alice");
    expect_continued(r);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r["names"], "role-a,network-operator");
    EXPECT_EQ(r["roles"], "1 Default role, 10 role-a");
    EXPECT_EQ(r["bitmask"], hex(0x2F));
    EXPECT_EQ(r["security"], "1");
    EXPECT_EQ(r["forced"], "0");
}

TEST_F(SessionSetup, MissingPasswordEntryOffersForcedMode)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    ChildResult r = setup(nullptr, {}, [] {
        // With a null user the name has to come from the password database, so the child takes on
        // the first id from 54321 to 54399 that has no entry. The change of id needs root.
        for (uid_t uid = 54321; uid < 54400; ++uid) {
            if (getpwuid(uid) == nullptr) {
                ASSERT_EQ(setuid(uid), 0);
                return;
            }
        }
    });
    expect_ended(r, 0);
    EXPECT_EQ(r.out, "Error getting passwd file entry.\n" + kPrompt);
}

// ---- traces ----

// True when the lines appear in text in this order (other lines may come between).
::testing::AssertionResult in_order(const std::string &text, const std::vector<std::string> &lines)
{
    // The search resumes behind the last match, so a line listed twice must occur twice. The check
    // of the two dumps relies on this: role-a appears first in the complete list and again in the
    // user's list, after the default role.
    size_t at = 0;
    for (const std::string &l : lines) {
        size_t found = text.find(l, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "missing, in order: \"" << l << "\" in:\n" << text;
        at = found + l.size();
    }
    return ::testing::AssertionSuccess();
}

TEST_F(SessionSetup, TracesTheStepsOfSetUp)
{
    const std::string trace_path = store_.path("trace.log");
    // Returns a callback for the child. A null level leaves CURR_PRIV_LEVEL unset, and opening the
    // file with "w" drops the trace of the run before.
    auto traced = [&](const char *level) {
        return [trace_path, level] {
            if (level)
                setenv("CURR_PRIV_LEVEL", level, 1);
            g_cli_lib_debug_filter = CLI_TRACE_BIT_ROLE;
            g_cli_lib_debug_fp = std::fopen(trace_path.c_str(), "w");
        };
    };
    auto trace_text = [&] {
        std::ifstream in(trace_path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };

    ChildResult r = setup("alice", {}, traced(nullptr));
    expect_continued(r);
    // Worked out with the same writer that filled the store, so the expected size follows any
    // change to switch_roles.
    const std::string size = std::to_string(role_list_message(switch_roles()).size());
    EXPECT_TRUE(in_order(trace_text(), {
                                           "User name=alice uid=" + std::to_string(getuid()) + "\n",
                                           "Getting the role from aaa\n",
                                           "Received role list from ushd, data size: " + size + "\n",
                                           "Feature privilege not enabled\n",
                                           "Processing role role-a\n",
                                           "updating role role-a to user list\n",
                                           "Processing role network-operator\n",
                                           "Found a static role network-operator\n",
                                           "Processing role ghost\n",
                                           "updating role ghost to user list\n",
                                           "[Complete role list]\n",
                                           "[User role list]\n",
                                           "init_cli_user_static_role: cli_user_static_role = 2f\n",
                                       }));
    // The role list dumps go to standard output whatever the trace stream.
    EXPECT_TRUE(in_order(r.out, {"Role: role-a\n", "Role: network-admin\n", "Role: Default role\n", "Role: role-a\n"}));

    r = setup("alice", {}, traced("5"));
    expect_continued(r);
    EXPECT_TRUE(in_order(trace_text(), {"Level is 5\n", "Level is 5..assigning the role priv-5\n",
                                        "Processing role priv-5\n", "updating role priv-5 to user list\n"}));

    // With role security off the roles are never gathered, yet the closing step that stores the
    // static mask still runs and traces 2ff.
    r = setup("alice", {}, [traced] {
        traced(nullptr)();
        g_cli_role_security_mode = 0;
    });
    expect_continued(r);
    EXPECT_TRUE(in_order(trace_text(), {"Running under role security mode off\n",
                                        "init_cli_user_static_role: cli_user_static_role = 2ff\n"}));
}

}  // namespace
