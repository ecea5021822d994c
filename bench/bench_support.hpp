// Data of the benchmarks, built through the library's public interface only: roles and
// rules, scope tables, commands as the shell hands them over, and the session state that a
// check reads (the user's static-role mask, the role list, the feature catalogue).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cli_system.h"

namespace bench {

// ---- static-role masks ----

inline constexpr uint32_t kCliType1 = 0x01000000u;
inline constexpr uint32_t kActiveSup = 0x00004000u;
inline constexpr uint32_t kConfigTerminal = 0x00001000u;

// A user of custom roles only, on the active supervisor, in config-terminal mode.
inline constexpr uint32_t kCustomUser = kCliType1 | kActiveSup | kConfigTerminal;
// A network-admin user in the same state.
inline constexpr uint32_t kNetworkAdminUser = kCustomUser | 0x2FFu;
// Commands whose role bits no custom user holds, so that they reach the rule stage; neither
// global (0x1) nor admin-only (0x40).
inline constexpr uint32_t kShowCmd = kCliType1 | kActiveSup | 0x022u;
inline constexpr uint32_t kExecCmd = kCliType1 | kActiveSup | 0x2A2u;
inline constexpr uint32_t kConfigCmd = kCliType1 | kActiveSup | kConfigTerminal | 0x2A2u;

// ---- fully qualified commands ----

inline std::string exec_fq(const std::string &cmd)
{
    return std::string("\x19" "ex" "\x19") + cmd;
}
inline std::string config_fq(const std::vector<std::string> &path, const std::string &cmd)
{
    std::string fq = "\x19" "ex" "\x19" "conf";
    for (const auto &step : path)
        fq += "\x19" + step;
    return fq + "\x19" + cmd;
}

// ---- interfaces ----

inline uint32_t eth(uint8_t slot, uint16_t port, uint16_t sub = 0)
{
    uint32_t index = 0;
    if (if_index_phy_eth_port_init(&index, slot, port, sub) != 0)
        std::fprintf(stderr, "bench: no index for ethernet%u/%u.%u\n", slot, port, sub);
    return index;
}

// ---- scope tables ----

// Adds a range to the interface list, in the slot of its interface type.
void add_intf_range(role_intf_list_t &list, uint32_t first, uint32_t last);
inline void set_vlan(uint8_t *mask, uint32_t vlan)
{
    mask[vlan / 8] |= static_cast<uint8_t>(0x80u >> (vlan % 8));
}
void restrict_intfs(role_attr_table_t &t, const std::vector<std::pair<uint32_t, uint32_t>> &ranges);
void restrict_vlans(role_attr_table_t &t, uint32_t first, uint32_t last);
void restrict_vrfs(role_attr_table_t &t, const std::vector<const char *> &names);

// The scopes that one command names; released on destruction.
class CmdScope {
public:
    CmdScope() { init_role_attribute_table(&t_); }
    ~CmdScope() { cleanup_role_attribute_table(&t_); }
    CmdScope(const CmdScope &) = delete;
    CmdScope &operator=(const CmdScope &) = delete;
    CmdScope &intf(uint32_t index);
    CmdScope &vlan(uint32_t v);
    CmdScope &vrf(const char *name);
    role_attr_table_t *table() { return &t_; }

private:
    role_attr_table_t t_;
};

// ---- roles ----

struct RuleSpec {
    uint32_t perm;
    uint32_t type;
    uint32_t entity;
    std::string text;
};
inline RuleSpec permit_cmd(std::string p) { return {ROLE_RULE_PERMIT, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, std::move(p)}; }
inline RuleSpec deny_cmd(std::string p) { return {ROLE_RULE_DENY, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, std::move(p)}; }
inline RuleSpec permit_read_feature(std::string f) { return {ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ, ROLE_RULE_ENTITY_FEATURE, std::move(f)}; }
inline RuleSpec permit_rw_feature(std::string f) { return {ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ_WRITE, ROLE_RULE_ENTITY_FEATURE, std::move(f)}; }
inline RuleSpec permit_rw_group(std::string g) { return {ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ_WRITE, ROLE_RULE_ENTITY_FEATURE_GROUP, std::move(g)}; }
inline RuleSpec permit_scope(uint32_t entity, std::string word) { return {ROLE_RULE_PERMIT, ROLE_RULE_TYPE_ACCESS_SCOPE, entity, std::move(word)}; }
inline RuleSpec deny_scope(uint32_t entity, std::string word) { return {ROLE_RULE_DENY, ROLE_RULE_TYPE_ACCESS_SCOPE, entity, std::move(word)}; }

// Rules listed from the highest id down, as evaluation meets them: the first definition gets the
// id rules.size(), the last 1.
role_entry_t *make_role(uint32_t id, const std::string &name, const std::vector<RuleSpec> &rules,
                        const role_attr_table_t *scope = nullptr);

// ---- commands ----

// One command line as the shell hands it over, with its own reason buffer.
class Command {
public:
    Command(std::string cmd, std::string fq, uint32_t mask, uint32_t chmode = 0, role_attr_table_t *attr = nullptr);
    Command(const Command &o) : Command(o.cmd_, o.fq_, o.mask_, o.chmode_, o.attr_) {}
    Command &operator=(const Command &) = delete;

    // The record as init_cli_role_parse_info, set_cli_role_parse_info and
    // set_cli_role_chmode_info leave it, for a command execution.
    const cli_role_parse_info_t &info() const { return info_; }
    const std::string &text() const { return cmd_; }

private:
    std::string cmd_;
    std::string fq_;
    uint32_t mask_;
    uint32_t chmode_;
    role_attr_table_t *attr_;
    char err_[CLI_PERM_REASON_SIZE] = {};
    role_attr_table_t none_{};
    cli_role_parse_info_t info_{};
};

inline Command exec_cmd(const std::string &cmd, uint32_t mask = kExecCmd)
{
    return Command(cmd, exec_fq(cmd), mask);
}
inline Command show_cmd(const std::string &cmd)
{
    return Command(cmd, exec_fq(cmd), kShowCmd);
}
inline Command config_cmd(const std::vector<std::string> &path, const std::string &cmd, uint32_t chmode = 0,
                          role_attr_table_t *attr = nullptr)
{
    return Command(cmd, config_fq(path, cmd), kConfigCmd, chmode, attr);
}

// ---- session ----

// Builds the feature catalogue's index tables and the CLI feature groups once per process,
// as session set-up does.
void init_library();

// The state a check reads, installed for one benchmark and restored afterwards: the user's
// static-role mask, the user's roles (owned here), tracing off.
class Session {
public:
    explicit Session(uint32_t user_mask);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    void add(role_entry_t *role);
    role_list_t &roles() { return roles_; }
    uint32_t rule_count() const;

private:
    role_list_t roles_{};
    uint32_t saved_user_;
    role_list_t *saved_list_;
    uint32_t saved_filter_;
};

// ---- the profiles' data ----

// The typical user: five custom roles of ten rules each.
void add_typical_roles(Session &s);
// The heavy user: 32 roles of 64 rules, the typical roles' rules in the last one.
void add_heavy_roles(Session &s);
// The 64 online-help entries that may follow a partly typed "show ip " line.
std::vector<cli_role_parse_info_t> help_entries();
// Commands of a working day: show commands, configuration inside an interface sub-mode and
// entering a routing sub-mode, exec, clear and debug commands.
std::vector<Command> typical_commands();
// Rules of one role of the heavy and scaling profiles: n rules drawn round-robin from the
// kinds of the typical roles, with texts of their own (role number k), so that few of them
// match a typical command.
std::vector<RuleSpec> filler_rules(uint32_t k, uint32_t n);

// Runs check_user_permission over the commands round-robin, one per iteration, and checks
// that each gets the result it got the first time (an optimisation must keep the results).
void run_checks(benchmark::State &state, const std::vector<Command> &cmds);

}  // namespace bench
