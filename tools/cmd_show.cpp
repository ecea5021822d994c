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

} // namespace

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

} // namespace policy
