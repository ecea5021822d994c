// cli-policy end to end: the binary run on the example site configuration, its decisions,
// explanations, listings and errors checked from its output.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "config_parser.hpp"
#include "store_writer.hpp"
#include "emulator.hpp"

namespace {

#ifdef CLI_POLICY_BIN
// Runs the built cli-policy binary as a child process and checks its exit status, standard output
// and standard error. Before each test the fixture makes a fresh temporary directory and compiles
// the example site configuration into a store there; a test then hands that store, or a
// configuration file directly, to the subcommands. In these tests the tool exits with 0 when the
// request succeeds and nothing is refused or mismatched, with 1 when a decision is a refusal or an
// expectation fails, and with 2 when the input itself is in error. The expected texts depend on
// the example files, so a change to their roles, users or policy lines has to be carried over
// here.
const std::string kTool = CLI_POLICY_BIN;
const std::string kConf = std::string(CLI_EXAMPLES_DIR) + "/site.conf";
const std::string kPolicy = std::string(CLI_EXAMPLES_DIR) + "/site.policy";
const std::string kCampusConf = std::string(CLI_EXAMPLES_DIR) + "/campus.conf";
const std::string kCampusPolicy = std::string(CLI_EXAMPLES_DIR) + "/campus.policy";
#endif

struct Outcome {
    // An exited process reports 0 to 255, so -1 cannot be mistaken for a status the tool returned.
    int status = -1;
    std::string out;
    std::string err;
};

std::string slurp(const std::string &path)
{
    // A file that cannot be opened yields an empty string, not an error, so a missing output file
    // reads like one with nothing in it.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test its own directory and store. The directory has to exist before run() or write()
// is called, because both build their paths from dir_.
class ToolCli : public testing::Test {
protected:
    void SetUp() override
    {
#ifndef CLI_POLICY_BIN
        GTEST_SKIP() << "cli-policy is not built";
#else
        char dir[] = "/tmp/tool-cli-XXXXXX";
        // mkdtemp writes the chosen name over the X characters, so the template must be a writable
        // array and not a string constant. If it fails, the assertion leaves SetUp with dir_ still
        // empty.
        ASSERT_NE(::mkdtemp(dir), nullptr);
        dir_ = dir;
        store_ = dir_ + "/store";
        // The store is made by the tool itself, so a fault in compile shows up here, and
        // googletest then skips the test body but still calls TearDown.
        const Outcome r = run({"compile", kConf, "--store", store_});
        ASSERT_EQ(r.status, 0) << r.err;
#endif
    }
    void TearDown() override
    {
        // An empty dir_ means that no directory was made, and there is nothing to remove.
        if (!dir_.empty())
            std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    // Runs the tool with the arguments; stdin_text, when given, is its standard input.
    Outcome run(const std::vector<std::string> &args, const std::string &stdin_text = "")
    {
        Outcome result;
#ifdef CLI_POLICY_BIN
        // The same three files serve each call within a test. That works because calls run one
        // after another and their contents are copied into the Outcome before run() returns.
        const std::string out = dir_ + "/out", err = dir_ + "/err", in = dir_ + "/in";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the fork. With no stdin_text the file is empty, so a command that reads
        // its input meets the end at once and does not wait for a terminal.
        std::ofstream(in, std::ios::binary) << stdin_text;
        const pid_t pid = ::fork();
        // The child only redirects its three standard streams and starts the tool. If execv
        // returns, it leaves through _exit with 127, so the copy of the test program never goes on
        // to run tests or flush the parent's buffers a second time.
        if (pid == 0) {
            int i = ::open(in.c_str(), O_RDONLY);
            // O_TRUNC drops what an earlier run in the same test left, so a short output is never
            // followed by the tail of a longer one.
            int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(i, 0);
            ::dup2(o, 1);
            ::dup2(e, 2);
            // argv holds pointers into these strings, so command has to stay alive and unchanged
            // until execv.
            const std::vector<std::string> command = cli_test::program_command(kTool, args);
            std::vector<char *> argv;
            for (const std::string &a : command)
                argv.push_back(const_cast<char *>(a.c_str()));
            // execv finds the end of the argument list by this null pointer.
            argv.push_back(nullptr);
            ::unsetenv("CLI_ROLE_STORE");
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The exit code is only meaningful after a normal exit; a child ended by a signal gives
        // -1, which fails the checks for 0, 1 or 2.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = slurp(out);
        result.err = slurp(err);
#else
        (void)args;
        (void)stdin_text;
#endif
        return result;
    }

    // Writes a file into the test's directory, replacing one of the same name, and returns its
    // full path. Tests build expected messages from that path because the tool prefixes its errors
    // with it.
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
    // The status covers the whole file: 0 needs each policy line to come out as it states.
    const Outcome r = run({"test", "--store", store_, kPolicy});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("FAIL"), std::string::npos) << r.out;
    // Each decision is printed, with its reason text when refused, and the summary comes last.
    EXPECT_NE(r.out.find("site.policy:15  deny      alice: [config t ; interface ethernet1/1] shutdown -- "
                         "Permission denied for the role\n"),
              std::string::npos)
        << r.out;
    // The first column names the kind of refusal and is padded to ten characters, which is why
    // interface is followed by one blank and vsan by six.
    EXPECT_NE(r.out.find("interface alice: [config t ; interface ethernet1/30] description uplink -- Interface "
                         "permission denied\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("vsan      bob: [config t ; vsan database] vsan 30 interface fc1/3 -- VSAN permission denied\n"),
              std::string::npos);
    // The trailing blank in the search text keeps positions such as site.policy:15 from matching.
    // Searching from the end and comparing the whole remainder also proves that nothing is printed
    // after the summary.
    const size_t summary = r.out.rfind("policy: ");
    ASSERT_NE(summary, std::string::npos);
    // The number follows the count of expectations in site.policy, so adding a line there changes
    // it.
    EXPECT_EQ(r.out.substr(summary), "policy: 63 passed, 0 failed\n");
}

TEST_F(ToolCli, AWrongExpectationFailsWithAMismatchLine)
{
    const std::string policy = write("wrong.policy", "alice permit show ip bgp summary\n"
                                                     "alice permit [config t ; interface ethernet1/1] shutdown\n"
                                                     "carol deny show running-config\n");
    const Outcome r = run({"test", "--store", store_, policy});
    EXPECT_EQ(r.status, 1);
    // A mismatch line shows the decision actually taken in the first column and the stated one in
    // brackets at the end.
    EXPECT_NE(r.out.find("FAIL  " + policy + ":2  deny      alice: [config t ; interface ethernet1/1] shutdown -- "
                                             "Permission denied for the role (expected permit)\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("policy: 2 passed, 1 failed\n"), std::string::npos) << r.out;

    // The option only thins the listing: matching lines disappear while the failure still sets the
    // status to 1.
    const Outcome only = run({"test", "--store", store_, "--failures-only", policy});
    EXPECT_EQ(only.status, 1);
    EXPECT_EQ(only.out.find("ok  "), std::string::npos) << only.out;
}

TEST_F(ToolCli, CheckPrintsDecisionsAndExplains)
{
    // One refused command is enough for status 1, even though the other command of the same call
    // is permitted.
    const Outcome r = run({"check", "--store", store_, "--user", "alice", "--explain", "show ip bgp summary", "reload"});
    EXPECT_EQ(r.status, 1) << r.err; // reload is refused
    EXPECT_NE(r.out.find("permit    alice: show ip bgp summary\n    why: permitted by role netops (id 10001), rule 50 "
                         "[rule 50 permit read-write feature router-bgp]\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("deny      alice: reload -- Permission denied for the role\n    why: admin-only command"),
              std::string::npos)
        << r.out;

    // Here --config takes the place of the compiled store. frank holds both netops and edge:
    // netops denies shutdown under an interface by its rule 60, yet rule 20 of edge permits it, so
    // a deny in one role does not stop a permit from another.
    const Outcome mode = run({"check", "--config", kConf, "--user", "frank", "--mode", "config t ; interface ethernet1/30",
                          "--explain", "shutdown"});
    EXPECT_EQ(mode.status, 0) << mode.err;
    EXPECT_NE(mode.out.find("why: permitted by role edge (id 10002), rule 20 [rule 20 permit config feature interface]"),
              std::string::npos)
        << mode.out;

    // A VSAN-restricted role configures only Fibre Channel ports: the trace says which check refused.
    const Outcome san = run({"check", "--store", store_, "--user", "bob", "--mode", "config t ; interface ethernet1/5",
                             "--explain", "shutdown"});
    // The rule permits the command and the scope check refuses it afterwards, so the explanation
    // has to name both, or a reader would look for a missing rule.
    EXPECT_NE(san.out.find("interface bob: [config t ; interface ethernet1/5] shutdown -- Interface permission denied\n"
                           "    why: role storage (id 10003) permits it by rule 20 [rule 20 permit config feature "
                           "interface], but that role is restricted to some VSANs"),
              std::string::npos)
        << san.out;
}

TEST_F(ToolCli, CheckJsonAndCommandsFromStandardInput)
{
    // With no command among the arguments, commands are read from standard input, one to a line.
    // bob's role permits the VSANs 10-20, so 15 is permitted and 30 is refused, and the single
    // refusal makes the status 1.
    const Outcome r = run({"check", "--store", store_, "--user", "bob", "--mode", "config t ; vsan database", "--json",
                       "--explain"},
                      "vsan 15 interface fc1/3\nvsan 30 interface fc1/3\n");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out.front(), '[');
    // fq_cmd is the printable form of the fully qualified command, with a bar between steps. The
    // key order is part of the expectation because the text is matched as one run.
    EXPECT_NE(r.out.find("\"command\":\"vsan 15 interface fc1/3\",\"fq_cmd\":\"ex | conf | vsan database | vsan 15 "
                         "interface fc1/3\",\"chmode\":false,\"mask\":\"0x0100f2b6\",\"code\":1,\"decision\":\"permit\""),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"code\":8,\"decision\":\"vsan\",\"reason\":\"VSAN permission denied\""), std::string::npos)
        << r.out;
    // Rule 30 of storage is the one that permits the san feature group.
    EXPECT_NE(r.out.find("\"decided_by\":{\"role\":\"storage\",\"role_id\":10003,\"verdict\":\"permit\",\"rule_id\":30"),
              std::string::npos)
        << r.out;
}

TEST_F(ToolCli, MaskOverrideAndModeErrors)
{
    // The mask given replaces the one the command model would work out. 0x01000026 lacks the bits
    // 0xc000 that the mask 0x0100f2b6 in the JSON test carries, and the command is refused as not
    // valid on the active supervisor. That is a decision, so the status is 1.
    Outcome r = run({"check", "--store", store_, "--user", "erin", "--mask", "0x01000026", "show version"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("show version -- command not valid on active supervisor"), std::string::npos) << r.out;

    // A path that does not start with configure is an error of the call and not a refusal, hence 2
    // instead of 1.
    r = run({"check", "--store", store_, "--user", "erin", "--mode", "interface ethernet1/1", "shutdown"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--mode: a mode path begins with a configure command"), std::string::npos) << r.err;
}

TEST_F(ToolCli, HelpFiltersEntries)
{
    // The first word is the line typed so far, and its trailing blank says that a new word begins.
    // Each following entry is joined to it and judged as a command, so running-config becomes show
    // running-config. Hidden entries do not make the call fail: the status stays 0.
    const Outcome r = run({"help", "--store", store_, "--user", "carol", "show ", "running-config", "interface"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  hidden  running-config           deny      judged 'show running-config'\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("  shown   interface"), std::string::npos) << r.out;

    // No entries are listed, so the tool offers its own for the partial word. The merged text is
    // shutdown because the entry replaces the typed sh and is not appended to it.
    const Outcome json = run({"help", "--store", store_, "--user", "bob", "--mode", "config t ; interface fc1/1", "--json",
                          "sh"});
    EXPECT_NE(json.out.find("\"entry\":\"shutdown\",\"merged\":\"shutdown\",\"shown\":true"), std::string::npos)
        << json.out;
}

TEST_F(ToolCli, ShowListsRolesGroupsAndFeatureGrades)
{
    // With --role the listing is cut down to one role, which the missing edge role confirms.
    Outcome r = run({"show", "roles", "--store", store_, "--role", "netops"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Role: netops\n  Description: Network operations"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  Permitted vlans: 1-100,200\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  Permitted vrfs: red,blue\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Role: edge"), std::string::npos);

    r = run({"show", "roles", "--store", store_, "--format", "ruk", "--role", "storage"});
    EXPECT_NE(r.out.find("  Permitted vsans: 10-20\n"), std::string::npos) << r.out;
    // The last column is padded to 16 characters too, so the blanks before the line end are part
    // of the expected text.
    EXPECT_NE(r.out.find("  20      permit  config          interface       \n"), std::string::npos) << r.out;

    r = run({"show", "groups", "--store", store_});
    EXPECT_NE(r.out.find("component group: L2\n  vlan\n  spanning-tree\n  interface\n"), std::string::npos) << r.out;

    // The feature listing is graded for one user. Grade 3 stands beside read-write and grade 1
    // beside none, so the number and the word are checked together.
    r = run({"show", "features", "--store", store_, "--user", "alice", "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("{\"feature\":\"router-bgp\",\"grade\":3,\"access\":\"read-write\"}"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("{\"feature\":\"aaa\",\"grade\":1,\"access\":\"none\"}"), std::string::npos);
    // dave's access comes from a static role and not from configured rules, and the listing must
    // still grade it.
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
    // stat has to fail, since an error in the configuration must be found before the store
    // directory is made.
    struct stat st;
    EXPECT_NE(::stat(store.c_str(), &st), 0) << "the store must not be created";

    // Over an existing store, a bad configuration leaves every file as it was.
    const std::string before = slurp(store_ + "/roles.msg") + slurp(store_ + "/users");
    EXPECT_EQ(run({"compile", conf, "--store", store_}).status, 2);
    EXPECT_EQ(slurp(store_ + "/roles.msg") + slurp(store_ + "/users"), before);

    // check reads the configuration through --config and has to refuse it as well, with no
    // decision status of 0 or 1.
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
    policy::StoreImage image;
    std::string error;
    // The store is first encoded properly from the site configuration, then only the role message
    // is replaced by 200 equal bytes. The other parts stay valid, so the failure can only come
    // from the role list.
    ASSERT_TRUE(policy::encode_store(policy::parse_config_file(kConf).config, kConf, image, error)) << error;
    image.roles_msg.assign(200, 0x7f);
    ASSERT_TRUE(policy::write_store(store_, image, error)) << error;
    const Outcome r = run({"check", "--store", store_, "--user", "alice", "show version"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("session set-up for user 'alice' failed"), std::string::npos) << r.err;
    // The prompt belongs on standard error, which leaves standard output empty for callers that
    // read decisions from it.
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

TEST_F(ToolCli, TheCampusPolicyHoldsTheStatedDecisionRules)
{
    // test accepts a configuration in place of a store, so the store made by SetUp plays no part
    // here.
    const Outcome r = run({"test", "--config", kCampusConf, kCampusPolicy});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("FAIL"), std::string::npos) << r.out;
    // The count follows the number of expectations in campus.policy and has to be changed with it.
    EXPECT_NE(r.out.find("policy: 38 passed, 0 failed\n"), std::string::npos) << r.out;
}

TEST_F(ToolCli, ACommandLineInErrorIsRefusedBeforeAnyCheck)
{
    // The first two commands are in error and the third is correct. Both errors are reported with
    // the position of the command, counted from 1, and the correct one is not decided, which the
    // empty output shows.
    const Outcome r = run({"check", "--store", store_, "--user", "frank", "--mode", "config t", "interface foo1/1",
                           "show s", "interface ethernet1/1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("error: command 1 'interface foo1/1': interface 'foo1/1': unknown interface type 'foo'"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("error: command 2 'show s': ambiguous command word 's'"), std::string::npos) << r.err;

    // The list 1 50 has no comma between its numbers. Guessing at its meaning could judge the
    // wrong VLANs, so the line is an error even though it states a vlan refusal.
    const std::string policy = write("bad.policy", "alice vlan [config t ; interface ethernet1/1] "
                                                   "switchport access vlan 1 50\n");
    const Outcome t = run({"test", "--store", store_, policy});
    EXPECT_EQ(t.status, 2);
    EXPECT_NE(t.err.find(policy + ":1: error: VLAN list '1 50'"), std::string::npos) << t.err;
}

TEST_F(ToolCli, CheckExpandsAbbreviationsAndSkipsCommentLines)
{
    // Of the five input lines only the last two are commands. Empty lines and lines whose first
    // visible character is # or ! are skipped, also when blanks come before it.
    const Outcome r = run({"check", "--store", store_, "--user", "carol", "--explain"},
                          "# the configuration displays\n\n   ! another comment\nshow run\nsh ver\n");
    EXPECT_EQ(r.status, 1) << r.err;
    // The decision line repeats the command as typed; the line below it gives the full form that
    // was judged and lists only the words that changed.
    EXPECT_NE(r.out.find("deny      carol: show run -- Permission denied for the role\n"
                         "    as: show running-config (run -> running-config)\n"
                         "    why: no role permits it"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("permit    carol: sh ver\n    as: show version (sh -> show, ver -> version)\n"),
              std::string::npos)
        << r.out;
    // The word occurs only in the skipped input line, so finding it would mean that line was taken
    // for a command.
    EXPECT_EQ(r.out.find("comment"), std::string::npos) << r.out;

    // In JSON the roles are turned round: command holds the expanded form, and typed keeps what
    // was entered.
    const Outcome json = run({"check", "--store", store_, "--user", "carol", "--json", "show run"});
    EXPECT_NE(json.out.find("\"command\":\"show running-config\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"typed\":\"show run\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"expansions\":[{\"typed\":\"run\",\"full\":\"running-config\"}]"),
              std::string::npos)
        << json.out;
}

TEST_F(ToolCli, AnOperatorRefusedTheConfigurationDisplaysIsExplainedByItsStaticRole)
{
    // One static role gives both outcomes: show version is granted without looking at rules, while
    // the two configuration displays are held back and need a permitting rule, which dave does not
    // have.
    const Outcome r = run({"check", "--store", store_, "--user", "dave", "--explain", "show running-config",
                           "show version"});
    EXPECT_NE(r.out.find("deny      dave: show running-config -- Permission denied for the role\n"
                         "    why: the static role network-operator does not grant show running-config or show "
                         "startup-config to an operator, and no rule permits it"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("why: granted without rules by the static role network-operator"), std::string::npos)
        << r.out;
    // The stage field lets a program tell a refusal that stems from the static role from one made
    // by a rule.
    const Outcome json = run({"check", "--store", store_, "--user", "dave", "--json", "--explain",
                              "show running-config"});
    EXPECT_NE(json.out.find("\"stage\":\"static-role\""), std::string::npos) << json.out;
}

TEST_F(ToolCli, UnlistedUsersAndNamesThatDoNotFitAreErrors)
{
    // A user missing from the users table gives an error and no decision, so a misspelt name
    // cannot pass for a refusal.
    Outcome r = run({"check", "--store", store_, "--user", "zed", "configure terminal"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("the store's users table does not list user 'zed' (give --allow-unlisted"),
              std::string::npos)
        << r.err;
    // --allow-unlisted turns the same case into a warning on standard error, and the command is
    // then decided.
    r = run({"check", "--store", store_, "--user", "zed", "--allow-unlisted", "configure terminal"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("warning: the store's users table does not list 'zed'"), std::string::npos) << r.err;

    // An unlisted user is met only while the lines are being run, so the output already exists and
    // names the line as having no decision. The status is 2, not the 1 of a failed expectation.
    const std::string policy = write("zed.policy", "alice permit show version\nzed permit configure terminal\n");
    r = run({"test", "--store", store_, policy});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("zed: configure terminal -- no decision"), std::string::npos) << r.out;
    EXPECT_EQ(run({"test", "--store", store_, "--allow-unlisted", policy}).status, 0);

    // 128 characters is one more than the longest name accepted, so this tests the limit exactly.
    const std::string long_name(128, 'u');
    r = run({"check", "--store", store_, "--user", long_name, "show version"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("is longer than 127 characters"), std::string::npos) << r.err;
    EXPECT_LT(r.err.size(), 300u) << "the name is quoted bounded";
    // The same limit applies to a name in a policy file, where the error carries the file and
    // line.
    r = run({"test", "--store", store_, write("long.policy", long_name + " permit show version\n")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("long.policy:1: error: user name"), std::string::npos) << r.err;
}

TEST_F(ToolCli, ConfigAndStoreAgreeForAUserThePasswordDatabaseKnows)
{
    if (::geteuid() != 0 || ::getpwnam("nobody") == nullptr)
        GTEST_SKIP() << "needs root and a password-database entry for nobody";
    // Rules are evaluated from the highest number down, so the deny of rule 30 is met before the
    // general read permit of rule 10. The version is permitted, the running configuration refused,
    // and the status is therefore 1.
    const std::string conf = write("nobody.conf", "role name noc\n  rule 30 deny show feature running-config\n"
                                                  "  rule 10 permit read\nusername nobody role noc\n");
    const std::string store = dir_ + "/nobody-store";
    ASSERT_EQ(run({"compile", conf, "--store", store}).status, 0);
    // One list feeds both calls, so the two argument lists differ only in where the roles come
    // from.
    const std::vector<std::string> commands = {"show version", "show running-config", "show clock"};
    std::vector<std::string> from_store = {"check", "--store", store, "--user", "nobody"};
    std::vector<std::string> from_config = {"check", "--config", conf, "--user", "nobody"};
    from_store.insert(from_store.end(), commands.begin(), commands.end());
    from_config.insert(from_config.end(), commands.begin(), commands.end());
    const Outcome a = run(from_store);
    const Outcome b = run(from_config);
    EXPECT_EQ(a.status, 1) << a.err;
    // The outputs must agree byte for byte, which covers decisions, reasons and order at once.
    EXPECT_EQ(a.out, b.out) << b.err;
    EXPECT_NE(b.out.find("permit    nobody: show version\n"), std::string::npos) << b.out << b.err;
}

TEST_F(ToolCli, CompleteRoleLayoutRulesGroupsAndWhatAGradeMeans)
{
    Outcome r = run({"show", "roles", "--store", store_, "--format", "full", "--role", "storage"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("role storage (id 10003)\n  description: SAN administration of the VSANs 10-20\n"
                         "  rules, in evaluation order (highest number first):\n"
                         "    rule 30 permit read-write feature-group san\n"
                         "    rule 20 permit config feature interface\n"),
              std::string::npos)
        << r.out;
    // The restricted kind shows its policy and its permitted range, while a kind the role does not
    // restrict is marked as the default.
    EXPECT_NE(r.out.find("Vsan policy: deny"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Permitted vsans: 10-20"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Interface policy: permit (default)"), std::string::npos) << r.out;

    // A role that does not exist is an error, not an empty listing.
    r = run({"show", "roles", "--store", store_, "--role", "nosuch"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("the store has no role named 'nosuch'"), std::string::npos) << r.err;
    // A static role gets a message of its own, so the user is not told that the name is unknown.
    r = run({"show", "roles", "--store", store_, "--format", "full", "--role", "network-admin"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("predefined static role"), std::string::npos) << r.err;

    r = run({"show", "groups", "--store", store_});
    EXPECT_NE(r.out.find("component group: L3 (system group, built into the library)\n  router-bgp\n"),
              std::string::npos)
        << r.out;

    r = run({"show", "features", "--store", store_, "--user", "carol"});
    EXPECT_NE(r.out.find("grades are the library's feature query (role_has_feature_perm)"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("it does not look at deny rules, command patterns or rules on every command"),
              std::string::npos)
        << r.out;

    // The roles come out by rising id: 1, then 10001, then 10002. Within a role the rules run the
    // other way, 60 before 50, because that is the order in which they are evaluated.
    r = run({"show", "rules", "--store", store_, "--user", "frank"});
    EXPECT_EQ(r.status, 0) << r.err;
    const size_t def = r.out.find("role Default role (id 1)\n");
    const size_t netops = r.out.find("role netops (id 10001)\n");
    const size_t edge = r.out.find("role edge (id 10002)\n");
    ASSERT_NE(def, std::string::npos) << r.out;
    EXPECT_LT(def, netops);
    EXPECT_LT(netops, edge);
    EXPECT_NE(r.out.find("    rule 60 deny command config t ; interface * ; shutdown\n"
                         "    rule 50 permit read-write feature router-bgp\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Permitted interfaces:"), std::string::npos) << r.out;
    r = run({"show", "rules", "--store", store_, "--user", "dave"});
    EXPECT_NE(r.out.find("static roles: network-operator (user mask 0x"), std::string::npos) << r.out;
}

TEST_F(ToolCli, CompileWarnsAboutScopeWordsAndRefusesCommentsInPatterns)
{
    const std::string conf = write("c.conf", "role name r\n  rule 20 deny command show clock   ! no clocks\n"
                                             "  rule 10 permit config feature interfaces\nusername u role r\n");
    // --check is given without a store, so only the messages and the status count.
    Outcome r = run({"compile", conf, "--check"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(conf + ":2:37: error: a command pattern cannot hold a word beginning with '!'"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(conf + ":3:33: warning: 'interfaces' is not a word the command model knows"),
              std::string::npos)
        << r.err;
    // Errors and warnings share one sequence sorted by position, not by severity.
    EXPECT_LT(r.err.find(":2:37:"), r.err.find(":3:33:")) << "in the order of the file";
}

TEST_F(ToolCli, UsageAndUnknownCommands)
{
    for (const char *sub : {"compile", "check", "help", "show", "test"}) {
        const Outcome r = run({sub, "--help"});
        EXPECT_EQ(r.status, 0) << sub;
        // rfind with start position 0 can only match at the very beginning, so the usage line has
        // to come first on standard output.
        EXPECT_EQ(r.out.rfind("usage: cli-policy " + std::string(sub), 0), 0u) << r.out;
    }
    // An unknown subcommand and an unknown option both count as errors of the call.
    EXPECT_EQ(run({"frobnicate"}).status, 2);
    EXPECT_EQ(run({"check", "--store", store_, "--bogus"}).status, 2);
}

#endif

} // namespace
