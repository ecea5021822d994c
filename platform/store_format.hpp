// The role store's layout on disk, shared by the writer (cli-policy compile) and the reader
// (store_reader.cpp), so that both agree on every name, bound and trust rule.
//
//   DIR/manifest              the one file a compile replaces (by rename) to switch stores
//   DIR/gen-<16 hex>/         one generation: the files the manifest names
//        roles.msg groups.msg users
//   DIR/.tmp-*                a compile's temporary names, never read
//
// The manifest is text, every line ending in '\n':
//
//   cli-role-store 1
//   generation gen-0123456789abcdef
//   file roles.msg SIZE SHA256
//   file groups.msg SIZE SHA256
//   file users SIZE SHA256
//   end SHA256
//
// SIZE is decimal without leading zeros, SHA256 64 lowercase hex digits; the end line holds
// the SHA-256 of every byte before it, so a changed byte anywhere in the manifest shows.
// A file the manifest does not name is not part of the store.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include <openssl/sha.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "bounded_text.hpp"

namespace cli::store::layout {

constexpr std::string_view kManifest = "manifest";
constexpr std::string_view kMagicLine = "cli-role-store 1";
constexpr std::string_view kGenerationPrefix = "gen-";
constexpr size_t kGenerationHexDigits = 16;
constexpr size_t kGenerationNameBytes = kGenerationPrefix.size() + kGenerationHexDigits;
constexpr std::string_view kTempPrefix = ".tmp-";
constexpr std::string_view kRolesFile = "roles.msg";
constexpr std::string_view kGroupsFile = "groups.msg";
constexpr std::string_view kUsersFile = "users";
constexpr std::array<std::string_view, 3> kFiles = {kRolesFile, kGroupsFile, kUsersFile};

constexpr size_t kMaxManifestBytes = 4096;
constexpr size_t kMaxMessageBytes = 64u << 20;  // roles.msg, groups.msg
constexpr size_t kMaxUsersBytes = 16u << 20;
constexpr size_t kDigestHexDigits = 2 * SHA256_DIGEST_LENGTH;

using GenerationName = BoundedText<kGenerationNameBytes>;
using Digest = BoundedText<kDigestHexDigits>;  // a SHA-256 as lowercase hex

// Modes of what a compile creates: the owner writes, the store's group reads, others nothing.
constexpr mode_t kDirMode = 0750;
constexpr mode_t kFileMode = 0640;

// An open file descriptor, closed at the end of its scope.
class Fd {
public:
    explicit Fd(int fd = -1) noexcept : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const noexcept { return fd_; }
    void reset(int fd) noexcept
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    // Closes now, reporting a failure of close (a write that did not reach the disk).
    bool close() noexcept
    {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

inline bool is_lower_hex(std::string_view s) noexcept
{
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// "gen-" and 16 lowercase hex digits: never a path, never "." or "..".
inline bool is_generation_name(std::string_view name) noexcept
{
    return name.size() == kGenerationNameBytes && name.starts_with(kGenerationPrefix) &&
           is_lower_hex(tail_from(name, kGenerationPrefix.size()));
}

inline size_t max_file_bytes(std::string_view name) noexcept
{
    return name == kUsersFile ? kMaxUsersBytes : kMaxMessageBytes;
}

// SHA-256 of the bytes as lowercase hex.
inline Digest sha256_digest(const void *data, size_t size) noexcept
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(static_cast<const unsigned char *>(data), size, digest);
    static constexpr char kHex[] = "0123456789abcdef";
    char hex[kDigestHexDigits];
    for (size_t i = 0; i < SHA256_DIGEST_LENGTH; ++i) {
        hex[2 * i] = kHex[digest[i] >> 4];
        hex[2 * i + 1] = kHex[digest[i] & 0xF];
    }
    Digest out;
    out.assign(std::string_view(hex, sizeof hex));
    return out;
}

// Whether a process whose effective user is euid may trust a directory or file of the store:
// it must be owned by root or by euid, and be writable by nobody but its owner.
inline bool trusted(const struct stat &st, uid_t euid) noexcept
{
    return (st.st_uid == 0 || st.st_uid == euid) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Why an untrusted one is not trusted: "owned by uid 65534, not by root or uid 0", or
// "mode 0775 lets group or others write".
inline BoundedText<96> describe_trust_problem(const struct stat &st, uid_t euid) noexcept
{
    char buf[96];
    if (st.st_uid != 0 && st.st_uid != euid)
        std::snprintf(buf, sizeof buf, "owned by uid %u, not by root or uid %u", static_cast<unsigned>(st.st_uid),
                      static_cast<unsigned>(euid));
    else
        std::snprintf(buf, sizeof buf, "mode %04o lets group or others write",
                      static_cast<unsigned>(st.st_mode & 07777));
    BoundedText<96> out;
    out.assign(std::string_view(buf));
    return out;
}

}  // namespace cli::store::layout
