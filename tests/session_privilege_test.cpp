// SessionPrivilege levels: the highest level among the user's role names, and the feature-privilege
// step that publishes it and appends every lower privilege role.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli_system.h"
#include "session/session.hpp"
#include "session_fixture.hpp"

namespace {

// Checks the privilege step of session set-up on hand-built records of role names. A test builds a
// record with record_of, passes it to ush_apply_feature_privilege or get_max_privilege_level, and
// reads it back through names_of, which stays within the array whatever the count says. The step
// leaves its result in three places: the record, the global maximum and two environment variables.
// The feature switch, the maximum and the trace settings are process globals, so a test sets them
// before the call and the fixture resets them afterwards.
std::vector<std::string> names_of(const ush_role_names_t &r)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < r.count && i < USH_MAX_ROLES; ++i)
        out.emplace_back(r.names[i], strnlen(r.names[i], USH_ROLE_NAME_SIZE));
    return out;
}

// Needs at most USH_MAX_ROLES names, as the slot index is not checked here. A name longer than its
// slot is cut so that the terminator still fits.
ush_role_names_t record_of(const std::vector<std::string> &names)
{
    ush_role_names_t r = {};
    for (const std::string &n : names)
        std::snprintf(r.names[r.count++], USH_ROLE_NAME_SIZE, "%s", n.c_str());
    return r;
}

// Gives the names in the order the step appends them: 2 yields priv-2, priv-1, priv-0, and a
// negative top yields nothing.
std::vector<std::string> levels_down_from(int top)
{
    std::vector<std::string> out;
    for (int l = top; l >= 0; --l)
        out.push_back("priv-" + std::to_string(l));
    return out;
}

class SessionPrivilege : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both variables may be inherited from the shell that starts the tests, and
        // OffLeavesNamesAndLevelAlone expects to find PRIVILEGE_LEVEL unset.
        unsetenv("PRIVILEGE_LEVEL");
        unsetenv("CURR_PRIV_LEVEL");
    }
    void TearDown() override
    {
        g_cli_feature_privilege = 0;
        // -1 stands for no privilege level found, since 0 is a real level.
        g_cli_max_privilege_level = -1;
        g_cli_lib_debug_filter = 0;
        g_cli_lib_debug_fp = nullptr;
        unsetenv("PRIVILEGE_LEVEL");
        unsetenv("CURR_PRIV_LEVEL");
    }
    static std::string env(const char *name)
    {
        const char *v = std::getenv(name);
        return v ? v : "<unset>";
    }
};

struct StepCase {
    std::vector<std::string> names;
    int max;
    std::vector<std::string> appended;
};

class SessionPrivilegeStep : public SessionPrivilege, public ::testing::WithParamInterface<StepCase> {};

TEST_P(SessionPrivilegeStep, PublishesTheHighestLevelAndAppendsTheLowerOnes)
{
    const StepCase &c = GetParam();
    // The seed shows both outcomes: a found level must overwrite it, and a record without a level
    // must leave it standing.
    setenv("PRIVILEGE_LEVEL", "old", 1);
    setenv("CURR_PRIV_LEVEL", "old", 1);
    g_cli_feature_privilege = 1;
    ush_role_names_t r = record_of(c.names);

    cli::ush_apply_feature_privilege(&r);

    EXPECT_EQ(g_cli_max_privilege_level, c.max);
    const std::string published = c.max < 0 ? "old" : std::to_string(c.max);
    EXPECT_EQ(env("PRIVILEGE_LEVEL"), published);
    EXPECT_EQ(env("CURR_PRIV_LEVEL"), published);
    std::vector<std::string> expected = c.names;
    expected.insert(expected.end(), c.appended.begin(), c.appended.end());
    EXPECT_EQ(names_of(r), expected);
}

// Names already held are not filtered out: priv-3 with priv-7 gets priv-6 down to priv-0, so
// priv-3 ends up there twice. Matching is case-sensitive, so Priv-5 counts as no level. Levels 14
// and 15 are published but append nothing; 13 is the highest that expands.
INSTANTIATE_TEST_SUITE_P(
    Session, SessionPrivilegeStep,
    ::testing::Values(StepCase{{"priv-3", "priv-7"}, 7, levels_down_from(6)},
                      StepCase{{"priv-7", "priv-3"}, 7, levels_down_from(6)},
                      StepCase{{"network-admin", "role-x", "Priv-5"}, -1, {}},
                      StepCase{{}, -1, {}},
                      StepCase{{"priv-15"}, 15, {}},
                      StepCase{{"role-x", "priv-14"}, 14, {}},
                      StepCase{{"priv-13"}, 13, levels_down_from(12)},
                      StepCase{{"priv-1"}, 1, {"priv-0"}},
                      StepCase{{"priv-0"}, 0, {}}));

TEST_F(SessionPrivilege, AppendingStopsAt64Names)
{
    g_cli_feature_privilege = 1;
    std::vector<std::string> names;
    // 62 names and priv-3 make 63, which leaves one slot: priv-2 takes it, and priv-1 and priv-0
    // are dropped.
    for (int i = 0; i < 62; ++i)
        names.push_back("role-" + std::to_string(i));
    names.push_back("priv-3");
    ush_role_names_t r = record_of(names);  // 63 names

    cli::ush_apply_feature_privilege(&r);

    ASSERT_EQ(r.count, USH_MAX_ROLES);
    EXPECT_EQ(names_of(r).back(), "priv-2");

    // Here the record is full before the step runs. Nothing can be appended, yet level 9 is still
    // published.
    r = record_of(std::vector<std::string>(USH_MAX_ROLES - 1, "x"));
    std::snprintf(r.names[r.count++], USH_ROLE_NAME_SIZE, "priv-9");
    cli::ush_apply_feature_privilege(&r);
    EXPECT_EQ(r.count, USH_MAX_ROLES);
    EXPECT_EQ(env("PRIVILEGE_LEVEL"), "9");
}

TEST_F(SessionPrivilege, OffLeavesNamesAndLevelAlone)
{
    // The preset 9 differs from the 3 in the record, so a step that ran despite the switch would
    // show.
    g_cli_max_privilege_level = 9;
    ush_role_names_t r = record_of({"priv-3"});
    cli::ush_apply_feature_privilege(&r);
    EXPECT_EQ(names_of(r), std::vector<std::string>{"priv-3"});
    EXPECT_EQ(g_cli_max_privilege_level, 9);
    EXPECT_EQ(env("PRIVILEGE_LEVEL"), "<unset>");
}

TEST_F(SessionPrivilege, RecordFromOutsideIsReadWithinItsSlots)
{
    // A count beyond 64 reads 64 names; a name filling its slot without a terminator is read
    // as its 65 bytes and matches nothing.
    ush_role_names_t r = {};
    r.count = 1000;
    std::memset(r.names, 'p', sizeof r.names);
    std::snprintf(r.names[63], USH_ROLE_NAME_SIZE, "priv-4");
    EXPECT_EQ(get_max_privilege_level(&r), 4);

    r.count = -2;
    EXPECT_EQ(get_max_privilege_level(&r), -1);
    EXPECT_EQ(get_max_privilege_level(nullptr), -1);
    // The level 4 found above was only returned; storing it in the global is left to
    // ush_apply_feature_privilege.
    EXPECT_EQ(g_cli_max_privilege_level, -1);
}

TEST_F(SessionPrivilege, TracesEachNameAndEachNewMaximum)
{
    FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    g_cli_lib_debug_filter = CLI_TRACE_BIT_ROLE;
    g_cli_lib_debug_fp = f;
    g_cli_feature_privilege = 1;
    ush_role_names_t r = record_of({"priv-3", "dev", "priv-7", "priv-5"});

    cli::ush_apply_feature_privilege(&r);

    std::fflush(f);
    std::rewind(f);
    std::string text;
    char buf[256];
    while (std::fgets(buf, sizeof buf, f))
        text += buf;
    std::fclose(f);
    // The maximum is traced before it is replaced, hence -1 at priv-3 and 3 at priv-7. priv-5 does
    // not exceed 7 and gets no such line.
    EXPECT_EQ(text,
              "Feature privilege enabled\n"
              "Num Roles: 4\n"
              "Level: 3 role name: priv-3\n"
              "g_cli_max_privilege_level: -1\n"
              "Level: -1 role name: dev\n"
              "Level: 7 role name: priv-7\n"
              "g_cli_max_privilege_level: 3\n"
              "Level: 5 role name: priv-5\n"
              "Max Level 7\n");

    g_cli_feature_privilege = 0;
    f = std::tmpfile();
    g_cli_lib_debug_fp = f;
    cli::ush_apply_feature_privilege(&r);
    std::rewind(f);
    text.clear();
    while (std::fgets(buf, sizeof buf, f))
        text += buf;
    std::fclose(f);
    EXPECT_EQ(text, "Feature privilege not enabled\n");
}

}  // namespace
