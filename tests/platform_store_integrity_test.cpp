// The daemon client reads a role store only when every byte checks out against its manifest
// and nobody but root or the reading user could have written any of it; what it refuses it
// says on standard error.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli_system/platform.h"
#include "cli_system/state.h"
#include "store_reader.hpp"
#include "store_support.hpp"

namespace {

// Reads in binary, so the bytes come back unchanged. A file that cannot be opened gives an empty
// string, not an error, so callers that depend on the content must check for that.
std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes over a file in place (its owner and mode stay).
void overwrite(const std::string &path, const std::string &bytes)
{
    // Goes around StoreDir, so the manifest keeps the old size and digest. That mismatch is what
    // the tests below rely on.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// What f writes on standard error.
std::string stderr_of(const std::function<void()> &f)
{
    // Text still buffered from before must go to the real standard error, not into the capture.
    std::fflush(stderr);
    // A temporary file takes any amount of output. A pipe that nobody reads until f returns could
    // fill up and block, and the byte-change test writes thousands of refusals in one capture.
    FILE *capture = std::tmpfile();
    const int saved = ::dup(2);
    ::dup2(::fileno(capture), 2);
    f();
    // Flushed again while descriptor 2 still points at the capture; later, the buffered text would
    // end up on the real standard error.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    // The duplicated descriptor shares its file offset with the capture, which now stands at the
    // end of what was written, so reading has to start over from the beginning.
    std::rewind(capture);
    std::string out;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, capture)) > 0)
        out.append(buf, n);
    std::fclose(capture);
    return out;
}


// Each test starts from a complete, valid store of two messages and a user table, and keeps the
// written bytes so that it can compare what the client hands back.
class PlatformStoreIntegrity : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Steps of 7 taken modulo 256 pass through every byte value, zero included, before
        // repeating: 3, 10, 17 and so on. The 1500 bytes therefore hold each value several times.
        for (int i = 0; i < 1500; ++i)
            roles_.push_back(static_cast<char>(i * 7 + 3));
        // The length is given because of the zero bytes: 4 + 4 + 1 + 4 make 13.
        groups_ = std::string("\x00\x00\x00\x02grpA\x00grpB", 13);
        users_ = "alice netops network-operator\nbob viewer\n";
        store_.write("roles.msg", roles_);
        store_.write("groups.msg", groups_);
        store_.write("users", users_);
        ::setenv(CLI_ROLE_STORE_ENV, store_.dir().c_str(), 1);
    }
    void TearDown() override { ::unsetenv(CLI_ROLE_STORE_ENV); }

    // Whether every part of the store reads as written.
    void expect_whole_store()
    {
        std::string got;
        EXPECT_EQ(fetch_message(USHD_REQUEST_ROLE_LIST, got), 0);
        EXPECT_EQ(got, roles_);
        EXPECT_EQ(fetch_message(USHD_REQUEST_COMP_GROUPS, got), 0);
        EXPECT_EQ(got, groups_);
        ush_role_names_t names;
        ASSERT_EQ(get_roles_for_user(0, "alice", &names), 0);
        EXPECT_EQ(names.count, 2);
    }

    StoreDir store_;
    std::string roles_, groups_, users_;
};

TEST_F(PlatformStoreIntegrity, EverySingleByteChangeOfEveryFileIsRefused)
{
    // Shows that the store is good before any damage, so the refusals below come from the changes
    // and not from a store that never worked.
    expect_whole_store();
    // Each file with the request that reads it; a manifest that does not check out refuses
    // the whole store.
    const std::string gen = store_.generation();
    struct Target {
        std::string path;
        std::function<int()> ask;
    };
    std::string got;
    ush_role_names_t names;
    // The lambdas write into got and names above, which must outlive the vector. A message is
    // paired with its own request because a request does not notice damage in a file it does not
    // read.
    const std::vector<Target> targets = {
        {store_.dir() + "/manifest", [&] { return fetch_message(USHD_REQUEST_ROLE_LIST, got); }},
        {store_.in_generation("roles.msg"), [&] { return fetch_message(USHD_REQUEST_ROLE_LIST, got); }},
        {store_.in_generation("groups.msg"), [&] { return fetch_message(USHD_REQUEST_COMP_GROUPS, got); }},
        {store_.in_generation("users"), [&] { return get_roles_for_user(0, "alice", &names); }},
    };
    for (const Target &t : targets) {
        const std::string original = slurp(t.path);
        // An empty original would let the loop below pass without trying a single change.
        ASSERT_FALSE(original.empty()) << t.path;
        size_t accepted = 0;
        const std::string said = stderr_of([&] {
            for (size_t at = 0; at < original.size(); ++at) {
                // No mask is zero, so each one really changes the byte. 0x01 can turn one digit
                // into another, as '0' into '1', 0x20 swaps the case of a letter, as 'a' into 'A',
                // and 0xFF inverts all bits; the first two can leave a manifest that still looks
                // well formed.
                for (unsigned flip : {0x01u, 0x20u, 0xFFu}) {
                    std::string changed = original;
                    changed[at] = static_cast<char>(changed[at] ^ flip);
                    overwrite(t.path, changed);
                    if (t.ask() != -1)
                        ++accepted;
                }
            }
            // The last two changes alter the length: one byte lost from the end, then one byte
            // added to the full original.
            overwrite(t.path, original.substr(0, original.size() - 1));  // cut short
            accepted += t.ask() != -1;
            overwrite(t.path, original + "x");  // grown
            accepted += t.ask() != -1;
        });
        // One count stands for all the changes to a file: the 1500-byte roles message alone gets
        // 4500 flips and the two length changes.
        EXPECT_EQ(accepted, 0u) << t.path;
        EXPECT_NE(said.find(t.path), std::string::npos) << said.substr(0, 300);  // the refusal names the file
        // Must be put back before the next target. A manifest left damaged would refuse every
        // later request, and the other files would seem checked when they were never reached.
        overwrite(t.path, original);
    }
    expect_whole_store();
}

TEST_F(PlatformStoreIntegrity, ChangedOrMissingFileIsNamedInTheRefusal)
{
    const std::string users = store_.in_generation("users");
    // The new table has 31 bytes where the manifest has 41, so the refusal speaks of the size.
    overwrite(users, "alice network-admin\nbob viewer\n");
    ush_role_names_t names;
    std::string said = stderr_of([&] { EXPECT_EQ(get_roles_for_user(0, "alice", &names), -1); });
    EXPECT_EQ(said, "role store file does not match the manifest: " + users + " (size differs)\n");
    // One changed letter keeps the length at 41 bytes, so the size check passes and the digest is
    // what gives the change away.
    std::string same_size = users_;
    same_size[0] = 'A';
    overwrite(users, same_size);
    said = stderr_of([&] { EXPECT_EQ(get_roles_for_user(0, "alice", &names), -1); });
    EXPECT_EQ(said, "role store file does not match the manifest: " + users + " (SHA-256 differs)\n");
    // The other files of the store still read: each request checks what it reads.
    std::string got;
    EXPECT_EQ(fetch_message(USHD_REQUEST_ROLE_LIST, got), 0);
    EXPECT_EQ(got, roles_);

    // A file or a generation that the manifest names and that is gone.
    const std::string groups = store_.in_generation("groups.msg");
    // The manifest still lists the file, so its absence is a failure. A message that was never
    // written gives success with no data instead.
    ASSERT_EQ(::unlink(groups.c_str()), 0);
    said = stderr_of([&] { EXPECT_EQ(fetch_message(USHD_REQUEST_COMP_GROUPS, got), -1); });
    EXPECT_EQ(said, "role store file missing: " + groups + "\n");
    const std::string gen = store_.dir() + "/" + store_.generation();
    // The roles message read correctly a moment ago; with its whole directory gone, the refusal
    // names the generation and not the file inside it.
    std::filesystem::remove_all(gen);
    said = stderr_of([&] { EXPECT_EQ(fetch_message(USHD_REQUEST_ROLE_LIST, got), -1); });
    EXPECT_EQ(said, "role store generation missing: " + gen + "\n");
}

// A refusal holds a long word of the manifest whole; a store path too long for any reason
// is cut to the room the reason has, never written past it.
TEST_F(PlatformStoreIntegrity, LongNamesInARefusalAreKeptWholeOrCutToItsRoom)
{
    const std::string name(3900, 'n');  // the manifest stays within its 4096 bytes
    const std::string body = "cli-role-store 1\ngeneration " + store_.generation() + "\nfile " + name + " 1 " +
                             std::string(64, '0') + "\n";
    // The closing line carries the digest of all the lines before it. It has to be right here, or
    // the client would report a checksum mismatch and never get to the unknown name.
    const std::string sum(cli::store::layout::sha256_digest(body.data(), body.size()).view());
    overwrite(store_.dir() + "/manifest", body + "end " + sum + "\n");
    std::string got;
    std::string said = stderr_of([&] { EXPECT_EQ(fetch_message(USHD_REQUEST_ROLE_LIST, got), -1); });
    EXPECT_EQ(said, "role store manifest corrupt: " + store_.dir() + "/manifest (line 3: unknown file '" + name + "')\n");

    const std::string long_dir = "/tmp/" + std::string(20000, 'd');
    ::setenv(CLI_ROLE_STORE_ENV, long_dir.c_str(), 1);
    said = stderr_of([&] { EXPECT_EQ(fetch_message(USHD_REQUEST_ROLE_LIST, got), -1); });
    const std::string whole = "role store unreadable: " + long_dir;
    // The message fills its capacity exactly; the extra byte is the newline printed after it.
    ASSERT_EQ(said.size(), cli::store::Error::kCapacity + 1);
    // The text is cut at the end, so the reason and the start of the path are kept.
    EXPECT_EQ(said, whole.substr(0, cli::store::Error::kCapacity) + "\n");
}

// Changes to the store that someone other than root or the reader could have made, each
// with the refusal it gets.
TEST_F(PlatformStoreIntegrity, WhatOthersCouldHaveWrittenIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give files to another user";
    const struct passwd *nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const std::string other = std::to_string(nobody->pw_uid);
    const std::string dir = store_.dir();
    // Each change damages a freshly built store and returns the refusal it should cause, without
    // the newline that the comparison adds.
    struct Case {
        const char *what;
        std::function<std::string(const std::string &gen)> change;  // gives the expected message
    };
    const std::vector<Case> cases = {
        {"a store others may write",
         [&](const std::string &) {
             ::chmod(dir.c_str(), 0777);
             return "role store refused: " + dir + " (mode 0777 lets group or others write)";
         }},
        {"a store its group may write",
         [&](const std::string &) {
             ::chmod(dir.c_str(), 0770);
             return "role store refused: " + dir + " (mode 0770 lets group or others write)";
         }},
        {"a store of another user",
         [&](const std::string &) {
             // The refusal names root and the reader's own uid as the accepted owners. The reader
             // is root here, so both are uid 0.
             EXPECT_EQ(::chown(dir.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
             return "role store refused: " + dir + " (owned by uid " + other + ", not by root or uid 0)";
         }},
        {"a generation others may write",
         [&](const std::string &gen) {
             ::chmod(gen.c_str(), 0757);
             // The group has no write permission in 0757; the write bit for others is enough for a
             // refusal.
             return "role store refused: " + gen + " (mode 0757 lets group or others write)";
         }},
        {"a message of another user",
         [&](const std::string &gen) {
             // One file with a foreign owner is enough, even though the directories around it and
             // the manifest still belong to root.
             EXPECT_EQ(::chown((gen + "/roles.msg").c_str(), nobody->pw_uid, 0), 0);
             return "role store refused: " + gen + "/roles.msg (owned by uid " + other + ", not by root or uid 0)";
         }},
        {"a manifest others may write",
         [&](const std::string &) {
             ::chmod((dir + "/manifest").c_str(), 0646);
             return "role store refused: " + dir + "/manifest (mode 0646 lets group or others write)";
         }},
        {"a message that is a symbolic link",
         [&](const std::string &gen) {
             // The real file moves elsewhere with its bytes intact, so following the link would
             // find the right content. The refusal is for the link itself.
             const std::string file = gen + "/roles.msg";
             ::rename(file.c_str(), (dir + "/elsewhere").c_str());
             EXPECT_EQ(::symlink((dir + "/elsewhere").c_str(), file.c_str()), 0);
             return "role store refused: " + file + " (a symbolic link)";
         }},
        {"a manifest that is a symbolic link",
         [&](const std::string &) {
             const std::string file = dir + "/manifest";
             ::rename(file.c_str(), (dir + "/elsewhere").c_str());
             // A relative target is resolved from the directory that holds the link, so this one
             // does lead to the moved manifest.
             EXPECT_EQ(::symlink("elsewhere", file.c_str()), 0);
             return "role store refused: " + file + " (a symbolic link)";
         }},
        {"a generation that is a symbolic link",
         [&](const std::string &gen) {
             ::rename(gen.c_str(), (dir + "/elsewhere").c_str());
             EXPECT_EQ(::symlink("elsewhere", gen.c_str()), 0);
             return "role store refused: " + gen + " (a symbolic link)";
         }},
        {"store files without a manifest",
         [&](const std::string &) {
             ::unlink((dir + "/manifest").c_str());
             // A message lying directly in the store directory is not used in place of the missing
             // manifest.
             overwrite(dir + "/roles.msg", roles_);
             return "role store refused: " + dir + " has no manifest (write the store with cli-policy compile)";
         }},
        {"a manifest that is not one",
         [&](const std::string &) {
             // The closing line has the right form, but 0 is not the digest of the line above it.
             overwrite(dir + "/manifest", "cli-role-store 1\nend 0\n");
             return "role store manifest corrupt: " + dir + "/manifest (its checksum does not match)";
         }},
        {"a message that is a FIFO",
         [&](const std::string &gen) {
             const std::string file = gen + "/roles.msg";
             ::unlink(file.c_str());
             // Opening a FIFO for reading normally waits for a writer, and none ever comes here; a
             // client that opened it that way would hang instead of refusing.
             EXPECT_EQ(::mkfifo(file.c_str(), 0640), 0);
             return "role store file unreadable: " + file;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        // Starts each case from nothing, since the one before may have changed the owner, the mode
        // or the kind of file. Mode 0700 gives group and others no access, so the case's own
        // change is the one thing wrong.
        std::filesystem::remove_all(dir, ec);
        ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
        store_.write("roles.msg", roles_);
        // The generation is asked for after the write, because the path must be that of the store
        // just built.
        const std::string expected = c.change(dir + "/" + store_.generation());
        // A non-empty start shows that a refusal clears the caller's string and does not leave old
        // bytes in it.
        std::string got = "unchanged";
        const std::string said = stderr_of([&] { EXPECT_EQ(fetch_message(USHD_REQUEST_ROLE_LIST, got), -1); });
        EXPECT_EQ(got, "");
        EXPECT_EQ(said, expected + "\n");
    }
}

// Runs f in a child process with the identity of user (as setpriv --clear-groups would); the
// child's exit status is f's result.
int as_user(const struct passwd &user, const std::function<int()> &f)
{
    // The identity change cannot be undone by the process that makes it, so it happens in a child
    // and the test itself stays root.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups. Status 99 marks a failed switch, apart from the 0 and 1 that the callers return.
        if (::setgroups(0, nullptr) != 0 || ::setgid(user.pw_gid) != 0 || ::setuid(user.pw_uid) != 0)
            ::_exit(99);
        ::_exit(f());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that did not exit by itself, for instance one killed by a signal, gives 98, so a
    // crash is not taken for a refusal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

TEST_F(PlatformStoreIntegrity, AStoreOfItsOwnIsReadByAnUnprivilegedUserAndNoOneElses)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to change users";
    const struct passwd *nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const std::string nobody_name = nobody->pw_name;
    // getpwnam may reuse its storage, and a second lookup follows below. The copy keeps the
    // numeric ids, which are all as_user reads; the name pointer could go stale and is cleared.
    struct passwd user = *nobody;
    user.pw_name = nullptr;
    const auto read_roles = [] {
        std::string got;
        // An exit status keeps 8 bits, so -1 would arrive as 255. Mapping the result to 0 or 1
        // keeps it clear of the marks 98 and 99.
        return fetch_message(USHD_REQUEST_ROLE_LIST, got) == 0 ? 0 : 1;
    };
    // Changes everything inside the store and then the store directory itself, which the iterator
    // does not visit. lchown acts on a link, not on what it points to.
    const auto give_store_to = [&](uid_t uid, gid_t gid) {
        for (const auto &e : std::filesystem::recursive_directory_iterator(store_.dir()))
            ASSERT_EQ(::lchown(e.path().c_str(), uid, gid), 0);
        ASSERT_EQ(::chown(store_.dir().c_str(), uid, gid), 0);
    };

    // Root's store, opened to all: an unprivileged user reads it.
    store_.open_to_all();
    EXPECT_EQ(as_user(user, read_roles), 0);
    // The user's own store: read by that user, refused by root.
    give_store_to(nobody->pw_uid, nobody->pw_gid);
    EXPECT_EQ(as_user(user, read_roles), 0);
    std::string got;
    // Root could read these bytes whatever their mode, so the refusal comes from the owner: root
    // does not accept a store that another user could have rewritten.
    const std::string said = stderr_of([&] { EXPECT_EQ(fetch_message(USHD_REQUEST_ROLE_LIST, got), -1); });
    EXPECT_NE(said.find("owned by uid " + std::to_string(nobody->pw_uid)), std::string::npos) << said;
    // Another unprivileged user's store: refused.
    const struct passwd *daemon_user = ::getpwnam("daemon");
    if (daemon_user == nullptr)
        GTEST_SKIP() << "no user daemon";
    give_store_to(daemon_user->pw_uid, daemon_user->pw_gid);
    // Expects exactly 1, the client's refusal; 99 would mean that the child never became the other
    // user.
    EXPECT_EQ(as_user(user, read_roles), 1);
}

}  // namespace
