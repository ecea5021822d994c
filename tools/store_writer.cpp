/*
 * Turns a configuration into the three files of a role store and hands them to the all-or-nothing
 * writer. Encoding happens wholly in memory: library lists are built from the definitions,
 * converted to messages and copied into vectors, while the users table is plain text. A caller
 * encodes first and then writes the resulting image, so an encoding failure comes before any
 * change to the file system. The small holder types release the library's allocations on every
 * return path.
 */
#include "store_writer.hpp"

#include <cstdlib>

#include "scope_table.hpp"
#include "store_format.hpp"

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
    // Copies the buffer, so the result outlives this holder, which still frees the original. A
    // null buffer gives an empty vector whatever size says.
    std::vector<uint8_t> bytes() const { return data ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>(); }
};

// Returns a role that the caller owns, or null on failure with everything built so far released.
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
        // On failure the rule is not yet part of the role, so it is freed separately from the
        // role's cleanup. When its allocation failed, free(nullptr) does nothing.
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
        // From here the list holds the role, and the holder's cleanup covers it on the later error
        // return.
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
        // Once a call fails, ok stays false and the remaining features are skipped. A group
        // without features still gets its entry.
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

// A user alice with roles ops and audit becomes the line "alice ops audit"; a user without roles
// is a line with just the name.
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

} // namespace

bool encode_store(const Config &config, const std::string &source, StoreImage &image, std::string &error)
{
    // Built in a local, so the caller's image is untouched when either encoder fails.
    StoreImage out;
    if (!encode_roles(config, out.roles_msg, error) || !encode_groups(config, out.groups_msg, error))
        return false;
    out.users = users_table(config, source);
    image = std::move(out);
    return true;
}

bool write_store(const std::string &dir, const StoreImage &image, const StoreWriteOptions &options, std::string &error)
{
    // A view with an explicit length, since message bytes may include zeros. Nothing is copied:
    // image must stay alive and unchanged until the write returns.
    auto text = [](const std::vector<uint8_t> &bytes) {
        return std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    };
    const std::vector<StoreFile> files = {
        {cli::store::layout::kRolesFile, text(image.roles_msg)},
        {cli::store::layout::kGroupsFile, text(image.groups_msg)},
        {cli::store::layout::kUsersFile, image.users},
    };
    return write_store_files(dir, files, options, error);
}

bool write_store(const std::string &dir, const StoreImage &image, std::string &error)
{
    return write_store(dir, image, StoreWriteOptions{}, error);
}

} // namespace policy
