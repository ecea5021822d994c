#include "store_writer.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "scope_table.hpp"

namespace policy {
namespace {

// A role list or feature-group list released with the library's cleanup.
struct RoleListHolder {
    role_list_t list;
    RoleListHolder() { init_role_list(&list); }
    ~RoleListHolder() { cleanup_role_list(&list); }
    RoleListHolder(const RoleListHolder &) = delete;
    RoleListHolder &operator=(const RoleListHolder &) = delete;
};

struct GroupListHolder {
    comp_group_list_t list;
    GroupListHolder() { init_comp_group_list(&list); }
    ~GroupListHolder() { cleanup_comp_group_list(&list); }
    GroupListHolder(const GroupListHolder &) = delete;
    GroupListHolder &operator=(const GroupListHolder &) = delete;
};

// A message buffer from the library's writers, released with free().
struct MessageHolder {
    uint8_t *data = nullptr;
    uint32_t size = 0;
    ~MessageHolder() { std::free(data); }
    std::vector<uint8_t> bytes() const { return data ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>(); }
};

role_entry_t *make_role(const RoleDef &def)
{
    role_entry_t *role = get_new_role_entry(def.id, def.name.c_str(), def.description.c_str(), nullptr);
    if (role == nullptr)
        return nullptr;
    if (!restrict_role_table(role->attr, def.restricted, def.permitted)) {
        cleanup_role_entry(role);
        return nullptr;
    }
    for (const RuleDef &r : def.rules) {
        rule_entry_t *rule = get_new_rule_entry(r.id, r.perm, r.type, r.entity, r.text.data());
        if (rule == nullptr || insert_role_rule_entry(role, rule) != 0) {
            std::free(rule);
            cleanup_role_entry(role);
            return nullptr;
        }
    }
    return role;
}

bool encode_roles(const Config &config, std::vector<uint8_t> &out, std::string &error)
{
    RoleListHolder roles;
    for (const RoleDef &def : config.roles) {
        role_entry_t *role = make_role(def);
        if (role == nullptr) {
            error = "out of memory while building role '" + def.name + "'";
            return false;
        }
        insert_role_entry(role, &roles.list);
    }
    MessageHolder msg;
    if (convert_role_list_to_msg2(&roles.list, &msg.data, &msg.size, kBuiltinRoleFlags) != 0) {
        error = "out of memory while writing the role-list message";
        return false;
    }
    out = msg.bytes();
    return true;
}

bool encode_groups(const Config &config, std::vector<uint8_t> &out, std::string &error)
{
    GroupListHolder groups;
    for (const GroupDef &def : config.groups) {
        bool ok = add_comp_group_entry(&groups.list, def.name.c_str()) == 0;
        for (const std::string &f : def.features)
            ok = ok && add_comp_to_comp_group_entry(&groups.list, def.name.c_str(), f.c_str()) == 0;
        if (!ok) {
            error = "out of memory while building feature group '" + def.name + "'";
            return false;
        }
    }
    MessageHolder msg;
    if (convert_comp_group_list_to_msg(&groups.list, &msg.data, &msg.size) != 0) {
        error = "out of memory while writing the feature-group message";
        return false;
    }
    out = msg.bytes();
    return true;
}

std::string users_table(const Config &config, const std::string &source)
{
    std::string out = "# users of the role store, written by cli-policy compile";
    if (!source.empty())
        out += " from " + source;
    out += "\n";
    for (const UserDef &u : config.users) {
        out += u.name;
        for (const std::string &r : u.roles)
            out += " " + r;
        out += "\n";
    }
    return out;
}

bool make_dirs(const std::string &dir, std::string &error)
{
    std::string path;
    size_t pos = 0;
    while (pos <= dir.size()) {
        size_t slash = dir.find('/', pos);
        path = dir.substr(0, slash == std::string::npos ? dir.size() : slash);
        pos = slash == std::string::npos ? dir.size() + 1 : slash + 1;
        if (path.empty())
            continue;
        if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
            error = "cannot create " + path + ": " + std::strerror(errno);
            return false;
        }
    }
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = dir + " is not a directory";
        return false;
    }
    return true;
}

bool write_all(const std::string &path, const void *data, size_t size, std::string &error)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const char *p = static_cast<const char *>(data);
    size_t left = size;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = "cannot write " + path + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

bool encode_store(const Config &config, const std::string &source, StoreImage &image, std::string &error)
{
    StoreImage out;
    if (!encode_roles(config, out.roles_msg, error) || !encode_groups(config, out.groups_msg, error))
        return false;
    out.users = users_table(config, source);
    image = std::move(out);
    return true;
}

bool write_store(const std::string &dir, const StoreImage &image, std::string &error)
{
    if (!make_dirs(dir, error))
        return false;
    struct File {
        const char *name;
        const void *data;
        size_t size;
    };
    const File files[] = {
        {"roles.msg", image.roles_msg.data(), image.roles_msg.size()},
        {"groups.msg", image.groups_msg.data(), image.groups_msg.size()},
        {"users", image.users.data(), image.users.size()},
    };
    const std::string tmp_suffix = ".tmp." + std::to_string(::getpid());
    std::vector<std::string> written;
    for (const File &f : files) {
        const std::string tmp = dir + "/." + f.name + tmp_suffix;
        if (!write_all(tmp, f.data, f.size, error)) {
            ::unlink(tmp.c_str());
            for (const std::string &w : written)
                ::unlink(w.c_str());
            return false;
        }
        written.push_back(tmp);
    }
    for (size_t i = 0; i < written.size(); ++i) {
        const std::string target = dir + "/" + files[i].name;
        if (::rename(written[i].c_str(), target.c_str()) != 0) {
            error = "cannot replace " + target + ": " + std::strerror(errno);
            for (size_t j = i; j < written.size(); ++j)
                ::unlink(written[j].c_str());
            return false;
        }
    }
    return true;
}

} // namespace policy
