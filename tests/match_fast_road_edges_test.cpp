// The early refusals of the matcher at their edges, judged by whole checks with known answers
// (untraced, where they apply, and traced, where they do not): first steps longer than the
// 32-byte probe, with words cut by it or ending on it; first words that begin like a
// configure command without being one, in online help and in full checks; steps and words
// beyond what the cut keeps.
#include <string>
#include <vector>

#include "decision_fixture.hpp"

namespace decision_test {
namespace {

struct Case {
    std::string pattern;  // the one rule of the user's one role: permit command PATTERN
    std::string line;     // the command, or for a help entry the typed line
    const char *entry;    // the help entry, or null for a full check
    int expected;         // CLI_PERM_PERMIT, or CLI_PERM_DENY (hidden help entry)
};

class FastRoadEdges : public DecisionTest {
protected:
    int decide(const Case &c, bool traced)
    {
        cleanup_role_list(&roles_);
        init_role_list(&roles_);
        permit_cmd(add_role(1), 1, c.pattern.c_str());
        FILE *sink = std::fopen("/dev/null", "w");
        g_cli_lib_debug_fp = sink;
        g_cli_lib_debug_filter = traced ? CLI_TRACE_BIT_ROLE : 0;
        int result = 0;
        if (c.entry == nullptr) {
            result = exec_cmd(c.line).check();
        } else {
            Cmd help(c.line, exec_fq(""));
            help.type = CLI_CMD_TYPE_HELP;
            help.help = c.entry;
            cli_role_parse_info_t info = help.info();
            result = check_help_entry_permission(&info);
        }
        g_cli_lib_debug_filter = 0;
        g_cli_lib_debug_fp = nullptr;
        std::fclose(sink);
        return result;
    }
    void expect_cases(const std::vector<Case> &cases)
    {
        for (const Case &c : cases) {
            const std::string what = "'" + c.pattern + "' against '" + c.line + "'" +
                                     (c.entry != nullptr ? std::string(" + ") + c.entry : std::string());
            EXPECT_EQ(decide(c, false), c.expected) << what << " (untraced)";
            EXPECT_EQ(decide(c, true), c.expected) << what << " (traced)";
        }
    }
};

constexpr int kPermit = CLI_PERM_PERMIT;
constexpr int kDeny = CLI_PERM_DENY;

// "show running-config interface " is 30 bytes: a last word of one, two and three
// characters gives first steps of 31, 32 and 33 bytes around the 32-byte probe.
const std::string kHead = "show running-config interface ";

TEST_F(FastRoadEdges, FirstStepsAroundTheProbeLengthInFullChecks)
{
    const std::string c31 = kHead + "e", c32 = kHead + "et", c33 = kHead + "eth";
    const std::string c42 = kHead + "ethernet1/1";
    const std::vector<Case> cases = {
        // The probe cuts "ethernet1/1" after "et": a pattern that agrees on all 32 bytes and
        // goes on is no refusal.
        {"show running-config interface ethernet1/1", c42, nullptr, kPermit},
        {"show running-config interface eth", c42, nullptr, kPermit},
        {"show running-config interface ethernet1/1", c33, nullptr, kDeny},
        {"show running-config interface ethernet1/2", c42, nullptr, kDeny},
        {"show running-config interface ethernet1/1 brief", c42, nullptr, kDeny},
        {"show running-config interface ethernet1/1 *", c42, nullptr, kPermit},
        // 31, 32 and 33 bytes: the whole word fits, ends on the probe's last byte, or is cut.
        {"show running-config interface e", c31, nullptr, kPermit},
        {"show running-config interface et", c32, nullptr, kPermit},
        {"show running-config interface eth", c33, nullptr, kPermit},
        {"show running-config interface e", c32, nullptr, kPermit},
        {"show running-config interface et", c33, nullptr, kPermit},
        {"show running-config interface et", c31, nullptr, kDeny},
        {"show running-config interface eth", c32, nullptr, kDeny},
        {"show running-config interface etx", c33, nullptr, kDeny},
        {"show running-config interface ex", c31, nullptr, kDeny},
        // A word that ends on the probe's last byte, then another the probe cannot hold.
        {"show running-config interfacesss a", "show running-config interfacesss a", nullptr, kPermit},
        {"show running-config interfacesss", "show running-config interfacesss a", nullptr, kDeny},
        {"show running-config interfacesss ab", "show running-config interfacesss a", nullptr, kDeny},
        {"show running-config interfacesssx a", "show running-config interfacesss a", nullptr, kDeny},
        {"show running-config interfacesss *", "show running-config interfacesss a", nullptr, kPermit},
        // A first word longer than the probe.
        {"show-running-config-interface-ethernet", "show-running-config-interface-ethernet1", nullptr, kPermit},
        {"show-running-config-interface-ethernet1", "show-running-config-interface-ethernet", nullptr, kDeny},
        {"show-running-config-interface-etherneX", "show-running-config-interface-ethernet", nullptr, kDeny},
    };
    expect_cases(cases);
}

TEST_F(FastRoadEdges, FirstStepsAroundTheProbeLengthInOnlineHelp)
{
    const std::vector<Case> cases = {
        {"show running-config interface ethernet1/1", kHead, "ethernet1/1", kPermit},
        {"show running-config interface ethernet1/1", kHead, "eth", kPermit},
        {"show running-config interface ethernet1/1", kHead, "et", kPermit},
        {"show running-config interface ethernet1/1", kHead, "e", kPermit},
        {"show running-config interface ethernet1/1 brief", kHead, "ethernet1/1", kPermit},
        {"show running-config interface ethernet1/2", kHead, "ethernet1/1", kDeny},
        {"show running-config interface e", kHead, "ethernet1/1", kDeny},
        {"show running-config interface e *", kHead, "ethernet1/1", kPermit},
        {"show running-config interfacesss ab", "show running-config interfacesss ", "a", kPermit},
        {"show running-config interfacesss a", "show running-config interfacesss ", "ab", kDeny},
        {"show-running-config-interface-ethernet1", "", "show-running-config-interface-ethernet", kPermit},
        {"show-running-config-interface-etherneX", "", "show-running-config-interface-ethernet", kDeny},
    };
    expect_cases(cases);
}

// First words that open with "co" and are no configure form ("copy", "commit", "console"),
// then an abbreviated second word: online help reads the pattern's word on, a full check
// needs the command's word to begin with it. "con" and "conf" are configure forms.
TEST_F(FastRoadEdges, FirstWordsOpeningLikeConfigureInHelpAndFullChecks)
{
    const std::vector<Case> cases = {
        {"copy running-config startup-config", "copy run ", "startup-config", kPermit},
        {"copy running-config startup-config", "copy ", "running-config", kPermit},
        {"copy running-config startup-config", "copy ", "run", kPermit},
        {"copy running-config startup-config", "co", "copy", kPermit},
        {"copy running-config startup-config", "copy run ", "bootflash:", kDeny},
        {"copy running-config startup-config", "copy start ", "running-config", kDeny},
        {"commit confirmed", "commit ", "conf", kPermit},
        {"console speed 9600", "console ", "sp", kPermit},
        {"console speed 9600", "console ", "length", kDeny},
        {"copy running-config startup-config", "copy run startup-config", nullptr, kDeny},
        {"copy running-config startup-config", "copy running-config startup-config", nullptr, kPermit},
        {"copy run startup-config", "copy running-config startup-config", nullptr, kPermit},
        {"copy run startup-config", "copy rux startup-config", nullptr, kDeny},
        {"commit conf", "commit confirmed", nullptr, kPermit},
        {"commit confirmed", "commit conf", nullptr, kDeny},
        {"console sp 9600", "console speed 9600", nullptr, kPermit},
        {"cop running-config", "copy running-config", nullptr, kPermit},
        {"copy running-config", "cop running-config", nullptr, kDeny},
    };
    expect_cases(cases);
}

// A first step of more words than the cut reads ahead (16), and a command of more steps
// than an element list holds.
TEST_F(FastRoadEdges, StepsAndWordsBeyondWhatTheCutKeeps)
{
    std::string words16 = "show";
    for (int k = 1; k < 16; ++k)
        words16 += " w" + std::to_string(k);
    const std::string words17 = words16 + " w16";
    const std::vector<Case> cases = {
        {words17, words17, nullptr, kPermit},
        {words16, words17, nullptr, kDeny},
        {words16 + " *", words17, nullptr, kPermit},
        {words16 + " w1", words17, nullptr, kPermit},
        {words16 + " w17", words17, nullptr, kDeny},
        {words17 + " w17", words17, nullptr, kDeny},
        {words16 + " w16x", words17, nullptr, kDeny},
        {words17, words16 + " ", "w16", kPermit},
        {words17, words16 + " ", "w1", kPermit},
        {words17, words16 + " ", "w2", kDeny},
    };
    expect_cases(cases);
}

}  // namespace
}  // namespace decision_test
