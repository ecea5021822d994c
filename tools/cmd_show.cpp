// cli-policy show: the store's roles and feature groups, a user's feature grades.
#include "commands.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli_common.hpp"
#include "policy_file.hpp"
#include "report.hpp"

namespace policy {

namespace {

// Prints a store's contents, or what they mean for one user. Roles and feature groups are fetched
// as messages through fetch_from_store, decoded into the library's lists and printed, partly by
// the library's own printers. Features and rules come instead from a session of the named user
// that carries no requests. cmd_show checks the subject and opens the store before it hands over
// to one of these paths.
const char kShowUsage[] =
    "usage: cli-policy show roles [store options] [--format pz4|ruk|full] [--role NAME] [--id-range] [--no-rules]\n"
    "       cli-policy show groups [store options]\n"
    "       cli-policy show features [store options] [session options] --user NAME [--json]\n"
    "       cli-policy show rules [store options] [session options] --user NAME\n"
    "\n"
    "roles     the store's roles in the library's pz4 layout (VLAN, interface and VRF\n"
    "          policies and the rules) or ruk layout (VSAN policy and access-scope rules), or\n"
    "          in the tool's complete layout (every rule as the library renders it, all four\n"
    "          scopes)\n"
    "groups    the store's feature groups, then the library's system groups\n"
    "features  every listed feature with the user's grade from the library's feature query:\n"
    "          none, read or read-write (deny rules and command rules are not looked at)\n"
    "rules     the user's static roles and every role the checks evaluate, in evaluation\n"
    "          order, with their rules and scopes (the default role included)\n"
    "\n"
    "%s%s"
    "  --format FORMAT   roles: pz4 (default), ruk, or full: the tool's complete layout\n"
    "  --role NAME       roles: only the role of that name (an error when the store has none)\n"
    "  --id-range        roles: only roles with ids 10000 to 20000 (the configured roles)\n"
    "  --no-rules        roles, ruk layout: no rule table\n"
    "  --user NAME       the session user (features, rules)\n"
    "  --json            features: print a JSON object\n";

// Asks the store, through the role daemon client, for request: false when it cannot answer.
bool fetch_from_store(const Store &store, uint32_t request, void *&data, uint32_t &size)
{
    ::setenv(CLI_ROLE_STORE_ENV, store.dir.c_str(), 1);
    // Callers pass uninitialised variables, so both get defined values before the call.
    data = nullptr;
    size = 0;
    // The variable set above must already hold this store's directory when the client is called;
    // the overwrite flag 1 replaces an inherited value. It stays set for the whole process. On
    // success the caller has to free data.
    return ushd_role_info_get(0, 1, request, 0, &data, &size) == 0;
}

// The store's role list, decoded; released with the library's cleanup.
struct StoreRoles {
    // The destructor releases the list on every way out of show_roles, early error returns
    // included. Copying is deleted because two copies would release the same entries twice.
    role_list_t list;
    StoreRoles() { init_role_list(&list); }
    ~StoreRoles() { cleanup_role_list(&list); }
    StoreRoles(const StoreRoles &) = delete;
    StoreRoles &operator=(const StoreRoles &) = delete;
};

// Walks the linked list and compares names exactly, case included; an empty list gives false.
bool has_role(const role_list_t &roles, const std::string &name)
{
    for (const role_entry_t *r = roles.head; r != nullptr; r = r->next)
        if (name == r->name)
            return true;
    return false;
}

int show_roles(const Args &args, const Store &store)
{
    // An unknown format is refused before the store is read.
    const std::string format = args.value("format").value_or("pz4");
    if (format != "full" && format != "pz4" && format != "ruk")
        return usage_error("--format is full, pz4 or ruk", "show");
    void *data;
    uint32_t size;
    if (!fetch_from_store(store, USHD_REQUEST_ROLE_LIST, data, size))
        return fail("cannot read the role list of the store " + store.dir);
    StoreRoles roles;
    // A null message counts as an empty list: nothing is decoded and the list stays as it was
    // initialised.
    const int decoded = data != nullptr ? build_role_list_from_msg(data, size, &roles.list) : 0;
    // Freed before the result is tested, so that both outcomes release the message.
    std::free(data);
    if (decoded != 0)
        return fail("the store's role list (roles.msg) is malformed");
    const auto role = args.value("role");
    if (role && !has_role(roles.list, *role)) {
        // The role is absent either way; a nonzero mask only selects the message that explains why
        // a predefined role is not in the store.
        if (role_get_static_role_bitmask(role->c_str()) != 0)
            return fail(quoted_bounded(*role) + " is a predefined static role: the store holds no rules for it, its commands "
                                      "are decided by its static-role mask");
        return fail("the store has no role named " + quoted_bounded(*role));
    }
    const uint8_t id_range = args.has("id-range") ? 1 : 0;
    if (format == "full") {
        std::string out;
        // This layout applies the filters itself, while the library printers below get them as
        // arguments. A role must pass both; the id range includes its ends, so 10000 and 20000 are
        // shown but 9999 and 20001 are not. A blank separator precedes each role but the first.
        for (const role_entry_t *r = roles.list.head; r != nullptr; r = r->next)
            if ((!role || *role == r->name) && (!id_range || (r->id >= 10000 && r->id <= 20000)))
                out += (out.empty() ? "" : "\n") + render_role(r);
        std::fputs(out.c_str(), stdout);
        return kExitOk;
    }
    // Flushing before and after the library's printers keeps the output in order even if they do
    // not share this buffer.
    std::fflush(stdout);
    // Only pz4 and ruk are left here. --no-rules reaches the ruk printer alone and has no effect
    // on the other layouts.
    if (format == "ruk")
        role_print_role_list_ruk_format(&roles.list, nullptr, id_range, role ? role->c_str() : nullptr,
                                        args.has("no-rules") ? 1 : 0);
    else
        role_print_role_list_pz4_format(&roles.list, nullptr, id_range, role ? role->c_str() : nullptr);
    std::fflush(stdout);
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
    // The decoder takes a signed 32-bit size. Anything above 0x7FFFFFFF would not fit, so it is
    // treated as malformed without a call.
    const int decoded = size > 0x7FFFFFFFu ? -1 : build_comp_group_list_from_msg(data, static_cast<int32_t>(size), &groups);
    std::free(data);
    // This list has no owning wrapper like StoreRoles, so each return after its initialisation
    // needs its own cleanup.
    if (decoded != 0) {
        cleanup_comp_group_list(&groups);
        return fail("the store's feature groups (groups.msg) are malformed");
    }
    std::fflush(stdout);
    show_comp_group_list(&groups);
    std::fflush(stdout);
    cleanup_comp_group_list(&groups);
    // Printed after the flush, so the system groups follow those of the store.
    std::fputs(render_system_groups().c_str(), stdout);
    return kExitOk;
}

// show features and show rules: one session of the user, without requests.
int show_for_user(const Args &args, const Store &store, bool features)
{
    // The option table is shared by all subjects, so the parser cannot insist on --user; a missing
    // and an empty name are both refused here.
    const auto user = args.value("user");
    if (!user || user->empty())
        return usage_error("show " + std::string(features ? "features" : "rules") + " needs --user NAME", "show");
    if (const std::string problem = user_name_problem(*user); !problem.empty())
        return usage_error("--user: " + problem, "show");
    // The empty list means no commands to decide: the session is run for what it tells about the
    // user.
    const std::optional<SessionResult> session = start_user_session(store.dir, *user, {}, args, features);
    if (!session)
        return kExitError;
    // --json affects features only; rules are printed as text regardless.
    const std::string out = features ? render_features(*user, *session, args.has("json"))
                                     : render_user_rules(*user, *session);
    std::fputs(out.c_str(), stdout);
    return kExitOk;
}

} // namespace

int cmd_show(int argc, char **argv)
{
    Args args;
    std::string error;
    // One table serves the four subjects, so an option meant for another subject is accepted and
    // has no effect.
    const auto options = with_session({{"format", true}, {"role", true}, {"id-range", false}, {"no-rules", false},
                                       {"user", true}, {"json", false}});
    if (!parse_args(argc, argv, 2, options, args, error))
        return usage_error(error, "show");
    if (args.has("help")) {
        print_session_usage(kShowUsage);
        return kExitOk;
    }
    if (args.positional.size() != 1)
        return usage_error("expected what to show: roles, groups, features or rules", "show");
    const std::string &what = args.positional[0];
    // Checked before the store is opened, so a misspelt subject is a usage error whatever the
    // state of the store. It also ensures that only features or rules remain for the last return.
    if (what != "roles" && what != "groups" && what != "features" && what != "rules")
        return usage_error("expected roles, groups, features or rules, found " + quoted_bounded(what), "show");
    Store store;
    if (!open_store(args, store))
        return kExitError;
    if (what == "roles")
        return show_roles(args, store);
    if (what == "groups")
        return show_groups(store);
    return show_for_user(args, store, what == "features");
}

} // namespace policy
