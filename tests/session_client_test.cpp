// Session set-up with the role daemon client replaced: this program defines
// ushd_role_info_get and get_roles_for_user itself, so the library calls these (the
// program's definitions come before libcli_platform.so's). Each case runs set-up once in a
// child process of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "session_fixture.hpp"

namespace {

using namespace sessiontest;

// What the replaced client answers, set by each case before set-up.
struct Script {
    // Result of get_roles_for_user. The names record is handed over whatever this holds, so a
    // failing case can still carry names.
    int roles_rc = 0;
    ush_role_names_t names = {};
    int role_list_rc = 0;
    std::string role_list;  // message bytes
    // Counts only while role_list_rc is 0: the call then succeeds with a null pointer and size 0.
    // An empty role_list without this flag gives a non-null block of size 0 instead.
    bool role_list_null = false;
    int groups_rc = 0;
    std::string groups;
    // A case that fills groups must also clear this flag, or its bytes are never handed out.
    bool groups_null = true;
};
// The parent fills this before the fork and the child answers from its inherited copy.
Script script;
// Grows only in the child's copy, so the parent's stays empty and a second set-up in the same case
// starts a new log.
std::string calls;  // one line per call

// Allocates at least one byte, so empty input still gives a non-null pointer to go with size 0.
void *heap_copy(const std::string &bytes)
{
    void *p = std::malloc(bytes.size() ? bytes.size() : 1);
    if (!bytes.empty())
        std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

}  // namespace

// C linkage and the exact name are what let this definition take the place of the library's.
extern "C" int ushd_role_info_get(uint32_t handle, int a, uint32_t request, int b, void **data, uint32_t *size)
{
    // Logged before any return, so that failing requests show up in the report too.
    calls += "info " + hex(handle) + " " + std::to_string(a) + " " + hex(request) + " " + std::to_string(b) + "\n";
    *data = nullptr;
    *size = 0;
    // Every request other than 0x2003 is answered from the groups half of the script.
    const bool roles = request == 0x2003u;
    const int rc = roles ? script.role_list_rc : script.groups_rc;
    if (rc != 0)
        return rc;
    const std::string &bytes = roles ? script.role_list : script.groups;
    if (roles ? script.role_list_null : script.groups_null)
        return 0;
    *data = heap_copy(bytes);
    *size = static_cast<uint32_t>(bytes.size());
    return 0;
}

// Copies the record as raw bytes, so a count out of range or a name without terminator reaches the
// caller unchanged.
extern "C" int get_roles_for_user(uint32_t handle, const char *user, struct ush_role_names *roles)
{
    calls += "roles " + hex(handle) + " " + (user ? user : "(null)") + "\n";
    std::memcpy(roles, &script.names, sizeof script.names);
    return script.roles_rc;
}

namespace {

// Builds a record from at most USH_MAX_ROLES names; a longer name is cut to USH_ROLE_NAME_SIZE - 1
// characters.
ush_role_names_t names(const std::vector<std::string> &list)
{
    ush_role_names_t r = {};
    for (const std::string &n : list)
        std::snprintf(r.names[r.count++], USH_ROLE_NAME_SIZE, "%s", n.c_str());
    return r;
}

class SessionClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts each case with both requests and the names call succeeding. The daemon knows
        // role-a, but the user holds no role until the case sets names.
        script = Script{};
        script.role_list = role_list_message(
            {{10, "role-a", "A", {{1, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, "show a"}}}});
    }
    // Set-up in a child; the report carries the calls the client saw.
    static ChildResult setup(uint32_t handle, const char *user, const Stdin &in = {})
    {
        // The variables are unset inside the child, which leaves the test process's own
        // environment alone.
        return run_in_child(in, [=] {
            unsetenv("CURR_PRIV_LEVEL");
            unsetenv("SYSMGR_VDC_ID");
            unsetenv("USH_ROLES");
            ush_init_user_role_info(handle, user);
            return session_report() + "calls=" + escaped(calls) + "\n";
        });
    }
};

TEST_F(SessionClient, HandleAndConstantArgumentsReachTheClient)
{
    script.names = names({"role-a"});
    ChildResult r = setup(0xCAFE, "alice");
    ASSERT_FALSE(r.report.empty()) << r.out;
    // The log must match in full, so order counts: the user's names first, then the role list,
    // then the groups. Line ends appear as \n because the report escapes them.
    EXPECT_EQ(r["calls"], "roles 0x0000cafe alice\\n"
                          "info 0x0000cafe 1 0x00002003 0\\n"
                          "info 0x0000cafe 1 0x00002004 0\\n");
    EXPECT_EQ(r["roles"], "1 Default role, 10 role-a");
}

TEST_F(SessionClient, EmptyRoleListIsNotAMissingOne)
{
    script.names = names({"role-a"});
    script.role_list.clear();  // data, of size 0
    ChildResult r = setup(1, "alice");
    ASSERT_FALSE(r.report.empty()) << r.out;
    EXPECT_EQ(r.out, "");  // the daemon has a list: role-a is not obsolete, just undefined
    EXPECT_EQ(r["roles"], "1 Default role");
}

TEST_F(SessionClient, NullRoleListMakesRolesObsolete)
{
    // Only role-a is reported obsolete; vdc-operator is accepted without any list from the daemon
    // and accounts for the bits 0x26.
    script.names = names({"role-a", "vdc-operator"});
    script.role_list_null = true;
    ChildResult r = setup(1, "alice");
    ASSERT_FALSE(r.report.empty()) << r.out;
    EXPECT_EQ(r.out, "User has obsolete role: role-a\n");
    EXPECT_EQ(r["bitmask"], hex(0x26));
}

TEST_F(SessionClient, RecordFromTheClientIsReadWithinItsSlots)
{
    // A count beyond 64, and names that fill their 65 bytes without a terminator.
    std::memset(&script.names, 'r', sizeof script.names);
    // Set after the memset, which also overwrote the count. Slot 1 then gets the one name that
    // grants bits without a message, leaving USH_MAX_ROLES - 1 obsolete names of 64 characters
    // each.
    script.names.count = 500;
    std::snprintf(script.names.names[1], USH_ROLE_NAME_SIZE, "network-admin");
    script.role_list_null = true;
    ChildResult r = setup(1, "alice");
    ASSERT_FALSE(r.report.empty()) << r.out;
    const std::string line = "User has obsolete role: " + std::string(64, 'r') + "\n";
    std::string expected;
    for (int i = 0; i < USH_MAX_ROLES - 1; ++i)
        expected += line;
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r["bitmask"], hex(0x2FF));

    // A negative count means no names: network-admin still sits in slot 1, yet no bits are set.
    script.names.count = -7;
    r = setup(1, "alice");
    ASSERT_FALSE(r.report.empty()) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r["roles"], "1 Default role");
    EXPECT_EQ(r["bitmask"], hex(0));
}

TEST_F(SessionClient, FailuresOfEachRequestOfferForcedMode)
{
    // Standard input is empty here, so the prompt gets no answer and set-up ends the process with
    // code 0 before a report is made.
    script.roles_rc = -1;
    ChildResult r = setup(1, "alice");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(r.report.empty());
    EXPECT_EQ(r.out, "Error getting roles for user: alice\n" + kPrompt);

    script = Script{};
    script.role_list_rc = 5;  // any non-zero result
    r = setup(1, "alice");
    EXPECT_TRUE(r.report.empty());
    EXPECT_EQ(r.out, "Error while communicating with ushd.\nError setting roles for user: alice\n" + kPrompt);

    script = Script{};
    script.groups_rc = -1;
    // The F answers the prompt, so set-up goes on without the groups and a report comes back, with
    // role security off.
    r = setup(1, "alice", {"F"});
    ASSERT_FALSE(r.report.empty()) << r.out;
    EXPECT_EQ(r.out, "Error while communicating with ushd.\n" + kPrompt +
                         "Entering Forced mode\nComponent group list initialization failed\n");
    EXPECT_EQ(r["security"], "0");
}

TEST_F(SessionClient, RootAsksOnlyForTheFeatureGroups)
{
    ChildResult r = setup(9, "root");
    ASSERT_FALSE(r.report.empty()) << r.out;
    EXPECT_EQ(r["calls"], "info 0x00000009 1 0x00002004 0\\n");
}

}  // namespace
