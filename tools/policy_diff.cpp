/*
 * Turns each side of a comparison into a store directory with a sorted list of users, then runs
 * the same requests for every user against both and keeps the decisions whose codes differ.
 * open_policy_source must have filled both sides before diff_policies is called, and both must
 * stay alive during it, because the sessions read the directories they name. Users are sorted and
 * free of repeats on each side, which the membership searches rely on.
 */
#include "policy_diff.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "report.hpp"
#include "store_snapshot.hpp"
#include "text.hpp"

namespace policy {
namespace {


// std::unique drops only neighbouring repeats, so the sort has to come first: {b, a, b} becomes
// {a, b, b} and then {a, b}.
std::vector<std::string> sorted_unique(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

} // namespace

std::optional<std::vector<std::string>> read_store_users(const std::string &dir, std::string &error)
{
    // The store read as the client reads it: one generation, every byte checked against the
    // manifest, nothing others could have written.
    cli::store::Snapshot snapshot;
    if (!cli::store::load(dir.c_str(), cli::store::kUsers, snapshot, error))
        return std::nullopt;
    const std::string &text = snapshot.users; // a store without a user table gives nobody roles
    std::vector<std::string> users;
    size_t pos = 0;
    while (pos < text.size()) {
        // A last line without a line end runs to the end of the text; pos then becomes size + 1,
        // which ends the loop.
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line = trim(std::string_view(text).substr(pos, end - pos));
        // Only the first word of a line is kept as the user name. A name found on several lines is
        // reduced to one at the end.
        if (!line.empty() && line[0] != '#')
            users.emplace_back(split_words(line)[0].text);
        pos = end + 1;
    }
    return sorted_unique(std::move(users));
}

// A directory is taken as a store and anything else is compiled as a configuration. After false,
// out may be partly filled and is not to be used.
bool open_policy_source(const std::string &path, PolicySource &out)
{
    out.path = path;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        fail("cannot read " + path + ": " + std::strerror(errno));
        return false;
    }
    std::string error;
    if (S_ISDIR(st.st_mode)) {
        out.dir = path;
        auto users = read_store_users(path, error);
        if (!users) {
            fail(error);
            return false;
        }
        out.users = std::move(*users);
        return true;
    }
    StoreImage image;
    Config config;
    // The configuration is wanted besides the image because the list of users is taken from it.
    if (!compile_config(path, image, &config))
        return false;
    // The temporary store is owned by out, since diff_policies opens its directory after this
    // function has returned.
    out.temp = std::make_unique<TempStore>();
    if (!out.temp->create(error) || !write_store(out.temp->dir(), image, error)) {
        fail(error);
        return false;
    }
    out.dir = out.temp->dir();
    for (const UserDef &u : config.users)
        out.users.push_back(u.name);
    out.users = sorted_unique(std::move(out.users));
    return true;
}

PolicyDiff diff_policies(const PolicySource &old_side, const PolicySource &new_side, const std::vector<Request> &requests)
{
    PolicyDiff diff;
    std::vector<std::string> users = old_side.users;
    users.insert(users.end(), new_side.users.begin(), new_side.users.end());
    users = sorted_unique(std::move(users));

    // The commands in the order of their descriptions, so that each user's changes are sorted.
    std::vector<std::string> described;
    for (const Request &r : requests)
        described.push_back(describe_command(r.mode, r.command));
    // Indexes are sorted instead of the requests, so that an index still finds its reply in both
    // sessions. For 'show clock' and 'copy a b' the order is {1, 0}; equal descriptions keep the
    // order of the requests.
    std::vector<size_t> order(requests.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return described[a] < described[b]; });

    // A user known to one side only is still run against both, so gaining or losing the user shows
    // up as changed decisions.
    for (const std::string &user : users) {
        UserDiff u;
        u.user = user;
        u.in_old = std::binary_search(old_side.users.begin(), old_side.users.end(), user);
        u.in_new = std::binary_search(new_side.users.begin(), new_side.users.end(), user);
        const SessionResult before = run_session(old_side.dir, user, requests, false);
        const SessionResult after = run_session(new_side.dir, user, requests, false);
        for (const SessionResult *s : {&before, &after})
            if (!s->started)
                u.failure += (u.failure.empty() ? "" : "; ") + s->failure;
        // Replies are compared only when both sessions started. Otherwise the user is recorded
        // with the joined failures and the diff goes on with the next user.
        if (!u.failure.empty()) {
            diff.failed = true;
            diff.users.push_back(std::move(u));
            continue;
        }
        for (size_t i : order) {
            const Reply &a = before.replies[i], &b = after.replies[i];
            // Only the code makes a change; a different reason for the same code is not reported.
            if (a.code != b.code)
                u.changes.push_back({i, a.code, b.code, a.reason, b.reason});
        }
        diff.changed += u.changes.size();
        diff.users.push_back(std::move(u));
    }
    return diff;
}

} // namespace policy
