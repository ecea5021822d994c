// Reading a role store directory whole: the role-list message, the feature-group message and
// the user table of one consistent store, checked before any of it is handed out. The role
// daemon client (when no daemon is configured) and the role daemon itself both read through
// here, so the two see a store the same way.
#pragma once

#include <string>
#include <string_view>

#include "cli_system/state.h"

namespace cli::store {

// One store as read: the bytes of each file (a file the store does not hold reads as
// empty), all of one generation.
struct Snapshot {
    std::string roles;   // role-list message (request 0x2003)
    std::string groups;  // feature-group message (request 0x2004)
    std::string users;   // the user table text
    bool has_users = false;  // false when the store holds no user table
    std::string generation;  // the generation read ("gen-..."), empty for an empty store
};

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
bool load(const char *dir, unsigned parts, Snapshot &out, std::string &error);

// Fills roles with the role names of user's line in a user table (a user without a line
// has no roles). A name that cannot be handed out (over 64 characters, control bytes, past
// the 64th) is skipped with a warning on standard error. Returns 0.
int find_user_roles(std::string_view table, std::string_view user, ush_role_names_t &roles) noexcept;

}  // namespace cli::store
