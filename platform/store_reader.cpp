// Reads a role store directory whole and checks it (see store_reader.hpp, and
// store_format.hpp for the layout). Nothing here throws: the files go into blocks from
// malloc, every path and reason into fixed text.
#include "store_reader.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli_system/platform.h"
#include "store_format.hpp"
#include "store_manifest.hpp"

namespace {

constexpr size_t kMaxRoleNameChars = USH_ROLE_NAME_SIZE - 1;

// A block from malloc that a file is read into; freed unless handed on.
class Block {
public:
    Block() = default;
    ~Block() { std::free(data_); }
    Block(const Block &) = delete;
    Block &operator=(const Block &) = delete;

    bool reserve(size_t n) noexcept
    {
        void *p = std::realloc(data_, n == 0 ? 1 : n);
        if (p == nullptr)
            return false;
        data_ = static_cast<char *>(p);
        capacity_ = n;
        return true;
    }
    char *data() noexcept { return data_; }
    size_t capacity() const noexcept { return capacity_; }
    size_t size = 0;
    // Moves what was read into out; the block is empty afterwards.
    void hand_to(cli::store::Bytes &out) noexcept
    {
        out.adopt(data_, size);
        data_ = nullptr;
        capacity_ = 0;
        size = 0;
    }

private:
    char *data_ = nullptr;
    size_t capacity_ = 0;
};

using Fd = cli::store::layout::Fd;

// What became of reading one file of the store.
enum class ReadResult { Ok, Missing, Symlink, NotRegular, Untrusted, TooLarge, Failed };

// Reads the whole regular file name below the directory dirfd, of at most max bytes, into
// block, without following a symbolic link and without blocking on a FIFO; st receives its
// status. The file must be one the process may trust (store_format.hpp).
ReadResult read_file(int dirfd, const char *name, size_t max, Block &block, struct stat &st) noexcept
{
    Fd fd(::openat(dirfd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0)
        return errno == ENOENT ? ReadResult::Missing : errno == ELOOP ? ReadResult::Symlink : ReadResult::Failed;
    if (::fstat(fd.get(), &st) != 0)
        return ReadResult::Failed;
    if (!S_ISREG(st.st_mode))
        return ReadResult::NotRegular;
    if (!cli::store::layout::trusted(st, ::geteuid()))
        return ReadResult::Untrusted;
    if (static_cast<uint64_t>(st.st_size) > max)
        return ReadResult::TooLarge;
    size_t want = static_cast<size_t>(st.st_size) + 1;  // one more shows growth meanwhile
    if (!block.reserve(want))
        return ReadResult::Failed;
    block.size = 0;
    while (block.size < block.capacity()) {
        ssize_t got = ::read(fd.get(), block.data() + block.size, block.capacity() - block.size);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return ReadResult::Failed;
        }
        if (got == 0)
            break;
        block.size += static_cast<size_t>(got);
    }
    return block.size > max ? ReadResult::TooLarge : ReadResult::Ok;
}

// ---- the user table ----

bool is_blank(char c) noexcept { return c == ' ' || c == '\t'; }

// The next blank-separated field of line, empty at the end or at a comment.
std::string_view next_field(std::string_view &line) noexcept
{
    size_t i = 0;
    while (i < line.size() && is_blank(line[i]))
        ++i;
    line.remove_prefix(i);
    if (line.empty() || line[0] == '#') {
        line = {};
        return {};
    }
    size_t n = 0;
    while (n < line.size() && !is_blank(line[n]))
        ++n;
    const std::string_view field = cli::head(line, n);
    line.remove_prefix(n);
    return field;
}

bool has_control_char(std::string_view s) noexcept
{
    for (char c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return true;
    }
    return false;
}

enum class LineResult { OtherUser, Filled };

// Why a role name of the user's line cannot be handed out, or null when it can.
const char *unusable_role_name(std::string_view role, int32_t count) noexcept
{
    if (role.size() > kMaxRoleNameChars)
        return "longer than 64 characters";
    if (has_control_char(role))
        return "holds control bytes";
    if (count == USH_MAX_ROLES)
        return "beyond the 64 roles a user may hold";
    return nullptr;
}

// Fills roles from line when it is the user's line. A name that cannot be handed out is
// skipped with a warning on standard error, never cut to another name: the user gets the
// other roles of the line, and one bad name does not fail the whole lookup.
LineResult read_user_line(std::string_view line, std::string_view user, ush_role_names_t &roles) noexcept
{
    if (next_field(line) != user)
        return LineResult::OtherUser;
    int32_t count = 0;
    int position = 0;
    for (std::string_view role = next_field(line); !role.empty(); role = next_field(line)) {
        ++position;
        if (const char *why = unusable_role_name(role, count)) {
            // The name itself is not echoed: it may hold control bytes.
            std::fprintf(stderr, "Role store: role %d of user %.*s skipped: %s.\n", position,
                         static_cast<int>(user.size()), user.data(), why);
            continue;
        }
        std::memcpy(roles.names[count], role.data(), role.size());
        roles.names[count][role.size()] = '\0';
        ++count;
    }
    roles.count = count;
    return LineResult::Filled;
}

}  // namespace

namespace cli::store {

int find_user_roles(std::string_view table, std::string_view user, ush_role_names_t &roles) noexcept
{
    while (!table.empty()) {
        const size_t end = table.find('\n');
        std::string_view line = cli::head(table, end);
        table.remove_prefix(end == std::string_view::npos ? table.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (read_user_line(line, user, roles) == LineResult::Filled)
            return 0;
    }
    return 0;  // not in the table: no roles
}


const char *client_store_dir() noexcept
{
    // A set-user-id or set-group-id shell must not let its caller's environment choose
    // where the roles come from: secure_getenv answers null there, so the default holds.
    const char *dir = ::secure_getenv(CLI_ROLE_STORE_ENV);
    return dir == nullptr || dir[0] == '\0' ? CLI_ROLE_STORE_DEFAULT : dir;
}

namespace {

namespace layout = cli::store::layout;
using cli::store::Bytes;
using cli::store::Error;

// The parts of a load are bits in the order of the layout's files.
static_assert(cli::store::kRoles == 1u << 0 && cli::store::kGroups == 1u << 1 && cli::store::kUsers == 1u << 2);
static_assert(layout::kFiles[0] == layout::kRolesFile && layout::kFiles[1] == layout::kGroupsFile &&
              layout::kFiles[2] == layout::kUsersFile);

// The names of the layout come from string literals: each is followed by its NUL.
const char *c_name(std::string_view literal) noexcept { return literal.data(); }

// A directory opened for reading, without following a symbolic link in its last component
// when nofollow is set.
int open_dir(int at, const char *path, bool nofollow) noexcept
{
    return ::openat(at, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (nofollow ? O_NOFOLLOW : 0));
}

// A path below the store directory as messages name it: dir, dir/name or dir/gen/name.
struct Where {
    std::string_view dir;
    std::string_view below = {};
    std::string_view file = {};
};

// Puts "<what><path><after>" into error.
void say(Error &error, std::string_view what, const Where &where, std::string_view after = {}) noexcept
{
    error.assign({what, where.dir});
    for (std::string_view part : {where.below, where.file}) {
        if (!part.empty()) {
            error.append("/");
            error.append(part);
        }
    }
    error.append(after);
}

bool fail(Error &error, std::initializer_list<std::string_view> message) noexcept
{
    error.assign(message);
    return false;
}

void refused(Error &error, const Where &where, const struct stat &st) noexcept
{
    say(error, "role store refused: ", where, " (");
    error.append(layout::describe_trust_problem(st, ::geteuid()).view());
    error.append(")");
}

// The message for a file of the store that could not be read.
void read_failure(Error &error, ReadResult r, const Where &where, const struct stat &st) noexcept
{
    switch (r) {
    case ReadResult::Missing:
        return say(error, "role store file missing: ", where);
    case ReadResult::Symlink:
        return say(error, "role store refused: ", where, " (a symbolic link)");
    case ReadResult::Untrusted:
        return refused(error, where, st);
    case ReadResult::TooLarge:
        return say(error, "role store file too large: ", where);
    case ReadResult::Ok:
    case ReadResult::NotRegular:
    case ReadResult::Failed:
        break;
    }
    say(error, "role store file unreadable: ", where);
}

// Whether a store without a manifest still holds one of the store's files (a store written
// some other way, or left behind): such a store is refused rather than read unchecked.
bool has_unlisted_files(int dirfd) noexcept
{
    struct stat st;
    for (std::string_view name : layout::kFiles)
        if (::fstatat(dirfd, c_name(name), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
            return true;
    return false;
}

enum class Attempt { Done, Failed, Switched };

// One reading of the store open at dirfd (named dir in messages). Switched, with the reason
// in error, when something the manifest names is missing: a compile may have replaced the
// store meanwhile, and then another try reads the new one.
Attempt load_once(int dirfd, std::string_view dir, unsigned parts, cli::store::Files &out, Error &error) noexcept
{
    Block block;
    struct stat st{};
    const Where manifest_path{dir, layout::kManifest};
    ReadResult r = read_file(dirfd, c_name(layout::kManifest), layout::kMaxManifestBytes, block, st);
    if (r == ReadResult::Missing) {
        if (has_unlisted_files(dirfd)) {
            say(error, "role store refused: ", {dir}, " has no manifest (write the store with cli-policy compile)");
            return Attempt::Failed;
        }
        return Attempt::Done;  // an empty store holds nothing
    }
    if (r != ReadResult::Ok) {
        read_failure(error, r, manifest_path, st);
        return Attempt::Failed;
    }
    layout::Manifest manifest;
    layout::Reason why;
    if (!layout::parse_manifest(std::string_view(block.data(), block.size), manifest, why)) {
        say(error, "role store manifest corrupt: ", manifest_path, " (");
        error.append(why.view());
        error.append(")");
        return Attempt::Failed;
    }
    out.generation = manifest.generation;
    const Where gen_path{dir, manifest.generation.view()};
    Fd gen(open_dir(dirfd, manifest.generation.c_str(), true));
    if (gen.get() < 0) {
        if (errno == ENOENT) {
            say(error, "role store generation missing: ", gen_path);
            return Attempt::Switched;
        }
        // O_DIRECTORY tells a link as "not a directory": look at the name itself.
        const bool link = ::fstatat(dirfd, manifest.generation.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISLNK(st.st_mode);
        if (link)
            say(error, "role store refused: ", gen_path, " (a symbolic link)");
        else
            say(error, "role store generation unreadable: ", gen_path);
        return Attempt::Failed;
    }
    if (::fstat(gen.get(), &st) != 0 || !layout::trusted(st, ::geteuid())) {
        refused(error, gen_path, st);
        return Attempt::Failed;
    }
    Bytes *targets[] = {&out.roles, &out.groups, &out.users};
    for (size_t i = 0; i < layout::kFiles.size(); ++i) {
        const layout::ManifestEntry &entry = manifest.files[i];
        if ((parts & (1u << i)) == 0 || !entry.listed)
            continue;
        const std::string_view name = layout::kFiles[i];
        const Where path{dir, manifest.generation.view(), name};
        r = read_file(gen.get(), c_name(name), static_cast<size_t>(entry.size), block, st);
        if (r == ReadResult::Missing) {
            read_failure(error, r, path, st);
            return Attempt::Switched;
        }
        if (r == ReadResult::TooLarge || (r == ReadResult::Ok && block.size != entry.size)) {
            say(error, "role store file does not match the manifest: ", path, " (size differs)");
            return Attempt::Failed;
        }
        if (r != ReadResult::Ok) {
            read_failure(error, r, path, st);
            return Attempt::Failed;
        }
        if (layout::sha256_digest(block.data(), block.size).view() != entry.digest.view()) {
            say(error, "role store file does not match the manifest: ", path, " (SHA-256 differs)");
            return Attempt::Failed;
        }
        block.hand_to(*targets[i]);
        if (i == layout::file_index(layout::kUsersFile))
            out.has_users = true;
    }
    return Attempt::Done;
}

}  // namespace

bool load(const char *dir, unsigned parts, Files &out, Error &error) noexcept
{
    out = Files{};
    error.clear();
    if (dir == nullptr)
        return fail(error, {"role store missing: (null)"});
    // The store's own path may be a symbolic link an administrator made; what is below it
    // is opened relative to it and never through one.
    Fd fd(open_dir(AT_FDCWD, dir, false));
    if (fd.get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return fail(error, {"role store missing: ", dir});
        return fail(error, {"role store unreadable: ", dir, ": ", std::strerror(errno)});
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        return fail(error, {"role store unreadable: ", dir, ": ", std::strerror(errno)});
    if (!layout::trusted(st, ::geteuid())) {
        refused(error, {dir}, st);
        return false;
    }
    // A compile that replaces the store between the manifest and the files read makes the
    // files go; the new manifest is then read again (a few times at most). When the manifest
    // still names the same generation, its file is missing indeed.
    constexpr int kAttempts = 4;
    layout::GenerationName last_generation;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        Files s;
        switch (load_once(fd.get(), dir, parts, s, error)) {
        case Attempt::Done:
            out = std::move(s);
            error.clear();
            return true;
        case Attempt::Failed:
            return false;
        case Attempt::Switched:
            if (attempt > 0 && s.generation.view() == last_generation.view())
                return false;
            last_generation = s.generation;
            break;
        }
    }
    return fail(error, {"role store keeps changing while read: ", dir});
}

}  // namespace cli::store
