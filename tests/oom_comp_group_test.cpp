// Out-of-memory sweep of the feature-group lists and of the CLI feature-group list built
// from them: every allocation of creation, growth, shrinking, copies and the system groups,
// with the exact message, the result and the state left behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "catalogue/cli_comp_group.hpp"
#include "oom_fixture.hpp"
#include "oom_sweep_fixture.hpp"

using oom::Operation;
using oom::Point;
using oom::Site;
namespace msg = oom::msg;

namespace {

using Names = std::vector<std::string>;

// Gives n distinct names, so numbered(3) is f0, f1, f2, and n of zero gives an empty list. The
// checks call it again with the same n to rebuild the expected content.
Names numbered(int n, const char *prefix = "f")
{
    Names out;
    for (int i = 0; i < n; ++i)
        out.push_back(prefix + std::to_string(i));
    return out;
}

// A group of the given names, added to the list.
comp_group_entry_t *add_group(comp_group_list_t &list, const char *name, const Names &names)
{
    // The results of the add calls are dropped: a setup that fell short shows up later, in the
    // lookup below or in the expectations of the check. An empty names list still gives a group,
    // just one without features.
    add_comp_group_entry(&list, name);
    for (const std::string &n : names)
        add_comp_to_comp_group_entry(&list, name, n.c_str());
    return find_comp_group_by_name(&list, name);
}

// Records a group before the operation under test, so that a failed operation can be shown to have
// changed nothing. Only the strings in content are copies; the two pointers are kept as they were.
struct Snapshot {
    const comp_group_entry_t *entry = nullptr;
    // Held as an untyped address because it is only compared, never read through: after a
    // successful resize the old array may no longer exist.
    const void *names = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;
    Names content;

    static Snapshot of(const comp_group_entry_t *e)
    {
        return {e, e->names, e->capacity, e->count, oom::feature_names(e)};
    }
    // Comparing the array's address as well as its content catches a failed resize that swapped in
    // another array holding the same names. The address of the entry itself is not compared.
    void expect_same(const comp_group_entry_t *e) const
    {
        EXPECT_EQ(e->names, names);
        EXPECT_EQ(e->capacity, capacity);
        EXPECT_EQ(e->count, count);
        EXPECT_EQ(oom::feature_names(e), content);
    }
};

// One state type serves both tables; each operation fills just the members it needs and the rest
// stay empty or null. Pass it by reference: a copy would share the raw pointers that the
// destructor frees.
struct GroupState {
    comp_group_list_t list{};
    comp_group_list_t dst{};
    // Set only when an entry is created outside a list. An entry that has been put into list must
    // not be stored here as well, or the destructor would release it twice.
    comp_group_entry_t *entry = nullptr;
    comp_group_feature_name_t *names = nullptr;
    cli_comp_group_list_t cli{};
    cli_comp_group_entry_t *cli_entry = nullptr;
    Snapshot before;
    // Passed by address to get_new_comp_list, which reports the size it chose through it.
    uint32_t capacity = 0;
    int rc = 0;

    GroupState()
    {
        init_comp_group_list(&list);
        init_comp_group_list(&dst);
    }
    // Releases whatever the operation left behind, after a failed run as well as a successful one,
    // so it has to cope with members that were never set.
    ~GroupState()
    {
        cleanup_comp_group_list(&list);
        cleanup_comp_group_list(&dst);
        // A lone entry owns a names array too, so a plain free of the entry would not be enough.
        // Hanging it on a temporary list lets the ordinary list cleanup release both.
        if (entry != nullptr) {
            comp_group_list_t holder{};
            add_new_comp_group_to_list(&holder, entry);
            cleanup_comp_group_list(&holder);
        }
        std::free(names);
        std::free(cli_entry);
        cli::release_cli_comp_group_list(cli);
        // The list of this name is global, and init_cli_comp_group_list fills it. Emptying it here
        // keeps groups of one run from showing up in the next.
        cli::release_cli_comp_group_list(cli_comp_group_list);
    }
};

// Entry and names array of one group: which of the two messages a failure prints.
std::vector<Site> group_sites(size_t groups)
{
    std::vector<Site> sites;
    for (size_t i = 0; i < groups; ++i)
        sites = std::move(sites) + std::vector<Site>{{msg::kGroupEntry}, {msg::kGroupNames}};
    return sites;
}

// Each operation has a label, an optional setup, the call under test and a check. The check runs
// against both outcomes, so its expectations branch on whether an allocation failed.
std::vector<Operation<GroupState>> group_table()
{
    std::vector<Operation<GroupState>> ops;

    ops.push_back({"get_new_comp_list", nullptr,
                   [](GroupState &s) {
                       // A marker value that no successful call would give: a failure has to leave
                       // the 7 in place, while a request for 17 names reports 32.
                       s.capacity = 7;
                       s.names = get_new_comp_list(17, &s.capacity);
                   },
                   [](GroupState &s, const Point &p) {
                       EXPECT_EQ(s.names == nullptr, p.failed());
                       EXPECT_EQ(s.capacity, p.failed() ? 7u : 32u);
                       EXPECT_EQ(p.out, "");
                   }});

    ops.push_back({"get_new_comp_group_entry", nullptr,
                   [](GroupState &s) { s.entry = get_new_comp_group_entry(3, "grp"); },
                   [](GroupState &s, const Point &p) {
                       // Creating a group takes two allocations, the entry and then its names
                       // array, each with its own message. Failure of either must give a null
                       // entry.
                       const oom::Expected e = oom::expect_sites(group_sites(1), p);
                       EXPECT_EQ(p.out, e.out);
                       EXPECT_EQ(s.entry == nullptr, e.ended);
                   }});

    ops.push_back({"add_comp_group_entry of a new name", [](GroupState &s) { add_group(s.list, "old", {"a"}); },
                   [](GroupState &s) { s.rc = add_comp_group_entry(&s.list, "new"); },
                   [](GroupState &s, const Point &p) {
                       const oom::Expected e = oom::expect_sites(group_sites(1), p);
                       EXPECT_EQ(p.out, e.out);
                       EXPECT_EQ(s.rc, e.ended ? -1 : 0);
                       // New groups go in at the head, so the newest name comes first. This is
                       // also why later operations can reach a group they have just added through
                       // list.head.
                       EXPECT_EQ(oom::group_names(s.list), e.ended ? Names{"old"} : (Names{"new", "old"}));
                       EXPECT_EQ(s.list.count, e.ended ? 1u : 2u);
                   }});

    // A 17th name needs a larger array; a failure leaves the group as it was.
    for (bool through_list : {false, true}) {
        // Both routes to the same growth share one setup and one check: through the list, which
        // looks the group up by name, and directly on the entry.
        ops.push_back({through_list ? "add_comp_to_comp_group_entry growing" : "add_component growing",
                       [](GroupState &s) {
                           // Sixteen names fill the first array exactly, so the next one cannot be
                           // added without an allocation. The group is alone in the list, which
                           // makes it list.head in the call and the check.
                           s.before = Snapshot::of(add_group(s.list, "g", numbered(16)));
                       },
                       [through_list](GroupState &s) {
                           s.rc = through_list ? add_comp_to_comp_group_entry(&s.list, "g", "extra")
                                               : add_component(s.list.head, "extra");
                       },
                       [](GroupState &s, const Point &p) {
                           EXPECT_EQ(s.rc, p.failed() ? -1 : 0);
                           // Growing reports failure through its result alone; unlike creating a
                           // group, it prints no message.
                           EXPECT_EQ(p.out, "");
                           if (p.failed()) {
                               s.before.expect_same(s.list.head);
                           } else {
                               EXPECT_EQ(s.list.head->count, 17u);
                               EXPECT_EQ(s.list.head->capacity, 32u);
                           }
                       }});
    }

    // Capacity 48 with 10 names: the array shrinks before the removal; a failure leaves
    // the group as it was, the name included.
    for (bool through_list : {false, true}) {
        ops.push_back({through_list ? "del_comp_from_comp_group_entry shrinking" : "del_component shrinking",
                       [](GroupState &s) {
                           // Room for 48 names, 10 in use: deletions through the public
                           // operations shrink earlier, so the group is filled by hand.
                           comp_group_entry_t *g = get_new_comp_group_entry(40, "g");
                           // The entry is created with room but the count must be set by hand, to
                           // match the ten names written next. Room for 40 names is rounded up to
                           // a capacity of 48.
                           g->count = 10;
                           for (int i = 0; i < 10; ++i)
                               std::snprintf(g->names[i], sizeof g->names[i], "f%d", i);
                           add_new_comp_group_to_list(&s.list, g);
                           s.before = Snapshot::of(g);
                       },
                       [through_list](GroupState &s) {
                           s.rc = through_list ? del_comp_from_comp_group_entry(&s.list, "g", "f0")
                                               : del_component(s.list.head, "f0");
                       },
                       [](GroupState &s, const Point &p) {
                           // Guards the premise: with another starting capacity the removal might
                           // not shrink at all, and the expectations below would prove nothing. A
                           // failed assertion leaves this check at once.
                           ASSERT_EQ(s.before.capacity, 48u);
                           EXPECT_EQ(s.rc, p.failed() ? -1 : 0);
                           EXPECT_EQ(p.out, "");
                           if (p.failed()) {
                               s.before.expect_same(s.list.head);
                           } else {
                               EXPECT_EQ(s.list.head->count, 9u);
                               // The ten names present before the removal fit in 16 places, so the
                               // capacity drops from 48 to 16 while the count goes from 10 to 9.
                               EXPECT_EQ(s.list.head->capacity, 16u);
                           }
                       }});
    }

    ops.push_back({"resize_and_copy_comp_list",
                   [](GroupState &s) { s.before = Snapshot::of(add_group(s.list, "g", numbered(5))); },
                   [](GroupState &s) { s.rc = resize_and_copy_comp_list(s.list.head); },
                   [](GroupState &s, const Point &p) {
                       EXPECT_EQ(s.rc, p.failed() ? -1 : 0);
                       EXPECT_EQ(p.out, "");
                       // After a success only the content is compared, since the names may then
                       // live in a new array.
                       if (p.failed())
                           s.before.expect_same(s.list.head);
                       else
                           EXPECT_EQ(oom::feature_names(s.list.head), s.before.content);
                   }});

    // Three groups to copy into a destination that holds one: any failure empties the
    // destination.
    ops.push_back({"role_copy_comp_group_list",
                   [](GroupState &s) {
                       add_group(s.list, "a", {"x"});
                       // Twenty names do not fit in an array of 16, so this group's copy also
                       // covers a larger array.
                       add_group(s.list, "b", numbered(20));
                       add_group(s.list, "c", {});
                       add_group(s.dst, "stale", {"y"});
                   },
                   [](GroupState &s) { s.rc = role_copy_comp_group_list(&s.dst, &s.list); },
                   [](GroupState &s, const Point &p) {
                       // Three groups give six allocations in the order entry, names, entry,
                       // names, entry, names. The group without features counts for two like the
                       // others.
                       const oom::Expected e = oom::expect_sites(group_sites(3), p);
                       EXPECT_EQ(p.out, e.out);
                       EXPECT_EQ(s.rc, e.ended ? -1 : 0);
                       if (e.ended) {
                           EXPECT_EQ(s.dst.head, nullptr);
                           EXPECT_EQ(s.dst.count, 0u);
                       } else {
                           // The source list runs c, b, a because each add goes to the head;
                           // copying adds to the head again and so turns the order round. The
                           // stale group must be gone after a success too.
                           EXPECT_EQ(oom::group_names(s.dst), (Names{"a", "b", "c"}));
                           EXPECT_EQ(oom::feature_names(find_comp_group_by_name(&s.dst, "b")), numbered(20));
                       }
                   }});

    // Into a list that holds a group already: a failure keeps it and adds nothing.
    ops.push_back({"build_system_comp_group_list", [](GroupState &s) { add_group(s.list, "mine", {"x"}); },
                   [](GroupState &s) { s.rc = build_system_comp_group_list(&s.list); },
                   [](GroupState &s, const Point &p) {
                       const oom::Expected e = oom::expect_sites(group_sites(1), p);
                       // Two messages are expected on failure: first that of the allocation that
                       // failed, then that of the system group as a whole.
                       EXPECT_EQ(p.out, e.out + (e.ended ? msg::kSysGroup : ""));
                       EXPECT_EQ(s.rc, e.ended ? -1 : 0);
                       EXPECT_EQ(oom::group_names(s.list), e.ended ? Names{"mine"} : (Names{"L3", "mine"}));
                   }});
    return ops;
}

// ---- the CLI feature-group list ----------------------------------------------------------

std::vector<Operation<GroupState>> cli_group_table()
{
    std::vector<Operation<GroupState>> ops;

    ops.push_back({"get_new_cli_comp_grp_entry", nullptr,
                   [](GroupState &s) { s.cli_entry = get_new_cli_comp_grp_entry(5); },
                   [](GroupState &s, const Point &p) {
                       // A CLI entry is a single allocation, and creating it prints nothing; the
                       // message comes from the functions that add to the CLI list.
                       EXPECT_EQ(s.cli_entry == nullptr, p.failed());
                       EXPECT_EQ(p.out, "");
                   }});

    ops.push_back({"set_system_comp_group_list", nullptr,
                   [](GroupState &s) { s.rc = set_system_comp_group_list(&s.cli); },
                   [](GroupState &s, const Point &p) {
                       EXPECT_EQ(s.rc, p.failed() ? -1 : 0);
                       EXPECT_EQ(p.out, p.failed() ? msg::kCliGroup : "");
                       EXPECT_EQ(oom::cli_group_names(s.cli), p.failed() ? Names{} : Names{"L3"});
                   }});

    ops.push_back({"add_to_cli_comp_group_list",
                   [](GroupState &s) {
                       add_group(s.list, "g", {"router-bgp", "snmp"});
                       // Puts L3 in the list first, so the check can tell a failed add that keeps
                       // the existing group from one that empties the list.
                       set_system_comp_group_list(&s.cli);
                   },
                   [](GroupState &s) { s.rc = add_to_cli_comp_group_list(&s.cli, s.list.head); },
                   [](GroupState &s, const Point &p) {
                       EXPECT_EQ(s.rc, p.failed() ? -1 : 0);
                       EXPECT_EQ(p.out, p.failed() ? msg::kCliGroup : "");
                       EXPECT_EQ(oom::cli_group_names(s.cli), p.failed() ? Names{"L3"} : (Names{"g", "L3"}));
                   }});

    // Groups a, b, c in list order (the list holds c, b, a): the groups before the failing
    // one stay, the walk stops there, and the result is 0 all the same.
    ops.push_back({"convert_to_cli_comp_group_list",
                   [](GroupState &s) {
                       add_group(s.list, "a", {"x"});
                       add_group(s.list, "b", {"y", "z"});
                       add_group(s.list, "c", {});
                   },
                   [](GroupState &s) { s.rc = convert_to_cli_comp_group_list(&s.cli, &s.list); },
                   [](GroupState &s, const Point &p) {
                       const oom::Expected e = oom::expect_sites(oom::repeat({msg::kCliGroup}, 3), p);
                       EXPECT_EQ(s.rc, 0);
                       EXPECT_EQ(p.out, e.out);
                       const Names all{"a", "b", "c"};  // c was added first, so it is last
                       // ended_at counts from 1. If the second allocation fails, added is 1 and
                       // the expected list starts at index 2, leaving just c; if the first fails,
                       // the list is empty.
                       const size_t added = e.ended ? e.ended_at - 1 : 3;
                       EXPECT_EQ(oom::cli_group_names(s.cli), Names(all.begin() + (3 - added), all.end()));
                   }});

    // The session's rebuild: the system group first, then the daemon's groups d1 and d2.
    // A failing system group does not stop the daemon's groups; a failing daemon group
    // stops the ones after it. An earlier list is replaced, never leaked.
    ops.push_back({"init_cli_comp_group_list",
                   [](GroupState &s) {
                       set_component_index_tables();
                       // d2 is added before d1 so that d1 ends up at the head and is the first one
                       // the walk meets.
                       add_group(s.list, "d2", {"router-ospf"});
                       add_group(s.list, "d1", {"snmp", "no-such-feature"});
                       // Leaves a filled global list behind, so the call under test has something
                       // to replace. A rebuild that merely added to it would show L3 twice.
                       init_cli_comp_group_list(nullptr);  // an earlier session start
                   },
                   [](GroupState &s) { s.rc = init_cli_comp_group_list(&s.list); },
                   [](GroupState &s, const Point &p) {
                       EXPECT_EQ(s.rc, 0);
                       const bool system_failed = p.fails(1);
                       // With the system group failing the daemon groups are requests 2 and 3
                       // as in the run without failures: each request is made.
                       const bool d1_failed = p.fails(2);
                       // Once d1 has failed the walk stops, so the request for d2 is never made
                       // and cannot count as a failure or print a message.
                       const bool d2_failed = !d1_failed && p.fails(3);
                       Names want;
                       // The expected names are built newest first: d2, d1, L3 when nothing fails.
                       // If only request 2 fails, just L3 remains; if only request 1 fails, d2 and
                       // d1 remain.
                       if (!d1_failed && !d2_failed)
                           want.push_back("d2");
                       if (!d1_failed)
                           want.push_back("d1");
                       if (!system_failed)
                           want.push_back("L3");
                       EXPECT_EQ(oom::cli_group_names(cli_comp_group_list), want);
                       // One message per failed request that was really made. When every request
                       // from the first on fails, that is two, for the system group and d1, and
                       // the list is empty.
                       const int messages = int{system_failed} + int{d1_failed} + int{d2_failed};
                       std::string out;
                       for (int i = 0; i < messages; ++i)
                           out += msg::kCliGroup;
                       EXPECT_EQ(p.out, out);
                       // The lookup consults the rebuilt list: L3 counts as a system group only if
                       // its entry could be allocated.
                       EXPECT_EQ(cli_role_is_system_comp_group("L3"), system_failed ? 0 : 1);
                   }});
    return ops;
}

}  // namespace

TEST(OomFeatureGroups, EveryAllocationFailurePathLeavesAConsistentState)
{
    // The label names the whole table, while each operation carries its own label for the single
    // case.
    oom::sweep_all("feature groups", group_table());
}

TEST(OomFeatureGroups, CliFeatureGroupListSurvivesEveryAllocationFailure)
{
    oom::sweep_all("CLI feature-group list", cli_group_table());
}
