// Out-of-memory sweep of the scope algebra: result entries of the interface range set
// operations at entry, list-and-entry and list level, growth of a result entry, conversion
// of a range record, and the VRF list arrays. For every failure point: the exact message,
// the result, and the operand left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "oom_fixture.hpp"
#include "oom_sweep_fixture.hpp"
#include "scope/range_entry.hpp"
#include "scope_fixture.hpp"

using oom::Operation;
using oom::Point;
using scope_test::Ranges;
namespace msg = oom::msg;

namespace {

// An entry of ethernet port ranges of slot 1, owned by the caller.
role_intf_range_entry_t *port_entry(const Ranges &ranges)
{
    scope_test::EntryPtr e = scope_test::ports(ranges, 32);
    // Taking the pointer out and clearing e.p moves ownership: the holder lets go of the entry and
    // the caller must see that it is freed, either through a ScopeState member or by putting it
    // into a list slot.
    role_intf_range_entry_t *raw = e.p;
    e.p = nullptr;
    return raw;
}

// The index of port channel n and its interface type.
uint32_t port_channel(uint16_t n)
{
    uint32_t index = 0;
    if_index_port_channel_init_internal(&index, n, 0, 0);
    return index;
}

// The type doubles as the slot number in an interface list, which is how list_ops uses it. The
// call's result is not looked at, so 255 comes back when no type is written.
uint8_t type_of(uint32_t index)
{
    uint8_t type = 255;
    if_index_get_type(index, &type);
    return type;
}

// What the setup, run and check steps of one operation share. An entry must be reachable from one
// owner only, either a or b or a list slot, because the destructor releases all of them.
struct ScopeState {
    role_intf_range_entry_t *a = nullptr;
    role_intf_range_entry_t *b = nullptr;
    // Only observed, never freed: it serves to compare addresses after the operation, when the
    // entry it points to may already have been replaced.
    const role_intf_range_entry_t *a_before = nullptr;
    Ranges a_pairs;
    role_intf_list_t list{};
    role_intf_list_t src{};
    role_vrf_list_t vrf{};
    role_vrf_list_t vsrc{};
    role_vrf_entry_t *entries = nullptr;
    const role_vrf_entry_t *entries_before = nullptr;
    uint32_t capacity = 0;
    int rc = 0;

    // The braces above only zero the lists; the init functions give them their proper empty state
    // before a setup step fills them.
    ScopeState()
    {
        init_role_intf_list(&list);
        init_role_intf_list(&src);
        init_role_vrf_list(&vrf);
        init_role_vrf_list(&vsrc);
    }
    // Members that a run left null need no test here, since free() accepts null. Results of a
    // successful run and operands of a failed one are released in the same way.
    ~ScopeState()
    {
        std::free(a);
        std::free(b);
        std::free(entries);
        cleanup_role_intf_list(&list);
        cleanup_role_intf_list(&src);
        cleanup_role_vrf_list(&vrf);
        cleanup_role_vrf_list(&vsrc);
    }
    // Call it once a is built and before the operation runs. It records both the address and the
    // port pairs, as expect_a_unchanged needs the two together.
    void remember_a()
    {
        a_before = a;
        a_pairs = scope_test::port_pairs(a);
    }
    // The address shows that the entry was not swapped for another one, the pairs show that it was
    // not edited in place. Either check alone would miss one kind of change.
    void expect_a_unchanged() const
    {
        EXPECT_EQ(a, a_before);
        EXPECT_EQ(scope_test::port_pairs(a), a_pairs);
    }
};

using EntryOp = int (*)(role_intf_range_entry_t **, role_intf_range_entry_t *);

// The operation takes the address of the first operand's pointer, so it can put a new entry in its
// place. The result holds the ports expected there after a success.
struct EntryCase {
    const char *name;
    EntryOp op;
    Ranges result;
};

// a = (1-10), b = (4-6, 7-8): b is compacted to (4-8) before the result is allocated, so
// it is compacted whether or not the allocation fails.
std::vector<Operation<ScopeState>> entry_ops()
{
    std::vector<Operation<ScopeState>> ops;
    const EntryCase cases[] = {
        {"role_intf_range_entry_subtract", role_intf_range_entry_subtract, {{1, 3}, {9, 10}}},
        {"role_intf_range_entry_intersect", role_intf_range_entry_intersect, {{4, 8}}},
        {"role_intf_range_entry_union", role_intf_range_entry_union, {{1, 10}}},
    };
    // The steps capture op and result by value because they outlive this function inside the
    // returned vector, while the cases array does not.
    for (const EntryCase &c : cases) {
        ops.push_back({c.name,
                       [](ScopeState &s) {
                           // With b compacted to 4-8, subtracting leaves 1-3 and 9-10,
                           // intersecting leaves 4-8, and the union stays 1-10. The last equals
                           // the operand, so there the pairs alone cannot tell success from
                           // failure, but the result code can.
                           s.a = port_entry({{1, 10}});
                           s.b = port_entry({{4, 6}, {7, 8}});
                           s.remember_a();
                       },
                       [op = c.op](ScopeState &s) { s.rc = op(&s.a, s.b); },
                       [result = c.result](ScopeState &s, const Point &p) {
                           // Each of these operations makes a single request, so p.failed() alone
                           // decides the outcome and the message appears at most once.
                           EXPECT_EQ(s.rc, p.failed() ? -1 : 0);
                           EXPECT_EQ(p.out, p.failed() ? msg::kIntf : "");
                           EXPECT_EQ(scope_test::port_pairs(s.b), (Ranges{{4, 8}}));
                           if (p.failed())
                               s.expect_a_unchanged();
                           else
                               EXPECT_EQ(scope_test::port_pairs(s.a), result);
                       }});
    }

    // Here a starts as null, so a failure has to leave null behind. The ranges 2-3 and 4-5 touch,
    // which is why a success yields the single range 2-5 and not a plain copy of b.
    ops.push_back({"role_intf_range_entry_union into an empty slot",
                   [](ScopeState &s) { s.b = port_entry({{2, 3}, {4, 5}}); },
                   [](ScopeState &s) { s.rc = role_intf_range_entry_union(&s.a, s.b); },
                   [](ScopeState &s, const Point &p) {
                       EXPECT_EQ(s.rc, p.failed() ? -1 : 0);
                       EXPECT_EQ(p.out, p.failed() ? msg::kIntf : "");
                       if (p.failed())
                           EXPECT_EQ(s.a, nullptr);
                       else
                           EXPECT_EQ(scope_test::port_pairs(s.a), (Ranges{{2, 5}}));
                   }});

    ops.push_back({"role_intf_range_entry_alloc", nullptr,
                   [](ScopeState &s) { s.a = cli::role_intf_range_entry_alloc(3, 40); },
                   [](ScopeState &s, const Point &p) {
                       EXPECT_EQ(p.out, p.failed() ? msg::kIntf : "");
                       if (p.failed()) {
                           EXPECT_EQ(s.a, nullptr);
                       } else {
                           ASSERT_NE(s.a, nullptr);
                           // A request for 40 pairs is rounded up, so the entry has room for 64.
                           EXPECT_EQ(s.a->capacity, 64u);
                       }
                   }});

    // A full entry of 32 pairs: the 33rd needs a larger entry. A failure keeps the entry
    // and loses the pair.
    ops.push_back({"role_intf_range_entry_append growing",
                   [](ScopeState &s) {
                       Ranges full;
                       // Ports 0, 2, 4 up to 62 give 32 single-port pairs. The gap of one port
                       // between neighbours keeps them from being joined, so the entry really is
                       // full.
                       for (uint32_t port = 0; port < 64; port += 2)
                           full.emplace_back(port, port);
                       s.a = port_entry(full);
                       s.remember_a();
                   },
                   [](ScopeState &s) { s.rc = cli::role_intf_range_entry_append(&s.a, scope_test::eth(99), scope_test::eth(99)); },
                   [](ScopeState &s, const Point &p) {
                       EXPECT_EQ(s.rc, p.failed() ? -1 : 0);
                       EXPECT_EQ(p.out, p.failed() ? msg::kIntf : "");
                       if (p.failed()) {
                           s.expect_a_unchanged();
                       } else {
                           // The 32 old pairs plus the appended one, in an entry whose room went
                           // from 32 to 64.
                           EXPECT_EQ(s.a->count, 33u);
                           EXPECT_EQ(s.a->capacity, 64u);
                       }
                   }});

    // No two source ranges touch, so compacting could not alter them and the result can be
    // compared directly with the source. Both entries belong to the state and are freed
    // separately.
    ops.push_back({"convert_intf_range_to_role_intf_range",
                   [](ScopeState &s) { s.b = port_entry({{1, 2}, {5, 6}, {9, 9}}); },
                   [](ScopeState &s) { s.a = convert_intf_range_to_role_intf_range(s.b); },
                   [](ScopeState &s, const Point &p) {
                       EXPECT_EQ(p.out, p.failed() ? msg::kIntf : "");
                       if (p.failed())
                           EXPECT_EQ(s.a, nullptr);
                       else
                           EXPECT_EQ(scope_test::port_pairs(s.a), scope_test::port_pairs(s.b));
                   }});
    return ops;
}

// ---- interface lists ------------------------------------------------------------------------

using ListOp = int (*)(role_intf_list_t *, role_intf_list_t *);
using ListEntryOp = int (*)(role_intf_list_t *, role_intf_range_entry_t *);

// Destination: ethernet ports (1-10) and port channels 1-9; source: ports (4-6) and port
// channels 3-4. Each slot the source holds costs one result entry, allocated in slot order;
// a failing slot stays as it was, the others are done, and the result is always 0.
struct ListCase {
    const char *name;
    ListOp op;
    Ranges eth_result;  // as ports
    Ranges pc_result;   // as raw indexes
};

std::vector<Operation<ScopeState>> list_ops()
{
    std::vector<Operation<ScopeState>> ops;
    const uint32_t pc1 = port_channel(1), pc3 = port_channel(3), pc4 = port_channel(4), pc9 = port_channel(9);
    // Slot numbers are looked up at run time, so the cases do not depend on which of the two types
    // has the lower number.
    const uint8_t eth_slot = type_of(scope_test::eth(1));
    const uint8_t pc_slot = type_of(pc1);
    // Subtracting 3-4 from channels 1-9 must end the left part just before pc3 and start the right
    // part just after pc4. These neighbours are taken from the model's own stepping functions,
    // giving pc1-pc2 and pc5-pc9.
    const uint32_t pc2 = role_get_if_index_predecessor(pc3), pc5 = role_get_if_index_successor(pc4);
    const ListCase cases[] = {
        {"role_intf_list_subtract", role_intf_list_subtract, {{1, 3}, {7, 10}}, {{pc1, pc2}, {pc5, pc9}}},
        {"role_intf_list_intersect", role_intf_list_intersect, {{4, 6}}, {{pc3, pc4}}},
        {"role_intf_list_union", role_intf_list_union, {{1, 10}}, {{pc1, pc9}}},
    };
    for (const ListCase &c : cases) {
        // Although c is a reference, capturing by value copies the whole ListCase, so its expected
        // ranges stay valid after the cases array is gone.
        ops.push_back({c.name,
                       [=](ScopeState &s) {
                           // Storing the entry in a slot hands it to the list, whose cleanup in
                           // the destructor frees it.
                           s.list.slots[eth_slot] = port_entry({{1, 10}});
                           oom::put_slot(s.list, pc_slot, {{pc1, pc9}});
                           s.src.slots[eth_slot] = port_entry({{4, 6}});
                           oom::put_slot(s.src, pc_slot, {{pc3, pc4}});
                       },
                       [op = c.op](ScopeState &s) { s.rc = op(&s.list, &s.src); },
                       [=](ScopeState &s, const Point &p) {
                           EXPECT_EQ(s.rc, 0);
                           // Allocation 1 is the lower slot's result, allocation 2 the other's.
                           const bool eth_first = eth_slot < pc_slot;
                           // Example with the ethernet slot lower: if only request 2 fails, the
                           // ethernet slot holds its result and the port channels keep pc1-pc9. If
                           // all requests from the first on fail, both slots keep their old ranges
                           // and the message comes twice.
                           const bool eth_failed = p.fails(eth_first ? 1 : 2);
                           const bool pc_failed = p.fails(eth_first ? 2 : 1);
                           EXPECT_EQ(scope_test::port_pairs(s.list.slots[eth_slot]),
                                     eth_failed ? (Ranges{{1, 10}}) : c.eth_result);
                           EXPECT_EQ(scope_test::raw_pairs(s.list.slots[pc_slot]),
                                     pc_failed ? (Ranges{{pc1, pc9}}) : c.pc_result);
                           // Both slots print the same message, so the text shows how many failed
                           // but not which; the two pair checks above settle that.
                           EXPECT_EQ(p.out, std::string(eth_failed ? msg::kIntf : "") + (pc_failed ? msg::kIntf : ""));
                       }});
    }

    // A union into a list without the source's types copies each source entry.
    ops.push_back({"role_intf_list_union into empty slots",
                   [=](ScopeState &s) {
                       s.src.slots[eth_slot] = port_entry({{4, 6}});
                       oom::put_slot(s.src, pc_slot, {{pc3, pc4}});
                   },
                   [](ScopeState &s) { s.rc = role_intf_list_union(&s.list, &s.src); },
                   [=](ScopeState &s, const Point &p) {
                       EXPECT_EQ(s.rc, 0);
                       const bool eth_first = eth_slot < pc_slot;
                       const bool eth_failed = p.fails(eth_first ? 1 : 2);
                       const bool pc_failed = p.fails(eth_first ? 2 : 1);
                       EXPECT_EQ(s.list.slots[eth_slot] == nullptr, eth_failed);
                       EXPECT_EQ(s.list.slots[pc_slot] == nullptr, pc_failed);
                       EXPECT_EQ(p.out, std::string(eth_failed ? msg::kIntf : "") + (pc_failed ? msg::kIntf : ""));
                       // Counts the filled slots as 0, 1 or 2, which also shows that no slot of
                       // another type was filled.
                       EXPECT_EQ(oom::slots_of(s.list).size(), size_t{!eth_failed} + size_t{!pc_failed});
                   }});

    const std::pair<const char *, ListEntryOp> one_entry[] = {
        {"role_intf_range_subtract", role_intf_range_subtract},
        {"role_intf_range_intersect", role_intf_range_intersect},
        {"role_intf_range_union", role_intf_range_union},
    };
    // The run step writes op = op because, before C++20, a lambda cannot capture a structured
    // binding by its plain name.
    for (const auto &[name, op] : one_entry) {
        ops.push_back({name,
                       [=](ScopeState &s) {
                           s.list.slots[eth_slot] = port_entry({{1, 10}});
                           // The slot's entry is lent to a only so that remember_a can record it.
                           // Without the reset to null afterwards, the destructor would free it
                           // twice, once through a and once through the list.
                           s.a = s.list.slots[eth_slot];
                           s.remember_a();
                           s.a = nullptr;  // the list owns it
                           s.b = port_entry({{3, 4}});
                       },
                       [op = op](ScopeState &s) { s.rc = op(&s.list, s.b); },
                       [=](ScopeState &s, const Point &p) {
                           // Unlike the entry operations, which give -1, the list operations
                           // report 0 even when the allocation failed; only the message and the
                           // untouched slot show it.
                           EXPECT_EQ(s.rc, 0);
                           EXPECT_EQ(p.out, p.failed() ? msg::kIntf : "");
                           const role_intf_range_entry_t *slot = s.list.slots[eth_slot];
                           if (p.failed()) {
                               EXPECT_EQ(slot, s.a_before);
                               EXPECT_EQ(scope_test::port_pairs(slot), s.a_pairs);
                           } else {
                               // The old entry must survive a failure, so the new one is allocated
                               // while the old still exists and the addresses differ. This also
                               // detects a successful union, where 1-10 with 3-4 added gives the
                               // same pairs as before.
                               EXPECT_NE(slot, s.a_before);
                           }
                       }});
    }
    return ops;
}

// ---- VRF lists -------------------------------------------------------------------------------

std::vector<std::string> vrf_numbered(int n)
{
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        out.push_back("vrf" + std::to_string(i));
    return out;
}

std::vector<Operation<ScopeState>> vrf_ops()
{
    std::vector<Operation<ScopeState>> ops;

    // The size is written out even when the allocation then fails.
    ops.push_back({"get_new_vrf_list_entry_combined", nullptr,
                   [](ScopeState &s) { s.entries = get_new_vrf_list_entry_combined(20, 3, &s.capacity); },
                   [](ScopeState &s, const Point &p) {
                       EXPECT_EQ(s.entries == nullptr, p.failed());
                       // The state starts with capacity 0, so finding 32 after a failure proves
                       // that the call wrote it.
                       EXPECT_EQ(s.capacity, 32u);
                       EXPECT_EQ(p.out, p.failed() ? msg::kVrf : "");
                   }});

    // A full list of 16 grows to 32; a failure leaves the list as it was.
    for (bool as_union : {false, true}) {
        // Both functions must behave alike here, because "extra" is not among vrf0 to vrf15 and
        // the union cannot find it already present.
        ops.push_back({as_union ? "role_vrf_entry_union growing" : "insert_new_vrf_entry growing",
                       [](ScopeState &s) {
                           for (const std::string &n : vrf_numbered(16))
                               insert_new_vrf_entry(&s.vrf, n.c_str());
                           // Taken after the sixteen insertions, since the first of them is what
                           // creates the array.
                           s.entries_before = s.vrf.entries;
                       },
                       [as_union](ScopeState &s) {
                           s.rc = as_union ? role_vrf_entry_union(&s.vrf, "extra") : insert_new_vrf_entry(&s.vrf, "extra");
                       },
                       [](ScopeState &s, const Point &p) {
                           EXPECT_EQ(s.rc, p.failed() ? -1 : 0);
                           EXPECT_EQ(p.out, p.failed() ? msg::kVrf : "");
                           EXPECT_EQ(s.vrf.capacity, p.failed() ? 16u : 32u);
                           EXPECT_EQ(s.vrf.count, p.failed() ? 16u : 17u);
                           if (p.failed()) {
                               EXPECT_EQ(s.vrf.entries, s.entries_before);
                               EXPECT_EQ(oom::vrf_names(s.vrf), vrf_numbered(16));
                           }
                       }});
    }

    // Starts from an initialised list with no array, so the first name has to bring one of 16
    // places. On failure pointer, count and capacity all stay at null or zero.
    ops.push_back({"insert_new_vrf_entry into a list without array", nullptr,
                   [](ScopeState &s) { s.rc = insert_new_vrf_entry(&s.vrf, "red"); },
                   [](ScopeState &s, const Point &p) {
                       EXPECT_EQ(s.rc, p.failed() ? -1 : 0);
                       EXPECT_EQ(p.out, p.failed() ? msg::kVrf : "");
                       EXPECT_EQ(s.vrf.entries == nullptr, p.failed());
                       EXPECT_EQ(s.vrf.count, p.failed() ? 0u : 1u);
                       EXPECT_EQ(s.vrf.capacity, p.failed() ? 0u : 16u);
                   }});

    // Twenty names into an empty list: the array is allocated at the first name and grown
    // at the 17th. A failing insertion skips its name, the walk goes on, the result is 0.
    ops.push_back({"role_vrf_list_union",
                   [](ScopeState &s) {
                       for (const std::string &n : vrf_numbered(20))
                           insert_new_vrf_entry(&s.vsrc, n.c_str());
                       role_vrf_entry_subtract(&s.vsrc, "vrf5");  // cleared: not copied
                   },
                   [](ScopeState &s) { s.rc = role_vrf_list_union(&s.vrf, &s.vsrc); },
                   [](ScopeState &s, const Point &p) {
                       EXPECT_EQ(s.rc, 0);
                       // Replays the insertions with this run's own request numbers.
                       uint32_t capacity = 0, request = 0;
                       // Without a failure, vrf0 makes request 1 and vrf17 request 2, as vrf5 is
                       // left out and 16 names are kept by then. If only request 1 fails, vrf0 is
                       // lost, vrf1 makes request 2 and vrf18 request 3, so 18 names remain.
                       std::vector<std::string> kept;
                       std::string out;
                       for (const std::string &n : vrf_numbered(20)) {
                           if (n == "vrf5")
                               continue;
                           if (kept.size() >= capacity) {
                               ++request;
                               // Request numbers cover the run step only, not the insertions made
                               // in the setup. A skipped name leaves the capacity as it was, so
                               // the next name asks again and gets a new number.
                               const bool fails = p.failed() && (request == p.n || (p.every_after && request > p.n));
                               if (fails) {
                                   out += msg::kVrf;
                                   continue;
                               }
                               // Grows in steps of 16: 0 becomes 16, then 16 becomes 32.
                               capacity = (capacity / 16 + 1) * 16;
                           }
                           kept.push_back(n);
                       }
                       EXPECT_EQ(oom::vrf_names(s.vrf), kept);
                       EXPECT_EQ(s.vrf.capacity, capacity);
                       EXPECT_EQ(p.out, out);
                       // Catches extra or missing attempts. If every request fails from the first
                       // on, each of the 19 names asks once, giving 19 requests, 19 messages and
                       // an empty list.
                       EXPECT_EQ(p.requests, request);
                   }});
    return ops;
}

}  // namespace

// An operation added to entry_ops is covered without a change here, provided that its results end
// up in members that ScopeState releases.
TEST(OomScopeAlgebra, InterfaceRangeEntriesSurviveEveryAllocationFailure)
{
    oom::sweep_all("interface range entries", entry_ops());
}

TEST(OomScopeAlgebra, InterfaceListsSurviveEveryAllocationFailure)
{
    oom::sweep_all("interface lists", list_ops());
}

TEST(OomScopeAlgebra, VrfListsSurviveEveryAllocationFailure)
{
    oom::sweep_all("VRF lists", vrf_ops());
}
