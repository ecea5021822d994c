// The daemon's pieces without a socket: the request reader on whole, partial, pipelined and
// malformed frames; the store verification that decides whether a store is served; and the
// rule of who may learn whose role names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "answer.hpp"
#include "daemon_support.hpp"
#include "request_reader.hpp"
#include "served_store.hpp"

namespace {

using namespace daemontest;
using cli::roled::ReadState;
using cli::roled::read_request;

// Passes the size with the pointer, so embedded NUL bytes and prefixes of a frame reach the reader
// exactly as given.
cli::roled::ReadResult read(const std::string &bytes)
{
    return read_request(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

// One row of the table below. The bytes are a std::string because a frame's length and version
// words hold zero bytes, which would end a C string.
struct FrameCase {
    const char *what;
    std::string bytes;
    ReadState state;
    Status status;
};

TEST(DaemonRequestReader, JudgesEachFrame)
{
    // The longest name accepted. One more byte makes the length word 4 + 256 = 260, and the same
    // request becomes malformed.
    const std::string name255(255, 'u');
    // The length word counts the version, the kind and the name but not itself: "alice" gives 2 +
    // 2 + 5 = 9, in a frame of 13 bytes. Three outcomes are told apart: a request to serve, a
    // well-framed request of an unknown kind that only gets an error answer, and a frame after
    // which the connection cannot go on. The NUL case passes its size of 5 explicitly, or the name
    // would end at "al".
    const std::vector<FrameCase> cases = {
        {"role list", raw_frame(4, 1, 1, ""), ReadState::kComplete, Status::kOk},
        {"feature groups", raw_frame(4, 1, 2, ""), ReadState::kComplete, Status::kOk},
        {"user roles", raw_frame(9, 1, 3, "alice"), ReadState::kComplete, Status::kOk},
        {"longest name", raw_frame(4 + 255, 1, 3, name255), ReadState::kComplete, Status::kOk},
        {"unknown kind", raw_frame(4, 1, 9, ""), ReadState::kAnswer, Status::kUnknownKind},
        {"unknown kind with bytes", raw_frame(7, 1, 0, "abc"), ReadState::kAnswer, Status::kUnknownKind},
        {"name too long", raw_frame(4 + 256, 1, 3, name255 + "u"), ReadState::kFatal, Status::kMalformed},
        {"length below the header", raw_frame(3, 1, 1, ""), ReadState::kFatal, Status::kMalformed},
        {"length zero", raw_frame(0, 1, 1, ""), ReadState::kFatal, Status::kMalformed},
        {"huge length", raw_frame(0xFFFFFFFFu, 1, 1, ""), ReadState::kFatal, Status::kMalformed},
        {"version 0", raw_frame(4, 0, 1, ""), ReadState::kFatal, Status::kBadVersion},
        {"version 2", raw_frame(4, 2, 1, ""), ReadState::kFatal, Status::kBadVersion},
        {"version byte-swapped", raw_frame(4, 0x0100, 1, ""), ReadState::kFatal, Status::kBadVersion},
        {"empty name", raw_frame(4, 1, 3, ""), ReadState::kFatal, Status::kMalformed},
        {"name with NUL", raw_frame(9, 1, 3, std::string("al\0ce", 5)), ReadState::kFatal, Status::kMalformed},
        {"name with newline", raw_frame(9, 1, 3, "al\nce"), ReadState::kFatal, Status::kMalformed},
        {"name with DEL", raw_frame(9, 1, 3, "al\x7f" "ce"), ReadState::kFatal, Status::kMalformed},
        {"role list with an argument", raw_frame(5, 1, 1, "x"), ReadState::kFatal, Status::kMalformed},
    };
    for (const FrameCase &c : cases) {
        const auto r = read(c.bytes);
        EXPECT_EQ(r.state, c.state) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
        // Only these two states leave the stream in step, so the consumed count must cover the
        // whole frame, even for an unknown kind: the next request starts right behind it.
        if (c.state == ReadState::kComplete || c.state == ReadState::kAnswer) {
            EXPECT_EQ(r.consumed, c.bytes.size()) << c.what;
        }
    }
    EXPECT_EQ(read(raw_frame(9, 1, 3, "alice")).request.user, "alice");
    EXPECT_EQ(read(raw_frame(9, 1, 3, "alice")).request.kind, Kind::kUserRoles);
}

TEST(DaemonRequestReader, WaitsForTheWholeFrameButRefusesABadHeaderAtOnce)
{
    const std::string good = raw_frame(9, 1, 3, "alice");
    // Runs from the empty input up to 12 of the 13 bytes; a prefix of a good frame is neither an
    // error nor a request.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_EQ(read(good.substr(0, n)).state, ReadState::kNeedMore) << n << " bytes";
    // The length is judged as soon as its four bytes are there, the version once its two
    // are: an oversized frame is never waited for.
    EXPECT_EQ(read(raw_frame(1u << 20, 1, 3, "").substr(0, 4)).state, ReadState::kFatal);
    // Six bytes hold the length and the version but not the kind: a length of 9 passes, and
    // version 7 is refused before the rest arrives.
    EXPECT_EQ(read(raw_frame(9, 7, 3, "").substr(0, 6)).status, Status::kBadVersion);
    // With five bytes the version is only half there, so it cannot be judged yet.
    EXPECT_EQ(read(raw_frame(9, 1, 3, "").substr(0, 5)).state, ReadState::kNeedMore);
}

TEST(DaemonRequestReader, ReadsPipelinedFramesOneAtATime)
{
    const std::string first = request_frame(Kind::kUserRoles, "bob");
    const std::string second = request_frame(Kind::kRoleList);
    // Two whole frames and the start of a third: 11 + 8 + 3 bytes. The reader takes one frame per
    // call, and the caller moves on by the size of the frame just read.
    const std::string both = first + second + second.substr(0, 3);
    auto r = read(both);
    ASSERT_EQ(r.state, ReadState::kComplete);
    EXPECT_EQ(r.request.user, "bob");
    EXPECT_EQ(r.consumed, first.size());
    // Starts at byte 11; the three bytes left after this frame must not disturb it.
    r = read(both.substr(first.size()));
    ASSERT_EQ(r.state, ReadState::kComplete);
    EXPECT_EQ(r.request.kind, Kind::kRoleList);
    EXPECT_EQ(read(both.substr(first.size() + second.size())).state, ReadState::kNeedMore);
}

TEST(DaemonRequestReader, WriterRefusesNamesTheReaderWouldRefuse)
{
    // A refused name makes write_request return 0, which request_frame turns into an empty string,
    // so nothing is left to send.
    EXPECT_EQ(request_frame(Kind::kUserRoles, ""), "");
    EXPECT_EQ(request_frame(Kind::kUserRoles, std::string(256, 'x')), "");
    EXPECT_EQ(request_frame(Kind::kUserRoles, "a\tb"), "");
    // A kind that takes no name drops the one given and writes the bare header; sending it along
    // would risk a malformed request.
    EXPECT_EQ(request_frame(Kind::kFeatureGroups, "ignored").size(), cli::roled::kHeaderBytes);
}

// ---- what a store must be to be served ----

class DaemonServedStore : public ::testing::Test {
protected:
    // Writes the files as a new generation and loads the store from the same directory. The 7 is
    // an arbitrary generation number that the store must hand back unchanged.
    std::shared_ptr<const cli::roled::ServedStore> load(const StoreFiles &files, std::string &error)
    {
        files.write_to(dir_.path("store"));
        return cli::roled::ServedStore::load(dir_.path("store"), 7, error);
    }
    ScratchDir dir_;
};

TEST_F(DaemonServedStore, ServesAVerifiedStoreAsStored)
{
    const StoreFiles files = small_store();
    std::string error;
    const auto store = load(files, error);
    ASSERT_NE(store, nullptr) << error;
    EXPECT_EQ(store->role_list(), files.roles);
    EXPECT_EQ(store->feature_groups(), files.groups);
    EXPECT_EQ(store->generation(), 7u);
    // alice, bob, nobody and carol: the comment line does not count, while carol counts although
    // her line names no role.
    EXPECT_EQ(store->user_count(), 4u);
    ush_role_names_t roles;
    ASSERT_EQ(store->user_roles("alice", roles), 0);
    EXPECT_EQ(sessiontest::role_names_record(roles), "netops,network-operator");
    ASSERT_EQ(store->user_roles("carol", roles), 0);
    EXPECT_EQ(roles.count, 0);
    // A user without a line gets the same result as one with an empty line: success and no roles,
    // not an error.
    ASSERT_EQ(store->user_roles("nobody-at-all", roles), 0);
    EXPECT_EQ(roles.count, 0);
}

TEST_F(DaemonServedStore, FirstLineOfAUserCountsAndLineEndsMayCarryCR)
{
    StoreFiles files = small_store();
    // Covers leading blanks, a tab as separator, a trailing comment, a repeated user, an empty
    // line and a commented-out user. If the CR after bob were taken as text, or the "#bob" line as
    // his, his count would not be 0.
    files.users = "  alice\tviewer   # comment\r\nalice netops\n\n#bob x\nbob\r\n";
    std::string error;
    const auto store = load(files, error);
    ASSERT_NE(store, nullptr) << error;
    ush_role_names_t roles;
    ASSERT_EQ(store->user_roles("alice", roles), 0);
    EXPECT_EQ(sessiontest::role_names_record(roles), "viewer");
    ASSERT_EQ(store->user_roles("bob", roles), 0);
    EXPECT_EQ(roles.count, 0);
}

// A well-formed store whose messages do not decode is refused by the daemon's own check.
TEST_F(DaemonServedStore, RefusesAStoreWhoseMessagesDoNotDecode)
{
    const std::string roles = small_store().roles;
    const std::string groups = small_store().groups;
    struct Case {
        const char *what;
        // Changes the contents before they are written, so the manifest's checksums match the
        // spoiled bytes and only decoding the message can reveal them.
        std::function<void(StoreFiles &)> spoil;
        const char *reason;
    };
    const std::vector<Case> cases = {
        {"role list cut short", [&](StoreFiles &f) { f.roles = roles.substr(0, roles.size() - 3); }, "roles.msg"},
        {"role list of garbage", [](StoreFiles &f) { f.roles = std::string(64, '\xff'); }, "roles.msg"},
        {"feature groups cut short", [&](StoreFiles &f) { f.groups = groups.substr(0, groups.size() / 2); },
         "groups.msg"},
    };
    for (const Case &c : cases) {
        StoreFiles files = small_store();
        c.spoil(files);
        std::string error;
        EXPECT_EQ(load(files, error), nullptr) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

// A store the store reader refuses is never served, and the reader's reason is the error.
TEST_F(DaemonServedStore, RefusesWhatTheStoreReaderRefuses)
{
    const std::string store = dir_.path("store");
    for (const StoreDamage &c : store_damages()) {
        // Damage such as a directory in a file's place or a changed mode would otherwise carry
        // over into the next case.
        std::filesystem::remove_all(store);
        small_store().write_to(store);
        // Done after the write, so the manifest still describes the undamaged files.
        c.damage(store);
        std::string error;
        EXPECT_EQ(cli::roled::ServedStore::load(store, 1, error), nullptr) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(store), std::string::npos) << c.what << ": " << error;
    }
}

// A role name that cannot be handed out is skipped as the client reading the files skips
// it: the user keeps the line's other roles, from the daemon as from the files.
TEST_F(DaemonServedStore, UnusableRoleNamesAreSkippedAsFromTheFiles)
{
    std::string too_many = "erin";
    // The bound is inclusive: names r0 to r<USH_MAX_ROLES> are one more than a user can hold.
    for (int i = 0; i <= USH_MAX_ROLES; ++i)
        too_many += " r" + std::to_string(i);
    StoreFiles files = small_store();
    // dave has an overlong name before a good one, erin too many names, frank a control character
    // inside a name.
    files.users += "dave " + std::string(65, 'r') + " viewer\n" + too_many + "\nfrank vie\x01wer netops\n";
    std::string error;
    const auto store = load(files, error);
    ASSERT_NE(store, nullptr) << error;
    ::setenv(CLI_ROLE_STORE_ENV, dir_.path("store").c_str(), 1);
    // alice, with an ordinary line, is the control. The client reads the files here because the
    // store variable names their directory.
    for (const char *user : {"dave", "erin", "frank", "alice"}) {
        ush_role_names_t served, from_files;
        ASSERT_EQ(store->user_roles(user, served), 0) << user;
        ASSERT_EQ(get_roles_for_user(0, user, &from_files), 0) << user;
        EXPECT_EQ(sessiontest::role_names_record(served), sessiontest::role_names_record(from_files)) << user;
    }
    ::unsetenv(CLI_ROLE_STORE_ENV);
    // Equal answers could still be equally wrong, so the expected roles are also checked outright.
    ush_role_names_t roles;
    ASSERT_EQ(store->user_roles("dave", roles), 0);
    EXPECT_EQ(sessiontest::role_names_record(roles), "viewer");
    ASSERT_EQ(store->user_roles("erin", roles), 0);
    EXPECT_EQ(roles.count, USH_MAX_ROLES);
    // The name with the control character is dropped whole, neither cleaned up nor split in two.
    ASSERT_EQ(store->user_roles("frank", roles), 0);
    EXPECT_EQ(sessiontest::role_names_record(roles), "netops");
}

TEST_F(DaemonServedStore, EmptyMessagesAndNoUserTableAreServedAsNothing)
{
    StoreFiles files;
    // Leaves the users file out of the store, which differs from an empty one: a client asking for
    // roles then gets a failure instead of an empty list.
    files.has_users = false;
    std::string error;
    const auto store = load(files, error);
    ASSERT_NE(store, nullptr) << error;
    EXPECT_TRUE(store->role_list().empty());
    EXPECT_TRUE(store->feature_groups().empty());
    EXPECT_FALSE(store->has_user_table());

    // A directory holding nothing at all is an empty store, too.
    ASSERT_EQ(::mkdir(dir_.path("empty").c_str(), 0700), 0);
    // Accepted without a manifest because no store files lie there; a lone roles.msg without a
    // manifest, or a missing directory, is refused.
    const auto empty = cli::roled::ServedStore::load(dir_.path("empty"), 1, error);
    ASSERT_NE(empty, nullptr) << error;
    EXPECT_FALSE(empty->has_user_table());
    EXPECT_EQ(empty->user_count(), 0u);
}

// ---- who may ask for whose roles ----

TEST(DaemonAuthorization, RootAsksForAnyoneOthersOnlyForTheirOwnName)
{
    using cli::roled::may_ask_for_user;
    const cli::roled::Peer root{0, 0, 1};
    const cli::roled::Peer nobody{kNobody, kNogroup, 1};
    // Root's answer must not depend on looking the name up.
    EXPECT_TRUE(may_ask_for_user(root, "alice"));  // not in the password database
    EXPECT_TRUE(may_ask_for_user(root, "nobody"));
    EXPECT_TRUE(may_ask_for_user(nobody, "nobody"));
    EXPECT_FALSE(may_ask_for_user(nobody, "root"));
    EXPECT_FALSE(may_ask_for_user(nobody, "alice"));
    // The trailing blank makes it another name; the comparison is exact.
    EXPECT_FALSE(may_ask_for_user(nobody, "nobody "));
    // A uid expected to have no password entry has no name of its own, so it may not ask even for
    // an existing user.
    EXPECT_FALSE(may_ask_for_user(cli::roled::Peer{54321, 54321, 1}, "nobody"));
}

}  // namespace
