/*
 * Replaces a role store on disk so that a reader finds either the old contents or the new ones.
 * The files go into a freshly named generation directory and are synced, and then a manifest
 * naming that generation and the size and digest of its files is renamed over the old manifest.
 * One Writer carries a write through these steps in a fixed order under a lock on the store
 * directory; its destructor takes back what a write that stopped before the rename had made.
 * Removing a store uses the same test of which names belong to it, so foreign files stay.
 */
#include "store_files.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "store_format.hpp"
#include "store_manifest.hpp"

namespace policy {
namespace {

namespace layout = cli::store::layout;
using layout::Fd;

// The names in a directory open at dirfd (without "." and "..").
bool list_dir(int dirfd, std::vector<std::string> &names)
{
    // closedir closes the descriptor it was given, so the stream gets a duplicate and the caller's
    // dirfd stays open. The duplicate shares its read position with dirfd, which is why the stream
    // is rewound before reading.
    const int copy = ::dup(dirfd);
    if (copy < 0)
        return false;
    DIR *d = ::fdopendir(copy);
    if (d == nullptr) {
        ::close(copy);
        return false;
    }
    ::rewinddir(d);
    // readdir returns null both at the end and on an error; only errno tells them apart, so it is
    // cleared first and read before closedir can change it.
    errno = 0;
    while (const struct dirent *e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    const bool ok = errno == 0;
    ::closedir(d);
    return ok;
}

bool starts_with(std::string_view s, std::string_view prefix) noexcept
{
    // substr clamps the length, so a name shorter than the prefix compares unequal instead of
    // reading past its end.
    return s.substr(0, prefix.size()) == prefix;
}

bool is_store_file(std::string_view name) noexcept
{
    return layout::file_index(name) < layout::kFiles.size();
}

// What may be found in a store directory: the manifest, generations, temporary names, and the
// files of a store written before generations existed.
bool belongs_to_store(std::string_view name) noexcept
{
    return name == layout::kManifest || layout::is_generation_name(name) || starts_with(name, layout::kTempPrefix) ||
           is_store_file(name);
}

// Removes a generation directory (its files, then itself) below the store open at dirfd.
bool remove_generation(int dirfd, const std::string &name)
{
    // With O_NOFOLLOW a symbolic link fails to open here, so the link itself is unlinked and its
    // target is left alone.
    Fd gen(::openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (gen.get() < 0)
        return ::unlinkat(dirfd, name.c_str(), 0) == 0;  // not a directory: the name alone
    std::vector<std::string> files;
    if (!list_dir(gen.get(), files))
        return false;
    // Single failures are not checked here: a file that stays makes the final AT_REMOVEDIR fail,
    // and that is the result returned.
    for (const std::string &f : files)
        ::unlinkat(gen.get(), f.c_str(), 0);
    return ::unlinkat(dirfd, name.c_str(), AT_REMOVEDIR) == 0;
}

// A random name: prefix and 16 lowercase hex digits.
bool random_name(std::string_view prefix, std::string &out)
{
    unsigned char bytes[layout::kGenerationHexDigits / 2];
    size_t got = 0;
    while (got < sizeof bytes) {
        // getrandom may deliver fewer bytes than asked or be interrupted, so the loop goes on from
        // what it has; on EINTR nothing is added and the call is repeated.
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno != EINTR)
            return false;
        if (n > 0)
            got += static_cast<size_t>(n);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    out.assign(prefix);
    for (unsigned char b : bytes) {
        // The high half of the byte goes first: 0xA7 becomes "a7".
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0xF]);
    }
    return true;
}

// Creates each leading part of the path in turn, taking an existing one as success: "/a/b" makes
// "/a", then "/a/b". Starting at position 1 keeps the leading slash from yielding an empty path.
bool make_dirs(const std::string &dir, std::string &error)
{
    for (size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos != dir.size() && dir[pos] != '/')
            continue;
        const std::string path = dir.substr(0, pos);
        if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
            error = "cannot create " + path + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

// One write of a store: the steps in order, each failure said with the path it concerns.
class Writer {
public:
    // Holds references to all three arguments, so they must outlive the Writer.
    Writer(const std::string &dir, const StoreWriteOptions &options, std::string &error)
        : dir_(dir), options_(options), error_(error)
    {
    }
    // Runs after success too, where undo finds nothing to do. An exception leaving a destructor
    // would end the program, hence the catch. The members are still alive in this body, so the
    // store is still open and locked during the removal.
    ~Writer()
    {
        try {
            undo();
        } catch (...) { // out of memory while listing: the next write removes what is left
        }
    }
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    bool run(const std::vector<StoreFile> &files)
    {
        if (!open_store() || !lock_and_check() || !make_generation())
            return false;
        layout::Manifest manifest;
        manifest.generation.assign(generation_);
        for (const StoreFile &f : files) {
            // file_index gives kFiles.size() for an unknown name, and that test must come first
            // because the index is used right after it. A name given twice is refused as well,
            // since its entry is already marked as listed.
            const size_t index = layout::file_index(f.name);
            if (index == layout::kFiles.size() || manifest.files[index].listed)
                return fail_plain("not a role store file: " + std::string(f.name));
            if (!write_file(gen_.get(), std::string(f.name), f.bytes, path(generation_ + "/" + std::string(f.name))))
                return false;
            manifest.files[index] = {true, f.bytes.size(), layout::sha256_digest(f.bytes.data(), f.bytes.size())};
        }
        // Syncing the files does not sync their directory entries; the directory must be synced
        // before a manifest can name this generation.
        if (::fsync(gen_.get()) != 0)
            return fail("cannot sync", path(generation_));
        step();
        if (!switch_manifest(layout::format_manifest(manifest)))
            return false;
        clean_up();
        return true;
    }

private:
    std::string path(const std::string &name) const { return dir_ + "/" + name; }

    bool fail(const std::string &what, const std::string &where)
    {
        error_ = what + " " + where + ": " + std::strerror(errno);
        return false;
    }
    bool fail_plain(std::string message)
    {
        error_ = std::move(message);
        return false;
    }
    void step()
    {
        // Counts from 1 and tells the caller's hook after each change on disk, so a caller can act
        // at any of these points.
        ++steps_;
        if (options_.after_step)
            options_.after_step(steps_);
    }

    // Opens (creating when missing) the store directory; refuses one that is not trusted.
    bool open_store()
    {
        std::string d = dir_;
        while (d.size() > 1 && d.back() == '/')
            d.pop_back();
        const size_t slash = d.rfind('/');
        // Splits the path into parent and last name: "store" gives "." and "store", "/store" gives
        // "/" and "store", "/a/b" gives "/a" and "b". The path "/" leaves an empty base and is
        // refused.
        const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : d.substr(0, slash);
        const std::string base = slash == std::string::npos ? d : d.substr(slash + 1);
        if (base.empty() || base == "." || base == ".." || base == "/")
            return fail_plain("not a store directory name: " + dir_);
        if (parent != "." && parent != "/" && !make_dirs(parent, error_))
            return false;
        Fd parent_fd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (parent_fd.get() < 0)
            return fail("cannot open", parent);
        const bool created = ::mkdirat(parent_fd.get(), base.c_str(), layout::kDirMode) == 0;
        if (!created && errno != EEXIST)
            return fail("cannot create", dir_);
        if (created)
            step();
        store_.reset(::openat(parent_fd.get(), base.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // ELOOP or ENOTDIR may mean that the last name is a symbolic link. If the second open
        // fails too, the next check reports it.
        if (store_.get() < 0 && (errno == ELOOP || errno == ENOTDIR) && !open_through_link(parent_fd.get(), base))
            return false;
        if (store_.get() < 0)
            return fail("cannot open", dir_);
        struct stat st;
        if (::fstat(store_.get(), &st) != 0)
            return fail("cannot examine", dir_);
        // The check looks at the directory already opened, not at its path, so it concerns the
        // very directory that is written to below.
        if (!layout::trusted(st, ::geteuid()))
            return fail_plain("refusing the role store " + dir_ + ": " +
                              std::string(layout::describe_trust_problem(st, ::geteuid()).view()));
        // mkdirat's mode was narrowed by the umask, so a new store gets its exact mode here.
        if (created)
            return set_mode(store_.get(), layout::kDirMode, dir_);
        // A store given to a group later: its members must be able to enter it.
        return !options_.group || set_mode(store_.get(), (st.st_mode & 07777) | S_IRGRP | S_IXGRP, dir_);
    }

    // The store's own name is a symbolic link: followed only when root or this user made it.
    bool open_through_link(int parent_fd, const std::string &base)
    {
        struct stat link;
        if (::fstatat(parent_fd, base.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0)
            return fail("cannot examine", dir_);
        if (!S_ISLNK(link.st_mode))
            return fail_plain("refusing the role store " + dir_ + ": not a directory");
        if (link.st_uid != 0 && link.st_uid != ::geteuid())
            return fail_plain("refusing the role store " + dir_ + ": a symbolic link " +
                              std::string(layout::describe_trust_problem(link, ::geteuid()).view()));
        // May fail and still return true; open_store tests the descriptor next.
        store_.reset(::openat(parent_fd, base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        return true;
    }

    // One write at a time: a second compile of the same store waits for the first.
    bool lock_and_check()
    {
        // The lock belongs to the open directory, so closing the duplicate that list_dir makes
        // does not release it. Listing only after the lock is held keeps another writer's
        // unfinished work out of existing_.
        while (::flock(store_.get(), LOCK_EX) != 0)
            if (errno != EINTR)
                return fail("cannot lock", dir_);
        std::vector<std::string> names;
        if (!list_dir(store_.get(), names))
            return fail("cannot list", dir_);
        for (const std::string &n : names)
            if (!belongs_to_store(n))
                return fail_plain("refusing to write the role store into " + dir_ + ": it holds '" + n +
                                  "', which is no part of a role store");
        existing_ = std::move(names);
        // Read before the switch, while the manifest still names the generation about to be
        // replaced.
        previous_ = current_generation();
        return true;
    }

    // The generation the store's manifest names now, or empty.
    std::string current_generation() const
    {
        // O_NONBLOCK keeps the open from hanging if the name turns out to be a FIFO. When the
        // manifest is missing or does not parse, the result is empty and clean_up then spares no
        // earlier generation.
        Fd fd(::openat(store_.get(), layout::kManifest.data(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (fd.get() < 0)
            return {};
        std::string text(layout::kMaxManifestBytes, '\0');
        const ssize_t n = ::read(fd.get(), text.data(), text.size());
        if (n <= 0)
            return {};
        text.resize(static_cast<size_t>(n));
        layout::Manifest m;
        layout::Reason why;
        return layout::parse_manifest(text, m, why) ? std::string(m.generation.view()) : std::string();
    }

    bool set_mode(int fd, mode_t mode, const std::string &where)
    {
        if (::fchmod(fd, mode) != 0)
            return fail("cannot set the mode of", where);
        // An owner of -1 leaves the owner as it is and changes the group alone.
        if (options_.group && ::fchown(fd, static_cast<uid_t>(-1), *options_.group) != 0)
            return fail("cannot set the group of", where);
        return true;
    }

    bool make_generation()
    {
        // Only a name that is already taken leads to another try; any other error ends the write
        // at once.
        for (int attempt = 0; attempt < 16; ++attempt) {
            std::string name;
            if (!random_name(layout::kGenerationPrefix, name))
                return fail("cannot make a generation name for", dir_);
            if (::mkdirat(store_.get(), name.c_str(), layout::kDirMode) == 0) {
                // Recorded before anything else can fail, so that undo knows which directory to
                // remove.
                generation_ = name;
                step();
                gen_.reset(::openat(store_.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (gen_.get() < 0)
                    return fail("cannot open", path(name));
                return set_mode(gen_.get(), layout::kDirMode, path(name));
            }
            if (errno != EEXIST)
                return fail("cannot create a generation in", dir_);
        }
        return fail_plain("cannot create a generation in " + dir_);
    }

    // Creates name below dirfd (never an existing name, never through a link), writes the
    // bytes and syncs them.
    bool write_file(int dirfd, const std::string &name, std::string_view bytes, const std::string &where)
    {
        Fd fd(::openat(dirfd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, layout::kFileMode));
        if (fd.get() < 0)
            return fail("cannot create", where);
        step();
        if (!set_mode(fd.get(), layout::kFileMode, where))
            return false;
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd.get(), bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return fail("cannot write", where);
            // write may take only part: if 4096 of 10000 bytes went out, the next round offers the
            // remaining 5904.
            bytes.remove_prefix(static_cast<size_t>(n));
        }
        step();
        if (::fsync(fd.get()) != 0)
            return fail("cannot sync", where);
        step();
        // Closed explicitly because a failed close is reported as a failed write.
        if (!fd.close())
            return fail("cannot write", where);
        return true;
    }

    // The one step that replaces the store: a new manifest renamed over the old one.
    bool switch_manifest(const std::string &text)
    {
        // The prefix makes belongs_to_store accept the name, so a file left by a stopped write
        // does not block the next one, which removes it.
        if (!random_name(std::string(layout::kTempPrefix) + "manifest-", temp_))
            return fail("cannot make a temporary name in", dir_);
        if (!write_file(store_.get(), temp_, text, path(temp_)))
            return false;
        // rename swaps the name atomically, so a reader opens the old manifest or the complete new
        // one.
        if (::renameat(store_.get(), temp_.c_str(), store_.get(), layout::kManifest.data()) != 0)
            return fail("cannot replace", path(std::string(layout::kManifest)));
        step();
        temp_.clear();
        // From here the manifest names the new generation, so undo must leave it alone, even if
        // the sync below fails and the write is reported as failed.
        generation_kept_ = true;
        // Makes the rename durable before clean_up deletes anything that the old manifest might
        // still lead to.
        if (::fsync(store_.get()) != 0)
            return fail("cannot sync", dir_);
        step();
        return true;
    }

    // After the switch: generations older than the one replaced, temporary files that a
    // stopped write left, and the files of a store from before generations are removed. The
    // replaced generation stays for a reader that read the old manifest just before.
    void clean_up()
    {
        // With g1 and g2 on disk, g2 current and g3 just written, g1 goes and g2 stays until the
        // next write. Failed removals are ignored, as the next write lists them again.
        // lock_and_check has already refused foreign names, so none can be deleted here.
        for (const std::string &n : existing_) {
            if (n == generation_ || n == previous_ || n == layout::kManifest)
                continue;
            if (layout::is_generation_name(n))
                remove_generation(store_.get(), n);
            else
                ::unlinkat(store_.get(), n.c_str(), 0);
            step();
        }
    }

    // What a failed write made before the switch goes again.
    void undo()
    {
        if (!temp_.empty())
            ::unlinkat(store_.get(), temp_.c_str(), 0);
        if (!generation_.empty() && !generation_kept_)
            remove_generation(store_.get(), generation_);
    }

    const std::string &dir_;
    const StoreWriteOptions &options_;
    std::string &error_;
    Fd store_;
    Fd gen_;
    // The names found under the lock, before this write added its own.
    std::vector<std::string> existing_;
    std::string previous_;
    std::string generation_;
    std::string temp_;
    bool generation_kept_ = false;
    int steps_ = 0;
};

} // namespace

// On failure returns false with the reason in error; a store directory created on the way is not
// removed.
bool write_store_files(const std::string &dir, const std::vector<StoreFile> &files, const StoreWriteOptions &options,
                       std::string &error)
{
    Writer writer(dir, options, error);
    return writer.run(files);
}

// Best effort and silent: a missing directory or a symbolic link as the last name ends it at once.
// Names that are no part of a store are kept, and rmdir then fails and leaves the directory in
// place.
void remove_store(const std::string &dir) noexcept
{
    Fd store(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (store.get() < 0)
        return;
    try {
        std::vector<std::string> names;
        if (!list_dir(store.get(), names))
            return;
        for (const std::string &n : names) {
            if (layout::is_generation_name(n))
                remove_generation(store.get(), n);
            else if (belongs_to_store(n))
                ::unlinkat(store.get(), n.c_str(), 0);
        }
    } catch (...) { // out of memory: the directory stays
        return;
    }
    store.close();
    ::rmdir(dir.c_str());
}

} // namespace policy
