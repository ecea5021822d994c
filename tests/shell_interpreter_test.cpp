// The login shell's interpreter against the library: modes and prompts, the simulated switch,
// refusals that change nothing, lines refused before the library sees them, help filtered
// per user, and the interface names of the simulated switch.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli_system.h"
#include "interpreter.hpp"
#include "modes.hpp"
#include "switch_state.hpp"

namespace {

// Feeds command lines to ush::Interpreter and checks what they print, which prompt follows and
// what the simulated switch's running configuration holds afterwards. The fixture sets the
// library's global permission state, a static role value and a role list, so the same line can be
// permitted for one user and refused for another. A test therefore calls as_network_admin() or
// as_user_with_rules() before it runs any line. The last two tests need no user and call
// ush::command_mode and ush::parse_interface_names directly.
constexpr uint32_t kNetworkAdmin = 0x2FFu;

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_static_role_ = cli_user_static_role;
        // The list is initialised before the library is pointed at it. Roles that a test inserts
        // into roles_ later take effect without registering the list again.
        init_role_list(&roles_);
        init_cli_role_list(&roles_);
    }
    void TearDown() override
    {
        cleanup_role_list(&roles_);
        // roles_ is a member and goes away with the fixture, so the library must not keep pointing
        // at it.
        init_cli_role_list(nullptr);
        cli_user_static_role = saved_static_role_;
    }

    // A user whose static role grants everything.
    static void as_network_admin()
    {
        init_cli_user_static_role(kNetworkAdmin);
        cli_user_static_role_redundancy(1);
    }

    // A user without static roles whose one role holds these command rules (permit or deny,
    // pattern), the first given with the highest id, so read first.
    void as_user_with_rules(const std::vector<std::pair<uint32_t, const char *>> &rules)
    {
        // With no static role, the permissions can only come from the role built below.
        init_cli_user_static_role(0);
        cli_user_static_role_redundancy(1);
        role_entry_t *role = get_new_role_entry(10001, "ops", "test role", nullptr);
        ASSERT_NE(role, nullptr);
        // Ids count down in tens so that the order of the vector becomes the order of reading. The
        // five rules of kInterfaceRules get 50, 40, 30, 20 and 10, which puts the shutdown denial
        // ahead of the permits.
        uint32_t id = static_cast<uint32_t>(rules.size()) * 10;
        for (const auto &[perm, pattern] : rules) {
            rule_entry_t *rule = get_new_rule_entry(id, perm, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, pattern);
            ASSERT_NE(rule, nullptr);
            ASSERT_EQ(insert_role_rule_entry(role, rule), 0);
            id -= 10;
        }
        // The list owns the role from here on, and its rules with it; TearDown releases them
        // together.
        ASSERT_EQ(insert_role_entry(role, &roles_), 0);
    }

    // What the line printed.
    static std::string run(ush::Interpreter &shell, const std::string &line)
    {
        testing::internal::CaptureStdout();
        shell.run(line);
        // The capture works below stdio, so text still in the buffer has to be written out before
        // the capture ends.
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }

    role_list_t roles_;
    uint32_t saved_static_role_ = 0;
};

// An interface user: may configure interfaces and their descriptions, never shut them down,
// and may display everything.
const std::vector<std::pair<uint32_t, const char *>> kInterfaceRules = {
    {ROLE_RULE_DENY, "config t ; interface * ; shutdown"},
    {ROLE_RULE_PERMIT, "config t ; interface * ; description *"},
    {ROLE_RULE_PERMIT, "config t ; interface *"},
    {ROLE_RULE_PERMIT, "configure terminal"},
    {ROLE_RULE_PERMIT, "show *"},
};

TEST_F(ShellTest, PromptFollowsTheModeThroughExitEndAndSubModeChanges)
{
    as_network_admin();
    ush::Interpreter shell("admin");
    // One shell takes the whole walk, so each row starts in the mode the row before left behind
    // and rows cannot be reordered freely. The new host name also stays in every prompt after
    // "hostname core1".
    const struct {
        const char *line;
        const char *prompt;
    } walk[] = {
        {"configure terminal", "sw1(config)# "},
        {"interface eth1/5", "sw1(config-if)# "},
        {"exit", "sw1(config)# "},
        {"vlan 10", "sw1(config-vlan)# "},
        {"interface ethernet1/6", "sw1(config-if)# "}, // a configuration command leaves the sub-mode
        {"vlan 20", "sw1(config-vlan)# "},
        {"router bgp 65000", "sw1(config-router)# "},
        {"neighbor 10.0.0.1", "sw1(config-router-neighbor)# "}, // nests
        {"exit", "sw1(config-router)# "},
        {"hostname core1", "core1(config)# "},
        {"vrf context red", "core1(config-vrf)# "},
        {"end", "core1# "},
        {"configure session s1", "core1(config-s)# "},
        {"end", "core1# "},
    };
    for (const auto &step : walk) {
        // An accepted mode change prints nothing, so any text here is a refusal or an error.
        EXPECT_EQ(run(shell, step.line), "") << step.line;
        EXPECT_EQ(shell.prompt(), step.prompt) << step.line;
    }
    // "end" only returned to the top mode; it takes an "exit" there to finish the shell.
    EXPECT_FALSE(shell.finished());
    run(shell, "exit");
    EXPECT_TRUE(shell.finished());
}

TEST_F(ShellTest, PermittedCommandsShowInTheRunningConfiguration)
{
    as_network_admin();
    ush::Interpreter shell("admin");
    for (const char *line : {"configure terminal", "hostname core1", "vlan 10", "name users", "interface eth1/5",
                             "shutdown", "description uplink to core", "switchport access vlan 10",
                             "interface loopback3", "router bgp 65000", "neighbor 10.0.0.1", "remote-as 1", "end"})
        ASSERT_EQ(run(shell, line), "") << line;
    // The configuration is not an echo of the input: eth1/5 is listed as ethernet1/5, and its
    // shutdown, entered first, comes after the description and the switchport line.
    const std::string config = shell.state().running_config();
    for (const char *part : {"hostname core1\n", "vlan 10\n  name users\n",
                             "interface ethernet1/5\n  description uplink to core\n  switchport access vlan 10\n"
                             "  shutdown\n",
                             "interface loopback3\n  no shutdown\n", "router bgp 65000\n  neighbor 10.0.0.1\n    remote-as 1\n"})
        EXPECT_NE(config.find(part), std::string::npos) << part << "\nin\n" << config;
    // Ports at their defaults are not listed.
    EXPECT_EQ(config.find("interface ethernet1/6\n"), std::string::npos);
    // The lines above finished with "end", so configuration mode has to be entered again.
    run(shell, "configure terminal");
    run(shell, "no vlan 10");
    run(shell, "no interface loopback3");
    run(shell, "interface ethernet1/5");
    run(shell, "no shutdown");
    const std::string after = shell.state().running_config();
    // The leading line break limits the search to the VLAN's own entry; "switchport access vlan
    // 10" has a blank there and would not match.
    EXPECT_EQ(after.find("\nvlan 10\n"), std::string::npos);
    EXPECT_EQ(after.find("loopback3"), std::string::npos);
    // The two blanks matter: "  no shutdown" has a single blank before "shutdown", so it is not
    // mistaken for a port that is shut down.
    EXPECT_EQ(after.find("  shutdown\n"), std::string::npos);
}

TEST_F(ShellTest, RefusedLinePrintsTheLibrarysReasonAndChangesNothing)
{
    as_user_with_rules(kInterfaceRules);
    ush::Interpreter shell("ops");
    EXPECT_EQ(run(shell, "configure terminal"), "");
    EXPECT_EQ(run(shell, "interface ethernet1/5"), "");
    // Taken inside the interface sub-mode, after the permitted lines, so the comparison below
    // covers the refused lines alone.
    const std::string before = shell.state().running_config();
    // An explicit deny rule covers this line, while vlan and hostname below are refused because no
    // rule permits them. The printed reason is the same.
    EXPECT_EQ(run(shell, "shutdown"), "% Permission denied for the role\n");
    EXPECT_EQ(run(shell, "vlan 10"), "% Permission denied for the role\n");
    EXPECT_EQ(run(shell, "hostname core1"), "% Permission denied for the role\n");
    EXPECT_EQ(shell.state().running_config(), before);
    EXPECT_EQ(shell.prompt(), "sw1(config-if)# "); // the refused vlan 10 did not leave the sub-mode
    // A refusal does not disturb the session: the next permitted line still applies to
    // ethernet1/5.
    EXPECT_EQ(run(shell, "description uplink"), "");
    EXPECT_NE(shell.state().running_config().find("  description uplink\n"), std::string::npos);
}

TEST_F(ShellTest, HostileLinesAreRefusedBeforeTheLibrarySeesThem)
{
    // This user may run everything, so none of the refusals below can come from a missing
    // permission.
    as_network_admin();
    ush::Interpreter shell("admin");
    run(shell, "configure terminal");
    // The cases sit on different limits. 200 characters fit in a line but not in a host name,
    // while "hostname " plus kMaxLineChars is 9 over the line limit. loopback0-1023 names
    // interfaces that exist but 1,024 of them, whereas 4294967295 is no loopback number at all.
    const struct {
        // A std::string because one line holds a NUL byte, where a C string would end: "hostname
        // ", b, NUL and c make the 12 bytes given.
        std::string line;
        std::string output;
    } cases[] = {
        {"hostname a\x19" "conf", "% Control characters are not accepted\n"},
        {std::string("hostname b\0c", 12), "% Control characters are not accepted\n"},
        {"hostname \x1b[2J", "% Control characters are not accepted\n"},
        {"hostname " + std::string(ush::kMaxLineChars, 'x'), "% Line too long: at most 2048 characters are accepted\n"},
        {"hostname " + std::string(200, 'x'), "% A host name is 1 to 63 letters, digits, '-', '_' or '.'\n"},
        {"interface loopback0-1023", "% Invalid interface: too many interfaces in one command\n"},
        {"interface loopback0-4294967295", "% Invalid interface: no such interface on this switch: loopback0-4294967295\n"},
        {"interface ethernet3/1", "% Invalid interface: no such interface on this switch: ethernet3/1\n"},
        {"vlan 4095", "% Invalid VLAN list: VLAN 4095 is outside 1-4094\n"},
        {"router " + std::string(200, 'r'), "% Command too long to enter a sub-mode\n"},
    };
    const std::string before = shell.state().running_config();
    for (const auto &c : cases) {
        // Only the first 40 characters go into a failure message, as one line is over 2,000 long.
        EXPECT_EQ(run(shell, c.line), c.output) << c.line.substr(0, 40);
        // A refused interface, vlan or router line must not enter its sub-mode either.
        EXPECT_EQ(shell.prompt(), "sw1(config)# ");
    }
    EXPECT_EQ(shell.state().running_config(), before);
    // A tab is a blank.
    EXPECT_EQ(run(shell, "hostname\tcore1"), "");
    EXPECT_EQ(shell.state().hostname(), "core1");
}

TEST_F(ShellTest, HelpListsOnlyTheWordsTheUserMayRun)
{
    as_user_with_rules(kInterfaceRules);
    ush::Interpreter shell("ops");
    run(shell, "configure terminal");
    std::string error;
    // An empty prefix asks for every word the user may type next in this mode.
    const std::vector<std::string> words = shell.permitted_next_words("", error);
    EXPECT_EQ(error, "");
    auto has = [&](const std::string &w) { return std::find(words.begin(), words.end(), w) != words.end(); };
    EXPECT_TRUE(has("interface"));
    // These two are offered although no rule of kInterfaceRules names them.
    EXPECT_TRUE(has("end") && has("exit"));
    EXPECT_FALSE(has("vlan"));
    EXPECT_FALSE(has("hostname"));
    EXPECT_EQ(shell.permitted_next_words("int", error), std::vector<std::string>{"interface"});
    // "hos" begins a real command, but one this user may not run, so it is left out just like an
    // unknown word.
    EXPECT_EQ(shell.permitted_next_words("hos", error), std::vector<std::string>{});
    // Control bytes in a help request are refused, not passed on.
    EXPECT_TRUE(shell.permitted_next_words("int\x19", error).empty());
    // The text run() prints for such a line, without the leading "% ".
    EXPECT_EQ(error, "Control characters are not accepted");
}

TEST(ShellModes, ConfigurationCommandsLeaveSubModesAndSubModeCommandsStay)
{
    policy::TextError error;
    // The parse result is dereferenced unchecked, so every mode text in the table has to be valid.
    const auto mode = [&](const char *text) { return *policy::parse_mode_path(text, error); };
    // "config t" itself is not counted: a plain configuration mode has 0 steps, an interface 1,
    // and a neighbor inside a router 2. So "vlan 20" typed in an interface runs at 0, and
    // "shutdown" stays at 1.
    const struct {
        const char *mode;
        const char *command;
        size_t steps; // of the mode the command runs in
    } cases[] = {
        {"config t ; interface ethernet1/1", "shutdown", 1},
        {"config t ; interface ethernet1/1", "no shutdown", 1},
        {"config t ; interface ethernet1/1", "vlan 20", 0},
        {"config t ; interface ethernet1/1", "no vlan 20", 0},
        {"config t ; interface ethernet1/1", "interface ethernet1/2", 0},
        {"config t ; interface ethernet1/1", "hostname x", 0},
        {"config t ; interface ethernet1/1", "show running-config", 1},
        {"config t ; router bgp 1", "address-family ipv4 unicast", 1},
        {"config t ; router bgp 1 ; neighbor 10.0.0.1", "remote-as 1", 2},
        {"config t ; vlan 10", "name users", 1},
        {"config t", "interface ethernet1/1", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ush::command_mode(mode(c.mode), c.command).steps.size(), c.steps) << c.mode << " | " << c.command;
}

TEST(ShellInterfaceNames, ListsAndRangesOfTheSimulatedSwitch)
{
    // The rows mark the edges: port 48 is accepted but 0 and 49 are not, port-channel4096 is
    // accepted but port-channel0 is not. Reversed ranges, a trailing comma and a number too large
    // for 64 bits are refused as well.
    const struct {
        const char *text;
        std::vector<std::string> names; // empty: refused
    } cases[] = {
        {"ethernet1/5", {"ethernet1/5"}},
        {"ethernet1/1-3, ethernet2/48", {"ethernet1/1", "ethernet1/2", "ethernet1/3", "ethernet2/48"}},
        {"loopback0,port-channel4096", {"loopback0", "port-channel4096"}},
        {"mgmt0", {"mgmt0"}},
        {"ethernet1/0", {}},
        {"ethernet1/49", {}},
        {"ethernet3/1", {}},
        {"ethernet1/5-1", {}},
        {"ethernet1/", {}},
        {"ethernet1", {}},
        {"ethernet1/1/1", {}},
        {"port-channel0", {}},
        {"mgmt1", {}},
        {"fc1/1", {}},
        {"", {}},
        {"ethernet1/1,", {}},
        {"loopback0-1023", {}}, // 1,024 interfaces: more than one command may name
        {"ethernet1/99999999999999999999", {}},
    };
    for (const auto &c : cases) {
        std::vector<ush::InterfaceName> names;
        std::string error;
        const bool ok = ush::parse_interface_names(c.text, names, error);
        // An empty list in the table stands for a refusal, so an accepted text has to name at
        // least one interface.
        EXPECT_EQ(ok, !c.names.empty()) << c.text << ": " << error;
        if (!ok)
            continue;
        std::vector<std::string> texts;
        for (const ush::InterfaceName &n : names)
            texts.push_back(n.text());
        // Compares the order too: ranges are expanded in place and the blank after a comma is
        // dropped.
        EXPECT_EQ(texts, c.names) << c.text;
    }
}

} // namespace
