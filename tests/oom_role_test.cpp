// Out-of-memory sweep of the role model: role and rule creation, rule and role list copies,
// scope copies (interface list, VRF list, whole table) and locale entries. For every failure
// point: the exact message, the result, and the state left behind.
#include <gtest/gtest.h>

#include <cstdlib>

#include "oom_fixture.hpp"
#include "oom_sweep_fixture.hpp"

using oom::Operation;
using oom::Point;
using oom::Site;
namespace msg = oom::msg;

namespace {

struct RoleState {
    role_list_t src{};
    role_list_t dst{};
    role_entry_t *role = nullptr;
    role_entry_t *src_role = nullptr;
    rule_entry_t *rule = nullptr;
    role_attr_table_t attr{};
    role_attr_table_t copy{};
    locale_list_t locales{};
    locale_entry_t *locale = nullptr;
    int rc = 0;

    RoleState()
    {
        init_role_list(&src);
        init_role_list(&dst);
        init_role_attribute_table(&attr);
        init_role_attribute_table(&copy);
        init_locale_list(&locales);
    }
    ~RoleState()
    {
        cleanup_role_list(&src);
        cleanup_role_list(&dst);
        cleanup_role_entry(role);
        cleanup_role_entry(src_role);
        std::free(rule);  // the funnel's memory is released with free()
        cleanup_role_attribute_table(&attr);
        cleanup_role_attribute_table(&copy);
        cleanup_locale_list(&locales);
        cleanup_locale_entry(locale);
    }
};

// The interface list a failed copy leaves: nothing held, the source's policy kept, so a
// restricted scope permits no interface rather than every one.
void expect_intf_abandoned(const role_intf_list_t &list, uint32_t policy)
{
    EXPECT_TRUE(oom::slots_of(list).empty());
    EXPECT_EQ(list.policy, policy);
    EXPECT_EQ(list.slot_count, uint32_t{ROLE_INTF_SLOT_COUNT});
}

void expect_vrf_abandoned(const role_vrf_list_t &list, uint32_t policy)
{
    EXPECT_EQ(list.entries, nullptr);
    EXPECT_EQ(list.capacity, 0u);
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.policy, policy);
}

std::vector<Operation<RoleState>> role_table()
{
    std::vector<Operation<RoleState>> ops;

    ops.push_back({"get_new_role_entry without scope", nullptr,
                   [](RoleState &s) { s.role = get_new_role_entry(5, "ops", "operators", nullptr); },
                   [](RoleState &s, const Point &p) {
                       if (p.failed()) {
                           EXPECT_EQ(s.role, nullptr);
                           EXPECT_EQ(p.out, msg::kRole);
                       } else {
                           ASSERT_NE(s.role, nullptr);
                           EXPECT_STREQ(s.role->name, "ops");
                           EXPECT_EQ(p.out, "");
                       }
                   }});

    // Allocations: the role, the interface entries of slots 1 and 7, the VRF array. A failed
    // slot ends the interface copy (slot 7 is then not tried), the VRF copy still runs.
    ops.push_back({"get_new_role_entry with a scope", [](RoleState &s) { oom::restrict_scope(s.attr); },
                   [](RoleState &s) { s.role = get_new_role_entry(7, "scoped", "d", &s.attr); },
                   [](RoleState &s, const Point &p) {
                       if (p.fails(1)) {
                           EXPECT_EQ(s.role, nullptr);
                           EXPECT_EQ(p.out, msg::kRole);
                           return;
                       }
                       ASSERT_NE(s.role, nullptr);
                       const role_attr_table_t &a = s.role->attr;
                       EXPECT_EQ(a.attr_type, s.attr.attr_type);
                       const bool intf_failed = p.failed() && p.n <= 3;
                       // With slot 1 failing, the VRF array is request 3; else request 4.
                       const bool vrf_failed = p.failed() && (p.every_after || p.n == 4);
                       if (intf_failed)
                           expect_intf_abandoned(a.intf_list, 1);
                       else
                           EXPECT_EQ(oom::slots_of(a.intf_list), oom::slots_of(s.attr.intf_list));
                       if (vrf_failed)
                           expect_vrf_abandoned(a.vrf_list, 1);
                       else
                           EXPECT_EQ(oom::vrf_names(a.vrf_list), (std::vector<std::string>{"red", "blue"}));
                       EXPECT_EQ(p.out, std::string(intf_failed ? msg::kIntf : "") + (vrf_failed ? msg::kVrf : ""));
                   }});

    for (bool second : {false, true}) {
        ops.push_back({second ? "get_new_rule_entry2" : "get_new_rule_entry", nullptr,
                       [second](RoleState &s) {
                           s.rule = second ? get_new_rule_entry2(3, 1, 3, 4, "show *", 77)
                                           : get_new_rule_entry(3, 1, 3, 4, "show *");
                       },
                       [](RoleState &s, const Point &p) {
                           if (p.failed()) {
                               EXPECT_EQ(s.rule, nullptr);
                               EXPECT_EQ(p.out, msg::kRule);
                           } else {
                               ASSERT_NE(s.rule, nullptr);
                               EXPECT_STREQ(s.rule->rule_str, "show *");
                               EXPECT_EQ(p.out, "");
                           }
                       }});
    }

    // Source rules 1, 2, 3 kept ascending; the copy inserts descending. Rules copied before
    // the failure stay, the destination's old rules are gone in every case.
    ops.push_back({"role_copy_rule_list",
                   [](RoleState &s) {
                       s.role = oom::role_with_rules(1, "dst", {90, 91});
                       s.src_role = get_new_role_entry(2, "src", "", nullptr);
                       for (uint32_t id : {1u, 2u, 3u})
                           insert_rule_entry_ascending_id_order(
                               s.src_role, get_new_rule_entry(id, 1, 3, 4, "show *"));
                   },
                   [](RoleState &s) { s.rc = role_copy_rule_list(s.role, s.src_role); },
                   [](RoleState &s, const Point &p) {
                       const oom::Expected e = oom::expect_sites(oom::repeat({msg::kRule}, 3), p);
                       EXPECT_EQ(p.out, e.out);
                       EXPECT_EQ(s.rc, e.ended ? -1 : 0);
                       const std::vector<uint32_t> all{3, 2, 1};
                       const size_t kept = e.ended ? e.ended_at - 1 : 3;
                       EXPECT_EQ(oom::rule_ids(s.role), std::vector<uint32_t>(all.end() - kept, all.end()));
                       EXPECT_EQ(s.role->rule_count, kept);
                   }});

    // Allocation order: role 10 (and its one-slot scope: interface entry, VRF array), its
    // rules 2 and 1, then role 20 and its rule. A role or rule failure empties the
    // destination and gives -1; a scope list failure leaves that list empty and goes on.
    ops.push_back({"role_copy_role_list",
                   [](RoleState &s) {
                       role_attr_table_t scope;
                       init_role_attribute_table(&scope);
                       init_role_attribute_bitset(&scope);
                       oom::restrict_scope_one_each(scope);
                       insert_role_entry(oom::role_with_rules(10, "ten", {1, 2}, &scope), &s.src);
                       insert_role_entry(oom::role_with_rules(20, "twenty", {7}), &s.src);
                       cleanup_role_attribute_table(&scope);
                       insert_role_entry(oom::role_with_rules(99, "old", {1}), &s.dst);
                   },
                   [](RoleState &s) { s.rc = role_copy_role_list(&s.dst, &s.src); },
                   [](RoleState &s, const Point &p) {
                       const std::vector<Site> sites{{msg::kRole}, {msg::kIntf, false}, {msg::kVrf, false},
                                                     {msg::kRule},  {msg::kRule},        {msg::kRole},
                                                     {msg::kRule}};
                       const oom::Expected e = oom::expect_sites(sites, p);
                       EXPECT_EQ(p.out, e.out);
                       if (e.ended) {
                           EXPECT_EQ(s.rc, -1);
                           EXPECT_EQ(s.dst.head, nullptr);
                           EXPECT_EQ(s.dst.count, 0u);
                           return;
                       }
                       EXPECT_EQ(s.rc, 0);
                       EXPECT_EQ(oom::view(s.dst), oom::view(s.src));
                       EXPECT_EQ(s.dst.count, 2u);
                       const role_attr_table_t &a = s.dst.head->attr;
                       if (p.fails(2))
                           expect_intf_abandoned(a.intf_list, 1);
                       else
                           EXPECT_EQ(oom::slots_of(a.intf_list), oom::slots_of(s.src.head->attr.intf_list));
                       if (p.fails(3))
                           expect_vrf_abandoned(a.vrf_list, 1);
                       else
                           EXPECT_EQ(oom::vrf_names(a.vrf_list), std::vector<std::string>{"green"});
                   }});

    ops.push_back({"get_new_intf_list_entry", nullptr,
                   [](RoleState &s) { s.attr.intf_list.slots[0] = get_new_intf_list_entry(40); },
                   [](RoleState &s, const Point &p) {
                       EXPECT_EQ(s.attr.intf_list.slots[0] == nullptr, p.failed());
                       EXPECT_EQ(p.out, p.failed() ? msg::kIntf : "");
                   }});

    ops.push_back({"get_new_vrf_list_entry", nullptr,
                   [](RoleState &s) {
                       s.attr.vrf_list.entries = get_new_vrf_list_entry(16);
                       s.attr.vrf_list.capacity = s.attr.vrf_list.entries != nullptr ? 16 : 0;
                   },
                   [](RoleState &s, const Point &p) {
                       EXPECT_EQ(s.attr.vrf_list.entries == nullptr, p.failed());
                       EXPECT_EQ(p.out, p.failed() ? msg::kVrf : "");
                   }});

    // Slots 1, 5 and 7: the slots before the failed one are copied, the failed one is null,
    // the later ones are as they were (null in a fresh list).
    ops.push_back({"copy_role_intf_list",
                   [](RoleState &s) {
                       s.attr.intf_list.policy = 3;
                       oom::put_slot(s.attr.intf_list, 1, {{1, 2}});
                       oom::put_slot(s.attr.intf_list, 5, {{3, 4}, {8, 9}});
                       oom::put_slot(s.attr.intf_list, 7, {{5, 5}}, 64);
                   },
                   [](RoleState &s) { s.rc = copy_role_intf_list(&s.copy.intf_list, &s.attr.intf_list); },
                   [](RoleState &s, const Point &p) {
                       const oom::Expected e = oom::expect_sites(oom::repeat({msg::kIntf}, 3), p);
                       EXPECT_EQ(p.out, e.out);
                       EXPECT_EQ(s.rc, e.ended ? -1 : 0);
                       const auto all = oom::slots_of(s.attr.intf_list);
                       const size_t copied = e.ended ? e.ended_at - 1 : 3;
                       EXPECT_EQ(oom::slots_of(s.copy.intf_list), decltype(all)(all.begin(), all.begin() + copied));
                       EXPECT_EQ(s.copy.intf_list.policy, 3u);
                       if (!e.ended) {
                           EXPECT_EQ(s.copy.intf_list.slots[7]->capacity, 64u);
                       }
                   }});

    // The destination holds an array already: a failure leaves it exactly as it was.
    ops.push_back({"copy_role_vrf_list",
                   [](RoleState &s) {
                       s.attr.vrf_list.policy = 1;
                       oom::put_vrfs(s.attr.vrf_list, {"red", "blue"});
                       oom::put_vrfs(s.copy.vrf_list, {"old"});
                   },
                   [](RoleState &s) { s.rc = copy_role_vrf_list(&s.copy.vrf_list, &s.attr.vrf_list); },
                   [](RoleState &s, const Point &p) {
                       EXPECT_EQ(s.rc, p.failed() ? -1 : 0);
                       EXPECT_EQ(p.out, p.failed() ? msg::kVrf : "");
                       const std::vector<std::string> want =
                           p.failed() ? std::vector<std::string>{"old"} : std::vector<std::string>{"red", "blue"};
                       EXPECT_EQ(oom::vrf_names(s.copy.vrf_list), want);
                       EXPECT_EQ(s.copy.vrf_list.capacity, 16u);
                       EXPECT_EQ(s.copy.vrf_list.count, p.failed() ? 1u : 2u);
                   }});

    // Allocations: slot 1, slot 7, the VRF array. A failed slot ends the interface copy, so
    // with slot 1 failing the VRF array is request 2.
    ops.push_back({"copy_attr_table", [](RoleState &s) { oom::restrict_scope(s.attr); },
                   [](RoleState &s) { s.rc = copy_attr_table(&s.copy, &s.attr); },
                   [](RoleState &s, const Point &p) {
                       EXPECT_EQ(s.rc, 0);
                       const bool intf_failed = p.failed() && p.n <= 2;
                       const bool vrf_failed = p.failed() && (p.every_after || p.n == 3);
                       if (intf_failed)
                           expect_intf_abandoned(s.copy.intf_list, 1);
                       else
                           EXPECT_EQ(oom::slots_of(s.copy.intf_list), oom::slots_of(s.attr.intf_list));
                       if (vrf_failed)
                           expect_vrf_abandoned(s.copy.vrf_list, 1);
                       else
                           EXPECT_EQ(oom::vrf_names(s.copy.vrf_list), oom::vrf_names(s.attr.vrf_list));
                       EXPECT_EQ(p.out, std::string(intf_failed ? msg::kIntf : "") + (vrf_failed ? msg::kVrf : ""));
                       EXPECT_EQ(s.copy.attr_type, s.attr.attr_type);
                   }});

    // A locale entry that cannot be made is null; inserting it is refused and the list
    // stays as it was.
    ops.push_back({"get_new_locale_entry and insert_locale_entry",
                   [](RoleState &s) { insert_locale_entry(get_new_locale_entry("en_US"), &s.locales); },
                   [](RoleState &s) {
                       s.locale = get_new_locale_entry("de_DE");
                       s.rc = insert_locale_entry(s.locale, &s.locales);
                       if (s.rc == 0)
                           s.locale = nullptr;  // the list owns it now
                   },
                   [](RoleState &s, const Point &p) {
                       EXPECT_EQ(s.rc, p.failed() ? -1 : 0);
                       EXPECT_EQ(s.locale, nullptr);
                       EXPECT_EQ(p.out, p.failed() ? msg::kLocale : "");
                       EXPECT_EQ(s.locales.count, p.failed() ? 1u : 2u);
                       EXPECT_STREQ(s.locales.head->name, p.failed() ? "en_US" : "de_DE");
                   }});
    return ops;
}

}  // namespace

TEST(OomRoleModel, EveryAllocationFailurePathLeavesAConsistentState)
{
    oom::sweep_all("role model", role_table());
}

// A role's scope whose copy failed must not open the role up: the abandoned lists keep the
// restricting policy, so the role permits no interface and no VRF instead of every one.
TEST(OomRoleModel, AFailedScopeCopyNeverWidensTheScope)
{
    role_attr_table_t scope;
    init_role_attribute_table(&scope);
    init_role_attribute_bitset(&scope);
    oom::restrict_scope(scope);
    role_entry_t *role = nullptr;
    {
        cli::testing::AllocFailure fail(2, true);
        testing::internal::CaptureStdout();
        role = get_new_role_entry(4, "r", "", &scope);
        testing::internal::GetCapturedStdout();
    }
    ASSERT_NE(role, nullptr);
    EXPECT_NE(role->attr.intf_list.policy, 0u);
    EXPECT_NE(role->attr.vrf_list.policy, 0u);
    uint32_t port = 0;
    uint8_t type = 0;
    if_index_phy_eth_port_init(&port, 1, 3, 0);
    ASSERT_EQ(if_index_get_type(port, &type), 0);
    role_intf_list_t one_port;
    init_role_intf_list(&one_port);
    oom::put_slot(one_port, type, {{port, port}});
    EXPECT_EQ(role_is_intf_list_subset(&one_port, &role->attr.intf_list), 0);
    cleanup_role_intf_list(&one_port);
    cleanup_role_entry(role);
    cleanup_role_attribute_table(&scope);
}
