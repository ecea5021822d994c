// The role store as the tools read it: what the store reader (platform/store_reader.hpp)
// read and checked, as strings. For programs only; the platform library reads into blocks
// from malloc and never throws.
#pragma once

#include <string>

#include "store_reader.hpp"

namespace cli::store {

// One store as read (see Files).
struct Snapshot {
    std::string roles;   // role-list message (request 0x2003)
    std::string groups;  // feature-group message (request 0x2004)
    std::string users;   // the user table text
    bool has_users = false;  // false when the store holds no user table
    std::string generation;  // the generation read ("gen-..."), empty for an empty store
};

// As load into Files, with the reason as a string. Throws std::bad_alloc when the strings
// cannot be made.
inline bool load(const char *dir, unsigned parts, Snapshot &out, std::string &error)
{
    out = Snapshot{};
    Files files;
    Error why;
    if (!load(dir, parts, files, why)) {
        error.assign(why.view());
        return false;
    }
    out.roles.assign(files.roles.view());
    out.groups.assign(files.groups.view());
    out.users.assign(files.users.view());
    out.has_users = files.has_users;
    out.generation.assign(files.generation.view());
    return true;
}

}  // namespace cli::store
