// cli-policy diff: the decisions that differ between two configurations or stores, decided by
// the library in a session per user; the built-in corpus and command files.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "command_corpus.hpp"
#include "policy_diff.hpp"
#include "store_files.hpp"

namespace policy {
namespace {

// Each test gets its own temporary directory, and changes() does most of the work: it writes two
// configurations there, opens both as policy sources, diffs them over one list of requests and
// renders each changed decision as a line of text. Tests can then compare whole diffs as string
// lists, order included.
class ToolDiff : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so this must be a writable array and not
        // a pointer to a literal.
        char dir[] = "/tmp/tool-diff-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    // The removal is recursive because tests also create directories, such as store, under dir_.
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    // Writing a name again replaces its old text. changes() depends on that, since one test calls
    // it several times with the same two file names.
    std::string write(const std::string &name, const std::string &text)
    {
        const std::string path = dir_ + "/" + name;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a caller opens the returned path.
        std::ofstream(path) << text;
        return path;
    }

    // The changes of a diff as "user: [mode] command: old -> new" lines.
    std::vector<std::string> changes(const std::string &old_conf, const std::string &new_conf,
                                     const std::vector<std::pair<std::string, std::string>> &commands)
    {
        PolicySource a, b;
        // These checks are EXPECT and not ASSERT because the fatal macros return without a value,
        // which a function returning a vector cannot do.
        EXPECT_TRUE(open_policy_source(write("old.conf", old_conf), a));
        EXPECT_TRUE(open_policy_source(write("new.conf", new_conf), b));
        std::vector<Request> requests;
        for (const auto &[mode, command] : commands) {
            TextError err;
            // The parsed mode is dereferenced without a check, so every mode in the command list
            // must be well formed; the empty string stands for no mode path. The two empty braces
            // leave the mask and the sub-mode flag unset. Requests are pushed in the order of the
            // commands, and the diff refers to them by index.
            requests.push_back(command_request(*parse_mode_path(mode, err), command, {}, {}, false));
        }
        const PolicyDiff diff = diff_policies(a, b, requests);
        EXPECT_FALSE(diff.failed);
        std::vector<std::string> out;
        for (const UserDiff &u : diff.users)
            for (const DecisionChange &c : u.changes) {
                // c.request is an index into the vector passed to diff_policies, so requests must
                // not be reordered between the diff and this loop.
                const Request &r = requests[c.request];
                // A user missing from the old side is marked (new), one missing from the new side
                // (gone). The bracketed mode is printed just for commands inside configuration
                // mode, so bob's lost show command reads "bob (gone): show version: permit ->
                // deny".
                out.push_back(u.user + (u.in_old ? "" : " (new)") + (u.in_new ? "" : " (gone)") + ": " +
                              (r.mode.in_config() ? "[" + r.mode.text() + "] " : "") + r.command + ": " +
                              decision_name(c.old_code) + " -> " + decision_name(c.new_code));
            }
        return out;
    }

    std::string dir_;
};

// Both users hold the one role, so a change to the role shows up twice. Rule 30 denies shutdown
// ahead of rule 20, which permits the rest of interface configuration, and the VLAN policy refuses
// VLAN 20 because it lies outside 1-10.
const char kOld[] = "role name ops\n"
                    "  rule 30 deny command config t ; interface * ; shutdown\n"
                    "  rule 20 permit config feature interface\n"
                    "  rule 10 permit show\n"
                    "  vlan policy deny\n"
                    "    permit vlan 1-10\n"
                    "username alice role ops\n"
                    "username bob role ops\n";

// The commands reach different outcomes under kOld: show version is permitted, shutdown is denied
// by a rule, description is permitted and VLAN 20 is refused by scope. The reload command is the
// control: it is denied with or without the role, so it must never appear in an expected list.
const std::vector<std::pair<std::string, std::string>> kCommands = {
    {"", "show version"},
    {"config t ; interface ethernet1/1", "shutdown"},
    {"config t ; interface ethernet1/1", "description x"},
    {"config t ; interface ethernet1/1", "switchport access vlan 20"},
    {"", "reload"},
};

// One edit of kOld and the exact lines it must produce, in order; an empty list means the diff
// must find nothing.
struct DiffCase {
    const char *name;
    std::string new_conf;
    std::vector<std::string> expected;
};

TEST_F(ToolDiff, ListsEveryChangedDecisionByUserAndCommand)
{
    std::string dropped_deny = kOld;
    // The erased length is the distance between the two rule starts, so the whole rule 30 line
    // goes, newline included.
    dropped_deny.erase(dropped_deny.find("  rule 30"), dropped_deny.find("  rule 20") - dropped_deny.find("  rule 30"));
    std::string wider_vlans = kOld;
    // With 1-30 permitted, VLAN 20 moves inside the scope while the other commands keep their
    // decisions.
    wider_vlans.replace(wider_vlans.find("1-10"), 4, "1-30");
    // In the last case 21 is the length of "username bob role ops" without its newline. The
    // replacement brings its own newline, so that configuration ends with a blank line.
    const DiffCase cases[] = {
        {"the same configuration", kOld, {}},
        {"a deny removed",
         dropped_deny,
         {"alice: [config t ; interface ethernet1/1] shutdown: deny -> permit",
          "bob: [config t ; interface ethernet1/1] shutdown: deny -> permit"}},
        {"a wider scope", wider_vlans, {"alice: [config t ; interface ethernet1/1] switchport access vlan 20: vlan -> permit",
          "bob: [config t ; interface ethernet1/1] switchport access vlan 20: vlan -> permit"}},
        {"a user added and one removed",
         std::string(kOld).replace(std::string(kOld).find("username bob"), 21, "username carol role ops\n"),
         {"bob (gone): [config t ; interface ethernet1/1] description x: permit -> deny",
          "bob (gone): [config t ; interface ethernet1/1] switchport access vlan 20: vlan -> deny",
          "bob (gone): show version: permit -> deny",
          "carol (new): [config t ; interface ethernet1/1] description x: deny -> permit",
          "carol (new): [config t ; interface ethernet1/1] switchport access vlan 20: deny -> vlan",
          "carol (new): show version: deny -> permit"}},
    };
    // A user absent from one side counts as denied there, which is why bob's shutdown, already
    // denied, gives no line when he is removed. Lines do not follow the order of kCommands within
    // a user: show version is requested first but expected last.
    for (const DiffCase &c : cases)
        EXPECT_EQ(changes(kOld, c.new_conf, kCommands), c.expected) << c.name;
}

TEST_F(ToolDiff, AStoreDirectoryIsOneSide)
{
    PolicySource conf, store;
    const std::string conf_path = write("site.conf", kOld);
    // The configuration has to be opened first, because conf.dir names the compiled store that the
    // second source reads.
    ASSERT_TRUE(open_policy_source(conf_path, conf));
    ASSERT_TRUE(open_policy_source(conf.dir, store)); // the compiled store, read as a directory
    EXPECT_EQ(store.users, (std::vector<std::string>{"alice", "bob"}));
    std::vector<Request> requests;
    // Each corpus entry brings its own mask and sub-mode flag, so the two sides are compared on
    // more than command text.
    for (const CorpusCommand &c : builtin_corpus())
        requests.push_back(command_request(c.mode, c.command, c.mask, c.chmode, false));
    const PolicyDiff diff = diff_policies(conf, store, requests);
    EXPECT_FALSE(diff.failed);
    EXPECT_EQ(diff.changed, 0u);
    // Users are listed even when nothing changed for them, so this shows that both were really
    // compared and that zero changes is not the result of an empty user list.
    EXPECT_EQ(diff.users.size(), 2u);
}

TEST_F(ToolDiff, RefusesAUserTableOthersMayWriteOrALink)
{
    // A store's users are read through the store's own reader: a users table that others
    // could have written, or a link in its place, is refused.
    const std::string store = dir_ + "/store";
    std::string error;
    // The table holds a user with a role, a comment line and a user with no role; the reader must
    // return just the two names.
    const std::vector<StoreFile> files = {{"users", "alice ops\n# a comment\nbob\n"}};
    ASSERT_TRUE(write_store_files(store, files, StoreWriteOptions{}, error)) << error;
    auto users = read_store_users(store, error);
    ASSERT_TRUE(users.has_value()) << error;
    EXPECT_EQ(*users, (std::vector<std::string>{"alice", "bob"}));
    std::string table;
    // The table sits in a subdirectory whose name begins with gen-, so it has to be searched for.
    // rfind with position 0 can match only at the start of the name.
    for (const auto &entry : std::filesystem::directory_iterator(store))
        if (entry.path().filename().string().rfind("gen-", 0) == 0)
            table = entry.path().string() + "/users";
    // An empty path here would make the chmod and unlink below act on nothing.
    ASSERT_FALSE(table.empty());
    // The contents are the ones accepted above, so the mode bits alone must cause the refusal.
    ASSERT_EQ(::chmod(table.c_str(), 0666), 0);
    EXPECT_FALSE(read_store_users(store, error).has_value());
    EXPECT_NE(error.find("lets group or others write"), std::string::npos) << error;
    // The old table must go first, since symlink fails when the name already exists.
    ASSERT_EQ(::unlink(table.c_str()), 0);
    // The link's target repeats the accepted contents, so the refusal cannot come from the text.
    write("elsewhere", "alice ops\n# a comment\nbob\n");
    ASSERT_EQ(::symlink((dir_ + "/elsewhere").c_str(), table.c_str()), 0);
    EXPECT_FALSE(read_store_users(store, error).has_value());
    EXPECT_NE(error.find("a symbolic link"), std::string::npos) << error;
}

TEST(CommandCorpus, BuiltInCorpusHoldsEveryKnownFirstWordAndSubMode)
{
    const std::vector<CorpusCommand> corpus = builtin_corpus();
    // Exact comparison of mode and command text, so a missing or differently spelled entry is
    // reported as absent.
    auto has = [&](const std::string &mode, const std::string &command) {
        for (const CorpusCommand &c : corpus)
            if (c.mode.text() == mode && c.command == command)
                return true;
        return false;
    };
    EXPECT_TRUE(has("", "show running-config"));
    EXPECT_TRUE(has("", "ping 10.0.0.1"));
    EXPECT_TRUE(has("", "configure terminal"));
    EXPECT_TRUE(has("", "reload"));
    EXPECT_TRUE(has("config t", "interface ethernet1/1"));
    EXPECT_TRUE(has("config t", "vlan 10"));
    EXPECT_TRUE(has("config t ; interface ethernet1/1", "shutdown"));
    EXPECT_TRUE(has("config t ; interface ethernet1/1", "ip address 10.0.0.1/24"));
    EXPECT_TRUE(has("config t ; router bgp 65000", "neighbor 10.0.0.2"));
    EXPECT_TRUE(has("config t ; vlan 10", "name users"));
    EXPECT_TRUE(has("configure session s1", "commit"));
    EXPECT_TRUE(std::is_sorted(corpus.begin(), corpus.end()));
    // Equal entries are neighbours in a sorted list, so with the check above this proves that the
    // corpus has no duplicates.
    EXPECT_EQ(std::adjacent_find(corpus.begin(), corpus.end()), corpus.end());
}

TEST(CommandCorpus, ReadsPolicyFilesAndOneCommandALine)
{
    // The user and the expected decision at the front of each line are dropped; the mode path,
    // mask and command are kept.
    const CommandFile policy = parse_command_file("# users and expectations are not used\n"
                                                  "alice permit [config t ; interface ethernet1/1] shutdown\n"
                                                  "bob deny mask=0x0100c026 show version\n",
                                                  "a.policy");
    ASSERT_TRUE(policy.errors.empty());
    ASSERT_EQ(policy.commands.size(), 2u);
    EXPECT_EQ(policy.commands[0].mode.text(), "config t ; interface ethernet1/1");
    EXPECT_EQ(policy.commands[0].command, "shutdown");
    EXPECT_EQ(policy.commands[1].mask, 0x0100c026u);

    // A plain command may be preceded by a mode path in brackets, and by the word chmode when it
    // enters a sub-mode.
    const CommandFile plain = parse_command_file("! one command a line\n"
                                                 "show ip bgp summary\n"
                                                 "[config t] vlan 300\n"
                                                 "chmode [config t] role name x\n",
                                                 "cmds.txt");
    // The streamed message is evaluated just when the check fails, so errors[0] is not touched
    // while the list is empty.
    ASSERT_TRUE(plain.errors.empty()) << plain.errors[0].format();
    ASSERT_EQ(plain.commands.size(), 3u);
    EXPECT_EQ(plain.commands[0].command, "show ip bgp summary");
    EXPECT_FALSE(plain.commands[0].mode.in_config());
    EXPECT_EQ(plain.commands[1].mode.text(), "config t");
    EXPECT_EQ(plain.commands[2].chmode, true);

    // The first line is valid and the second never closes its bracket. The error carries file,
    // line and column, 2:1 being where the bracket opens.
    const CommandFile bad = parse_command_file("show version\n[config t vlan 3\n", "cmds.txt");
    ASSERT_EQ(bad.errors.size(), 1u);
    EXPECT_EQ(bad.errors[0].format(), "cmds.txt:2:1: error: expected ']' to end the mode path");
}

} // namespace
} // namespace policy
