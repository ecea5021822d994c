// cli-policy test --coverage: the rules that decided a case, read from the library's trace of
// each check, and those that never did, per role.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "cli_common.hpp"
#include "coverage.hpp"

namespace policy {
namespace {

// Rules 30 and 20 of ops both match "show ip route", which shows which of the two decides. No user
// holds the role spare, so its rule must turn up with a count of zero.
const char kConfig[] = "role name ops\n"
                       "  rule 30 permit command show ip *\n"
                       "  rule 20 deny command show ip route\n"
                       "  rule 10 permit read\n"
                       "role name noc\n"
                       "  rule 20 deny command config t ; interface * ; shutdown\n"
                       "  rule 10 permit config feature interface\n"
                       "role name spare\n"
                       "  rule 10 permit read-write\n"
                       "username alice role ops\n"
                       "username alice role noc\n"
                       "username bob role network-admin\n";

TEST(ToolCoverage, CountsTheRuleThatGaveEachRolesVerdict)
{
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char dir[] = "/tmp/tool-coverage-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string conf = std::string(dir) + "/site.conf";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before compile_config reads it.
    std::ofstream(conf) << kConfig;
    StoreImage image;
    ASSERT_TRUE(compile_config(conf, image));
    const std::string store = std::string(dir) + "/store";
    std::string error;
    ASSERT_TRUE(write_store(store, image, error)) << error;

    CoverageTally tally;
    // The tally loads the same store the sessions run against, so it knows all the rules before
    // any case is counted. Rules that never decide can only be listed because of this.
    ASSERT_TRUE(tally.load(store, error)) << error;
    TextError err;
    const ModePath exec;
    const ModePath in_interface = *parse_mode_path("config t ; interface ethernet1/1", err);
    // Counting is per role, so one request can add to several roles or to none. For "shutdown" no
    // rule of ops matches and only noc 20 is counted. "show ip route" goes to ops 30, because the
    // higher number is tried first, and rule 20 stays at zero.
    const std::vector<Request> alice = {
        command_request(exec, "show ip bgp summary", {}, {}, true),      // ops rule 30
        command_request(exec, "show ip route", {}, {}, true),            // ops rule 30 again (20 never)
        command_request(exec, "show version", {}, {}, true),             // ops rule 10
        command_request(in_interface, "shutdown", {}, {}, true),         // both roles refuse: ops none, noc 20
        command_request(in_interface, "description x", {}, {}, true),    // noc rule 10
    };
    const SessionResult a = run_session(store, "alice", alice, false);
    ASSERT_TRUE(a.started) << a.failure;
    for (const Reply &r : a.replies)
        tally.count(r.explanation);
    tally.held(a.roles);
    // A user whose static role decides: no rule is counted.
    const SessionResult b = run_session(store, "bob", {command_request(exec, "show version", {}, {}, true)}, false);
    ASSERT_TRUE(b.started) << b.failure;
    // The verdict comes from network-admin and not from a configured rule, so counting this
    // explanation must leave the totals unchanged.
    tally.count(b.replies[0].explanation);
    tally.held(b.roles);

    const std::vector<RoleTally> roles = tally.result();
    std::vector<std::string> got;
    for (const RoleTally &r : roles)
        for (const RuleTally &t : r.rules)
            got.push_back(r.name + " " + std::to_string(t.id) + ": " + std::to_string(t.cases));
    // Rules are listed from the highest number down within each role, zeros included. Four of the
    // six rows are above zero, which is the "4 of 6" expected in the text and JSON forms below.
    EXPECT_EQ(got, (std::vector<std::string>{"ops 30: 2", "ops 20: 0", "ops 10: 1", "noc 20: 1", "noc 10: 1",
                                             "spare 10: 0"}));
    const std::string text = coverage_text(roles);
    EXPECT_NE(text.find("coverage of role ops (id 10001): 2 of 3 rules decided a case\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  never       rule 20 deny command show ip route\n"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("coverage: 4 of 6 rules decided a case\n")) << text;
    const std::string json = coverage_json(roles);
    EXPECT_TRUE(json.ends_with("],\"decided\":4,\"rules\":6}")) << json;
    EXPECT_NE(json.find("{\"rule\":30,\"text\":\"rule 30 permit command show ip *\",\"cases\":2}"), std::string::npos) << json;
    // The configuration file and the store both lie in this directory, so one recursive delete
    // removes everything the test wrote.
    std::system(("rm -rf '" + std::string(dir) + "'").c_str());
}

} // namespace
} // namespace policy
