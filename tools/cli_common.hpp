// What the subcommands of cli-policy share: exit codes, usage and error messages, the store
// a command reads (a store directory, or a configuration compiled into a temporary one), the
// options of a query for a user and the session that answers it.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli_args.hpp"
#include "command_model.hpp"
#include "config_parser.hpp"
#include "session.hpp"
#include "store_writer.hpp"

namespace policy {

constexpr int kExitOk = 0;
constexpr int kExitRefused = 1; // check: a command was refused; test: a decision did not match
constexpr int kExitError = 2;   // bad usage, a configuration or policy file in error, a failed session

// The store options' usage lines, shared by every command that reads a store.
extern const char kStoreOptions[];

// The usage lines of the options of every command that runs a user's session.
extern const char kSessionOptions[];

// Prints a usage text whose one %s takes the store options.
void print_usage(const char *format);
// Prints a usage text whose two %s take the store options and the session options.
void print_session_usage(const char *format);
// Says what is wrong with the command line and where the usage is; returns kExitError.
int usage_error(const std::string &message, const char *command);
// Says what failed; returns kExitError.
int fail(const std::string &message);
void print_diagnostics(const std::vector<Diagnostic> &errors);

// A store compiled from --config into a temporary directory, removed at the end.
class TempStore {
public:
    bool create(std::string &error)
    {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/cli-policy-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (::mkdtemp(buf.data()) == nullptr) {
            error = std::string("cannot create a temporary store: ") + std::strerror(errno);
            return false;
        }
        dir_ = buf.data();
        return true;
    }
    ~TempStore()
    {
        if (!dir_.empty())
            remove_store(dir_);
    }
    const std::string &dir() const noexcept { return dir_; }

private:
    std::string dir_;
};

struct Store {
    std::string dir;
    std::unique_ptr<TempStore> temp;
};

// Compiles a configuration; on errors prints them and returns false. A configuration
// without roles and users is an error unless allow_empty.
bool compile_config(const std::string &path, StoreImage &image, Config *parsed = nullptr, bool allow_empty = false);
// The store that --store or --config names (or $CLI_ROLE_STORE, else the default).
bool open_store(const Args &args, Store &store);
bool parse_mode_option(const Args &args, ModePath &mode);
bool parse_mask_option(const Args &args, std::optional<uint32_t> &mask);
void report_session_failure(const SessionResult &s);
void warn_about_user(const std::string &user, const SessionResult &s);
// Whether the session's user may be answered for: a user that the store's users table does
// not list is an error unless --allow-unlisted (then a warning), as is a users line that
// cannot be read; a listed user without roles is a warning. Says so on standard error.
bool accept_session_user(const std::string &user, const SessionResult &s, const Args &args);

// The store options and --help, added to a command's own options.
std::vector<OptionDef> with_store(std::vector<OptionDef> extra);
// The store options, the session options (--allow-unlisted) and --help.
std::vector<OptionDef> with_session(std::vector<OptionDef> extra);

// What check and help read before they build their requests.
struct UserQuery {
    Args args;
    std::string user;
    ModePath mode;
    std::optional<uint32_t> mask;
};

// Reads the options of a query for a user (check or help: `command`, with its own options
// besides the shared ones): --help shows the usage; then the user, then the command's own
// check (own_check(args) gives a usage error text or null), then the mode path and mask.
// An exit code when the command stops here, nullopt when it goes on.
template <typename OwnCheck>
std::optional<int> read_user_query(int argc, char **argv, const char *command, const char *usage,
                                   std::vector<OptionDef> own, OwnCheck own_check, UserQuery &q)
{
    own.insert(own.end(), {{"user", true}, {"mode", true}, {"mask", true}, {"explain", false}, {"json", false}});
    std::string error;
    if (!parse_args(argc, argv, 2, with_session(std::move(own)), q.args, error))
        return usage_error(error, command);
    if (q.args.has("help")) {
        print_session_usage(usage);
        return kExitOk;
    }
    const auto user = q.args.value("user");
    if (!user || user->empty())
        return usage_error("expected --user NAME", command);
    if (const std::string problem = user_name_problem(*user); !problem.empty())
        return usage_error("--user: " + problem, command);
    q.user = *user;
    if (const char *problem = own_check(q.args))
        return usage_error(problem, command);
    if (!parse_mode_option(q.args, q.mode) || !parse_mask_option(q.args, q.mask))
        return kExitError;
    return std::nullopt;
}

// Runs the requests as user on the store: nullopt, after saying why, when the session cannot
// start or its user is not accepted (accept_session_user).
std::optional<SessionResult> start_user_session(const std::string &dir, const std::string &user,
                                                const std::vector<Request> &requests, const Args &args,
                                                bool features);
std::optional<SessionResult> start_user_session(const std::string &dir, const std::string &user,
                                                const std::vector<Request> &requests, bool features);
// As start_user_session, on the store that the options name.
std::optional<SessionResult> start_user_session(const Args &args, const std::string &user,
                                                const std::vector<Request> &requests);

} // namespace policy
