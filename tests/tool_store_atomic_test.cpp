// A compile replaces the whole role store or nothing: stopped at any step of its write (as a
// kill would stop it), or failing for want of space, it leaves a store that the daemon client
// reads as exactly the old configuration or exactly the new one; the next compile removes
// what a stopped one left.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "config_parser.hpp"
#include "store_format.hpp"
#include "store_support.hpp"
#include "store_writer.hpp"

namespace policy {
namespace {

const char kOld[] = R"(role feature-group name L2
  feature vlan
role name helpdesk
  rule 1 permit command show version
username carol role helpdesk
username dave role helpdesk
)";

const char kNew[] = R"(role feature-group name L3x
  feature interface
  feature vlan
role name netops
  rule 10 permit read-write
role name viewer
  rule 1 permit read
username carol role netops
username erin role viewer
)";

// What the daemon client hands out for the store: the two messages and the user table's
// answer for carol and dave.
struct Seen {
    int rc_roles = -2, rc_groups = -2;
    std::string roles, groups;
    std::vector<std::string> carol, dave;
    bool operator==(const Seen &) const = default;
};

std::vector<std::string> user_roles(const char *user)
{
    ush_role_names_t names;
    if (get_roles_for_user(0, user, &names) != 0)
        return {"<fails>"};
    std::vector<std::string> out;
    for (int32_t i = 0; i < names.count; ++i)
        out.emplace_back(names.names[i]);
    return out;
}


Seen read_store()
{
    Seen s;
    s.rc_roles = fetch_message(USHD_REQUEST_ROLE_LIST, s.roles);
    s.rc_groups = fetch_message(USHD_REQUEST_COMP_GROUPS, s.groups);
    s.carol = user_roles("carol");
    s.dave = user_roles("dave");
    return s;
}

StoreImage image_of(const char *text)
{
    const ParseResult parsed = parse_config(text, "site.conf");
    EXPECT_TRUE(parsed.ok());
    StoreImage image;
    std::string error;
    EXPECT_TRUE(encode_store(parsed.config, "site.conf", image, error)) << error;
    return image;
}

// The names in the store directory, sorted.
std::vector<std::string> listing(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

constexpr int kStopped = 42;

class ToolStoreAtomic : public testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/tool-store-atomic-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        top_ = tmpl;
        store_ = top_ + "/store";
        ::setenv(CLI_ROLE_STORE_ENV, store_.c_str(), 1);
        old_ = image_of(kOld);
        new_ = image_of(kNew);
        std::string error;
        ASSERT_TRUE(write_store(store_, old_, error)) << error;
        seen_old_ = read_store();
        ASSERT_TRUE(write_store(store_, new_, error)) << error;
        seen_new_ = read_store();
        ASSERT_NE(seen_old_, seen_new_);
        ASSERT_EQ(seen_old_.carol, std::vector<std::string>{"helpdesk"});
        ASSERT_EQ(seen_new_.carol, std::vector<std::string>{"netops"});
        ASSERT_EQ(seen_new_.dave, std::vector<std::string>{});
    }
    void TearDown() override
    {
        ::unsetenv(CLI_ROLE_STORE_ENV);
        std::error_code ec;
        std::filesystem::remove_all(top_, ec);
    }

    void reset_to_old()
    {
        std::string error;
        ASSERT_TRUE(write_store(store_, old_, error)) << error;
        ASSERT_EQ(read_store(), seen_old_);
    }

    // Writes the new image in a child process that the write's step stop_at ends on the
    // spot; the child's exit status (kStopped when it was stopped there).
    int write_new_stopping_at(int stop_at)
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            StoreWriteOptions options;
            options.after_step = [stop_at](int step) {
                if (step == stop_at)
                    ::_exit(kStopped);  // no clean-up, no destructors: as a kill -9
            };
            std::string error;
            ::_exit(write_store(store_, new_, options, error) ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string top_, store_;
    StoreImage old_, new_;
    Seen seen_old_, seen_new_;
};

TEST_F(ToolStoreAtomic, ACompileStoppedAtAnyStepLeavesTheOldOrTheNewStore)
{
    int steps = 0;
    bool saw_new_after_stop = false;
    for (int stop_at = 1;; ++stop_at) {
        SCOPED_TRACE("stopped after step " + std::to_string(stop_at));
        reset_to_old();
        const int status = write_new_stopping_at(stop_at);
        if (status == 0) {  // finished before reaching that step
            EXPECT_EQ(read_store(), seen_new_);
            break;
        }
        ASSERT_EQ(status, kStopped);
        steps = stop_at;
        const Seen seen = read_store();
        EXPECT_TRUE(seen == seen_old_ || seen == seen_new_);
        saw_new_after_stop = saw_new_after_stop || seen == seen_new_;

        // The next compile removes what the stopped one left: the manifest, the generation
        // it wrote and the one it replaced remain.
        std::string error;
        ASSERT_TRUE(write_store(store_, old_, error)) << error;
        EXPECT_EQ(read_store(), seen_old_);
        const std::vector<std::string> names = listing(store_);
        EXPECT_LE(names.size(), 3u);
        for (const std::string &n : names)
            EXPECT_TRUE(n == "manifest" || cli::store::layout::is_generation_name(n)) << n;
    }
    // Three files of three steps each, the generation, its sync, the manifest's three, the
    // rename and the directory's sync at the least.
    EXPECT_GE(steps, 15);
    EXPECT_TRUE(saw_new_after_stop);  // stops after the switch were tried too
}

TEST_F(ToolStoreAtomic, AWriteThatRunsOutOfSpaceLeavesTheOldStoreAsItWas)
{
    // A file size limit makes writes fail as a full disk does, at a different file for each
    // limit.
    const size_t largest = std::max({old_.roles_msg.size(), new_.roles_msg.size(), new_.groups_msg.size()});
    for (rlim_t limit : {rlim_t{0}, rlim_t{10}, rlim_t{new_.users.size() + 1}, rlim_t{largest + 1}}) {
        SCOPED_TRACE("file size limit " + std::to_string(limit));
        reset_to_old();
        const std::vector<std::string> before = listing(store_);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const struct rlimit rl = {limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &rl);
            std::string error;
            const bool ok = write_store(store_, new_, error);
            ::_exit(ok ? 0 : error.find("cannot write") != std::string::npos ? 3 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 0) {  // everything fitted under this limit
            EXPECT_EQ(read_store(), seen_new_);
            continue;
        }
        EXPECT_EQ(WEXITSTATUS(status), 3);
        EXPECT_EQ(read_store(), seen_old_);
        EXPECT_EQ(listing(store_), before);  // the failed write took its own files away
    }
}

TEST_F(ToolStoreAtomic, AStoreFromBeforeGenerationsIsReplacedWhole)
{
    // Files of an old-style store beside the manifest are no part of the store, and go with
    // the next compile.
    std::error_code ec;
    std::filesystem::remove_all(store_, ec);
    ASSERT_EQ(::mkdir(store_.c_str(), 0755), 0);
    for (const char *f : {"roles.msg", "groups.msg", "users"}) {
        FILE *out = std::fopen((store_ + "/" + f).c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fputs("old", out);
        std::fclose(out);
    }
    EXPECT_EQ(read_store().rc_roles, -1);  // refused without a manifest
    std::string error;
    ASSERT_TRUE(write_store(store_, new_, error)) << error;
    EXPECT_EQ(read_store(), seen_new_);
    const std::vector<std::string> names = listing(store_);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], "manifest");
}

} // namespace
} // namespace policy
