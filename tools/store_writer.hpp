// The role store: the directory that the platform layer's role daemon client reads
// (CLI_ROLE_STORE), written from a configuration with the library's own message writers.
// Its files, in one generation named by the store's manifest (platform/store_format.hpp):
//
//   roles.msg   the role-list message (request 0x2003): the configuration's roles, with ids
//               from 10001 in the order they are defined, followed by the four built-in
//               system roles server-admin, dev-ops, yrdb-admin and yrdb-operator
//   groups.msg  the feature-group message (request 0x2004)
//   users       one line per user: the name and its roles
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config_model.hpp"
#include "store_files.hpp"

namespace policy {

struct StoreImage {
    std::vector<uint8_t> roles_msg;
    std::vector<uint8_t> groups_msg;
    std::string users;
};

// The flags with which the role-list message is written: every built-in system role.
constexpr uint32_t kBuiltinRoleFlags =
    ROLE_MSG_ADD_SERVER_ADMIN | ROLE_MSG_ADD_DEV_OPS | ROLE_MSG_ADD_YRDB_ADMIN | ROLE_MSG_ADD_YRDB_OPERATOR;

// Builds the three files in memory. source names the configuration in the users table's
// header comment. False (with a message) when the library could not allocate.
bool encode_store(const Config &config, const std::string &source, StoreImage &image, std::string &error);

// Writes the image as the store dir, all or nothing (see store_files.hpp), creating the
// directory when needed: a failure, or a write stopped at any instant, leaves the store as
// it was.
bool write_store(const std::string &dir, const StoreImage &image, const StoreWriteOptions &options, std::string &error);
bool write_store(const std::string &dir, const StoreImage &image, std::string &error);

} // namespace policy
