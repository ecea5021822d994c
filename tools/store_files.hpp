// Writing a role store's files all or nothing (layout in platform/store_format.hpp): each
// write makes a new generation directory, writes and syncs its files, then switches the
// store to it by renaming a new manifest over the old one. A reader sees the old store or
// the new one whatever instant the writer stops at; what a stopped writer leaves behind is
// removed by the next write.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace policy {

// One file of the store: roles.msg, groups.msg or users.
struct StoreFile {
    std::string_view name;
    std::string_view bytes;
};

struct StoreWriteOptions {
    // The group given read access to what the write creates (modes 0750 and 0640); without
    // it, the writing process's own group.
    std::optional<gid_t> group;
    // For tests only: called after every step that changes the file system, numbered from 1,
    // so that a test can stop the writer there as a kill would.
    std::function<void(int step)> after_step;
};

// Writes the files as the store dir's new contents, creating dir (and the directories above
// it, 0755) when missing. Refuses, with a message in error, a store directory (or a symbolic
// link to one) owned by someone other than root or the effective user, or writable by group
// or others, and a directory holding anything that is no part of a role store.
bool write_store_files(const std::string &dir, const std::vector<StoreFile> &files, const StoreWriteOptions &options,
                       std::string &error);

// Removes a store that this process made (a temporary one): its manifest, generations and
// temporary files, then the directory itself. Follows no symbolic link.
void remove_store(const std::string &dir) noexcept;

} // namespace policy
