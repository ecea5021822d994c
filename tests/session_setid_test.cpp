// The session user's standing in a set-user-id shell: a copy of a small program, made
// set-user-id in a directory of the test's own, is run as an unprivileged user with an
// environment that claims priv-15, network-admin and another VDC. The claims hold for an
// ordinary copy of the same program and are not taken by the set-user-id one. A refused
// change of user id ends only the process that would keep a more privileged identity.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include "emulator.hpp"

#ifndef CLI_STANDING_PROBE
#error "CLI_STANDING_PROBE: path of the probe program, set by tests/cmake/setid.cmake"
#endif

namespace {

namespace fs = std::filesystem;

constexpr const char *kSetpriv = "/usr/bin/setpriv";

struct Outcome {
    int exit_code = -1;
    std::string out;
};

// Runs argv with exactly the environment env, standard output captured.
Outcome run(const std::vector<std::string> &argv, const std::vector<std::string> &env)
{
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        std::vector<char *> args, envp;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        for (const std::string &e : env)
            envp.push_back(const_cast<char *>(e.c_str()));
        envp.push_back(nullptr);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    close(fds[1]);
    Outcome r;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        r.out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class SetIdShell : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0 || access(kSetpriv, X_OK) != 0 || getpwnam("nobody") == nullptr ||
            getpwnam("daemon") == nullptr || getpwnam("bin") == nullptr)
            GTEST_SKIP() << "needs root, setpriv and the users nobody, daemon and bin";
        char tmpl[] = "/tmp/cli_setid_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
        struct statvfs vfs {};
        ASSERT_EQ(statvfs(dir_.c_str(), &vfs), 0);
        if ((vfs.f_flag & ST_NOSUID) != 0)
            GTEST_SKIP() << dir_ << " is on a file system mounted nosuid";
    }
    void TearDown() override
    {
        if (!dir_.empty()) {
            std::error_code ec;
            fs::remove_all(dir_, ec);
        }
    }

    // A copy of the probe owned by owner, set-user-id or not. In a cross build the kernel
    // starts the emulator, not the probe, so the emulator gets a copy of its own beside the
    // probe's with the same owner and mode: the kernel then gives it the identity the probe
    // would get, and the emulator hands it on to the probe (as a binfmt handler that takes
    // the credentials of the program it runs).
    std::string copy(const std::string &name, const char *owner, bool set_uid) const
    {
        const std::string path = dir_ + "/" + name;
        place(CLI_STANDING_PROBE, path, owner, set_uid);
        const std::vector<std::string> emulator = cli_test::emulator_words();
        if (!emulator.empty())
            place(emulator.front(), emulator_of(path), owner, set_uid);
        return path;
    }

    static void place(const std::string &from, const std::string &to, const char *owner, bool set_uid)
    {
        fs::copy_file(from, to);
        const struct passwd *pw = getpwnam(owner);
        EXPECT_NE(pw, nullptr);
        EXPECT_EQ(chown(to.c_str(), pw->pw_uid, pw->pw_gid), 0);
        EXPECT_EQ(chmod(to.c_str(), set_uid ? 04755 : 0755), 0);  // after chown, which clears the bit
    }

    static std::string emulator_of(const std::string &program) { return program + ".emulator"; }

    // The command that starts a copy of the probe: through its emulator's copy in a cross build.
    static std::vector<std::string> probe_command(const std::string &program, const std::vector<std::string> &args)
    {
        std::vector<std::string> command = cli_test::program_command(program, args);
        if (command.front() != program)
            command.front() = emulator_of(program);
        return command;
    }

    // Runs the program as nobody with the environment that claims more than nobody holds.
    static Outcome as_nobody(const std::string &program, const std::vector<std::string> &args,
                         const std::string &vdc = "3")
    {
        std::vector<std::string> argv = {kSetpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
        for (const std::string &word : probe_command(program, args))
            argv.push_back(word);
        return run(argv, {"CURR_PRIV_LEVEL=15", "USH_ROLES=NETWORK_ADMIN", "SYSMGR_VDC_ID=" + vdc,
                          "CLI_ROLE_STORE=/nonexistent/cli_setid_store"});
    }

    std::string dir_;
};

bool has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(SetIdShell, OrdinaryShellTakesTheStandingFromTheEnvironment)
{
    const std::string plain = copy("plain", "root", false);
    Outcome r = as_nobody(plain, {"standing"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "switchto=1 bitmask=0x2ff\n")) << r.out;

    // In VDC 1 the switch-to roles grant nothing; set-up takes the inherited level.
    r = as_nobody(plain, {"standing"}, "1");
    EXPECT_TRUE(has(r.out, "switchto=0 bitmask=0x0\n")) << r.out;
    EXPECT_TRUE(has(r.out, "global=1\n")) << r.out;  // VDC 1: granted by the static role
    EXPECT_TRUE(has(r.out, "Level is 15\n")) << r.out;
    EXPECT_FALSE(has(r.out, "Getting the role from aaa")) << r.out;
}

TEST_F(SetIdShell, SetUserIdShellTakesNoStandingFromItsCaller)
{
    const std::string setuid_copy = copy("setuid", "root", true);
    Outcome r = as_nobody(setuid_copy, {"standing"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "switchto=0 bitmask=0x0\n")) << r.out;  // no network-admin in another VDC

    // The VDC withheld is not the default VDC: a global command is not granted by the
    // static role there. Nor is the inherited level taken: the roles come from AAA.
    r = as_nobody(setuid_copy, {"standing"}, "1");
    EXPECT_TRUE(has(r.out, "global=4\n")) << r.out;
    EXPECT_TRUE(has(r.out, "Getting the role from aaa\n")) << r.out;  // no priv-15
    EXPECT_FALSE(has(r.out, "Level is")) << r.out;
}

TEST_F(SetIdShell, RefusedUserIdChangeEndsOnlyASetIdProcess)
{
    // Run as nobody, neither copy can become bin. The ordinary one gains nothing by going
    // on; the one running with daemon's effective id would keep it, and ends.
    Outcome plain = as_nobody(copy("plain", "daemon", false), {"identity", "bin"});
    EXPECT_EQ(plain.exit_code, 0) << plain.out;
    const std::string nobody = std::to_string(getpwnam("nobody")->pw_uid);
    EXPECT_TRUE(has(plain.out, "went on uid=" + nobody + " euid=" + nobody + "\n")) << plain.out;

    Outcome lent = as_nobody(copy("setuid", "daemon", true), {"identity", "bin"});
    EXPECT_EQ(lent.exit_code, 1) << lent.out;
    EXPECT_EQ(lent.out, "Cannot change to the user id of bin.\n");
}

}  // namespace
