// A user's session, run the way the shell runs one: a child process per user points the
// platform's role daemon client at the store (CLI_ROLE_STORE), names the user
// (g_cli_role_username), runs the library's session set-up (ush_init_user_role_info) once,
// puts itself on the active supervisor, and then asks the library about each request in
// turn, setting the user's configuration-mode bits for the request's mode path (the
// requests and how each is asked are in library_request.hpp, shared with the login shell).
// The child reports back through a pipe; what the library prints on standard output goes to
// a file that the parent reads (set-up messages, and notes such as "Can't find feature name").
//
// Identity: the library's set-up takes the identity that the machine's password database
// gives the user name, as it does in the login shell. So that the answers never depend on
// which names that database happens to know, nor on who may read the store given, a session
// that will take another identity than the tool's reads a private copy of the store made
// readable to that identity (owned by root, readable by the user's group, removed after the
// session). Without root the set-up cannot take another identity: it says so and ends the
// session, which is reported as a failed set-up.
//
// The child starts from a clean session environment: CURR_PRIV_LEVEL, PRIVILEGE_LEVEL,
// USH_ROLES, USH_IS_SWITCHTO, YRPYTHONROLES and SYSMGR_VDC_ID are removed (the default VDC),
// and standard input is /dev/null, so a failed set-up declines the forced-mode prompt at once
// and the library ends the child.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command_model.hpp"
#include "config_model.hpp"
#include "explain.hpp"
#include "library_request.hpp"

namespace policy {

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

// One of the roles that the checks evaluate, as the session holds it (cli_role_list).
struct SessionRole {
    std::string name;
    uint32_t id = 0;
    std::string listing; // the tool's complete layout of the role (render_role)

    bool operator==(const SessionRole &) const = default;
};

// Whether the store's users table lists the user.
enum class Listing { Listed, NotListed, Malformed, Unreadable };

struct SessionResult {
    bool started = false;     // the set-up completed and the requests were answered
    std::string failure;      // why not
    std::string setup_output; // what the library printed during the set-up
    int store_roles = -1;     // roles the users table gives the user; -1 when it cannot be read
    Listing listing = Listing::Unreadable;
    std::string listing_problem;           // Malformed, Unreadable: what and where; Listed: roles skipped
    std::vector<std::string> store_names;  // the role names that the users table gives
    std::vector<std::string> static_roles; // those among them that are static roles
    uint32_t static_role = 0; // cli_user_static_role after the set-up
    uint32_t uid = 0;         // the user id the session ran under
    std::vector<SessionRole> roles; // the roles the checks evaluate, in evaluation order
    std::vector<Reply> replies;
    std::vector<FeatureGrade> features;
};

struct SessionOptions {
    bool features = false; // also grade every listed feature with role_has_feature_perm
};

// The longest user name the session keeps (the library keeps at most 127 characters).
constexpr size_t kMaxUserName = sizeof effective_user - 1;
// Why the name cannot name a session user (empty, too long, blanks or control characters);
// empty when it can.
std::string user_name_problem(std::string_view user);

// Runs one session of the user against the store and answers the requests, in order.
SessionResult run_session(const std::string &store, const std::string &user, const std::vector<Request> &requests,
                          const SessionOptions &options);
SessionResult run_session(const std::string &store, const std::string &user, const std::vector<Request> &requests,
                          bool features);

} // namespace policy
