// Loading and verifying the store the daemon serves (see served_store.hpp).
#include "served_store.hpp"

#include <cstring>
#include <new>

#include "cli_system.h"
#include "role_daemon_protocol.hpp"

namespace cli::roled {
namespace {

// The role-list message decodes whole, with the reader the session set-up uses.
bool role_list_decodes(std::string_view msg) noexcept
{
    if (msg.empty())
        return true;
    role_list_t list;
    init_role_list(&list);
    const int rc = build_role_list_from_msg(msg.data(), static_cast<uint32_t>(msg.size()), &list);
    cleanup_role_list(&list);
    return rc == 0;
}

// The feature-group message decodes whole: its reader stops quietly at a record that would
// reach past the end, so the records read must also account for every byte.
bool feature_groups_decode(std::string_view msg) noexcept
{
    if (msg.empty())
        return true;
    comp_group_list_t list;
    init_comp_group_list(&list);
    const int rc = build_comp_group_list_from_msg(msg.data(), static_cast<int32_t>(msg.size()), &list);
    const bool whole = rc == 0 && get_comp_group_list_msg_size(&list) == msg.size();
    cleanup_comp_group_list(&list);
    return whole;
}

bool is_blank(char c) noexcept { return c == ' ' || c == '\t'; }

// The user name a line of the user table opens with; empty for a blank or comment line.
std::string_view line_user(std::string_view line) noexcept
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    size_t i = 0;
    while (i < line.size() && is_blank(line[i]))
        ++i;
    if (i == line.size() || line[i] == '#')
        return {};
    size_t n = i;
    while (n < line.size() && !is_blank(line[n]))
        ++n;
    return line.substr(i, n - i);
}

}  // namespace

std::shared_ptr<const ServedStore> ServedStore::load(const std::string &dir, uint64_t generation, std::string &error)
{
    std::shared_ptr<ServedStore> s(new (std::nothrow) ServedStore);
    if (s == nullptr) {
        error = "out of memory";
        return nullptr;
    }
    store::Error why;
    if (!store::load(dir.c_str(), store::kAll, s->files_, why)) {
        error.assign(why.view());
        return nullptr;
    }
    try {
        if (!s->verify(error))
            return nullptr;
    } catch (const std::bad_alloc &) {
        error = "out of memory while loading " + dir;
        return nullptr;
    }
    s->generation_ = generation;
    return s;
}

bool ServedStore::verify(std::string &error)
{
    if (files_.roles.size() > kMaxMessageBytes || files_.groups.size() > kMaxMessageBytes) {
        error = "a message of the store is larger than the protocol carries";
        return false;
    }
    if (!role_list_decodes(files_.roles.view())) {
        error = "roles.msg does not decode as a role list";
        return false;
    }
    if (!feature_groups_decode(files_.groups.view())) {
        error = "groups.msg does not decode as a feature-group list";
        return false;
    }
    std::string_view table = files_.users.view();
    for (size_t number = 1; !table.empty(); ++number) {
        const size_t end = table.find('\n');
        const std::string_view line = table.substr(0, end);
        table.remove_prefix(end == std::string_view::npos ? table.size() : end + 1);
        const std::string_view user = line_user(line);
        if (user.empty())
            continue;
        ush_role_names_t roles;
        if (store::find_user_roles(line, user, roles) != 0) {
            error = "users line " + std::to_string(number) + " is malformed";
            return false;
        }
        lines_.emplace(user, line);  // the first line of a user counts
    }
    return true;
}

int ServedStore::user_roles(std::string_view user, ush_role_names_t &roles) const noexcept
{
    std::memset(&roles, 0, sizeof roles);
    const auto it = lines_.find(user);
    return it == lines_.end() ? 0 : store::find_user_roles(it->second, user, roles);
}

}  // namespace cli::roled
