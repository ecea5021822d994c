// cli-policy: role configuration compiler and policy checker, a client of libcli_system.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "cli_args.hpp"
#include "command_model.hpp"
#include "config_parser.hpp"
#include "policy_file.hpp"
#include "report.hpp"
#include "session.hpp"
#include "store_writer.hpp"

using namespace policy;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitRefused = 1; // check: a command was refused; test: a decision did not match
constexpr int kExitError = 2;   // bad usage, a configuration or policy file in error, a failed session

const char kMainUsage[] =
    "usage: cli-policy <command> [options] [arguments]\n"
    "\n"
    "Role configuration compiler and policy checker for libcli_system.\n"
    "\n"
    "commands:\n"
    "  compile   compile a role configuration into a role store\n"
    "  check     decide command lines for a user\n"
    "  help      filter online-help entries of a partly typed line for a user\n"
    "  show      list the store's roles or feature groups, or a user's feature grades\n"
    "  test      run a policy test file and compare every decision with its expectation\n"
    "\n"
    "Run 'cli-policy <command> --help' for the options of a command.\n"
    "Exit status: 0 success, 1 a refused command (check) or a mismatch (test), 2 an error.\n";

const char kStoreOptions[] =
    "  --store DIR       the role store to read (default: $CLI_ROLE_STORE, else " CLI_ROLE_STORE_DEFAULT ")\n"
    "  --config FILE     compile this configuration into a temporary store and read that\n";

const char kCompileUsage[] =
    "usage: cli-policy compile CONFIG (--store DIR | --check) [--quiet]\n"
    "\n"
    "Parses the role configuration CONFIG and writes the role store DIR: roles.msg (the\n"
    "role-list message, with the built-in system roles), groups.msg (the feature-group\n"
    "message) and users (the user table). Errors name the file, line and column; a\n"
    "configuration with any error writes nothing.\n"
    "\n"
    "  --store DIR       the store directory to write (created when missing)\n"
    "  --check           only check the configuration\n"
    "  --quiet           print nothing on success\n";

const char kCheckUsage[] =
    "usage: cli-policy check [store options] --user NAME [options] [COMMAND...]\n"
    "\n"
    "Sets up the user's session from the store and decides each COMMAND (or each line of\n"
    "standard input when no COMMAND is given), printing the decision and the reason text.\n"
    "Exit status 1 when a command was refused.\n"
    "\n"
    "%s"
    "  --user NAME       the session user\n"
    "  --mode PATH       the mode path of the commands, e.g. \"config t ; interface ethernet1/1\"\n"
    "  --mask MASK       the commands' static-role mask instead of the command model's\n"
    "  --chmode          the commands enter a sub-mode (--no-chmode: they do not)\n"
    "  --explain         name the stage, role and rule that decided\n"
    "  --json            print a JSON array of results\n";

const char kHelpUsage[] =
    "usage: cli-policy help [store options] --user NAME [options] LINE [ENTRY...]\n"
    "\n"
    "Filters the online-help entries ENTRY of the partly typed LINE for the user: each entry\n"
    "is shown or hidden. Without ENTRY the command model's candidates for the line are used.\n"
    "\n"
    "%s"
    "  --user NAME       the session user\n"
    "  --mode PATH       the mode path of the line\n"
    "  --mask MASK       the entries' static-role mask instead of the command model's\n"
    "  --explain         name the stage, role and rule that decided\n"
    "  --json            print a JSON object\n";

const char kShowUsage[] =
    "usage: cli-policy show roles [store options] [--format ruk|pz4] [--role NAME] [--id-range] [--no-rules]\n"
    "       cli-policy show groups [store options]\n"
    "       cli-policy show features [store options] --user NAME [--json]\n"
    "\n"
    "roles     the store's roles in the pz4 layout (VLAN, interface and VRF policies and the\n"
    "          rules) or the ruk layout (VSAN policy and access-scope rules)\n"
    "groups    the store's feature groups\n"
    "features  every listed feature with the user's grade: none, read or read-write\n"
    "\n"
    "%s"
    "  --format ruk|pz4  the role layout (default pz4)\n"
    "  --role NAME       only the role of that name\n"
    "  --id-range        only roles with ids 10000 to 20000 (the configured roles)\n"
    "  --no-rules        ruk layout: no rule table\n"
    "  --user NAME       the session user (features)\n"
    "  --json            features: print a JSON object\n";

const char kTestUsage[] =
    "usage: cli-policy test [store options] [--explain] [--json] FILE...\n"
    "\n"
    "Runs policy test files: each line names a user, the expected decision, an optional\n"
    "mode path in brackets and a command. Prints every decision, then a summary line\n"
    "'policy: N passed, M failed'. Exit status 1 on any mismatch.\n"
    "\n"
    "  line:  USER EXPECT [mask=MASK] [chmode|no-chmode] [[MODE PATH]] COMMAND\n"
    "  EXPECT: permit, invalid, deny, vsan, vlan, interface, vrf (or 1, 2, 4, 8, 16, 32, 64)\n"
    "\n"
    "%s"
    "  --explain         name the stage, role and rule that decided each line\n"
    "  --failures-only   print only the lines whose decision did not match\n"
    "  --json            print a JSON object\n";

void print_usage(const char *format)
{
    std::printf(format, kStoreOptions);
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
    for (const Diagnostic &d : errors)
        std::fprintf(stderr, "%s\n", d.format().c_str());
}

// ---- the store a command reads ----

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
        if (dir_.empty())
            return;
        for (const char *f : {"roles.msg", "groups.msg", "users"})
            ::unlink((dir_ + "/" + f).c_str());
        ::rmdir(dir_.c_str());
    }
    const std::string &dir() const noexcept { return dir_; }

private:
    std::string dir_;
};

struct Store {
    std::string dir;
    std::unique_ptr<TempStore> temp;
};

// Compiles a configuration; on errors prints them and returns false.
bool compile_config(const std::string &path, StoreImage &image, Config *parsed = nullptr)
{
    ParseResult parsed_config = parse_config_file(path);
    if (!parsed_config.ok()) {
        print_diagnostics(parsed_config.errors);
        return false;
    }
    std::string error;
    if (!encode_store(parsed_config.config, path, image, error)) {
        std::fprintf(stderr, "cli-policy: %s\n", error.c_str());
        return false;
    }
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
        if (!compile_config(*config, image))
            return false;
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
        store.dir = env != nullptr && env[0] != '\0' ? env : CLI_ROLE_STORE_DEFAULT;
    }
    struct stat st;
    if (::stat(store.dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        fail("no role store at " + store.dir + " (compile one with 'cli-policy compile CONFIG --store DIR')");
        return false;
    }
    return true;
}

bool parse_mode_option(const Args &args, ModePath &mode)
{
    TextError err;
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
    if (auto text = args.value("mask")) {
        mask = parse_mask(*text);
        if (!mask) {
            fail("--mask: expected a number such as 0x0100c026, found '" + *text + "'");
            return false;
        }
    }
    return true;
}

void report_session_failure(const SessionResult &s)
{
    std::fprintf(stderr, "cli-policy: %s\n", s.failure.c_str());
    const std::string &out = s.setup_output;
    if (!out.empty())
        std::fprintf(stderr, "%s%s", out.c_str(), out.back() == '\n' ? "" : "\n");
}

void warn_about_user(const std::string &user, const SessionResult &s)
{
    if (s.store_roles == 0)
        std::fprintf(stderr, "cli-policy: warning: the store's users table gives '%s' no roles (only the default role "
                             "applies)\n",
                     user.c_str());
    else if (s.store_roles < 0)
        std::fprintf(stderr, "cli-policy: warning: the store's users table cannot be read for '%s'\n", user.c_str());
}

const std::vector<OptionDef> kStoreOptionDefs = {{"store", true}, {"config", true}, {"help", false}};

std::vector<OptionDef> with_store(std::vector<OptionDef> extra)
{
    extra.insert(extra.end(), kStoreOptionDefs.begin(), kStoreOptionDefs.end());
    return extra;
}

// ---- compile ----

int cmd_compile(int argc, char **argv)
{
    Args args;
    std::string error;
    if (!parse_args(argc, argv, 2, {{"store", true}, {"check", false}, {"quiet", false}, {"help", false}}, args, error))
        return usage_error(error, "compile");
    if (args.has("help")) {
        std::fputs(kCompileUsage, stdout);
        return kExitOk;
    }
    if (args.positional.size() != 1)
        return usage_error("expected one configuration file", "compile");
    const auto dir = args.value("store");
    if (!dir && !args.has("check"))
        return usage_error("expected --store DIR (or --check)", "compile");
    const std::string &path = args.positional[0];
    StoreImage image;
    Config config;
    if (!compile_config(path, image, &config))
        return kExitError;
    if (dir && !write_store(*dir, image, error))
        return fail(error);
    if (!args.has("quiet"))
        std::printf("%s: %zu roles, %zu feature groups, %zu users%s%s\n", path.c_str(), config.roles.size(),
                    config.groups.size(), config.users.size(), dir ? " -> " : " (checked)",
                    dir ? dir->c_str() : "");
    return kExitOk;
}

// ---- check and help ----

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
    if (!parse_args(argc, argv, 2, with_store(std::move(own)), q.args, error))
        return usage_error(error, command);
    if (q.args.has("help")) {
        print_usage(usage);
        return kExitOk;
    }
    const auto user = q.args.value("user");
    if (!user || user->empty())
        return usage_error("expected --user NAME", command);
    q.user = *user;
    if (const char *problem = own_check(q.args))
        return usage_error(problem, command);
    if (!parse_mode_option(q.args, q.mode) || !parse_mask_option(q.args, q.mask))
        return kExitError;
    return std::nullopt;
}

// Runs the requests as user on the store: nullopt, after saying why, when the session cannot
// start; warns when the store gives the user no roles.
std::optional<SessionResult> start_user_session(const std::string &dir, const std::string &user,
                                                const std::vector<Request> &requests, bool features)
{
    SessionResult s = run_session(dir, user, requests, features);
    if (!s.started) {
        report_session_failure(s);
        return std::nullopt;
    }
    warn_about_user(user, s);
    return s;
}

// As start_user_session, on the store that the options name.
std::optional<SessionResult> start_user_session(const Args &args, const std::string &user,
                                                const std::vector<Request> &requests)
{
    Store store;
    if (!open_store(args, store))
        return std::nullopt;
    return start_user_session(store.dir, user, requests, false);
}

int cmd_check(int argc, char **argv)
{
    UserQuery q;
    const auto own_check = [](const Args &a) -> const char * {
        return a.has("chmode") && a.has("no-chmode") ? "give either --chmode or --no-chmode" : nullptr;
    };
    if (const auto stop =
            read_user_query(argc, argv, "check", kCheckUsage, {{"chmode", false}, {"no-chmode", false}}, own_check, q))
        return *stop;
    const Args &args = q.args;
    const std::string &user = q.user;
    std::optional<bool> chmode;
    if (args.has("chmode") || args.has("no-chmode"))
        chmode = args.has("chmode");

    std::vector<std::string> commands = args.positional;
    if (commands.empty()) {
        std::string line;
        while (std::getline(std::cin, line))
            if (!trim(line).empty())
                commands.emplace_back(trim(line));
    }
    if (commands.empty())
        return usage_error("expected a command", "check");
    const bool explain = args.has("explain");
    std::vector<Request> requests;
    for (const std::string &c : commands) {
        if (c.size() >= CLI_CMD_WORK_SIZE || has_control_char(c))
            return fail("command too long or holding a control character: " + c.substr(0, 40));
        requests.push_back(command_request(q.mode, c, q.mask, chmode, explain));
    }

    const std::optional<SessionResult> s = start_user_session(args, user, requests);
    if (!s)
        return kExitError;
    bool refused = false;
    const bool json = args.has("json");
    if (json)
        std::fputs("[", stdout);
    for (size_t i = 0; i < requests.size(); ++i) {
        const Reply &r = s->replies[i];
        refused = refused || r.code != CLI_PERM_PERMIT;
        if (json)
            std::printf("%s%s", i ? ",\n " : "", json_reply(user, requests[i], r, explain).c_str());
        else
            std::printf("%s\n%s", decision_line(r.code, user, requests[i], r).c_str(), detail_lines(r, explain).c_str());
    }
    if (json)
        std::fputs("]\n", stdout);
    return refused ? kExitRefused : kExitOk;
}

int cmd_help(int argc, char **argv)
{
    UserQuery q;
    const auto own_check = [](const Args &a) -> const char * {
        return a.positional.empty() ? "expected the line typed so far" : nullptr;
    };
    if (const auto stop = read_user_query(argc, argv, "help", kHelpUsage, {}, own_check, q))
        return *stop;
    const Args &args = q.args;
    const std::string &user = q.user;
    const ModePath &mode = q.mode;
    const std::string line = args.positional[0];
    std::vector<std::string> entries(args.positional.begin() + 1, args.positional.end());
    if (entries.empty())
        entries = help_candidates(mode, line);
    if (entries.empty())
        return fail("the command model has no help entries for '" + line + "'; name them after the line");
    const bool explain = args.has("explain");
    std::vector<Request> requests;
    for (const std::string &e : entries) {
        if (line.size() + e.size() >= CLI_MERGED_CMD_LINE_SIZE || has_control_char(line) || has_control_char(e))
            return fail("help line too long or holding a control character");
        requests.push_back(help_request(mode, line, e, q.mask, explain));
    }
    const std::optional<SessionResult> s = start_user_session(args, user, requests);
    if (!s)
        return kExitError;
    if (args.has("json")) {
        std::printf("{\"user\":%s,\"mode\":%s,\"line\":%s,\"entries\":[", json_string(user).c_str(),
                    json_string(mode.text()).c_str(), json_string(line).c_str());
        for (size_t i = 0; i < requests.size(); ++i)
            std::printf("%s%s", i ? ",\n " : "", json_reply(user, requests[i], s->replies[i], explain).c_str());
        std::fputs("]}\n", stdout);
        return kExitOk;
    }
    std::printf("help for %s: %s\n", user.c_str(), describe_command(mode, "'" + line + "'").c_str());
    for (size_t i = 0; i < requests.size(); ++i) {
        const Reply &r = s->replies[i];
        std::printf("  %-7s %-24s %s\n", r.code == CLI_PERM_PERMIT ? "shown" : "hidden", requests[i].entry.c_str(),
                    r.code == CLI_PERM_PERMIT ? "" : decision_name(r.code));
        std::fputs(detail_lines(r, explain).c_str(), stdout);
    }
    return kExitOk;
}

// ---- show ----

// Asks the store, through the role daemon client, for request: false when it cannot answer.
bool fetch_from_store(const Store &store, uint32_t request, void *&data, uint32_t &size)
{
    ::setenv(CLI_ROLE_STORE_ENV, store.dir.c_str(), 1);
    data = nullptr;
    size = 0;
    return ushd_role_info_get(0, 1, request, 0, &data, &size) == 0;
}

int show_roles(const Args &args, const Store &store)
{
    const std::string format = args.value("format").value_or("pz4");
    if (format != "pz4" && format != "ruk")
        return usage_error("--format is ruk or pz4", "show");
    void *data;
    uint32_t size;
    if (!fetch_from_store(store, USHD_REQUEST_ROLE_LIST, data, size))
        return fail("cannot read the role list of the store " + store.dir);
    role_list_t roles;
    init_role_list(&roles);
    const int decoded = data != nullptr ? build_role_list_from_msg(data, size, &roles) : 0;
    std::free(data);
    if (decoded != 0) {
        cleanup_role_list(&roles);
        return fail("the store's role list (roles.msg) is malformed");
    }
    const auto role = args.value("role");
    const uint8_t id_range = args.has("id-range") ? 1 : 0;
    std::fflush(stdout);
    if (format == "ruk")
        role_print_role_list_ruk_format(&roles, nullptr, id_range, role ? role->c_str() : nullptr,
                                        args.has("no-rules") ? 1 : 0);
    else
        role_print_role_list_pz4_format(&roles, nullptr, id_range, role ? role->c_str() : nullptr);
    std::fflush(stdout);
    cleanup_role_list(&roles);
    return kExitOk;
}

int show_groups(const Store &store)
{
    void *data;
    uint32_t size;
    if (!fetch_from_store(store, USHD_REQUEST_COMP_GROUPS, data, size))
        return fail("cannot read the feature groups of the store " + store.dir);
    comp_group_list_t groups;
    init_comp_group_list(&groups);
    const int decoded = size > 0x7FFFFFFFu ? -1 : build_comp_group_list_from_msg(data, static_cast<int32_t>(size), &groups);
    std::free(data);
    if (decoded != 0) {
        cleanup_comp_group_list(&groups);
        return fail("the store's feature groups (groups.msg) are malformed");
    }
    std::fflush(stdout);
    show_comp_group_list(&groups);
    std::fflush(stdout);
    cleanup_comp_group_list(&groups);
    return kExitOk;
}

int show_features(const Args &args, const Store &store)
{
    const auto user = args.value("user");
    if (!user || user->empty())
        return usage_error("show features needs --user NAME", "show");
    const std::optional<SessionResult> session = start_user_session(store.dir, *user, {}, true);
    if (!session)
        return kExitError;
    const SessionResult &s = *session;
    if (args.has("json")) {
        std::printf("{\"user\":%s,\"static_role\":\"0x%08x\",\"roles\":[", json_string(*user).c_str(), s.static_role);
        for (size_t i = 0; i < s.roles.size(); ++i)
            std::printf("%s%s", i ? "," : "", json_string(s.roles[i].first).c_str());
        std::fputs("],\"features\":[", stdout);
        for (size_t i = 0; i < s.features.size(); ++i)
            std::printf("%s{\"feature\":%s,\"grade\":%d,\"access\":%s}", i ? ",\n " : "",
                        json_string(s.features[i].name).c_str(), s.features[i].grade,
                        json_string(grade_name(s.features[i].grade)).c_str());
        std::fputs("]}\n", stdout);
        return kExitOk;
    }
    std::string roles;
    for (const auto &r : s.roles)
        roles += (roles.empty() ? "" : ", ") + r.first;
    std::printf("features of %s (static role 0x%08x; roles: %s)\n", user->c_str(), s.static_role,
                roles.empty() ? "none" : roles.c_str());
    for (const FeatureGrade &g : s.features)
        std::printf("  %-24s %-11s %s\n", g.name.c_str(), grade_name(g.grade), g.description.c_str());
    return kExitOk;
}

int cmd_show(int argc, char **argv)
{
    Args args;
    std::string error;
    const auto options = with_store({{"format", true}, {"role", true}, {"id-range", false}, {"no-rules", false},
                                  {"user", true}, {"json", false}});
    if (!parse_args(argc, argv, 2, options, args, error))
        return usage_error(error, "show");
    if (args.has("help")) {
        print_usage(kShowUsage);
        return kExitOk;
    }
    if (args.positional.size() != 1)
        return usage_error("expected what to show: roles, groups or features", "show");
    const std::string &what = args.positional[0];
    if (what != "roles" && what != "groups" && what != "features")
        return usage_error("expected roles, groups or features, found '" + what + "'", "show");
    Store store;
    if (!open_store(args, store))
        return kExitError;
    if (what == "roles")
        return show_roles(args, store);
    if (what == "groups")
        return show_groups(store);
    return show_features(args, store);
}

// ---- test ----

struct CaseResult {
    const PolicyCase *c = nullptr;
    std::string file;
    Request request;
    Reply reply;
    bool ran = false;
};

int cmd_test(int argc, char **argv)
{
    Args args;
    std::string error;
    const auto options = with_store({{"explain", false}, {"json", false}, {"failures-only", false}});
    if (!parse_args(argc, argv, 2, options, args, error))
        return usage_error(error, "test");
    if (args.has("help")) {
        print_usage(kTestUsage);
        return kExitOk;
    }
    if (args.positional.empty())
        return usage_error("expected a policy test file", "test");
    const bool explain = args.has("explain");
    const bool json = args.has("json");

    std::vector<PolicyFile> files;
    bool bad = false;
    for (const std::string &path : args.positional) {
        files.push_back(parse_policy_file(path));
        print_diagnostics(files.back().errors);
        bad = bad || !files.back().errors.empty();
        for (const PolicyCase &c : files.back().cases)
            if (c.command.size() >= CLI_CMD_WORK_SIZE) {
                std::fprintf(stderr, "%s:%d: error: command too long\n", path.c_str(), c.line);
                bad = true;
            }
    }
    if (bad)
        return kExitError;
    Store store;
    if (!open_store(args, store))
        return kExitError;

    // One session per user, in the order users first appear; results in file order.
    std::vector<CaseResult> results;
    std::map<std::string, std::vector<size_t>> by_user;
    std::vector<std::string> users;
    for (size_t f = 0; f < files.size(); ++f) {
        for (const PolicyCase &c : files[f].cases) {
            CaseResult r;
            r.c = &c;
            r.file = args.positional[f];
            r.request = command_request(c.mode, c.command, c.mask, c.chmode, explain);
            if (by_user.count(c.user) == 0)
                users.push_back(c.user);
            by_user[c.user].push_back(results.size());
            results.push_back(std::move(r));
        }
    }
    bool session_failed = false;
    for (const std::string &user : users) {
        std::vector<Request> requests;
        for (size_t i : by_user[user])
            requests.push_back(results[i].request);
        const SessionResult s = run_session(store.dir, user, requests, false);
        if (!s.started) {
            report_session_failure(s);
            session_failed = true;
            continue;
        }
        const std::vector<size_t> &indexes = by_user[user];
        for (size_t k = 0; k < indexes.size(); ++k) {
            results[indexes[k]].reply = s.replies[k];
            results[indexes[k]].ran = true;
        }
    }

    size_t passed = 0, failed = 0;
    std::string json_results;
    size_t where_width = 0;
    for (const CaseResult &r : results)
        where_width = std::max(where_width, r.file.size() + 1 + std::to_string(r.c->line).size());
    for (const CaseResult &r : results) {
        const bool ok = r.ran && r.reply.code == r.c->expected;
        ok ? ++passed : ++failed;
        if (json) {
            std::string obj = r.ran ? json_reply(r.c->user, r.request, r.reply, explain)
                                    : "{\"user\":" + json_string(r.c->user) + ",\"error\":\"session set-up failed\"}";
            obj.pop_back(); // the closing brace: the line's own fields follow
            obj += ",\"file\":" + json_string(r.file) + ",\"line\":" + std::to_string(r.c->line) +
                   ",\"expected\":" + json_string(decision_name(r.c->expected)) +
                   ",\"ok\":" + (ok ? "true" : "false") + "}";
            json_results += (json_results.empty() ? "" : ",\n ") + obj;
            continue;
        }
        if (ok && args.has("failures-only"))
            continue;
        std::string where = r.file + ":" + std::to_string(r.c->line);
        where.resize(where_width, ' ');
        if (!r.ran) {
            std::printf("FAIL  %s  %s: %s -- no decision: the session could not be set up\n", where.c_str(),
                        r.c->user.c_str(), describe_command(r.c->mode, r.c->command).c_str());
            continue;
        }
        std::string line = decision_line(r.reply.code, r.c->user, r.request, r.reply);
        if (!ok)
            line += " (expected " + std::string(decision_name(r.c->expected)) + ")";
        std::printf("%s  %s  %s\n%s", ok ? "ok  " : "FAIL", where.c_str(), line.c_str(),
                    detail_lines(r.reply, explain).c_str());
    }
    if (json)
        std::printf("{\"results\":[%s],\n \"passed\":%zu,\"failed\":%zu}\n", json_results.c_str(), passed, failed);
    else
        std::printf("policy: %zu passed, %zu failed\n", passed, failed);
    if (session_failed)
        return kExitError;
    return failed == 0 ? kExitOk : kExitRefused;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fputs(kMainUsage, stderr);
        return kExitError;
    }
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        std::fputs(kMainUsage, stdout);
        return kExitOk;
    }
    if (command == "compile")
        return cmd_compile(argc, argv);
    if (command == "check")
        return cmd_check(argc, argv);
    if (command == "help")
        return cmd_help(argc, argv);
    if (command == "show")
        return cmd_show(argc, argv);
    if (command == "test")
        return cmd_test(argc, argv);
    std::fprintf(stderr, "cli-policy: unknown command '%s'\n\n%s", command.c_str(), kMainUsage);
    return kExitError;
}
