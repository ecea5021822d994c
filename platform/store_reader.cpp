// Reads a role store directory whole (see store_reader.hpp).
#include "store_reader.hpp"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli_system/platform.h"

namespace {

constexpr size_t kMaxMessageBytes = 64u << 20;  // a larger file is refused
constexpr size_t kMaxUsersBytes = 16u << 20;
constexpr size_t kMaxRoleNameChars = USH_ROLE_NAME_SIZE - 1;

// Owns a heap block from malloc; released unless handed out.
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
    char *release() noexcept
    {
        char *p = data_;
        data_ = nullptr;
        capacity_ = 0;
        return p;
    }

private:
    char *data_ = nullptr;
    size_t capacity_ = 0;
};

class Fd {
public:
    explicit Fd(int fd) noexcept : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const noexcept { return fd_; }

private:
    int fd_;
};

enum class ReadResult { Ok, Missing, Failed };


// Reads a whole regular file of at most max bytes into block.
ReadResult read_file(const char *path, size_t max, Block &block) noexcept
{
    Fd fd(::open(path, O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return ReadResult::Failed;
    if (static_cast<uint64_t>(st.st_size) > max)
        return ReadResult::Failed;
    size_t want = static_cast<size_t>(st.st_size) + 1;  // one more shows growth meanwhile
    if (!block.reserve(want))
        return ReadResult::Failed;
    block.size = 0;
    for (;;) {
        if (block.size == block.capacity()) {
            if (block.capacity() > max || !block.reserve(block.capacity() * 2))
                return ReadResult::Failed;
        }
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
    return block.size > max ? ReadResult::Failed : ReadResult::Ok;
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
    std::string_view field = line.substr(0, n);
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
        size_t end = table.find('\n');
        std::string_view line = table.substr(0, end);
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

// Reads dir/name into out; an absent file reads as empty, with present false.
bool load_file(const char *dir, const char *name, size_t max, std::string &out, bool &present,
               std::string &error)
{
    char path[PATH_MAX];
    int n = std::snprintf(path, sizeof path, "%s/%s", dir, name);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof path) {
        error = std::string("role store path too long: ") + dir;
        return false;
    }
    Block block;
    switch (read_file(path, max, block)) {
    case ReadResult::Missing:
        present = false;
        return true;
    case ReadResult::Failed:
        error = std::string("role store file unreadable: ") + path;
        return false;
    case ReadResult::Ok:
        break;
    }
    out.assign(block.data(), block.size);
    present = true;
    return true;
}

}  // namespace

bool load(const char *dir, unsigned parts, Snapshot &out, std::string &error)
{
    out = Snapshot{};
    struct stat st;
    if (dir == nullptr || ::stat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = std::string("role store missing: ") + (dir ? dir : "(null)");
        return false;
    }
    Snapshot s;
    bool present = false;
    if (((parts & kRoles) && !load_file(dir, "roles.msg", kMaxMessageBytes, s.roles, present, error)) ||
        ((parts & kGroups) && !load_file(dir, "groups.msg", kMaxMessageBytes, s.groups, present, error)) ||
        ((parts & kUsers) && !load_file(dir, "users", kMaxUsersBytes, s.users, s.has_users, error)))
        return false;
    out = std::move(s);
    return true;
}

}  // namespace cli::store
