// Permission checks: the typical user, a heavy user, the static-role shortcut, scoped roles,
// online-help filtering and the cost in rules per user.
#include <string>
#include <vector>

#include "bench_support.hpp"

namespace {

using namespace bench;

// typical: five roles of ten rules, twelve command lines round-robin.
void BM_CheckTypical(benchmark::State &state)
{
    Session s(kCustomUser);
    add_typical_roles(s);
    run_checks(state, typical_commands());
    state.SetLabel("target <= 1 us per check");
}
BENCHMARK(BM_CheckTypical)->Unit(benchmark::kNanosecond);

// heavy: 32 roles of 64 rules; the typical roles' rules in the last role, so that most
// commands are decided only after the 31 roles before it have been walked.
void BM_CheckHeavy(benchmark::State &state)
{
    Session s(kCustomUser);
    add_heavy_roles(s);
    if (s.rule_count() != 32 * 64)
        state.SkipWithError("heavy profile is not 32 x 64 rules");
    run_checks(state, typical_commands());
    state.SetLabel("target <= 20 us per check");
}
BENCHMARK(BM_CheckHeavy)->Unit(benchmark::kMicrosecond);

// static shortcut: a network-admin user is permitted by the static-role stage.
void BM_CheckStaticShortcut(benchmark::State &state)
{
    Session s(kNetworkAdminUser);
    add_typical_roles(s);
    run_checks(state, typical_commands());
    state.SetLabel("target <= 50 ns per check");
}
BENCHMARK(BM_CheckStaticShortcut)->Unit(benchmark::kNanosecond);

// scopes: commands naming an interface, a VLAN and a VRF against three scoped roles (one
// tenant each and an operations role), permitted and refused for scope.
void BM_CheckScopes(benchmark::State &state)
{
    Session s(kCustomUser);
    const std::vector<RuleSpec> tenant_rules = {
        permit_cmd("config t ; interface *"), permit_cmd("config t ; vlan *"), permit_cmd("config t ; vrf context *"),
        permit_scope(ROLE_RULE_ENTITY_SCOPE_SHOW, "*"), deny_cmd("config t ; interface * ; shutdown"),
    };
    role_attr_table_t a;
    init_role_attribute_table(&a);
    init_role_attribute_bitset(&a);
    restrict_intfs(a, {{eth(1, 1), eth(1, 24)}, {eth(2, 1), eth(2, 48)}});
    restrict_vlans(a, 100, 199);
    restrict_vrfs(a, {"tenant-a", "shared"});
    s.add(make_role(10, "tenant-a", tenant_rules, &a));
    cleanup_role_attribute_table(&a);

    role_attr_table_t b;
    init_role_attribute_table(&b);
    init_role_attribute_bitset(&b);
    restrict_intfs(b, {{eth(3, 1), eth(3, 48)}, {eth(4, 1), eth(4, 12)}});
    restrict_vlans(b, 200, 299);
    restrict_vrfs(b, {"tenant-b", "shared"});
    s.add(make_role(11, "tenant-b", tenant_rules, &b));
    cleanup_role_attribute_table(&b);

    s.add(make_role(12, "ops", {permit_scope(ROLE_RULE_ENTITY_SCOPE_SHOW, "*"), permit_cmd("ping *")}));

    CmdScope intf_a, intf_b, intf_out, vlan_a, vlan_b, vlan_out, vrf_a, vrf_b, vrf_out;
    intf_a.intf(eth(1, 5));
    intf_b.intf(eth(3, 7));
    intf_out.intf(eth(5, 1));
    vlan_a.vlan(150);
    vlan_b.vlan(250);
    vlan_out.vlan(3000);
    vrf_a.vrf("tenant-a");
    vrf_b.vrf("tenant-b");
    vrf_out.vrf("default");
    const std::vector<Command> cmds = {
        config_cmd({}, "interface ethernet1/5", 1, intf_a.table()),
        config_cmd({"interface ethernet1/5"}, "description web-1", 0, intf_a.table()),
        config_cmd({}, "interface ethernet3/7", 1, intf_b.table()),
        config_cmd({}, "interface ethernet5/1", 1, intf_out.table()),
        config_cmd({}, "vlan 150", 1, vlan_a.table()),
        config_cmd({"vlan 250"}, "name backend", 0, vlan_b.table()),
        config_cmd({}, "vlan 3000", 1, vlan_out.table()),
        config_cmd({}, "vrf context tenant-a", 1, vrf_a.table()),
        config_cmd({"vrf context tenant-b"}, "ip route 0.0.0.0/0 10.2.0.1", 0, vrf_b.table()),
        config_cmd({}, "vrf context default", 1, vrf_out.table()),
    };
    run_checks(state, cmds);
    state.SetLabel("no target");
}
BENCHMARK(BM_CheckScopes)->Unit(benchmark::kNanosecond);

// help: the 64 words that may follow a partly typed "show ip " line, each judged with
// check_help_entry_permission for the typical user.
void BM_HelpEntries64(benchmark::State &state)
{
    Session s(kCustomUser);
    add_typical_roles(s);
    std::vector<cli_role_parse_info_t> entries = help_entries();
    std::vector<int> expected(64);
    for (size_t k = 0; k < 64; ++k)
        expected[k] = check_help_entry_permission(&entries[k]);
    for (auto _ : state) {
        for (size_t k = 0; k < 64; ++k) {
            const int r = check_help_entry_permission(&entries[k]);
            if (r != expected[k]) {
                state.SkipWithError("a help check changed its result");
                break;
            }
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetItemsProcessed(state.iterations() * 64);
    state.SetLabel("target <= 50 us for 64 entries");
}
BENCHMARK(BM_HelpEntries64)->Unit(benchmark::kMicrosecond);

// scaling: one user with 8, 64 and 512 rules (eight roles, each of rules/8 filler rules,
// with the typical roles' permit rules last); the time should grow in proportion.
void BM_CheckScaling(benchmark::State &state)
{
    const uint32_t rules = static_cast<uint32_t>(state.range(0));
    Session s(kCustomUser);
    for (uint32_t k = 0; k < 8; ++k)
        s.add(make_role(100 + k, "scale-" + std::to_string(k), filler_rules(k, rules / 8)));
    if (s.rule_count() != rules)
        state.SkipWithError("scaling profile has the wrong number of rules");
    run_checks(state, typical_commands());
    state.SetLabel("cost linear in rules");
}
BENCHMARK(BM_CheckScaling)->Arg(8)->Arg(64)->Arg(512)->Unit(benchmark::kNanosecond);

}  // namespace
