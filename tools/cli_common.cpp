/*
 * Takes a subcommand from its parsed options to a readable store and an accepted user session.
 * open_store settles the directory, compiling a configuration into a temporary one when asked;
 * start_user_session runs the requests there and lets accept_session_user judge the result before
 * handing it back. Helpers that return false or nullopt have already reported the reason on
 * standard error, so a caller only has to pick its exit code. A Store owns its temporary directory
 * and must outlive the session that reads it.
 */
#include "cli_common.hpp"

#include <algorithm>

#include <sys/stat.h>

namespace policy {

// The default path is joined in by literal concatenation, so CLI_ROLE_STORE_DEFAULT has to be a
// string literal.
const char kStoreOptions[] =
    "  --store DIR       the role store to read (default: $CLI_ROLE_STORE, else " CLI_ROLE_STORE_DEFAULT ")\n"
    "  --config FILE     compile this configuration into a temporary store and read that\n"
    "  --allow-empty     accept a configuration, or a policy file, that is empty\n";

const char kSessionOptions[] =
    "  --allow-unlisted  answer for a user that the store's users table does not list (only\n"
    "                    the default role applies) instead of refusing it\n";

// The text is itself the printf format, so a literal percent sign in it must be doubled.
void print_usage(const char *format)
{
    std::printf(format, kStoreOptions);
}

void print_session_usage(const char *format)
{
    std::printf(format, kStoreOptions, kSessionOptions);
}

int usage_error(const std::string &message, const char *command)
{
    std::fprintf(stderr, "cli-policy: %s\n", message.c_str());
    std::fprintf(stderr, "Run 'cli-policy %s --help' for usage.\n", command);
    return kExitError;
}

int fail(const std::string &message)
{
    std::fprintf(stderr, "cli-policy: %s\n", message.c_str());
    return kExitError;
}

void print_diagnostics(const std::vector<Diagnostic> &errors)
{
    std::fputs(format_diagnostics(errors).c_str(), stderr);
}

bool compile_config(const std::string &path, StoreImage &image, Config *parsed, bool allow_empty)
{
    ParseResult parsed_config = parse_config_file(path);
    // Errors and warnings together, in the order of the file.
    std::vector<Diagnostic> all = parsed_config.errors;
    all.insert(all.end(), parsed_config.warnings.begin(), parsed_config.warnings.end());
    std::stable_sort(all.begin(), all.end(), [](const Diagnostic &a, const Diagnostic &b) {
        return a.pos.line < b.pos.line;
    });
    // Printed before the result is tested, so that warnings appear for a configuration that
    // compiles too.
    print_diagnostics(all);
    if (!parsed_config.ok())
        return false;
    const Config &c = parsed_config.config;
    // Only roles and users count here: a configuration holding nothing but feature groups is still
    // treated as empty.
    if (!allow_empty && c.roles.empty() && c.users.empty()) {
        std::fprintf(stderr, "%s: error: the configuration defines no roles and no users (give --allow-empty if that "
                             "is meant)\n",
                     path.c_str());
        return false;
    }
    std::string error;
    if (!encode_store(parsed_config.config, path, image, error)) {
        std::fprintf(stderr, "cli-policy: %s\n", error.c_str());
        return false;
    }
    // The move comes last because encode_store reads the same object, and c refers to it as well;
    // neither may be used after this point.
    if (parsed != nullptr)
        *parsed = std::move(parsed_config.config);
    return true;
}

bool open_store(const Args &args, Store &store)
{
    const auto config = args.value("config");
    const auto dir = args.value("store");
    if (config && dir) {
        fail("give either --store or --config, not both");
        return false;
    }
    if (config) {
        StoreImage image;
        if (!compile_config(*config, image, nullptr, args.has("allow-empty")))
            return false;
        // Created only once the configuration has compiled, so a faulty one leaves no directory to
        // clear up. The Store owns it from here, and its destructor removes it even if the write
        // below fails.
        store.temp = std::make_unique<TempStore>();
        std::string error;
        if (!store.temp->create(error) || !write_store(store.temp->dir(), image, error)) {
            fail(error);
            return false;
        }
        store.dir = store.temp->dir();
        return true;
    }
    if (dir) {
        store.dir = *dir;
    } else {
        const char *env = std::getenv(CLI_ROLE_STORE_ENV);
        // A variable that is set but empty counts as unset.
        store.dir = env != nullptr && env[0] != '\0' ? env : CLI_ROLE_STORE_DEFAULT;
    }
    struct stat st;
    // stat follows symbolic links, so a link to a directory is accepted. Just the directory is
    // checked here, not what it contains.
    if (::stat(store.dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        fail("no role store at " + store.dir + " (compile one with 'cli-policy compile CONFIG --store DIR')");
        return false;
    }
    return true;
}

bool parse_mode_option(const Args &args, ModePath &mode)
{
    TextError err;
    // Without --mode the empty string is parsed, so the parser decides what no mode means.
    auto parsed = parse_mode_path(args.value("mode").value_or(""), err);
    if (!parsed) {
        fail("--mode: " + err.message);
        return false;
    }
    mode = std::move(*parsed);
    return true;
}

bool parse_mask_option(const Args &args, std::optional<uint32_t> &mask)
{
    // An absent --mask is a success and leaves the caller's value as it was.
    if (auto text = args.value("mask")) {
        mask = parse_mask(*text);
        if (!mask) {
            fail("--mask: expected a number such as 0x0100c026, found " + quoted_bounded(*text));
            return false;
        }
    }
    return true;
}

void report_session_failure(const SessionResult &s)
{
    std::fprintf(stderr, "cli-policy: %s\n", s.failure.c_str());
    if (s.listing == Listing::Malformed)
        std::fprintf(stderr, "cli-policy: %s\n", s.listing_problem.c_str());
    const std::string &out = s.setup_output;
    // Adds a final newline only where the captured output lacks one.
    if (!out.empty())
        std::fprintf(stderr, "%s%s", out.c_str(), out.back() == '\n' ? "" : "\n");
}

void warn_about_user(const std::string &user, const SessionResult &s)
{
    // The Listed condition avoids a false message for a user who is missing from the table, where
    // having no roles has another cause.
    if (s.store_roles == 0 && s.listing == Listing::Listed)
        std::fprintf(stderr, "cli-policy: warning: the store's users table gives '%s' no roles (only the default role "
                             "applies)\n",
                     user.c_str());
    else if (s.store_roles < 0)
        std::fprintf(stderr, "cli-policy: warning: the store's users table cannot be read for '%s'\n", user.c_str());
}

bool accept_session_user(const std::string &user, const SessionResult &s, const Args &args)
{
    // Only Listed leaves the switch and reaches warn_about_user. NotListed prints its own warning
    // when the flag allows it, and a table that cannot be read is refused whatever the flags say.
    switch (s.listing) {
    case Listing::Listed:
        if (!s.listing_problem.empty())
            std::fprintf(stderr, "cli-policy: warning: %s\n", s.listing_problem.c_str());
        break;
    case Listing::NotListed:
        if (!args.has("allow-unlisted")) {
            std::fprintf(stderr,
                         "cli-policy: error: the store's users table does not list user '%s' (give "
                         "--allow-unlisted to check a user with only the default role)\n",
                         user.c_str());
            return false;
        }
        std::fprintf(stderr, "cli-policy: warning: the store's users table does not list '%s': only the default role "
                             "applies\n",
                     user.c_str());
        return true;
    case Listing::Malformed:
    case Listing::Unreadable:
        std::fprintf(stderr, "cli-policy: error: %s\n", s.listing_problem.c_str());
        return false;
    }
    warn_about_user(user, s);
    return true;
}

namespace {
// Initialised at run time, so with_store must not be called from the static initialisers of
// another source file.
const std::vector<OptionDef> kStoreOptionDefs = {
    {"store", true}, {"config", true}, {"allow-empty", false}, {"help", false}};
} // namespace

std::vector<OptionDef> with_store(std::vector<OptionDef> extra)
{
    // The shared options go last, and parse_args keeps the last match, so they win over a
    // command's own option of the same name.
    extra.insert(extra.end(), kStoreOptionDefs.begin(), kStoreOptionDefs.end());
    return extra;
}

std::vector<OptionDef> with_session(std::vector<OptionDef> extra)
{
    extra.insert(extra.end(), {{"allow-unlisted", false}});
    return with_store(std::move(extra));
}

std::optional<SessionResult> start_user_session(const std::string &dir, const std::string &user,
                                                const std::vector<Request> &requests, const Args &args,
                                                bool features)
{
    SessionResult s = run_session(dir, user, requests, features);
    // Checked before the user is judged, so a session that never started is reported as that
    // failure alone.
    if (!s.started) {
        report_session_failure(s);
        return std::nullopt;
    }
    if (!accept_session_user(user, s, args))
        return std::nullopt;
    return s;
}

std::optional<SessionResult> start_user_session(const std::string &dir, const std::string &user,
                                                const std::vector<Request> &requests, bool features)
{
    // Empty Args carry no --allow-unlisted, so this overload refuses a user that the table does
    // not list.
    return start_user_session(dir, user, requests, Args(), features);
}

// As start_user_session, on the store that the options name.
std::optional<SessionResult> start_user_session(const Args &args, const std::string &user,
                                                const std::vector<Request> &requests)
{
    // Local on purpose: a temporary store lasts until the session has run and is deleted when this
    // function returns.
    Store store;
    if (!open_store(args, store))
        return std::nullopt;
    return start_user_session(store.dir, user, requests, args, false);
}

} // namespace policy
