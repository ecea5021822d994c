// Reading a role store directory whole: the role-list message, the feature-group message and
// the user table of one consistent store, checked before any of it is handed out. The role
// daemon client (when no daemon is configured) and the role daemon itself both read through
// here, so the two see a store the same way. Nothing here throws or allocates through
// operator new: the files are read into blocks from malloc, the reasons into fixed text.
// (The tools read through the std::string adapter in tools/store_snapshot.hpp.)
#pragma once

#include <cstdlib>
#include <string_view>

#include "bounded_text.hpp"
#include "cli_system/state.h"
#include "store_format.hpp"

namespace cli::store {

// The bytes of one file of the store in a block from malloc, freed with the holder unless
// released. Empty holds no block.
class Bytes {
public:
    Bytes() noexcept = default;
    ~Bytes() { std::free(data_); }
    Bytes(const Bytes &) = delete;
    Bytes &operator=(const Bytes &) = delete;
    Bytes(Bytes &&other) noexcept : data_(other.data_), size_(other.size_)
    {
        other.data_ = nullptr;
        other.size_ = 0;
    }
    Bytes &operator=(Bytes &&other) noexcept
    {
        if (this != &other) {
            std::free(data_);
            data_ = other.data_;
            size_ = other.size_;
            other.data_ = nullptr;
            other.size_ = 0;
        }
        return *this;
    }

    // Takes over data, a block from malloc holding size bytes (freed at once when size is 0).
    void adopt(char *data, size_t size) noexcept
    {
        std::free(data_);
        if (size == 0) {
            std::free(data);
            data = nullptr;
        }
        data_ = data;
        size_ = size;
    }
    // Hands the block to the caller, who frees it with free(); null when empty.
    char *release() noexcept
    {
        char *p = data_;
        data_ = nullptr;
        size_ = 0;
        return p;
    }

    const char *data() const noexcept { return data_; }
    size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    std::string_view view() const noexcept { return data_ == nullptr ? std::string_view() : std::string_view(data_, size_); }

private:
    char *data_ = nullptr;
    size_t size_ = 0;
};

// One store as read: the bytes of each file (a file the store does not hold reads as
// empty), all of one generation.
struct Files {
    Bytes roles;   // role-list message (request 0x2003)
    Bytes groups;  // feature-group message (request 0x2004)
    Bytes users;   // the user table text
    bool has_users = false;  // false when the store holds no user table
    layout::GenerationName generation;  // the generation read ("gen-..."), empty for an empty store
};

// A one-line reason why a store was not read. Room for two paths and a manifest's word; a
// longer reason is cut.
using Error = BoundedText<3 * 4096>;

// The store directory the client reads: CLI_ROLE_STORE (through secure_getenv) or the
// default. Never null.
const char *client_store_dir() noexcept;

// Which files of the store a load reads.
enum Part : unsigned { kRoles = 1u, kGroups = 2u, kUsers = 4u, kAll = 7u };

// Reads the parts of the store in dir into out (the others stay empty), all from the
// generation that the store's manifest names, each checked against the manifest's size and
// SHA-256 (layout in store_format.hpp). The directory, the manifest, the generation and its
// files must each be owned by root or the process's effective user and writable by nobody
// else; nothing below dir is read through a symbolic link. A directory without a manifest
// and without any store file is an empty store (nothing in it, no user table). On failure
// returns false, leaves out empty and puts a one-line reason naming the directory or file
// into error.
bool load(const char *dir, unsigned parts, Files &out, Error &error) noexcept;

// Fills roles with the role names of user's line in a user table (a user without a line
// has no roles). A name that cannot be handed out (over 64 characters, control bytes, past
// the 64th) is skipped with a warning on standard error. Returns 0.
int find_user_roles(std::string_view table, std::string_view user, ush_role_names_t &roles) noexcept;

}  // namespace cli::store
