// The mode-dependent check, the alternative role bits of a command, the static-role
// shortcut and the terminal deny.
#include <cstring>
#include <string>

#include "decision/static_role.hpp"
#include "decision/static_role_stage.hpp"
#include "decision_static_role_fixture.hpp"

namespace {

using static_role_test::messages;
using static_role_test::StaticRoleTest;
using static_role_test::StdoutCapture;

// Single bits of the static role word. The user word and the command word use the same positions,
// and the tests OR these bits with low role bits such as 0x2FF or 0x2.
constexpr uint32_t kCliType = 0x01000000u;
constexpr uint32_t kActive = 0x00004000u;
constexpr uint32_t kStandby = 0x00008000u;
constexpr uint32_t kConfT = 0x00001000u;
constexpr uint32_t kConfS = 0x00002000u;
constexpr uint32_t kPpm = 0x00010000u;
constexpr uint32_t kPpmTest = 0x00020000u;
constexpr uint32_t kSp = 0x00080000u;
constexpr uint32_t kImport = 0x00100000u;
constexpr uint32_t kProfile = 0x00040000u;
// Set on the user, it switches off the comparison of mode bits only. The supervisor bits are still
// compared, as the case ModeChecksOffSupervisorStill shows.
constexpr uint32_t kNoModeCheck = 0x20000000u;

// ---- check_state_dep_static_role ----

struct StateCase {
    const char *name;
    uint32_t user;
    uint32_t cmd;
    // 1 when the command is valid, 2 when the mode or the supervisor does not fit, 4 when a
    // command marked only with kPpmTest meets a user in port-profile mode.
    int expected;
    const char *reason;  // nullptr: the buffer is left untouched
};
// GoogleTest finds this overload through the namespace of StateCase and uses it when it prints a
// parameter. Without it a failing case would be shown as raw bytes instead of its name.
void PrintTo(const StateCase &c, std::ostream *os)
{
    *os << c.name;
}

// The parameter comes in through WithParamInterface because StaticRoleTest is already a test
// fixture, and TestWithParam would bring in a second ::testing::Test base.
class StateDep : public StaticRoleTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(StateDep, ResultAndReason)
{
    const StateCase &c = GetParam();
    cli_user_static_role = c.user;
    char reason[256];
    // A marker text: cases with a null reason compare against it afterwards, so even an emptied
    // buffer counts as a write.
    std::strcpy(reason, "untouched");
    EXPECT_EQ(check_state_dep_static_role(c.cmd, reason, sizeof reason), c.expected);
    EXPECT_STREQ(reason, c.reason ? c.reason : "untouched");
    // Without a buffer the result is the same.
    EXPECT_EQ(check_state_dep_static_role(c.cmd, nullptr, 0), c.expected);
}

// A command without mode bits fits any mode; otherwise it must share the user's. Sharing kConfS is
// not enough when the user also has kSp or kImport: the command must carry that bit too, so
// SessionSpUser is refused and SessionSpCommand passes. A user with no mode bit gets the
// config-profile text, and one with no supervisor bit gets the standby text. When mode and
// supervisor both fail, as in the last case, the mode is reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, StateDep,
    ::testing::Values(
        StateCase{"Valid", kActive | kConfT, kActive | kConfT, 1, nullptr},
        StateCase{"NoModeBitsValidEverywhere", kActive | kConfS | kSp, kActive, 1, nullptr},
        StateCase{"ConfigTerminalUser", kActive | kConfT, kActive | kConfS, 2,
                  "command not valid in config-terminal mode"},
        StateCase{"ConfigProfileUser", kActive | kProfile, kActive | kConfT, 2,
                  "command not valid in config-profile mode"},
        StateCase{"NoModeUser", kActive, kActive | kConfT, 2, "command not valid in config-profile mode"},
        StateCase{"ConfigSessionUser", kActive | kConfS, kActive | kConfT, 2,
                  "command not valid in config-session mode"},
        StateCase{"SessionSpUser", kActive | kConfS | kSp, kActive | kConfS, 2,
                  "command not valid in config-session sp mode"},
        StateCase{"SessionSpCommand", kActive | kConfS | kSp, kActive | kConfS | kSp, 1, nullptr},
        StateCase{"SessionImportUser", kActive | kConfS | kImport, kActive | kConfS, 2,
                  "command not valid in config-session import mode"},
        StateCase{"ModeChecksOff", kNoModeCheck | kActive | kConfT, kActive | kConfS, 1, nullptr},
        StateCase{"ModeChecksOffSupervisorStill", kNoModeCheck | kStandby, kActive | kConfS, 2,
                  "command not valid on standby supervisor"},
        StateCase{"NoSupervisorBitOnUser", kConfT, kActive | kStandby | kConfT, 2,
                  "command not valid on standby supervisor"},
        StateCase{"ActiveOnlyStandbyCommand", kActive, kStandby, 2, "command not valid on active supervisor"},
        StateCase{"PortProfileCommandWithoutPpmBits", kActive | kPpm, kActive, 1, nullptr},
        StateCase{"PortProfileTestOnly", kActive | kPpm, kActive | kPpmTest, 4,
                  "Command not valid in port-profile mode"},
        StateCase{"PortProfileValid", kActive | kPpm, kActive | kPpm | kPpmTest, 1, nullptr},
        StateCase{"PortProfileTestOutsidePpm", kActive, kActive | kPpmTest, 1, nullptr},
        StateCase{"ModeWinsOverSupervisor", kActive | kConfT, kStandby | kConfS, 2,
                  "command not valid in config-terminal mode"}));

TEST_F(StaticRoleTest, ReasonIsBoundedByItsLength)
{
    cli_user_static_role = kActive | kConfT;
    char reason[16];
    std::memset(reason, 'z', sizeof reason);
    // A length of 10 leaves room for nine characters and the NUL, hence "command n". The byte at
    // index 10 lies inside the real buffer but past the stated length, so it must keep its 'z'.
    EXPECT_EQ(check_state_dep_static_role(kActive | kConfS, reason, 10), 2);
    EXPECT_STREQ(reason, "command n");
    EXPECT_EQ(reason[10], 'z');
    std::memset(reason, 'z', sizeof reason);
    // Zero and negative lengths forbid even the terminating NUL, while the result stays 2. A
    // negative length taken as unsigned would turn into a huge bound.
    EXPECT_EQ(check_state_dep_static_role(kActive | kConfS, reason, 0), 2);
    EXPECT_EQ(check_state_dep_static_role(kActive | kConfS, reason, -5), 2);
    EXPECT_EQ(reason[0], 'z');
}

TEST_F(StaticRoleTest, StateDepTrace)
{
    // The trace shows both words as they come in, before any masking: 0x030002FF with kActive
    // added is 0x030042FF, printed without its leading zero.
    cli_user_static_role = 0x030002FFu | kActive;
    StdoutCapture out;
    check_state_dep_static_role(0x01004022u, nullptr, 0);
    EXPECT_EQ(messages(out.text()), "Raw user: 0x30042ff cmd: 0x1004022\n");
}

// ---- filter_cmd_static_role ----

struct FilterCase {
    // The command's role bits before filtering. Some of them are alternatives to each other, and
    // the request kind selects which one of them counts; the next three fields hold the word left
    // for each kind.
    uint32_t cmd;
    uint32_t exec;   // kind 1
    uint32_t help;   // kind 2
    uint32_t other;  // any other kind
};

class Filter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(Filter, AlternativesByKind)
{
    const FilterCase &c = GetParam();
    EXPECT_EQ(cli::filter_cmd_static_role(c.cmd, 1), c.exec) << std::hex << c.cmd;
    EXPECT_EQ(cli::filter_cmd_static_role(c.cmd, 2), c.help) << std::hex << c.cmd;
    EXPECT_EQ(cli::filter_cmd_static_role(c.cmd, 0), c.other) << std::hex << c.cmd;
    EXPECT_EQ(cli::filter_cmd_static_role(c.cmd, 7), c.other) << std::hex << c.cmd;
}

// 0x3 leaves 0x1 for execution, 0x2 for help and both for other kinds. In 0x6 the 0x4 gives way to
// 0x2 whatever the kind. 0x50 keeps 0x40 for execution but 0x10 for help, while 0xC0 holds no such
// pair and passes unchanged. In the last case the bits outside the role bits, 0xFF600C00, must
// survive the filter.
INSTANTIATE_TEST_SUITE_P(Cases, Filter,
                         ::testing::Values(FilterCase{0x3u, 0x1u, 0x2u, 0x3u},
                                           FilterCase{0x6u, 0x2u, 0x2u, 0x2u},
                                           FilterCase{0x7u, 0x1u, 0x2u, 0x3u},
                                           FilterCase{0x30u, 0x10u, 0x20u, 0x30u},
                                           FilterCase{0x50u, 0x40u, 0x10u, 0x50u},
                                           FilterCase{0xF0u, 0x40u, 0xA0u, 0xF0u},
                                           FilterCase{0xC0u, 0xC0u, 0xC0u, 0xC0u},
                                           FilterCase{0x300u, 0x200u, 0x100u, 0x300u},
                                           FilterCase{0x2FFu, 0x249u, 0x2AAu, 0x2FBu},
                                           FilterCase{0xFF600C00u | 0x3u, 0xFF600C01u, 0xFF600C02u,
                                                      0xFF600C03u}));

// ---- check_static_role_permit ----

class Permit : public StaticRoleTest {
protected:
    int permit(uint32_t user, uint32_t cmd, const char *cmd_str = "x", uint32_t kind = 1)
    {
        // The user always has an active supervisor bit here and the commands mostly have none.
        // Tests pass only the role bits they are about; the default text "x" keeps the config
        // display rule out of the way.
        cli_user_static_role = kCliType | kActive | user;
        return cli::check_static_role_permit(cmd, kind, cmd_str);
    }
};

TEST_F(Permit, RoleBitsCovered)
{
    // 0x1 is taken out because such commands also depend on the VDC, which has its own test. The
    // remaining bits are all held by 0x2FF, so the answer is 1.
    EXPECT_EQ(permit(0x2FFu, 0x2FFu & ~0x1u), 1);
    EXPECT_EQ(permit(0x2F6u, 0x22u), 1);
    EXPECT_EQ(permit(0x26u, 0x10u), 2);
    EXPECT_EQ(permit(0x2Fu, 0x2Fu | 0x200u), 2);
    // Alternatives are filtered by the request kind first: 0x3 is 0x1 for execution.
    EXPECT_EQ(permit(0x26u, 0x3u, "x", 1), 2);
    // The same user and command as the line before, but for help 0x3 becomes 0x2, which 0x26
    // holds.
    EXPECT_EQ(permit(0x26u, 0x3u, "x", 2), 1);
    // The quib bits count like role bits.
    EXPECT_EQ(permit(0x2FFu, 0x00200002u), 2);
    EXPECT_EQ(permit(0x2FFu | 0x00200000u, 0x00200002u), 1);
    // Mode and supervisor bits of the command do not count.
    EXPECT_EQ(permit(0x26u, 0x22u | kConfT | kStandby), 1);
}

TEST_F(Permit, OperatorsNotGrantedConfigDisplays)
{
    for (uint32_t op : {0x2Fu, 0x26u}) {
        // The role bits alone would grant 0x2 to both operators, so the 4 comes from the text.
        // Words after the config keyword do not matter, the shorter "show running" is not caught,
        // and a null text skips the comparison.
        EXPECT_EQ(permit(op, 0x2u, "show running-config"), 4);
        EXPECT_EQ(permit(op, 0x2u, "show startup-config interface e1"), 4);
        EXPECT_EQ(permit(op, 0x2u, "show running"), 1);
        EXPECT_EQ(permit(op, 0x2u, nullptr), 1);
    }
    // Network-operator together with vdc-admin is not caught.
    EXPECT_EQ(permit(0x2Fu | 0x2F6u, 0x2u, "show running-config"), 1);
}

TEST_F(Permit, GlobalCommandsOnlyInDefaultVdc)
{
    // Has to come first, while the variable is still unset; each later setenv overwrites the value
    // and nothing in this test removes it.
    EXPECT_EQ(permit(0x2FFu, 0x1u), 1);  // SYSMGR_VDC_ID not set: VDC 1
    setenv("SYSMGR_VDC_ID", "1", 1);
    EXPECT_EQ(permit(0x2FFu, 0x1u), 1);
    setenv("SYSMGR_VDC_ID", "2", 1);
    EXPECT_EQ(permit(0x2FFu, 0x1u), 2);
    EXPECT_EQ(permit(0x2FFu, 0x2u), 1);
    // Read as a decimal taken as 16 bits, as the switch-to roles read it: a text that is no
    // number is VDC 0, leading digits count.
    for (const char *v : {"", "abc", "x1", "-1", "99999999999999999999", "65538"}) {
        // Only VDC 1 grants 0x1. "65538" keeps 2 in its low 16 bits and "-1" becomes 65535, so
        // neither is 1, just as the texts without a leading number are not.
        setenv("SYSMGR_VDC_ID", v, 1);
        EXPECT_EQ(permit(0x2FFu, 0x1u), 2) << '"' << v << '"';
    }
    for (const char *v : {"1x", "65537", " 1"}) {
        // These come out as VDC 1: "1x" stops at the letter, " 1" skips the blank, and 65537 minus
        // 65536 leaves 1.
        setenv("SYSMGR_VDC_ID", v, 1);
        EXPECT_EQ(permit(0x2FFu, 0x1u), 1) << '"' << v << '"';
    }
}

TEST_F(Permit, GlobalBypass)
{
    // With the flag on, a global command is no longer granted even in VDC 1, while 0x2 is
    // unaffected. Once g_cli_role_security_mode is 0 the flag has no effect and 0x1 is granted
    // again.
    g_cli_role_bypass_global = 1;
    EXPECT_EQ(permit(0x2FFu, 0x1u), 2);
    EXPECT_EQ(permit(0x2FFu, 0x2u), 1);
    g_cli_role_security_mode = 0;
    EXPECT_EQ(permit(0x2FFu, 0x1u), 1);
}

TEST_F(Permit, Trace)
{
    cli_user_static_role = 0x032042FFu;
    StdoutCapture out;
    cli::check_static_role_permit(0x00001003u, 1, "x");
    // The words are traced after masking and filtering. The user's 0x4000 and the command's 0x1000
    // are gone, and the command's 0x3 has become 0x1 because kind 1 is execution.
    EXPECT_EQ(messages(out.text()), "Filtered user: 0x32002ff cmd: 0x1\n");
}

// ---- check_static_role_terminal_deny ----

class TerminalDeny : public StaticRoleTest {
protected:
    void SetUp() override
    {
        StaticRoleTest::SetUp();
        // Set after the base SetUp so that it holds for the test body. Tests that need the other
        // behaviour change the word to 4 themselves.
        role_platform_info_bitmask = 11;
    }
    // Returns 4 when the command is refused for good and 1 when the decision is left to the rules;
    // 1 is not a grant here, unlike in check_static_role_permit.
    int deny(uint32_t user, uint32_t cmd, uint32_t kind = 1)
    {
        cli_user_static_role = kCliType | kActive | user;
        return cli::check_static_role_terminal_deny(cmd, kind);
    }
};

TEST_F(TerminalDeny, AdminOnly)
{
    EXPECT_EQ(deny(0x2FFu, 0x40u), 1);
    EXPECT_EQ(deny(0x2F6u, 0x40u), 1);
    EXPECT_EQ(deny(0x2Fu, 0x40u), 4);
    EXPECT_EQ(deny(0u, 0x40u), 4);
    // The user word is compared as a whole, not bit by bit: 0x2FF with one more bit holds
    // everything 0x2FF holds and is still refused.
    EXPECT_EQ(deny(0x2FFu | 0x00200000u, 0x40u), 4);  // the quib bit makes the user someone else
    // For online help the admin-only bit gives way to an alternative.
    EXPECT_EQ(deny(0u, 0x50u, 2), 1);
    role_platform_info_bitmask = 4;
    EXPECT_EQ(deny(0u, 0x40u), 4);
}

TEST_F(TerminalDeny, GlobalCommands)
{
    EXPECT_EQ(deny(0x2FFu, 0x1u), 1);
    EXPECT_EQ(deny(0x2Fu, 0x1u), 1);
    // 0x2F6 lacks the 0x1 bit and is refused, although the same user passes the admin-only test
    // above. The two tests accept different pairs of users.
    EXPECT_EQ(deny(0x2F6u, 0x1u), 4);
    EXPECT_EQ(deny(0u, 0x1u), 4);
    EXPECT_EQ(deny(0u, 0x2u), 1);
    role_platform_info_bitmask = 4;
    // Platform word 4 lifts the refusal of global commands, whereas the admin-only refusal above
    // stays in force with the same word.
    EXPECT_EQ(deny(0u, 0x1u), 1);
}

TEST_F(TerminalDeny, Traces)
{
    StdoutCapture out;
    deny(0u, 0x40u);
    deny(0u, 0x1u);
    // This user may go on to the rules, so the call adds no message and the expected text holds
    // only the lines of the two refusals before it.
    deny(0x2FFu, 0x1u);
    EXPECT_EQ(messages(out.text()), "admin-only command for NA/VA only\nglobal command for NA/NO only\n");
}

// The static shortcut and the terminal deny together, as a check runs them, across VDCs.
TEST_F(TerminalDeny, GlobalCommandOutsideDefaultVdc)
{
    setenv("SYSMGR_VDC_ID", "2", 1);
    for (uint32_t user : {0x2FFu, 0x2Fu}) {
        cli_user_static_role = kCliType | kActive | user;
        EXPECT_EQ(cli::check_static_role_permit(0x1u, 1, "x"), 2);
        // The VDC matters to the shortcut only. Outside VDC 1 it withholds the grant with 2, but
        // the terminal deny still returns 1 for these users, so a rule can permit the command.
        EXPECT_EQ(cli::check_static_role_terminal_deny(0x1u, 1), 1);  // on to the rules
    }
    cli_user_static_role = kCliType | kActive | 0x2F6u;
    EXPECT_EQ(cli::check_static_role_terminal_deny(0x1u, 1), 4);
}

// The one-pass grant of a check answers, and traces, what the shortcut and then the terminal
// deny answer in turn, for every request kind, user, platform word and VDC.
TEST_F(StaticRoleTest, OnePassGrantAnswersAsTheTwoChecksInTurn)
{
    const uint32_t cmds[] = {0x0u,       0x1u,        0x2u,        0x3u,        0x6u,        0x13u,
                             0x30u,      0x40u,       0x50u,       0x71u,       0x300u,      0x3FFu,
                             0x00200002u, 0x0100F3FFu, 0xDF600FFFu, 0xFFFFFFFFu, 0x01001041u, 0x20000031u};
    // Together with the 18 commands, two VDC settings, two platform words, four kinds and two
    // texts this gives 4032 combinations.
    const uint32_t users[] = {0x2FFu, 0x2F6u, 0x2Fu, 0x26u, 0x0u, 0x2FFu | 0x00200000u, 0x2F6u | 0x2Fu};
    // The unset case has to run first: the loop only ever sets SYSMGR_VDC_ID, so after "2" the
    // variable would no longer be absent.
    for (const char *vdc : {static_cast<const char *>(nullptr), "2"}) {
        if (vdc != nullptr)
            setenv("SYSMGR_VDC_ID", vdc, 1);
        for (uint32_t platform : {0u, 4u})
            for (uint32_t user : users)
                for (uint32_t cmd : cmds)
                    for (uint32_t kind : {0u, 1u, 2u, 3u})
                        for (const char *text : {"x", "show running-config"}) {
                            role_platform_info_bitmask = platform;
                            cli_user_static_role = kCliType | kActive | user;
                            std::string expected_trace;
                            cli::StaticGrant expected;
                            {
                                StdoutCapture out;
                                // The shortcut is given the low 24 bits while the terminal deny
                                // and the one-pass grant get the whole word, so the grant has to
                                // drop the top byte itself: 0x0100F3FF counts as 0x00F3FF here. A
                                // result other than 1, be it 2 or 4, leads on to the terminal
                                // deny.
                                if (cli::check_static_role_permit(cmd & 0x00FFFFFFu, kind, text) == 1)
                                    expected = cli::StaticGrant::Granted;
                                else if (cli::check_static_role_terminal_deny(cmd, kind) != 1)
                                    expected = cli::StaticGrant::Denied;
                                else
                                    expected = cli::StaticGrant::RulesDecide;
                                // Copied out before the block ends, because the block's end
                                // destroys the first capture. The second one then starts on its
                                // own and holds only what the one-pass grant prints.
                                expected_trace = messages(out.text());
                            }
                            StdoutCapture out;
                            const cli::StaticGrant got = cli::check_static_role_grant(cmd, kind, text);
                            // An ASSERT rather than an EXPECT, so the first mismatch ends the test
                            // and its message names the command, user, kind and text instead of
                            // burying them under further failures.
                            ASSERT_EQ(got, expected) << std::hex << "cmd 0x" << cmd << " user 0x" << user
                                                     << " kind " << kind << " text " << text;
                            ASSERT_EQ(messages(out.text()), expected_trace);
                        }
    }
}

}  // namespace
