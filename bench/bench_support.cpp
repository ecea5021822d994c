// Data of the benchmarks, built through the public interface.
#include "bench_support.hpp"

#include <cstdlib>

namespace bench {

namespace {

// Exit status 2 ends the whole process, so callers use their results without a further check.
// std::exit does not unwind the stack, so the destructor of a Session still in scope does not run.
[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "bench: %s\n", what);
    std::exit(2);
}

}  // namespace

// ---- scope tables ----

void add_intf_range(role_intf_list_t &list, uint32_t first, uint32_t last)
{
    // The type of first alone picks the slot and last is not looked at, so a range must stay
    // within one interface type.
    uint8_t type = 0;
    if (if_index_get_type(first, &type) != 0 || type >= ROLE_INTF_SLOT_COUNT)
        fail("interface index without a type");
    // A reference to the pointer in the list, so that an entry created below is stored in the list
    // itself and found again by the next range of that type.
    role_intf_range_entry_t *&slot = list.slots[type];
    if (slot == nullptr)
        slot = get_new_intf_list_entry(32);
    if (slot == nullptr || slot->count >= slot->capacity)
        fail("interface range entry full");
    slot->pairs[slot->count++] = role_intf_range_t{first, last};
}

void restrict_intfs(role_attr_table_t &t, const std::vector<std::pair<uint32_t, uint32_t>> &ranges)
{
    // Ranges are added to those the table already holds, whereas restrict_vlans replaces what was
    // there. CmdScope::intf fills the same list but leaves policy as it was.
    t.intf_list.policy = 1;
    for (const auto &[first, last] : ranges)
        add_intf_range(t.intf_list, first, last);
    t.attr_type |= ATTR_INTF;
}

void restrict_vlans(role_attr_table_t &t, uint32_t first, uint32_t last)
{
    // Bits already set would widen the restriction, so the mask is emptied first. A second call
    // therefore replaces the first range.
    std::memset(t.vlan_mask, 0, sizeof t.vlan_mask);
    // Both ends are included: 100 to 199 sets 100 bits, and VLAN 100 lands in byte 12 as 0x80 >> 4
    // = 0x08. Nothing here checks the bounds, so last must lie within the mask.
    for (uint32_t v = first; v <= last; ++v)
        set_vlan(t.vlan_mask, v);
    t.attr_type |= ATTR_VLAN;
}

void restrict_vrfs(role_attr_table_t &t, const std::vector<const char *> &names)
{
    t.vrf_list.policy = 1;
    for (const char *name : names)
        if (role_vrf_entry_union(&t.vrf_list, name) != 0)
            fail("cannot add a VRF");
    t.attr_type |= ATTR_VRF;
}

CmdScope &CmdScope::intf(uint32_t index)
{
    // A single interface is a range whose two ends are equal. Returning the object lets calls be
    // chained, and each call adds to the scopes named before.
    add_intf_range(t_.intf_list, index, index);
    t_.attr_type |= ATTR_INTF;
    return *this;
}

CmdScope &CmdScope::vlan(uint32_t v)
{
    // The mask is not cleared here, unlike in restrict_vlans, so repeated calls collect several
    // VLANs.
    set_vlan(t_.vlan_mask, v);
    t_.attr_type |= ATTR_VLAN;
    return *this;
}

CmdScope &CmdScope::vrf(const char *name)
{
    if (role_vrf_entry_union(&t_.vrf_list, name) != 0)
        fail("cannot add a VRF");
    t_.attr_type |= ATTR_VRF;
    return *this;
}

// ---- roles ----

role_entry_t *make_role(uint32_t id, const std::string &name, const std::vector<RuleSpec> &rules,
                        const role_attr_table_t *scope)
{
    role_entry_t *role = get_new_role_entry(id, name.c_str(), "benchmark role", scope);
    if (role == nullptr)
        fail("cannot create a role");
    // Ids count down so that the list reads in evaluation order. With the ten rules of l3-ops, the
    // L3 group rule gets id 10 and the ping rule gets id 1.
    uint32_t rule_id = static_cast<uint32_t>(rules.size());
    for (const RuleSpec &r : rules) {
        // A misspelt feature name stops the run here, before it can distort a measurement. Only
        // feature rules are checked: group names, scope words and command patterns pass as they
        // are.
        if (r.entity == ROLE_RULE_ENTITY_FEATURE && cli_role_is_valid_component(r.text.c_str()) == 0)
            fail(("no feature named " + r.text).c_str());
        rule_entry_t *rule = get_new_rule_entry(rule_id--, r.perm, r.type, r.entity, r.text.c_str());
        if (rule == nullptr || insert_role_rule_entry(role, rule) != 0)
            fail("cannot create a rule");
    }
    return role;
}

// ---- commands ----

Command::Command(std::string cmd, std::string fq, uint32_t mask, uint32_t chmode, role_attr_table_t *attr)
    : cmd_(std::move(cmd)), fq_(std::move(fq)), mask_(mask), chmode_(chmode), attr_(attr)
{
    // The empty table must be ready before the next calls, because it takes the place of a null
    // attr_.
    init_role_attribute_table(&none_);
    init_cli_role_parse_info(&info_);
    // The record is built from this object's own strings and buffer, which is why the copy
    // constructor runs this constructor again and does not copy info_. The parameters have been
    // moved from, so the members are read. A table passed as attr is not owned and must outlive
    // the Command.
    set_cli_role_parse_info(&info_, CLI_CMD_TYPE_EXEC, cmd_.c_str(), fq_.c_str(), nullptr,
                            attr_ != nullptr ? attr_ : &none_, mask_, err_);
    // The shell names the sub-mode a command enters; an empty name clears is_chmode.
    set_cli_role_chmode_info(&info_, chmode_ != 0 ? "sub-mode" : "");
}

// ---- session ----

void init_library()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    g_cli_lib_debug_filter = 0;
    if (set_component_index_tables() != 0)
        fail("cannot build the feature index tables");
    // The CLI groups are set up from an empty list. The L3 lookup then matters because the l3-ops
    // role has a rule on that group and make_role does not check group names.
    comp_group_list_t none;
    init_comp_group_list(&none);
    init_cli_comp_group_list(&none);
    if (find_comp_group_entry("L3") == nullptr)
        fail("no system feature group L3");
}

// The old values are saved before the body runs, since init_library itself sets the debug filter
// to 0. Sessions may nest, as in add_heavy_roles, provided that they end in reverse order.
Session::Session(uint32_t user_mask)
    : saved_user_(cli_user_static_role), saved_list_(cli_role_list), saved_filter_(g_cli_lib_debug_filter)
{
    init_library();
    init_role_list(&roles_);
    cli_user_static_role = user_mask;
    cli_role_list = &roles_;
    g_cli_lib_debug_filter = 0;
}

Session::~Session()
{
    // The global pointer is put back before the roles are released, so that cli_role_list does not
    // point to a list that has been cleaned up.
    cli_role_list = saved_list_;
    cli_user_static_role = saved_user_;
    g_cli_lib_debug_filter = saved_filter_;
    cleanup_role_list(&roles_);
}

void Session::add(role_entry_t *role)
{
    if (insert_role_entry(role, &roles_) != 0)
        fail("cannot insert a role");
}

uint32_t Session::rule_count() const
{
    // Sums the counters kept in the roles. The heavy and scaling benchmarks compare the total with
    // the size they expect, such as 32 * 64 = 2048.
    uint32_t n = 0;
    for (const role_entry_t *r = roles_.head; r != nullptr; r = r->next)
        n += r->rule_count;
    return n;
}

// ---- the profiles' data ----

void add_typical_roles(Session &s)
{
    // The five roles must hold fifty rules in total, because add_heavy_roles adds fourteen to
    // reach 64. The order inside each list matters too, as make_role derives the ids from it.
    constexpr uint32_t kShow = ROLE_RULE_ENTITY_SCOPE_SHOW;
    constexpr uint32_t kConfig = ROLE_RULE_ENTITY_SCOPE_CONFIG;
    constexpr uint32_t kClear = ROLE_RULE_ENTITY_SCOPE_CLEAR;
    constexpr uint32_t kDebug = ROLE_RULE_ENTITY_SCOPE_DEBUG;
    constexpr uint32_t kExec = ROLE_RULE_ENTITY_SCOPE_EXEC;
    s.add(make_role(1, "netops-view",
                    {deny_cmd("show running-config *"), permit_read_feature("snmp"), permit_cmd("show interface *"),
                     permit_cmd("show ip route *"), permit_scope(kShow, "vlan"), permit_read_feature("syslog"),
                     permit_cmd("show version"), permit_scope(kShow, "logging"), permit_cmd("show clock"),
                     permit_read_feature("arp")}));
    s.add(make_role(2, "l3-ops",
                    {permit_rw_group("L3"), permit_cmd("show ip bgp *"), permit_cmd("show ip ospf *"),
                     deny_cmd("clear ip bgp *"), permit_scope(kConfig, "router"), permit_rw_feature("access-list"),
                     permit_cmd("config t ; interface * ; ip access-group *"), permit_scope(kShow, "ip"),
                     permit_cmd("debug ip bgp *"), permit_cmd("ping *")}));
    // The mgmt0 denial gets id 10 and the general interface permit id 9, so evaluation meets the
    // denial first.
    s.add(make_role(3, "intf-admin",
                    {deny_cmd("config t ; interface mgmt0 ; *"), permit_cmd("config t ; interface *"),
                     permit_rw_feature("interface"), permit_cmd("clear counters *"), permit_scope(kClear, "counters"),
                     permit_cmd("show interface * counters *"), permit_scope(kConfig, "vlan"),
                     deny_cmd("config t ; interface * ; switchport trunk allowed vlan *"), permit_cmd("show lldp *"),
                     permit_scope(kDebug, "lldp")}));
    s.add(make_role(4, "helpdesk",
                    {permit_scope(kExec, "ping"), permit_scope(kExec, "traceroute"),
                     permit_cmd("copy running-config startup-config"), deny_cmd("copy * bootflash:*"),
                     permit_read_feature("callhome"), permit_read_feature("license"), permit_cmd("show logging *"),
                     permit_scope(kShow, "users"), permit_cmd("terminal length *"), permit_scope(kExec, "dir")}));
    s.add(make_role(5, "monitor",
                    {permit_scope(kDebug, "ip"), permit_cmd("show tech-support *"), permit_read_feature("platform"),
                     permit_scope(kShow, "environment"), deny_cmd("debug all"), permit_cmd("show processes *"),
                     permit_rw_feature("radius"), permit_scope(kClear, "logging"), permit_cmd("show system *"),
                     permit_read_feature("tacacs")}));
}

std::vector<Command> typical_commands()
{
    // A vector built from a braced list copies its elements, so each Command is constructed anew
    // in its final place. Only the router bgp line passes a chmode, as it enters a sub-mode.
    return {
        show_cmd("show interface ethernet1/1 brief"),
        show_cmd("show ip route vrf management"),
        show_cmd("show running-config interface ethernet1/5"),
        config_cmd({"interface ethernet1/1"}, "ip access-group acl-web in"),
        config_cmd({"interface ethernet1/2"}, "no shutdown"),
        exec_cmd("ping 10.0.0.1 vrf management"),
        exec_cmd("copy running-config startup-config"),
        exec_cmd("clear counters interface ethernet1/1"),
        exec_cmd("debug ip bgp events"),
        config_cmd({}, "router bgp 65000", 1),
        show_cmd("show ip bgp summary"),
        config_cmd({"interface ethernet1/3"}, "switchport trunk allowed vlan 10-20"),
    };
}

std::vector<RuleSpec> filler_rules(uint32_t k, uint32_t n)
{
    // Names in both feature tables must exist in the catalogue, or make_role ends the program. The
    // moduli used below must equal the table sizes.
    static const char *const kReadFeatures[] = {"snmp", "syslog", "arp", "callhome", "license",
                                                "platform", "tacacs", "radius", "tcap", "nat"};
    static const char *const kRwFeatures[] = {"router-rip", "hsrp", "glbp", "vtp", "ptp", "eth-span", "msdp", "zts"};
    static const char *const kWords[] = {"bfd", "vrrp", "lacp", "udld", "ntp", "sflow", "netflow", "fex",
                                         "vpc", "pim", "cdp", "mpls", "nv", "evpn", "tunnel", "hardware"};
    static const uint32_t kScopes[] = {ROLE_RULE_ENTITY_SCOPE_SHOW, ROLE_RULE_ENTITY_SCOPE_CONFIG,
                                       ROLE_RULE_ENTITY_SCOPE_CLEAR, ROLE_RULE_ENTITY_SCOPE_DEBUG,
                                       ROLE_RULE_ENTITY_SCOPE_EXEC};
    std::vector<RuleSpec> rules;
    rules.reserve(n);
    for (uint32_t j = 0; j < n; ++j) {
        // The number is unique across roles as long as n is at most 64: role 2, rule 5 gives 133,
        // and role 3 starts at 192.
        const std::string u = std::to_string(k * 64 + j);
        // Ten kinds take turns. With n = 64 the first four kinds occur seven times and the others
        // six; with n = 1 only the first occurs.
        switch (j % 10) {
        case 0:
            rules.push_back(permit_cmd("show vlan id " + u + " *"));
            break;
        case 1:
            // The slot runs from 5 to 34, away from slot 1 of the typical commands. For k = 3 and
            // j = 11 the interface is ethernet8/12.
            rules.push_back(permit_cmd("config t ; interface ethernet" + std::to_string(k % 30 + 5) + "/" +
                                       std::to_string(j + 1) + " ; *"));
            break;
        case 2:
            // Adding k makes neighbouring roles start at different entries: k = 1 and j = 12 give
            // index 13, hence the debug scope with "evpn".
            rules.push_back(permit_scope(kScopes[(k + j) % 5], kWords[(k + j) % 16]));
            break;
        case 3:
            rules.push_back(deny_cmd("clear counters interface port-channel" + u));
            break;
        case 4:
            rules.push_back(permit_read_feature(kReadFeatures[(k + j) % 10]));
            break;
        case 5:
            rules.push_back(permit_cmd("show ip route vrf tenant-" + u + " *"));
            break;
        case 6:
            // The shifts by 2 and 7 pair scopes and words differently from case 2: k = 0 and j = 6
            // give debug with "evpn", not config with "netflow".
            rules.push_back(permit_scope(kScopes[(k + j + 2) % 5], kWords[(k + j + 7) % 16]));
            break;
        case 7:
            rules.push_back(permit_cmd("debug spanning-tree vlan " + u));
            break;
        case 8:
            rules.push_back(permit_rw_feature(kRwFeatures[(k + j) % 8]));
            break;
        default:
            rules.push_back(permit_cmd("config t ; router ospf " + u + " ; *"));
            break;
        }
    }
    return rules;
}

void add_heavy_roles(Session &s)
{
    for (uint32_t k = 0; k < 31; ++k)
        s.add(make_role(100 + k, "heavy-" + std::to_string(k), filler_rules(k, 64)));
    // The typical roles' fifty rules and fourteen of filler, as one last role of 64.
    Session typical(kCustomUser);
    // This inner session makes its own list the global one until the function returns, when its
    // destructor reinstates the outer state. The new roles still go to s, which is named
    // explicitly.
    add_typical_roles(typical);
    // The filler comes first and so gets ids 64 to 51, leaving 50 to 1 for the typical rules. Role
    // number 31 continues the numbering after the 31 roles above.
    std::vector<RuleSpec> last = filler_rules(31, 14);
    for (const role_entry_t *r = typical.roles().head; r != nullptr; r = r->next)
        for (const rule_entry_t *rule = r->rules; rule != nullptr; rule = rule->next)
            last.push_back({rule->perm, rule->type, rule->entity, rule->rule_str});
    // The old ids are not carried over; make_role numbers the rules by their place in the list.
    // Each RuleSpec has its own copy of the text, so it does not depend on the inner session.
    s.add(make_role(200, "heavy-last", last));
}

std::vector<cli_role_parse_info_t> help_entries()
{
    static const char *const kWords[] = {
        "access-lists", "adjacency", "arp", "bgp", "cache", "client", "community-list", "dhcp",
        "eigrp", "extcommunity-list", "fib", "forwarding", "ftp", "host", "http", "icmp",
        "igmp", "interface", "ip-sla", "isis", "lisp", "load-sharing", "local", "mbgp",
        "mfwd", "mroute", "msdp", "multicast", "name-server", "nat", "nbar", "nhrp",
        "ospf", "pim", "policy", "prefix-list", "protocols", "redirects", "rip", "route",
        "rpf", "rsvp", "sla", "sockets", "source", "ssh", "static-route", "statistics",
        "tcp", "traffic", "udp", "unicast", "urpf", "verify", "vrf", "wccp",
        "as-path-access-list", "auth", "bfd", "cef", "directed-broadcast", "dns", "options", "ttl",
    };
    // The loop below and BM_HelpEntries64 both count to 64, so a word added or dropped must stop
    // the build.
    static_assert(sizeof kWords / sizeof kWords[0] == 64);
    // Both strings are static so that the pointers handed to the entries stay valid after the
    // function returns.
    static const std::string typed = "show ip ";
    // The literal is split because a hex escape takes every hex digit that follows: joined to
    // "ex", it would read the e as part of the number.
    static const std::string mode = "\x19" "ex" "\x19";
    // Sized in advance, so no entry moves while its address is being used.
    std::vector<cli_role_parse_info_t> entries(64);
    for (size_t k = 0; k < 64; ++k) {
        init_cli_role_parse_info(&entries[k]);
        set_cli_role_parse_info(&entries[k], CLI_CMD_TYPE_HELP, typed.c_str(), mode.c_str(), kWords[k], nullptr,
                                kShowCmd, nullptr);
        set_cli_role_chmode_info(&entries[k], "");
    }
    return entries;
}

void run_checks(benchmark::State &state, const std::vector<Command> &cmds)
{
    // The reference results come from one untimed pass before the loop. The list must not be
    // empty, since the loop reads cmds[0] at once.
    std::vector<int> expected;
    for (const Command &c : cmds)
        expected.push_back(check_user_permission(&c.info()));
    size_t i = 0;
    for (auto _ : state) {
        const int r = check_user_permission(&cmds[i].info());
        // This comparison is inside the timed loop, so its small cost is part of the reported
        // time.
        if (r != expected[i]) {
            // SkipWithError does not leave the loop by itself, so the break is needed.
            state.SkipWithError("a check changed its result");
            break;
        }
        benchmark::DoNotOptimize(r);
        if (++i == cmds.size())
            i = 0;
    }
    // One iteration is one check, so the reported item rate is checks per second.
    state.SetItemsProcessed(state.iterations());
}

}  // namespace bench
