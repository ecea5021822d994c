// cli-policy end to end: the binary run on the example site configuration, its decisions,
// explanations, listings and errors checked from its output.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "emulator.hpp"

namespace {

#ifdef CLI_POLICY_BIN
const std::string kTool = CLI_POLICY_BIN;
const std::string kConf = std::string(CLI_EXAMPLES_DIR) + "/site.conf";
const std::string kPolicy = std::string(CLI_EXAMPLES_DIR) + "/site.policy";
#endif

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class ToolCli : public testing::Test {
protected:
    void SetUp() override
    {
#ifndef CLI_POLICY_BIN
        GTEST_SKIP() << "cli-policy is not built";
#else
        char dir[] = "/tmp/tool-cli-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        dir_ = dir;
        store_ = dir_ + "/store";
        const Outcome r = run({"compile", kConf, "--store", store_});
        ASSERT_EQ(r.status, 0) << r.err;
#endif
    }
    void TearDown() override
    {
        if (!dir_.empty())
            std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    // Runs the tool with the arguments; stdin_text, when given, is its standard input.
    Outcome run(const std::vector<std::string> &args, const std::string &stdin_text = "")
    {
        Outcome result;
#ifdef CLI_POLICY_BIN
        const std::string out = dir_ + "/out", err = dir_ + "/err", in = dir_ + "/in";
        std::ofstream(in, std::ios::binary) << stdin_text;
        const pid_t pid = ::fork();
        if (pid == 0) {
            int i = ::open(in.c_str(), O_RDONLY);
            int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(i, 0);
            ::dup2(o, 1);
            ::dup2(e, 2);
            const std::vector<std::string> command = cli_test::program_command(kTool, args);
            std::vector<char *> argv;
            for (const std::string &a : command)
                argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            ::unsetenv("CLI_ROLE_STORE");
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = slurp(out);
        result.err = slurp(err);
#else
        (void)args;
        (void)stdin_text;
#endif
        return result;
    }

    std::string write(const std::string &name, const std::string &text)
    {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::string dir_;
    std::string store_;
};

#ifdef CLI_POLICY_BIN

TEST_F(ToolCli, TheExamplePolicyPassesLineByLine)
{
    const Outcome r = run({"test", "--store", store_, kPolicy});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("FAIL"), std::string::npos) << r.out;
    // Each decision is printed, with its reason text when refused, and the summary comes last.
    EXPECT_NE(r.out.find("site.policy:15  deny      alice: [config t ; interface ethernet1/1] shutdown -- "
                         "Permission denied for the role\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("interface alice: [config t ; interface ethernet1/30] description uplink -- Interface "
                         "permission denied\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("vsan      bob: [config t ; vsan database] vsan 30 interface fc1/3 -- VSAN permission denied\n"),
              std::string::npos);
    const size_t summary = r.out.rfind("policy: ");
    ASSERT_NE(summary, std::string::npos);
    EXPECT_EQ(r.out.substr(summary), "policy: 63 passed, 0 failed\n");
}

TEST_F(ToolCli, AWrongExpectationFailsWithAMismatchLine)
{
    const std::string policy = write("wrong.policy", "alice permit show ip bgp summary\n"
                                                     "alice permit [config t ; interface ethernet1/1] shutdown\n"
                                                     "carol deny show running-config\n");
    const Outcome r = run({"test", "--store", store_, policy});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("FAIL  " + policy + ":2  deny      alice: [config t ; interface ethernet1/1] shutdown -- "
                                             "Permission denied for the role (expected permit)\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("policy: 2 passed, 1 failed\n"), std::string::npos) << r.out;

    const Outcome only = run({"test", "--store", store_, "--failures-only", policy});
    EXPECT_EQ(only.status, 1);
    EXPECT_EQ(only.out.find("ok  "), std::string::npos) << only.out;
}

TEST_F(ToolCli, CheckPrintsDecisionsAndExplains)
{
    const Outcome r = run({"check", "--store", store_, "--user", "alice", "--explain", "show ip bgp summary", "reload"});
    EXPECT_EQ(r.status, 1) << r.err; // reload is refused
    EXPECT_NE(r.out.find("permit    alice: show ip bgp summary\n    why: permitted by role netops (id 10001), rule 50 "
                         "[rule 50 permit read-write feature router-bgp]\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("deny      alice: reload -- Permission denied for the role\n    why: admin-only command"),
              std::string::npos)
        << r.out;

    const Outcome mode = run({"check", "--config", kConf, "--user", "frank", "--mode", "config t ; interface ethernet1/30",
                          "--explain", "shutdown"});
    EXPECT_EQ(mode.status, 0) << mode.err;
    EXPECT_NE(mode.out.find("why: permitted by role edge (id 10002), rule 20 [rule 20 permit config feature interface]"),
              std::string::npos)
        << mode.out;

    // A VSAN-restricted role configures only Fibre Channel ports: the trace says which check refused.
    const Outcome san = run({"check", "--store", store_, "--user", "bob", "--mode", "config t ; interface ethernet1/5",
                             "--explain", "shutdown"});
    EXPECT_NE(san.out.find("interface bob: [config t ; interface ethernet1/5] shutdown -- Interface permission denied\n"
                           "    why: role storage (id 10003) permits it by rule 20 [rule 20 permit config feature "
                           "interface], but that role is restricted to some VSANs"),
              std::string::npos)
        << san.out;
}

TEST_F(ToolCli, CheckJsonAndCommandsFromStandardInput)
{
    const Outcome r = run({"check", "--store", store_, "--user", "bob", "--mode", "config t ; vsan database", "--json",
                       "--explain"},
                      "vsan 15 interface fc1/3\nvsan 30 interface fc1/3\n");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out.front(), '[');
    EXPECT_NE(r.out.find("\"command\":\"vsan 15 interface fc1/3\",\"fq_cmd\":\"ex | conf | vsan database | vsan 15 "
                         "interface fc1/3\",\"chmode\":false,\"mask\":\"0x0100f2b6\",\"code\":1,\"decision\":\"permit\""),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"code\":8,\"decision\":\"vsan\",\"reason\":\"VSAN permission denied\""), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"decided_by\":{\"role\":\"storage\",\"role_id\":10003,\"verdict\":\"permit\",\"rule_id\":30"),
              std::string::npos)
        << r.out;
}

TEST_F(ToolCli, MaskOverrideAndModeErrors)
{
    Outcome r = run({"check", "--store", store_, "--user", "erin", "--mask", "0x01000026", "show version"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("show version -- command not valid on active supervisor"), std::string::npos) << r.out;

    r = run({"check", "--store", store_, "--user", "erin", "--mode", "interface ethernet1/1", "shutdown"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--mode: a mode path begins with a configure command"), std::string::npos) << r.err;
}

TEST_F(ToolCli, HelpFiltersEntries)
{
    const Outcome r = run({"help", "--store", store_, "--user", "carol", "show ", "running-config", "interface"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  hidden  running-config           deny\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  shown   interface"), std::string::npos) << r.out;

    const Outcome json = run({"help", "--store", store_, "--user", "bob", "--mode", "config t ; interface fc1/1", "--json",
                          "sh"});
    EXPECT_NE(json.out.find("\"entry\":\"shutdown\",\"shown\":true"), std::string::npos) << json.out;
}

TEST_F(ToolCli, ShowListsRolesGroupsAndFeatureGrades)
{
    Outcome r = run({"show", "roles", "--store", store_, "--role", "netops"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Role: netops\n  Description: Network operations"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  Permitted vlans: 1-100,200\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  Permitted vrfs: red,blue\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Role: edge"), std::string::npos);

    r = run({"show", "roles", "--store", store_, "--format", "ruk", "--role", "storage"});
    EXPECT_NE(r.out.find("  Permitted vsans: 10-20\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  20      permit  config          interface       \n"), std::string::npos) << r.out;

    r = run({"show", "groups", "--store", store_});
    EXPECT_NE(r.out.find("component group: L2\n  vlan\n  spanning-tree\n  interface\n"), std::string::npos) << r.out;

    r = run({"show", "features", "--store", store_, "--user", "alice", "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("{\"feature\":\"router-bgp\",\"grade\":3,\"access\":\"read-write\"}"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("{\"feature\":\"aaa\",\"grade\":1,\"access\":\"none\"}"), std::string::npos);
    r = run({"show", "features", "--store", store_, "--user", "dave"});
    EXPECT_NE(r.out.find("  aaa                      read "), std::string::npos) << r.out; // network-operator
}

TEST_F(ToolCli, ABadConfigurationWritesNothing)
{
    const std::string conf = write("bad.conf", "role name r\n  rule 10 permit read-write feature nosuch\n"
                                               "username u role r\n");
    const std::string store = dir_ + "/never";
    const Outcome r = run({"compile", conf, "--store", store});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(conf + ":2:37: error: unknown feature 'nosuch'"), std::string::npos) << r.err;
    struct stat st;
    EXPECT_NE(::stat(store.c_str(), &st), 0) << "the store must not be created";

    // Over an existing store, a bad configuration leaves every file as it was.
    const std::string before = slurp(store_ + "/roles.msg") + slurp(store_ + "/users");
    EXPECT_EQ(run({"compile", conf, "--store", store_}).status, 2);
    EXPECT_EQ(slurp(store_ + "/roles.msg") + slurp(store_ + "/users"), before);

    const Outcome check = run({"check", "--config", conf, "--user", "u", "show version"});
    EXPECT_EQ(check.status, 2);
}

TEST_F(ToolCli, APolicyFileErrorIsNamedAndNothingRuns)
{
    const std::string policy = write("bad.policy", "alice permit show version\nalice allow show version\n"
                                                   "bob deny [interface x] shutdown\n");
    const Outcome r = run({"test", "--store", store_, policy});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(policy + ":2:7: error: expected a decision"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(policy + ":3:11: error: a mode path begins with a configure command"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find("policy:"), std::string::npos);
}

TEST_F(ToolCli, AFailedSessionSetUpIsReported)
{
    // A role list that the library refuses: the set-up fails and the forced-mode prompt, with
    // no answer on standard input, ends the session.
    std::ofstream(store_ + "/roles.msg", std::ios::binary) << std::string(200, '\x7f');
    const Outcome r = run({"check", "--store", store_, "--user", "alice", "show version"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("session set-up for user 'alice' failed"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Press F and hit <Enter> to start shell in Forced mode."), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST_F(ToolCli, TestJson)
{
    const std::string policy = write("one.policy", "dave permit show version\ndave permit show running-config\n");
    const Outcome r = run({"test", "--store", store_, "--json", policy});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\"line\":2,\"expected\":\"permit\",\"ok\":false}"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"passed\":1,\"failed\":1}"), std::string::npos) << r.out;
}

TEST_F(ToolCli, UsageAndUnknownCommands)
{
    for (const char *sub : {"compile", "check", "help", "show", "test"}) {
        const Outcome r = run({sub, "--help"});
        EXPECT_EQ(r.status, 0) << sub;
        EXPECT_EQ(r.out.rfind("usage: cli-policy " + std::string(sub), 0), 0u) << r.out;
    }
    EXPECT_EQ(run({"frobnicate"}).status, 2);
    EXPECT_EQ(run({"check", "--store", store_, "--bogus"}).status, 2);
}

#endif

} // namespace
