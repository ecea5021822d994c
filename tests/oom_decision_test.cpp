// Out-of-memory sweep of the permission decision: the command check and the interface
// pre-verification copy the command's scopes and gather the roles' scopes, and every one of
// those allocations may fail. A check that ran short of memory never permits, gives the
// reason of the code it returns, and leaves both scratch tables empty.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "decision_fixture.hpp"
#include "oom_sweep_fixture.hpp"

using namespace decision_test;
using oom::Operation;
using oom::Point;
namespace msg = oom::msg;

namespace {

// The output of a run in which allocations failed: one or more of the scope copies' messages.
bool only_scope_messages(std::string out)
{
    if (out.empty())
        return false;
    while (!out.empty()) {
        if (out.rfind(msg::kIntf, 0) == 0)
            out.erase(0, msg::kIntf.size());
        else if (out.rfind(msg::kVrf, 0) == 0)
            out.erase(0, msg::kVrf.size());
        else
            return false;
    }
    return true;
}

std::string reason_of(int code)
{
    switch (code) {
    case CLI_PERM_INTF: return "Interface permission denied";
    case CLI_PERM_VRF: return "VRF permission denied";
    default: return "?";
    }
}

struct CheckState {
    std::unique_ptr<CmdScope> scope;
    std::unique_ptr<Cmd> cmd;
    int result = 0;
};

class OomDecision : public DecisionTest {
protected:
    void SetUp() override
    {
        DecisionTest::SetUp();
        role_platform_info_bitmask = 3;
        // Role 10 holds the command's port and VRF; role 20 holds neither, so a check that
        // lost part of role 10's scopes cannot be rescued by it.
        role_entry_t *wide = add_role(10);
        permit_all(wide);
        restrict_intfs(wide->attr, {{eth(1), eth(10)}, {eth(30), eth(31)}});
        restrict_vrfs(wide->attr, {"red", "green"});
        role_entry_t *other = add_role(20);
        permit_all(other);
        restrict_intfs(other->attr, {{eth(20), eth(25)}});
        restrict_vrfs(other->attr, {"blue"});
    }
    void TearDown() override
    {
        cli_alloc_reset();
        DecisionTest::TearDown();
    }

    // The command names the port and VRF red (or only the port).
    static void name_scopes(CheckState &s, uint32_t port, bool with_vrf)
    {
        s.scope = std::make_unique<CmdScope>();
        s.scope->intf(port);
        if (with_vrf)
            s.scope->vrf("red");
        s.cmd = std::make_unique<Cmd>(config_cmd({"interface ethernet1/3"}, "shutdown"));
        s.cmd->scope(*s.scope);
    }

    static void expect_refused(const CheckState &s, const Point &p)
    {
        EXPECT_NE(s.result, CLI_PERM_PERMIT);
        EXPECT_TRUE(s.result == CLI_PERM_INTF || s.result == CLI_PERM_VRF) << s.result;
        EXPECT_EQ(s.cmd->reason(), reason_of(s.result));
        EXPECT_TRUE(only_scope_messages(p.out)) << p.out;
    }
};

}  // namespace

TEST_F(OomDecision, ACheckShortOfMemoryNeverPermitsMore)
{
    std::vector<Operation<CheckState>> ops;
    // Role 10 permits at once: every allocation of the check is needed for the permit, so
    // any failure refuses.
    for (bool with_vrf : {true, false}) {
        ops.push_back({with_vrf ? "check_user_permission naming a port and a VRF"
                                : "check_user_permission naming a port",
                       [with_vrf](CheckState &s) { name_scopes(s, eth(3), with_vrf); },
                       [](CheckState &s) { s.result = s.cmd->check(); },
                       [](CheckState &s, const Point &p) {
                           EXPECT_TRUE(is_empty_table(cmd_attr_info));
                           EXPECT_TRUE(is_empty_table(user_attr_perm));
                           if (!p.failed()) {
                               EXPECT_EQ(s.result, CLI_PERM_PERMIT);
                               EXPECT_EQ(p.out, "");
                               return;
                           }
                           expect_refused(s, p);
                           // The first allocation is the copy of the command's port.
                           if (p.n == 1) {
                               const bool vrf_lost = p.every_after && (s.scope->t.attr_type & ATTR_VRF) != 0;
                               EXPECT_EQ(s.result, vrf_lost ? CLI_PERM_VRF : CLI_PERM_INTF);
                           }
                       }});
    }
    // A port that no role holds is refused with or without memory.
    ops.push_back({"check_user_permission naming a port outside every role",
                   [](CheckState &s) { name_scopes(s, eth(40), true); },
                   [](CheckState &s) { s.result = s.cmd->check(); },
                   [](CheckState &s, const Point &p) {
                       EXPECT_TRUE(is_empty_table(cmd_attr_info));
                       EXPECT_TRUE(is_empty_table(user_attr_perm));
                       EXPECT_NE(s.result, CLI_PERM_PERMIT);
                       if (p.failed())
                           expect_refused(s, p);
                       else
                           EXPECT_TRUE(s.result == CLI_PERM_INTF || s.result == CLI_PERM_VRF) << s.result;
                   }});
    // The pre-verification gathers the ports of every role until one refuses: allocation 1
    // copies the command's port, 2 takes in role 10's ports, 3 role 20's. Losing role 20's
    // ports loses nothing that port 3 needs.
    for (uint32_t port : {3u, 40u}) {
        ops.push_back({"check_user_permission_pre_verify of port " + std::to_string(port),
                       [port](CheckState &s) { name_scopes(s, eth(static_cast<uint16_t>(port)), false); },
                       [](CheckState &s) { s.result = s.cmd->pre_verify(); },
                       [port](CheckState &s, const Point &p) {
                           EXPECT_TRUE(is_empty_table(cmd_attr_info));
                           EXPECT_TRUE(is_empty_table(user_attr_perm));
                           if (!p.failed()) {
                               // Port 40 is refused at role 10, so role 20 is never gathered.
                               EXPECT_EQ(p.requests, port == 3 ? 3u : 2u);
                           }
                           const bool permitted = port == 3 && (!p.failed() || p.n == 3);
                           EXPECT_EQ(s.result, permitted ? CLI_PERM_PERMIT : CLI_PERM_INTF);
                           EXPECT_EQ(s.cmd->reason(), permitted ? "" : "Interface permission denied");
                           EXPECT_EQ(p.out, p.failed() ? std::string(msg::kIntf) : "");
                       }});
    }
    oom::sweep_all("permission decision", ops);
}

// The everyday checks allocate nothing: commands without scopes and help entries.
TEST_F(OomDecision, ChecksWithoutScopesAllocateNothing)
{
    Cmd plain = exec_cmd("show clock");
    Cmd help = exec_cmd("show clock");
    help.help = "clock";
    cli_alloc_reset();
    EXPECT_EQ(plain.check(), CLI_PERM_PERMIT);
    cli_role_parse_info_t info = help.info();
    check_help_entry_permission(&info);
    EXPECT_EQ(cli_alloc_count(), 0u);
}
