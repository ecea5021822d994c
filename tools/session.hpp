// A user's session, run the way the shell runs one: a child process per user points the
// platform's role daemon client at the store (CLI_ROLE_STORE), names the user
// (g_cli_role_username), runs the library's session set-up (ush_init_user_role_info) once,
// puts itself on the active supervisor, and then asks the library about each request in
// turn, setting the user's configuration-mode bits for the request's mode path. The child
// reports back through a pipe; what the library prints on standard output goes to a file
// that the parent reads (set-up messages, and notes such as "Can't find feature name").
//
// The child starts from a clean session environment: CURR_PRIV_LEVEL, PRIVILEGE_LEVEL,
// USH_ROLES, USH_IS_SWITCHTO, YRPYTHONROLES and SYSMGR_VDC_ID are removed (the default VDC),
// and standard input is /dev/null, so a failed set-up declines the forced-mode prompt at once
// and the library ends the child.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "command_model.hpp"
#include "config_model.hpp"
#include "explain.hpp"

namespace policy {

enum class RequestKind : uint32_t { Command = 1, Help = 2 };

struct Request {
    RequestKind kind = RequestKind::Command;
    ModePath mode;
    std::string command; // the command line, or for help the line typed so far
    std::string entry;   // help: the entry's word
    uint32_t mask = 0;   // the command's static-role mask
    bool chmode = false; // the command enters a sub-mode
    ScopeSet scope;      // what the command names
    bool explain = false;
};

// A command check: the model's mask and sub-mode answer unless overridden, and the scopes
// that the command's words name.
Request command_request(const ModePath &mode, const std::string &command, std::optional<uint32_t> mask,
                        std::optional<bool> chmode, bool explain);
// A help entry: the mask is the model's for the line that the entry would complete.
Request help_request(const ModePath &mode, const std::string &line, const std::string &entry,
                     std::optional<uint32_t> mask, bool explain);

struct Reply {
    int code = 0;
    std::string reason; // the reason text the library wrote (commands only)
    std::string notes;  // what the library printed during the check
    Explanation explanation;
};

struct FeatureGrade {
    std::string name;
    int grade = 0; // ROLE_FEATURE_PERM_*
    std::string description;
};

struct SessionResult {
    bool started = false;     // the set-up completed and the requests were answered
    std::string failure;      // why not
    std::string setup_output; // what the library printed during the set-up
    int store_roles = -1;     // roles the users table gives the user; -1 when it cannot be read
    uint32_t static_role = 0; // cli_user_static_role after the set-up
    std::vector<std::pair<std::string, uint32_t>> roles; // the roles the checks evaluate: name, id
    std::vector<Reply> replies;
    std::vector<FeatureGrade> features;
};

// Runs one session of the user against the store and answers the requests, in order; with
// features, also grades every listed feature with role_has_feature_perm.
SessionResult run_session(const std::string &store, const std::string &user, const std::vector<Request> &requests,
                          bool features);

} // namespace policy
