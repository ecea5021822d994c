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
#include "text.hpp"

namespace policy {
namespace {

constexpr size_t kMaxUsersBytes = 16u << 20;

std::vector<std::string> sorted_unique(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

} // namespace

std::optional<std::vector<std::string>> read_store_users(const std::string &dir, std::string &error)
{
    const std::string path = dir + "/users";
    const int raw = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (raw < 0) {
        if (errno == ENOENT)
            return std::vector<std::string>(); // a store without a user table gives nobody roles
        error = "cannot read " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    const std::unique_ptr<FILE, int (*)(FILE *)> file(::fdopen(raw, "r"), &std::fclose);
    if (!file) {
        ::close(raw);
        error = "cannot read " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat st;
    if (::fstat(raw, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = path + " is not a regular file";
        return std::nullopt;
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (st.st_uid != 0 && st.st_uid != ::geteuid())) {
        error = path + " may be written by another user; refused";
        return std::nullopt;
    }
    if (static_cast<uint64_t>(st.st_size) > kMaxUsersBytes) {
        error = path + " is larger than 16 MiB; refused";
        return std::nullopt;
    }
    std::string text(static_cast<size_t>(st.st_size), '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file.get()));
    std::vector<std::string> users;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line = trim(std::string_view(text).substr(pos, end - pos));
        if (!line.empty() && line[0] != '#')
            users.emplace_back(split_words(line)[0].text);
        pos = end + 1;
    }
    return sorted_unique(std::move(users));
}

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
    if (!compile_config(path, image, &config))
        return false;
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
    std::vector<size_t> order(requests.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return described[a] < described[b]; });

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
        if (!u.failure.empty()) {
            diff.failed = true;
            diff.users.push_back(std::move(u));
            continue;
        }
        for (size_t i : order) {
            const Reply &a = before.replies[i], &b = after.replies[i];
            if (a.code != b.code)
                u.changes.push_back({i, a.code, b.code, a.reason, b.reason});
        }
        diff.changed += u.changes.size();
        diff.users.push_back(std::move(u));
    }
    return diff;
}

} // namespace policy
