// The decisions that differ between two configurations or role stores: every user of either,
// every command of a corpus, each decided by the library in a session of its own exactly as
// check decides it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli_common.hpp"
#include "session.hpp"

namespace policy {

// One side of a diff: a store directory, or a configuration compiled into a temporary one.
struct PolicySource {
    std::string path;
    std::string dir;
    std::unique_ptr<TempStore> temp;
    std::vector<std::string> users; // sorted
};

// Opens a store directory (its users from the store's user table) or compiles a configuration
// file; false, after saying why, when neither can be read.
bool open_policy_source(const std::string &path, PolicySource &out);

// The user names of a store's user table, read without following a link and refused when
// another user may write it; nullopt with a reason when it cannot be read.
std::optional<std::vector<std::string>> read_store_users(const std::string &dir, std::string &error);

struct DecisionChange {
    size_t request = 0; // index into the requests
    int old_code = 0, new_code = 0;
    std::string old_reason, new_reason;
};

struct UserDiff {
    std::string user;
    bool in_old = false, in_new = false;
    std::string failure; // a session that could not be set up
    std::vector<DecisionChange> changes; // in the order of the commands' descriptions
};

struct PolicyDiff {
    std::vector<UserDiff> users; // every user of either side, sorted
    size_t changed = 0;
    bool failed = false;
};

PolicyDiff diff_policies(const PolicySource &old_side, const PolicySource &new_side, const std::vector<Request> &requests);

} // namespace policy
