// Helpers of the session tests: a role store written with the library's own writers, a
// child process that runs one session set-up with a chosen standard input, and the report
// of the state that set-up left, carried back to the parent.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli_system.h"
#include "store_support.hpp"

namespace sessiontest {

// ---- building roles and groups ----------------------------------------------------------

struct RuleDef {
    uint32_t id, perm, type, entity;
    std::string text;
};

struct RoleDef {
    uint32_t id;
    std::string name;
    std::string descr;
    std::vector<RuleDef> rules;
    int vlan = -1;  // >= 0: the role's VLAN scope holds only this VLAN
};

inline role_entry_t *make_role(const RoleDef &def)
{
    role_entry_t *role = get_new_role_entry(def.id, def.name.c_str(), def.descr.c_str(), nullptr);
    for (const RuleDef &r : def.rules)
        insert_role_rule_entry(role, get_new_rule_entry(r.id, r.perm, r.type, r.entity, r.text.c_str()));
    if (def.vlan >= 0) {
        role->attr.attr_type |= ATTR_VLAN;
        std::memset(role->attr.vlan_mask, 0, sizeof role->attr.vlan_mask);
        role->attr.vlan_mask[def.vlan / 8] = static_cast<uint8_t>(0x80u >> (def.vlan % 8));
    }
    return role;
}

// The role-list message of the roles, as the library's writer makes it.
inline std::string role_list_message(const std::vector<RoleDef> &roles)
{
    role_list_t list;
    init_role_list(&list);
    for (const RoleDef &r : roles)
        insert_role_entry(make_role(r), &list);
    uint8_t *buf = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(convert_role_list_to_msg(&list, &buf, &size), 0);
    std::string out(reinterpret_cast<const char *>(buf), buf ? size : 0);
    std::free(buf);
    cleanup_role_list(&list);
    return out;
}

struct GroupDef {
    std::string name;
    std::vector<std::string> features;
};

// The feature-group message of the groups, as the library's writer makes it.
inline std::string group_list_message(const std::vector<GroupDef> &groups)
{
    comp_group_list_t list;
    init_comp_group_list(&list);
    for (const GroupDef &g : groups) {
        add_comp_group_entry(&list, g.name.c_str());
        for (const std::string &f : g.features)
            add_comp_to_comp_group_entry(&list, g.name.c_str(), f.c_str());
    }
    uint8_t *buf = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(convert_comp_group_list_to_msg(&list, &buf, &size), 0);
    std::string out(reinterpret_cast<const char *>(buf), buf ? size : 0);
    std::free(buf);
    cleanup_comp_group_list(&list);
    return out;
}

// ---- the role store -----------------------------------------------------------------------

// The store of a session test: CLI_ROLE_STORE names it while the object lives (children
// inherit it), filled with the library's own message writers.
class RoleStore : public StoreDir {
public:
    RoleStore() { setenv(CLI_ROLE_STORE_ENV, dir().c_str(), 1); }
    ~RoleStore() { unsetenv(CLI_ROLE_STORE_ENV); }
    RoleStore(const RoleStore &) = delete;
    RoleStore &operator=(const RoleStore &) = delete;

    void roles(const std::vector<RoleDef> &r) { write("roles.msg", role_list_message(r)); }
    void groups(const std::vector<GroupDef> &g) { write("groups.msg", group_list_message(g)); }
    void users(const std::string &table) { write("users", table); }
};

// ---- running a case in a child process ----------------------------------------------------

inline std::string read_fd_from_start(int fd)
{
    std::string out;
    ::lseek(fd, 0, SEEK_SET);
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

inline int anonymous_file()
{
    FILE *f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    int fd = ::dup(fileno(f));
    std::fclose(f);
    return fd;
}

// What standard input of the child holds.
struct Stdin {
    std::string bytes;      // written before the child starts
    bool keep_open = false; // the writing end stays open: no end of input
};

struct ChildResult {
    bool exited = false;
    int exit_code = -1;
    int signal = 0;
    std::string out;    // the child's standard output
    std::string report; // what the body returned, when it returned
    std::map<std::string, std::string> fields;

    const std::string &operator[](const std::string &key) const
    {
        static const std::string none = "<absent>";
        auto it = fields.find(key);
        return it == fields.end() ? none : it->second;
    }
};

inline std::map<std::string, std::string> parse_report(const std::string &report)
{
    std::map<std::string, std::string> out;
    std::istringstream in(report);
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

// Runs body in a child process with the given standard input and its standard output
// captured; the text that body returns comes back as the report. A body that ends the
// process itself (exit) leaves the report empty.
inline ChildResult run_in_child(const Stdin &in, const std::function<std::string()> &body)
{
    ChildResult r;
    int out_fd = anonymous_file();
    int report_fd = anonymous_file();
    int pipe_fd[2];
    EXPECT_EQ(::pipe(pipe_fd), 0);
    if (!in.bytes.empty()) {
        EXPECT_EQ(::write(pipe_fd[1], in.bytes.data(), in.bytes.size()), static_cast<ssize_t>(in.bytes.size()));
    }
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipe_fd[0], 0);
        ::dup2(out_fd, 1);
        ::close(pipe_fd[0]);
        if (!in.keep_open)
            ::close(pipe_fd[1]);
        ::close(out_fd);
        std::string report = body();
        std::fflush(stdout);
        const char *p = report.data();
        size_t left = report.size();
        while (left > 0) {
            ssize_t n = ::write(report_fd, p, left);
            if (n <= 0)
                break;
            p += n;
            left -= static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipe_fd[0]);
    ::close(pipe_fd[1]);
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    r.exited = WIFEXITED(status);
    r.exit_code = r.exited ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    r.out = read_fd_from_start(out_fd);
    r.report = read_fd_from_start(report_fd);
    r.fields = parse_report(r.report);
    ::close(out_fd);
    ::close(report_fd);
    return r;
}

// ---- the state that set-up leaves -------------------------------------------------------

inline std::string hex(uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08x", v);
    return buf;
}

inline std::string env_or_unset(const char *name)
{
    const char *v = std::getenv(name);
    return v ? v : "<unset>";
}

// "id name, id name, ..." of a role list in list order.
inline std::string role_ids_and_names(const role_list_t &list)
{
    std::string out;
    for (const role_entry_t *r = list.head; r; r = r->next) {
        if (!out.empty())
            out += ", ";
        out += std::to_string(r->id) + " " + r->name;
    }
    return out;
}

inline std::string rules_of(const role_entry_t *role)
{
    std::string out;
    for (const rule_entry_t *r = role->rules; r; r = r->next) {
        if (!out.empty())
            out += "; ";
        out += std::to_string(r->id) + " " + std::to_string(r->perm) + "/" + std::to_string(r->type) + "/" +
               std::to_string(r->entity) + " " + r->rule_str;
    }
    return out;
}

inline std::string role_names_record(const ush_role_names_t &names)
{
    std::string out;
    for (int32_t i = 0; i < names.count && i < USH_MAX_ROLES; ++i) {
        if (i)
            out += ",";
        out.append(names.names[i], strnlen(names.names[i], USH_ROLE_NAME_SIZE));
    }
    return out;
}

inline std::string cli_group_names()
{
    std::string out;
    for (const cli_comp_group_entry_t *e = cli_comp_group_list.head; e; e = e->next) {
        if (!out.empty())
            out += ",";
        out += e->name;
    }
    return out;
}

// The rest of standard input, read without waiting (what the prompt left unread).
inline std::string rest_of_stdin()
{
    int flags = ::fcntl(0, F_GETFL);
    ::fcntl(0, F_SETFL, flags | O_NONBLOCK);
    std::string out;
    char buf[256];
    for (;;) {
        ssize_t n = ::read(0, buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::fcntl(0, F_SETFL, flags);
    return out;
}

// Line ends shown as \n, so that a value stays on its line of the report.
inline std::string escaped(std::string_view s)
{
    std::string out;
    for (char c : s) {
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// One line per fact, "key=value".
// The process's supplementary group ids, ascending, separated by blanks.
inline std::string supplementary_groups()
{
    std::vector<gid_t> ids(static_cast<size_t>(::getgroups(0, nullptr) + 1));
    const int n = ::getgroups(static_cast<int>(ids.size()), ids.data());
    ids.resize(n < 0 ? 0 : static_cast<size_t>(n));
    std::sort(ids.begin(), ids.end());
    std::string text;
    for (gid_t g : ids)
        text += (text.empty() ? "" : " ") + std::to_string(g);
    return text;
}

inline std::string session_report()
{
    std::ostringstream o;
    o << "user=" << effective_user << "\n";
    o << "bitmask=" << hex(user_static_role_bitmask) << "\n";
    o << "static_role=" << hex(cli_user_static_role) << "\n";
    o << "security=" << g_cli_role_security_mode << "\n";
    o << "forced=" << g_cli_forced_mode << "\n";
    o << "bash=" << g_cli_forced_mode_bash << "\n";
    o << "max_priv=" << g_cli_max_privilege_level << "\n";
    o << "cli_role_list=" << (cli_role_list == nullptr ? "null" : cli_role_list == &user_role_list ? "user" : "other")
      << "\n";
    o << "complete=" << complete_role_list.count << (complete_role_list.head ? " held" : " empty") << "\n";
    o << "daemon_groups=" << role_comp_group_list.count << (role_comp_group_list.head ? " held" : " empty") << "\n";
    o << "roles=" << role_ids_and_names(user_role_list) << "\n";
    o << "role_count=" << user_role_list.count << "\n";
    for (const role_entry_t *r = user_role_list.head; r; r = r->next) {
        o << "role." << r->id << ".descr=" << escaped(r->description) << "\n";
        o << "role." << r->id << ".rules=" << rules_of(r) << "\n";
        o << "role." << r->id << ".attr_type=" << r->attr.attr_type << "\n";
    }
    o << "names=" << role_names_record(ush_user_roles) << "\n";
    o << "name_count=" << ush_user_roles.count << "\n";
    o << "cli_groups=" << cli_group_names() << "\n";
    o << "uid=" << ::getuid() << "\n";
    o << "gid=" << ::getgid() << "\n";
    o << "groups=" << supplementary_groups() << "\n";
    o << "env.PRIVILEGE_LEVEL=" << env_or_unset("PRIVILEGE_LEVEL") << "\n";
    o << "env.CURR_PRIV_LEVEL=" << env_or_unset("CURR_PRIV_LEVEL") << "\n";
    o << "stdin_rest=" << escaped(rest_of_stdin()) << "\n";
    return o.str();
}

// The three lines of the forced-mode prompt.
inline const std::string kPrompt =
    "System is not ready. Please retry when system is ready.\n"
    "Press F and hit <Enter> to start shell in Forced mode.\n"
    "[Note: Shell may not be fully functional in Forced mode]\n";

}  // namespace sessiontest
