// The session's environment: switched-to VDC sessions, eem sessions, and what a session
// publishes about its user.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cli_system.h"

namespace {

// Whatever the functions under test may set or read must be listed here, or it leaks from one case
// into the next.
constexpr const char *kVars[] = {"SYSMGR_VDC_ID", "USH_ROLES", "USH_IS_SWITCHTO", "YRPYTHONROLES"};

class SessionEnvironment : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    // These cases run in the test process itself, not in a child, so roles and globals would
    // otherwise outlive them.
    void TearDown() override
    {
        reset();
        cleanup_role_list(&user_role_list);
    }
    static void reset()
    {
        for (const char *v : kVars)
            unsetenv(v);
        user_static_role_bitmask = 0;
        g_cli_am_i_admin = 0;
        g_cli_eem_user = 0;
        effective_user[0] = '\0';
    }
    // Keeps an unset variable distinct from one set to an empty text.
    static std::string env(const char *name)
    {
        const char *v = std::getenv(name);
        return v ? v : "<unset>";
    }
    static void set_or_unset(const char *name, const char *value)
    {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // The entry stays in user_role_list until TearDown empties it.
    static void give_user_role(uint32_t id, const char *name)
    {
        insert_role_entry(get_new_role_entry(id, name, "", nullptr), &user_role_list);
    }
};

struct SwitchToCase {
    const char *vdc;   // SYSMGR_VDC_ID, null: unset
    const char *roles; // USH_ROLES, null: unset
    int result;
    // Expected mask without its top byte, which the case adds itself.
    uint32_t role_bits;
};

// The fixture is already a Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class SessionSwitchTo : public SessionEnvironment, public ::testing::WithParamInterface<SwitchToCase> {};

TEST_P(SessionSwitchTo, GrantsOnlyOutsideTheDefaultVdc)
{
    const SwitchToCase &c = GetParam();
    set_or_unset("SYSMGR_VDC_ID", c.vdc);
    set_or_unset("USH_ROLES", c.roles);
    // The bits 0x26 lie within both 0x2F and 0x2FF, so a refused case shows as 0x26 left
    // unchanged, and a granted one as the full mask with the type byte 0x01 kept.
    user_static_role_bitmask = 0x01000026u;  // a CLI type byte and other role bits

    EXPECT_EQ(ush_init_switchto_network_scope_roles(), c.result);
    EXPECT_EQ(user_static_role_bitmask, 0x01000000u | c.role_bits);
}

// The role names must match exactly, including case. A text that reads as 0 is granted because 0
// is not the default VDC 1.
INSTANTIATE_TEST_SUITE_P(
    Session, SessionSwitchTo,
    ::testing::Values(SwitchToCase{"3", "NETWORK_ADMIN", 1, 0x2FF}, SwitchToCase{"3", "NETWORK_OPERATOR", 1, 0x2F},
                      SwitchToCase{"2", "NONE", 0, 0x26}, SwitchToCase{"3", "network_admin", 0, 0x26},
                      SwitchToCase{"3", nullptr, 0, 0x26}, SwitchToCase{"1", "NETWORK_ADMIN", 0, 0x26},
                      SwitchToCase{nullptr, "NETWORK_ADMIN", 0, 0x26},  // unset: the default VDC
                      SwitchToCase{"65537", "NETWORK_ADMIN", 0, 0x26},  // as 16 bits: VDC 1
                      SwitchToCase{"65539", "NETWORK_ADMIN", 1, 0x2FF}, // as 16 bits: VDC 3
                      // Read as a decimal: a text that is no number gives 0, not VDC 1;
                      // leading digits count.
                      SwitchToCase{"", "NETWORK_ADMIN", 1, 0x2FF}, SwitchToCase{"x3", "NETWORK_ADMIN", 1, 0x2FF},
                      SwitchToCase{"abc", "NETWORK_OPERATOR", 1, 0x2F}, SwitchToCase{"3x", "NETWORK_ADMIN", 1, 0x2FF},
                      SwitchToCase{"1x", "NETWORK_ADMIN", 0, 0x26}));

TEST_F(SessionEnvironment, EemRoleKeepsTheCliTypeAndTheName)
{
    // The top byte 0x02 must survive while the lower bits become 0x1FF, which already includes the
    // 0x04 set here.
    user_static_role_bitmask = 0x02000004u;
    EXPECT_EQ(ush_init_eem_user_role(), 0);
    EXPECT_EQ(user_static_role_bitmask, 0x020001FFu);

    const std::string long_name(150, 'e');
    ush_set_eem_role(long_name.c_str());
    EXPECT_EQ(g_cli_eem_user, 1);
    // The name is cut to 127 characters without an error.
    EXPECT_EQ(std::string(effective_user), long_name.substr(0, 127));
    // Compares addresses, not text: the getter hands out the global buffer itself, so a later
    // change of the name shows through the same pointer.
    EXPECT_EQ(ush_get_username(), effective_user);

    // Null is accepted and empties the name rather than keeping the previous one.
    ush_set_eem_role(nullptr);
    EXPECT_STREQ(ush_get_username(), "");
}

struct PermissionCase {
    uint32_t mask;
    bool dev_ops;
    int admin;
    const char *ush_roles;
    const char *python_roles;
};

class SessionPermission : public SessionEnvironment, public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(SessionPermission, PublishesTheUsersStanding)
{
    const PermissionCase &c = GetParam();
    user_static_role_bitmask = c.mask;
    // An ordinary role is held in every case, which shows that merely having a role in the list
    // publishes nothing.
    give_user_role(10, "role-a");
    if (c.dev_ops)
        give_user_role(101, "dev-ops");

    ush_set_user_session_permission();

    EXPECT_EQ(g_cli_am_i_admin, c.admin);
    EXPECT_EQ(env("USH_ROLES"), c.ush_roles);
    EXPECT_EQ(env("YRPYTHONROLES"), c.python_roles);
}

// 0x2F6 lacks the bits 0x09 of 0x2FF: still an admin, but not published as NETWORK_ADMIN. 0x1FF
// lacks 0x200 and is no admin. The dev-ops role changes only YRPYTHONROLES, and gives way to
// NETWORK_ADMIN when the mask holds all of 0x2FF.
INSTANTIATE_TEST_SUITE_P(
    Session, SessionPermission,
    ::testing::Values(PermissionCase{0x030002FF, false, 1, "NETWORK_ADMIN", "NETWORK_ADMIN"},
                      PermissionCase{0x2FF, true, 1, "NETWORK_ADMIN", "NETWORK_ADMIN"},
                      PermissionCase{0x2F6, false, 1, "<unset>", "<unset>"},
                      PermissionCase{0x2F6, true, 1, "<unset>", "BASH_SHELL_USER"},
                      PermissionCase{0x2F, true, 0, "<unset>", "BASH_SHELL_USER"},
                      PermissionCase{0x1FF, false, 0, "<unset>", "<unset>"},
                      PermissionCase{0x0, false, 0, "<unset>", "<unset>"}));

struct VdcCase {
    uint32_t mask;
    // 1 when a network role is passed on, 0 when USH_ROLES becomes NONE.
    int result;
    const char *ush_roles;
};

class SessionVdcEnvironment : public SessionEnvironment, public ::testing::WithParamInterface<VdcCase> {};

TEST_P(SessionVdcEnvironment, PassesOnAdminOrOperator)
{
    const VdcCase &c = GetParam();
    setenv("USH_ROLES", "NETWORK_ADMIN", 1);  // replaced in every case
    user_static_role_bitmask = c.mask;
    EXPECT_EQ(ush_set_vdc_environment(), c.result);
    EXPECT_EQ(env("USH_ROLES"), c.ush_roles);
    // Set even when no role is passed on.
    EXPECT_EQ(env("USH_IS_SWITCHTO"), "TRUE");
}

// All bits of a role's mask must be present: 0x2F6 & 0x2F is 0x26, which is not 0x2F, so the
// result is NONE although 0x2F6 holds more bits than an operator needs.
INSTANTIATE_TEST_SUITE_P(Session, SessionVdcEnvironment,
                         ::testing::Values(VdcCase{0x2FF, 1, "NETWORK_ADMIN"}, VdcCase{0x2F, 1, "NETWORK_OPERATOR"},
                                           VdcCase{0x1FF, 1, "NETWORK_OPERATOR"},  // the eem mask holds 0x2F
                                           VdcCase{0x2F6, 0, "NONE"}, VdcCase{0x26, 0, "NONE"},
                                           VdcCase{0x0, 0, "NONE"}));

TEST_F(SessionEnvironment, NetworkAdminCarriesIntoAnotherVdcAndVdcAdminDoesNot)
{
    user_static_role_bitmask = 0x030002FF;
    ush_set_vdc_environment();
    // Clearing the mask plays the part of the new session, which has only the environment to go
    // by. The type byte 0x03 is not carried over, hence plain 0x2FF below.
    user_static_role_bitmask = 0;
    setenv("SYSMGR_VDC_ID", "3", 1);
    EXPECT_EQ(ush_init_switchto_network_scope_roles(), 1);
    EXPECT_EQ(user_static_role_bitmask, 0x2FFu);

    // SYSMGR_VDC_ID is still 3, so the refusal comes from the role alone: this mask overwrites the
    // earlier NETWORK_ADMIN with NONE.
    user_static_role_bitmask = 0x2F6;
    ush_set_vdc_environment();
    user_static_role_bitmask = 0;
    EXPECT_EQ(ush_init_switchto_network_scope_roles(), 0);
    EXPECT_EQ(user_static_role_bitmask, 0u);
}

}  // namespace
