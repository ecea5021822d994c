// cli-policy run as root against a hostile local user (nobody, through setpriv): a store
// directory that user prepared, with symbolic links planted in it or in its place, is refused
// and nothing is written through it; a store the user could have written is not read; a
// compiled store is neither readable nor writable by that user. Bad input files are errors
// that name them and leave the store as it was, and --check writes nothing.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "emulator.hpp"

extern char **environ;

namespace {

#ifdef CLI_POLICY_BIN
const std::string kTool = CLI_POLICY_BIN;
#else
const std::string kTool;
#endif

const char kSetpriv[] = "/usr/bin/setpriv";

const char kHonest[] = R"(role name helpdesk
  rule 1 permit command show version
username carol role helpdesk
)";

std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Outcome {
    int status = -1;
    std::string out, err;
};

class ToolStoreSafety : public testing::Test {
protected:
    void SetUp() override
    {
        if (kTool.empty())
            GTEST_SKIP() << "cli-policy is not built";
        if (::geteuid() != 0 || ::access(kSetpriv, X_OK) != 0)
            GTEST_SKIP() << "needs root and setpriv to act as another user";
        char tmpl[] = "/tmp/tool-store-safety-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        top_ = tmpl;
        shared_ = top_ + "/shared";  // a sticky directory every user may write, as /tmp
        ASSERT_EQ(::mkdir(shared_.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(shared_.c_str(), 01777), 0);
        ASSERT_EQ(::chmod(top_.c_str(), 0755), 0);
        victim_ = top_ + "/victim";  // a file only root may write
        std::ofstream(victim_) << "root's own\n";
        ASSERT_EQ(::chmod(victim_.c_str(), 0600), 0);
        conf_ = file("site.conf", kHonest);
    }
    void TearDown() override
    {
        if (top_.empty())
            return;
        std::error_code ec;
        std::filesystem::remove_all(top_, ec);
    }

    std::string file(const std::string &name, const std::string &text)
    {
        const std::string path = top_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Runs argv (as nobody when as_nobody), capturing its output.
    Outcome run(std::vector<std::string> argv, bool as_nobody = false)
    {
        if (!argv.empty() && argv.front() == kTool)  // the tool starts through the emulator in a cross build
            argv = cli_test::program_command(kTool, {argv.begin() + 1, argv.end()});
        if (as_nobody)
            argv.insert(argv.begin(), {kSetpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
        // The capture files live in the test's own directory (root's, 0755): each run makes
        // them afresh, exclusively, after removing the last run's.
        const std::string out = top_ + "/out", err = top_ + "/err";
        ::unlink(out.c_str());
        ::unlink(err.c_str());
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        std::vector<char *> args;
        for (std::string &a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        Outcome r;
        pid_t pid = 0;
        if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        r.out = slurp(out);
        r.err = slurp(err);
        return r;
    }
    Outcome shell_as_nobody(const std::string &script) { return run({"/bin/sh", "-c", script}, true); }
    Outcome compile(const std::string &conf, const std::string &store, std::vector<std::string> extra = {})
    {
        std::vector<std::string> argv = {kTool, "compile", conf, "--store", store};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return run(argv);
    }
    Outcome check(const std::string &store, const std::string &command)
    {
        return run({kTool, "check", "--store", store, "--user", "carol", command});
    }

    std::string top_, shared_, victim_, conf_;
};

TEST_F(ToolStoreSafety, AStoreDirectoryPreparedByAnotherUserIsRefusedAndNothingIsWrittenThroughIt)
{
    const std::string store = shared_ + "/sw-core-1";
    // The hostile user makes the store directory first and plants links where a compile
    // might write: the old temporary names for the next process ids, and every file name.
    std::string plant = "mkdir " + store + " && cd " + store + " && for i in $(seq $$ $(($$ + 400))); do " +
                        "for f in roles.msg groups.msg users; do ln -s " + victim_ + " .$f.tmp.$i; done; done";
    for (const char *f : {"roles.msg", "groups.msg", "users", "manifest"})
        plant += " && ln -s " + victim_ + " " + f;
    ASSERT_EQ(shell_as_nobody(plant).status, 0);
    const auto before = std::filesystem::directory_iterator(store);
    const size_t planted = std::distance(before, std::filesystem::directory_iterator());

    const Outcome r = compile(conf_, store);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "cli-policy: refusing the role store " + store + ": owned by uid 65534, not by root or uid 0\n");
    EXPECT_EQ(slurp(victim_), "root's own\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(store), std::filesystem::directory_iterator()),
              static_cast<long>(planted));

    // Nor is a store directory that the user replaced by a link to a directory of root's.
    const std::string linked = shared_ + "/sw-core-2";
    const std::string roots_dir = top_ + "/roots-dir";
    ASSERT_EQ(::mkdir(roots_dir.c_str(), 0755), 0);
    ASSERT_EQ(shell_as_nobody("ln -s " + roots_dir + " " + linked).status, 0);
    const Outcome l = compile(conf_, linked);
    EXPECT_EQ(l.status, 2);
    EXPECT_EQ(l.err, "cli-policy: refusing the role store " + linked +
                         ": a symbolic link owned by uid 65534, not by root or uid 0\n");
    EXPECT_TRUE(std::filesystem::is_empty(roots_dir));
}

TEST_F(ToolStoreSafety, AStoreOthersCanWriteIsNeitherWrittenNorRead)
{
    const std::string store = top_ + "/store";
    ASSERT_EQ(compile(conf_, store).status, 0);
    ASSERT_EQ(::chmod(store.c_str(), 0777), 0);
    const Outcome w = compile(conf_, store);
    EXPECT_EQ(w.status, 2);
    EXPECT_EQ(w.err, "cli-policy: refusing the role store " + store + ": mode 0777 lets group or others write\n");
    const Outcome r = check(store, "show version");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("role store refused: " + store + " (mode 0777 lets group or others write)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
}

TEST_F(ToolStoreSafety, AnotherUsersStoreCannotGrantRoles)
{
    // The honest store denies carol what the network-admin role permits.
    const std::string honest = top_ + "/honest";
    ASSERT_EQ(compile(conf_, honest).status, 0);
    EXPECT_EQ(check(honest, "show running-config").status, 1);

    // The hostile user can neither read the compiled store nor change it.
    EXPECT_NE(shell_as_nobody("cat " + honest + "/manifest " + honest + "/gen-*/users").status, 0);
    EXPECT_NE(shell_as_nobody("echo 'carol network-admin' > " + honest + "/users").status, 0);
    EXPECT_NE(shell_as_nobody("mv " + honest + "/manifest " + honest + "/old").status, 0);

    // A store of the hostile user's own (here compiled, then handed to that user, as one
    // the user wrote in a directory of the user's own) is refused, whatever it says.
    const std::string forged = shared_ + "/forged";
    ASSERT_EQ(compile(file("forged.conf", "username carol role network-admin\n"), forged).status, 0);
    ASSERT_EQ(std::system(("chown -R nobody:nogroup " + forged).c_str()), 0);
    EXPECT_EQ(compile(conf_, forged).status, 2);
    const Outcome r = check(forged, "show running-config");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("role store refused: " + forged + " (owned by uid 65534, not by root or uid 0)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find("permit"), std::string::npos) << r.out;
}

TEST_F(ToolStoreSafety, BadInputFilesAreErrorsThatLeaveTheStoreAsItWas)
{
    const std::string store = top_ + "/store";
    ASSERT_EQ(compile(conf_, store).status, 0);
    const std::string manifest = slurp(store + "/manifest");

    const std::string fifo = top_ + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = top_ + "/huge.conf";
    std::filesystem::resize_file(file("huge.conf", ""), (64u << 20) + 1);  // sparse
    const std::string empty = file("empty.conf", "");
    const std::string comments = file("comments.conf", "! nothing here\n# nor here\n\n");
    struct Case {
        std::string input;
        std::string message;
    };
    const std::vector<Case> cases = {
        {top_, top_ + ": error: is a directory\n"},
        {fifo, fifo + ": error: is a FIFO, not a regular file\n"},
        {"/dev/zero", "/dev/zero: error: is a device, not a regular file\n"},
        {huge, huge + ": error: is larger than 64 MiB\n"},
        {empty, empty + ": error: the configuration defines no roles and no users (give --allow-empty if that is "
                        "meant)\n"},
        {comments, comments + ": error: the configuration defines no roles and no users (give --allow-empty if "
                              "that is meant)\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input);
        const Outcome r = compile(c.input, store);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(slurp(store + "/manifest"), manifest);
        // The same files as policy files, and as --config.
        const Outcome t = run({kTool, "test", "--store", store, c.input});
        EXPECT_EQ(t.status, 2);
        const Outcome k = run({kTool, "check", "--config", c.input, "--user", "carol", "show version"});
        EXPECT_EQ(k.status, 2);
    }
    // An empty configuration is meant with --allow-empty: the store then holds no users.
    const Outcome meant = compile(empty, store, {"--allow-empty"});
    EXPECT_EQ(meant.status, 0) << meant.err;
    EXPECT_NE(slurp(store + "/manifest"), manifest);
    // An empty policy file is an error, or with --allow-empty no test at all.
    const Outcome none = run({kTool, "test", "--store", store, empty});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, empty + ": error: no test cases in the file (give --allow-empty if that is meant)\n");
    const Outcome allowed = run({kTool, "test", "--store", store, "--allow-empty", empty});
    EXPECT_EQ(allowed.status, 0) << allowed.err;
    EXPECT_EQ(allowed.out, "policy: 0 passed, 0 failed\n");
}

TEST_F(ToolStoreSafety, CheckOnlyWritesNothing)
{
    const std::string fresh = top_ + "/fresh";
    const Outcome r = compile(conf_, fresh, {"--check"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(std::filesystem::exists(fresh));

    const std::string store = top_ + "/store";
    ASSERT_EQ(compile(conf_, store).status, 0);
    const std::string manifest = slurp(store + "/manifest");
    EXPECT_EQ(compile(file("other.conf", "username dave role network-admin\n"), store, {"--check"}).status, 0);
    EXPECT_EQ(slurp(store + "/manifest"), manifest);
}

TEST_F(ToolStoreSafety, ANamedGroupMayReadTheStore)
{
    // The session of carol runs under the invoking identity, here nobody's, and reads the
    // store as the shell would: not at all while only root and root's group may.
    const std::string store = top_ + "/store";
    ASSERT_EQ(compile(conf_, store).status, 0);
    const std::vector<std::string> as_carol = {kTool, "check", "--store", store, "--user", "carol", "show version"};
    const Outcome outsider = run(as_carol, true);
    EXPECT_EQ(outsider.status, 2);
    EXPECT_EQ(outsider.out, "");
    // Compiled again for nobody's group, its members read it.
    const Outcome r = compile(conf_, store, {"--group", "nogroup"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Outcome as_member = run(as_carol, true);
    EXPECT_EQ(as_member.status, 0) << as_member.err;
    EXPECT_NE(as_member.out.find("permit"), std::string::npos) << as_member.out;
    EXPECT_EQ(compile(conf_, store, {"--group", "no-such-group-here"}).status, 2);
}

} // namespace
