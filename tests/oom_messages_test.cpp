// Out-of-memory sweep of the messages: the role-list writers and readers, the built-in
// system roles, the feature-group and the locale messages. For every failure point: the
// exact messages on standard output and standard error, the result, the buffer and the list
// left behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "oom_fixture.hpp"
#include "oom_sweep_fixture.hpp"

using oom::Operation;
using oom::Point;
using oom::Site;
namespace msg = oom::msg;

namespace {

using Names = std::vector<std::string>;

// Builds the second line printed when a rule record cannot be taken in. The reader tables append
// it to msg::kRule, so a failed rule gives two lines: the allocation message, then this one with
// the id of the receiving role.
std::string rule_insert_failed(uint32_t role_id)
{
    return "Failure in insert rule entry, role id: " + std::to_string(role_id) + "\n";
}

// Rule counts of the built-in roles, in the order the encoder adds them.
struct Builtin {
    // Serves both as the name asked for in get_msg_from_role_list and as the name the populated
    // role must carry, so it has to match the role exactly.
    const char *name;
    // Also the number of allocations that follow the one for the role itself: dev-ops takes 1 + 6
    // = 7 requests. A wrong count shifts every later request in replay_builtins.
    uint32_t rules;
    // Hands over a new role through the pointer. A missing role gives -1 and null; a missing rule
    // still gives 0, with a shorter rule list.
    int (*populate)(role_entry_t **);
};
// The position in this table is the bit number in the built-in flags: bit 0 is server-admin, bit 3
// is yrdb-operator. Flags 3 therefore select the first two rows and flags 15 all four. Reordering
// the rows breaks both replay_builtins and the flag worked out from a row's address.
constexpr Builtin kBuiltins[] = {
    {"server-admin", 2, role_populate_server_admin_role},
    {"dev-ops", 6, role_populate_linux_shell_user_role},
    {"yrdb-admin", 1, role_populate_yrdb_admin_role},
    {"yrdb-operator", 1, role_populate_yrdb_operator_role},
};

// Holds the inputs and results of one operation. Whatever an operation leaves here is released by
// the destructor, so a check may return early at any failure point without freeing anything
// itself.
struct MsgState {
    // Input of the writers. The role-list reader check also fills it after a full read, as the
    // list to compare with.
    role_list_t roles{};
    // Target of the role-list readers and of decode_buf, kept apart from roles so that input and
    // decoded result can be compared.
    role_list_t decoded{};
    role_entry_t *role = nullptr;
    rule_entry_t *rule = nullptr;
    // Allocated by the writer under test and owned by this state, which gives it back with
    // std::free. Null means that no message was made.
    uint8_t *buf = nullptr;
    uint32_t size = 0;
    std::vector<uint8_t> message;  // a message made in setup
    comp_group_list_t groups{};
    comp_group_entry_t *group = nullptr;
    locale_list_t locales{};
    locale_entry_t *locale = nullptr;
    role_intf_list_t intf{};
    role_vrf_list_t vrf{};
    // Starts at 0, which lets the checks see that a failed read has not advanced it.
    uint32_t consumed = 0;
    int rc = 0;

    MsgState()
    {
        init_role_list(&roles);
        init_role_list(&decoded);
        init_comp_group_list(&groups);
        init_locale_list(&locales);
        init_role_intf_list(&intf);
        init_role_vrf_list(&vrf);
    }
    ~MsgState()
    {
        cleanup_role_list(&roles);
        cleanup_role_list(&decoded);
        cleanup_role_entry(role);
        std::free(rule);
        std::free(buf);
        cleanup_comp_group_list(&groups);
        // A group read from a message belongs to no list. It is put into a temporary list here so
        // that the list cleanup releases it together with its names.
        if (group != nullptr) {
            comp_group_list_t holder{};
            add_new_comp_group_to_list(&holder, group);
            cleanup_comp_group_list(&holder);
        }
        cleanup_locale_list(&locales);
        cleanup_locale_entry(locale);
        cleanup_role_intf_list(&intf);
        cleanup_role_vrf_list(&vrf);
    }
    // Decodes buf (made by a writer) into `decoded`.
    std::vector<oom::RoleView> decode_buf()
    {
        // Empties the target first, so that a second call does not add its roles to those of the
        // first.
        cleanup_role_list(&decoded);
        // A null buffer stands for an empty message and yields an empty view. EXPECT is used
        // rather than ASSERT because a function that returns a value cannot contain an ASSERT.
        if (buf != nullptr) {
            EXPECT_EQ(build_role_list_from_msg(buf, size, &decoded), 0);
        }
        return oom::view(decoded);
    }
    void keep_message(const uint8_t *data, uint32_t n)
    {
        // Takes a copy of the bytes, which lets the caller free the encoder's buffer right after
        // the call.
        message.assign(data, data + n);
    }
};

// Role 10 with a scope of two slots and two VRFs and rules 1 and 2; role 20 without scope
// and with rule 7.
void two_roles(role_list_t &list)
{
    role_attr_table_t scope;
    init_role_attribute_table(&scope);
    init_role_attribute_bitset(&scope);
    // The scope has to be complete before role 10 is built from it, and it is released only after
    // that role is in the list.
    oom::restrict_scope(scope);
    insert_role_entry(oom::role_with_rules(10, "ten", {1, 2}, &scope), &list);
    insert_role_entry(oom::role_with_rules(20, "twenty", {7}), &list);
    cleanup_role_attribute_table(&scope);
}

// The encoded form of two_roles.
void two_roles_message(MsgState &s)
{
    // Role 10 comes first in the message and role 20, with its single rule, last. The readers
    // below rely on this when they address the scope block at byte 176 and the last rule record by
    // its distance from the end.
    role_list_t list;
    init_role_list(&list);
    two_roles(list);
    uint8_t *data = nullptr;
    uint32_t n = 0;
    ASSERT_EQ(convert_role_list_to_msg(&list, &data, &n), 0);
    s.keep_message(data, n);
    std::free(data);
    cleanup_role_list(&list);
}

// What the role-list encoder with built-in roles leaves: replays its requests (each
// built-in role, then its rules, then the buffer).
struct ListWithBuiltins {
    // True when the request for the message buffer fails, which is the request after those of all
    // selected roles and rules.
    bool buffer_failed = false;
    // Expected standard output: one message for each role or rule that could not be made, in
    // request order.
    std::string out;
    std::vector<oom::RoleView> roles;  // the built-in part of the message
};
// Predicts the result by walking through the same requests as the encoder. With flags 3 and no
// failure these are server-admin at 1, its rules at 2 and 3, dev-ops at 4, its rules at 5 to 10,
// and the buffer at 11. Every request is asked about separately, so several failures in one run
// are handled as well.
ListWithBuiltins replay_builtins(const Point &p, uint32_t flags)
{
    ListWithBuiltins r;
    oom::Replay replay(p);
    for (size_t i = 0; i < std::size(kBuiltins); ++i) {
        // A role that is not selected makes no requests, so the replay must not be advanced for
        // it.
        if ((flags & (1u << i)) == 0)
            continue;
        // A role that cannot be made never asks for its rules, so the later requests move up. If
        // request 1 fails with flags 3, dev-ops is request 2 and the buffer request 9.
        if (replay.next()) {
            r.out += msg::kRole;
            continue;
        }
        // The id and name are taken from a really populated role, not repeated in the table. The
        // view copies both, so the role can be released at once.
        role_entry_t *full = nullptr;
        kBuiltins[i].populate(&full);
        oom::RoleView v{full->id, full->name, {}, 0};
        cleanup_role_entry(full);
        // Rule ids run from 1 in the order the rules are made. If request 2 fails for
        // server-admin, rule 1 is missing and the view holds {2}; without failures it holds {2,
        // 1}.
        for (uint32_t k = 1; k <= kBuiltins[i].rules; ++k) {
            if (replay.next())
                r.out += msg::kRule;
            else
                v.rules.insert(v.rules.begin(), k);  // held in descending order
        }
        // The count follows the rules that were made, not the number in the table, because the
        // view comparison includes it.
        v.rule_count = static_cast<uint32_t>(v.rules.size());
        r.roles.push_back(v);
    }
    // Must stay after the loop: the encoder needs the finished roles to know the message size, so
    // the buffer is requested last.
    r.buffer_failed = replay.next();
    return r;
}

// Each row gives a name, a setup, the call to sweep and a check. The check receives the failure
// point with the captured output and has to hold for the run without failure too. A row without
// setup starts from empty lists.
std::vector<Operation<MsgState>> writer_table()
{
    std::vector<Operation<MsgState>> ops;

    ops.push_back({"convert_role_list_to_msg", [](MsgState &s) { two_roles(s.roles); },
                   [](MsgState &s) { s.rc = convert_role_list_to_msg(&s.roles, &s.buf, &s.size); },
                   [](MsgState &s, const Point &p) {
                       // This writer is silent: a missing buffer shows only in the result and the
                       // null pointer, not as a message.
                       EXPECT_EQ(p.out, "");
                       EXPECT_EQ(s.rc, p.failed() ? -1 : 0);
                       EXPECT_EQ(s.buf == nullptr, p.failed());
                       if (!p.failed()) {
                           // Decoding the buffer and comparing views covers ids, names, rule order
                           // and rule counts in one step. The scopes are not part of the view.
                           EXPECT_EQ(s.decode_buf(), oom::view(s.roles));
                       }
                   }});

    // server-admin and dev-ops are built before the buffer; a role that cannot be built is
    // left out, a rule that cannot be made is missing from its role.
    for (uint32_t flags : {3u, 15u}) {
        // Both entry points make the same requests and print the same messages, so one replay
        // serves for both; they differ in the result when the buffer fails.
        for (bool by_request : {false, true}) {
            ops.push_back({std::string(by_request ? "get_msg_from_role_list2" : "convert_role_list_to_msg2") +
                               " with built-in flags " + std::to_string(flags),
                           [](MsgState &s) { two_roles(s.roles); },
                           [flags, by_request](MsgState &s) {
                               s.rc = by_request ? get_msg_from_role_list2(nullptr, &s.roles, &s.buf, &s.size, flags)
                                                 : convert_role_list_to_msg2(&s.roles, &s.buf, &s.size, flags);
                           },
                           [flags, by_request](MsgState &s, const Point &p) {
                               // The expected state is worked out anew for each failure point,
                               // since the roles left out and the position of the buffer request
                               // both depend on it.
                               const ListWithBuiltins want = replay_builtins(p, flags);
                               EXPECT_EQ(p.out, want.out);
                               // Reads as (buffer_failed && !by_request) ? -1 : 0. The request
                               // form answers 0 even without a buffer, so its caller has to look
                               // at the pointer. A missing role or rule is not an error in either
                               // form.
                               EXPECT_EQ(s.rc, want.buffer_failed && !by_request ? -1 : 0);
                               if (want.buffer_failed) {
                                   EXPECT_EQ(s.buf, nullptr);
                                   return;
                               }
                               // The message carries the roles of the list first and the built-in
                               // ones after them, so the expected views are joined in that order.
                               std::vector<oom::RoleView> all = oom::view(s.roles);
                               all.insert(all.end(), want.roles.begin(), want.roles.end());
                               EXPECT_EQ(s.decode_buf(), all);
                           }});
        }
    }

    // The size is reported before the buffer is allocated.
    ops.push_back({"convert_role_entry_to_msg", [](MsgState &s) { two_roles(s.roles); },
                   [](MsgState &s) { s.rc = convert_role_entry_to_msg(s.roles.head, &s.buf, &s.size, 0); },
                   [](MsgState &s, const Point &p) {
                       EXPECT_EQ(p.out, "");
                       EXPECT_EQ(s.rc, p.failed() ? -1 : 0);
                       EXPECT_EQ(s.buf == nullptr, p.failed());
                       // Compared for both outcomes: after a failure the size is set although the
                       // buffer is null. A non-zero size is therefore no sign that there is a
                       // message.
                       EXPECT_EQ(s.size, get_role_entry_msg_size(s.roles.head, 0));
                   }});

    // The head of the list is role 10, the one with a scope, so the block written here has
    // interface and VRF data in it.
    ops.push_back({"convert_attr_table_to_msg", [](MsgState &s) { two_roles(s.roles); },
                   [](MsgState &s) { s.rc = convert_attr_table_to_msg(s.roles.head, &s.buf, &s.size); },
                   [](MsgState &s, const Point &p) {
                       EXPECT_EQ(p.out, "");
                       EXPECT_EQ(s.rc, p.failed() ? -1 : 0);
                       EXPECT_EQ(s.buf == nullptr, p.failed());
                   }});

    // The check covers only the result and the buffer. The bytes this writer makes are read back
    // in the convert_msg_to_role_rule_list row of the reader table.
    ops.push_back({"convert_rule_list_to_msg", [](MsgState &s) { two_roles(s.roles); },
                   [](MsgState &s) { s.rc = convert_rule_list_to_msg(s.roles.head, &s.buf, &s.size); },
                   [](MsgState &s, const Point &p) {
                       EXPECT_EQ(p.out, "");
                       EXPECT_EQ(s.rc, p.failed() ? -1 : 0);
                       EXPECT_EQ(s.buf == nullptr, p.failed());
                   }});

    // A request by name answers 0 whatever happens; an empty answer is a null buffer.
    ops.push_back({"get_msg_from_role_list of a role of the list", [](MsgState &s) { two_roles(s.roles); },
                   [](MsgState &s) { s.rc = get_msg_from_role_list("twenty", &s.roles, &s.buf, &s.size); },
                   [](MsgState &s, const Point &p) {
                       EXPECT_EQ(s.rc, 0);
                       EXPECT_EQ(p.out, "");
                       EXPECT_EQ(s.buf == nullptr, p.failed());
                   }});

    // The lambdas keep a reference to the table row, which is valid after the loop because the
    // table has static storage. A copy of the row would break the index computed from its address
    // below.
    for (const Builtin &b : kBuiltins) {
        ops.push_back({std::string("get_msg_from_role_list of ") + b.name, nullptr,
                       [&b](MsgState &s) { s.rc = get_msg_from_role_list(b.name, &s.roles, &s.buf, &s.size); },
                       [&b](MsgState &s, const Point &p) {
                           EXPECT_EQ(s.rc, 0);
                           // The distance from the start of the table is the bit number:
                           // yrdb-admin is row 2, so its flag is 4.
                           const uint32_t flag = 1u << (&b - kBuiltins);
                           const ListWithBuiltins want = replay_builtins(p, flag);
                           EXPECT_EQ(p.out, want.out);
                           // Two different failures end in a null buffer with result 0: the buffer
                           // itself could not be had, or the role could not be made and there was
                           // nothing to encode. The expected output tells them apart, since only
                           // the second prints a message.
                           if (want.buffer_failed || want.roles.empty()) {
                               EXPECT_EQ(s.buf, nullptr);
                               return;
                           }
                           // The list of the state is empty here, so the message holds just the
                           // built-in role with the rules that could be made.
                           EXPECT_EQ(s.decode_buf(), want.roles);
                       }});
    }

    for (const Builtin &b : kBuiltins) {
        ops.push_back({std::string("populate ") + b.name, nullptr,
                       [&b](MsgState &s) { s.rc = b.populate(&s.role); },
                       [&b](MsgState &s, const Point &p) {
                           // Request 1 is the role and requests 2 to 1 + rules are its rules. Only
                           // the first decides the result.
                           const bool role_failed = p.fails(1);
                           EXPECT_EQ(s.rc, role_failed ? -1 : 0);
                           if (role_failed) {
                               EXPECT_EQ(s.role, nullptr);
                               EXPECT_EQ(p.out, msg::kRole);
                               return;
                           }
                           // Stops this check before the role is dereferenced below.
                           ASSERT_NE(s.role, nullptr);
                           EXPECT_STREQ(s.role->name, b.name);
                           uint32_t missing = 0;
                           // Counts the failing rule requests: for dev-ops these are requests 2 to
                           // 7, and one failure among them leaves five rules. Adding the bool
                           // counts 1 for each failure.
                           for (uint64_t k = 2; k <= 1 + b.rules; ++k)
                               missing += p.fails(k);
                           EXPECT_EQ(s.role->rule_count, b.rules - missing);
                           std::string out;
                           for (uint32_t i = 0; i < missing; ++i)
                               out += msg::kRule;
                           EXPECT_EQ(p.out, out);
                       }});
    }
    return ops;
}

// The rows describe a reader by its allocations in order, each with the text printed when it
// fails. expect_sites turns that list and the failure point into the expected output, whether the
// read ended early, and the number of the failing site, counted from 1.
std::vector<Operation<MsgState>> reader_table()
{
    std::vector<Operation<MsgState>> ops;

    // Allocation order: role 10, its two interface entries and VRF array, its rules 2 and
    // 1, then role 20 and its rule. Every failure ends the read with -1; the role being
    // read is released, the roles inserted before stay.
    const std::vector<Site> sites{{msg::kRole},
                                  {msg::kIntf},
                                  {msg::kIntf},
                                  {msg::kVrf},
                                  {msg::kRule + rule_insert_failed(10)},
                                  {msg::kRule + rule_insert_failed(10)},
                                  {msg::kRole},
                                  {msg::kRule + rule_insert_failed(20)}};
    for (uint32_t flags : {0u, 1u}) {
        ops.push_back({"build_role_list_from_msg2 with flags " + std::to_string(flags),
                       [](MsgState &s) {
                           two_roles_message(s);
                           // Role 5 is in the target before the read, to show that a failed read
                           // leaves the roles already there alone.
                           insert_role_entry(oom::role_with_rules(5, "present", {1}), &s.decoded);
                       },
                       [flags](MsgState &s) {
                           s.rc = build_role_list_from_msg2(s.message.data(), static_cast<uint32_t>(s.message.size()),
                                                            &s.decoded, flags);
                       },
                       [sites, flags](MsgState &s, const Point &p) {
                           const oom::Expected e = oom::expect_sites(sites, p);
                           EXPECT_EQ(p.out, e.out);
                           EXPECT_EQ(s.rc, e.ended ? -1 : 0);
                           Names want{"present"};
                           // Sites 1 to 6 belong to role 10, so it is in the list only if the read
                           // got past them. A failure at site 8, the rule of role 20, leaves
                           // "present" and "ten" and a count of 2.
                           if (!e.ended || e.ended_at > 6)
                               want.push_back("ten");
                           if (!e.ended)
                               want.push_back("twenty");
                           Names got;
                           for (const oom::RoleView &v : oom::view(s.decoded))
                               got.push_back(v.name);
                           EXPECT_EQ(got, want);
                           EXPECT_EQ(s.decoded.count, want.size());
                           if (!e.ended) {
                               // The contents are compared only after a full read. The same two
                               // roles are built again as the expected list, which is possible
                               // because this operation does not use roles otherwise.
                               two_roles(s.roles);
                               std::vector<oom::RoleView> all = oom::view(s.roles);
                               // Without this flag the rules of role 10 are held as {2, 1}, as in
                               // the encoded list; with it they end up as {1, 2}. Role 20 has one
                               // rule and looks the same either way.
                               if (flags & ROLE_MSG_READ_RULES_ASCENDING)
                                   all[0].rules = {1, 2};
                               // Role 5 was not read from the message, so its view is taken as it
                               // stands and the comparison covers the two roles that were.
                               all.insert(all.begin(), oom::view(s.decoded)[0]);
                               EXPECT_EQ(oom::view(s.decoded), all);
                           }
                       }});
    }

    ops.push_back({"build_role_entry_from_msg", two_roles_message,
                   [](MsgState &s) {
                       s.rc = build_role_entry_from_msg(s.message.data(), static_cast<uint32_t>(s.message.size()),
                                                        &s.role);
                   },
                   [sites](MsgState &s, const Point &p) {
                       // The whole message is passed but only its first role is read, so just the
                       // six sites of role 10 apply and those of role 20 are cut off.
                       const oom::Expected e =
                           oom::expect_sites(std::vector<Site>(sites.begin(), sites.begin() + 6), p);
                       EXPECT_EQ(p.out, e.out);
                       // Only the sign of the result is checked here, unlike the list reader,
                       // where success has to be exactly 0.
                       EXPECT_EQ(s.rc < 0, e.ended);
                       // A failure at a later site, such as a rule, also leaves the pointer null:
                       // a partly read role is not handed to the caller.
                       EXPECT_EQ(s.role == nullptr, e.ended);
                   }});

    ops.push_back({"convert_msg_to_role_entry", two_roles_message,
                   [](MsgState &s) { s.role = convert_msg_to_role_entry(s.message.data()); },
                   [](MsgState &s, const Point &p) {
                       // This reader makes the role alone, with one allocation. The scope and
                       // rules that follow in the message take no further request.
                       EXPECT_EQ(s.role == nullptr, p.failed());
                       EXPECT_EQ(p.out, p.failed() ? msg::kRole : "");
                   }});

    // The rule records of role 20 start right after its header at the end of the message.
    ops.push_back({"convert_msg_to_role_rule_entry", two_roles_message,
                   [](MsgState &s) { s.rule = convert_msg_to_role_rule_entry(&s.message[s.message.size() - 148]); },
                   [](MsgState &s, const Point &p) {
                       // Role 20 is last in the message and has one rule, so the final 148 bytes
                       // are exactly that rule's record.
                       EXPECT_EQ(s.rule == nullptr, p.failed());
                       EXPECT_EQ(p.out, p.failed() ? msg::kRule : "");
                   }});

    // Three rule records into a role that holds one: the rules read before the failure
    // stay in the role (its owner releases it), the consumed count is not advanced.
    ops.push_back({"convert_msg_to_role_rule_list",
                   [](MsgState &s) {
                       // The source role serves only to produce three encoded rules. Its id 3 must
                       // not show up in the messages, which name the receiving role 8.
                       role_entry_t *src = oom::role_with_rules(3, "src", {4, 5, 6});
                       uint8_t *data = nullptr;
                       uint32_t n = 0;
                       convert_rule_list_to_msg(src, &data, &n);
                       s.keep_message(data, n);
                       std::free(data);
                       cleanup_role_entry(src);
                       s.role = oom::role_with_rules(8, "dst", {1});
                   },
                   [](MsgState &s) {
                       s.rc = convert_msg_to_role_rule_list(s.message.data(), s.role, 3, &s.consumed);
                   },
                   [](MsgState &s, const Point &p) {
                       const oom::Expected e = oom::expect_sites(oom::repeat({msg::kRule + rule_insert_failed(8)}, 3), p);
                       EXPECT_EQ(p.out, e.out);
                       EXPECT_EQ(s.rc, e.ended ? -1 : 0);
                       // Three records of 148 bytes make 444. After a failure the value stays 0
                       // even if one or two rules were taken in, so it cannot be used to continue
                       // the read.
                       EXPECT_EQ(s.consumed, e.ended ? 0u : 3u * 148u);
                       // One rule was there before. A failure at the second record gives 1 + 2 - 1
                       // = 2 rules, and a full read gives 4.
                       EXPECT_EQ(s.role->rule_count, 1 + (e.ended ? e.ended_at - 1 : 3));
                   }});

    ops.push_back({"convert_msg_to_intf_list_entry",
                   [](MsgState &s) {
                       role_intf_list_t list;
                       init_role_intf_list(&list);
                       oom::put_slot(list, 9, {{1, 2}, {4, 4}});
                       // The message is sized by the library's own size function and then filled
                       // by its copy function, so the two have to agree on the layout.
                       s.message.assign(get_intf_list_msg_size(&list), 0);
                       copy_intf_list_to_msg_wrapper(s.message.data(), &list);
                       cleanup_role_intf_list(&list);
                   },
                   [](MsgState &s) { s.rc = convert_msg_to_intf_list_entry(s.message.data(), &s.intf, &s.consumed); },
                   [](MsgState &s, const Point &p) {
                       EXPECT_EQ(s.rc, p.failed() ? -1 : 0);
                       EXPECT_EQ(p.out, p.failed() ? msg::kIntf : "");
                       // The slot number comes from the message: the entry was encoded from slot 9
                       // and has to land there in an empty list.
                       EXPECT_EQ(s.intf.slots[9] == nullptr, p.failed());
                       // 8 bytes stand before the pairs and the two pairs take 8 bytes each.
                       // Unused room in the entry, made with a capacity of 32, is not part of the
                       // message.
                       EXPECT_EQ(s.consumed, p.failed() ? 0u : 8u + 16u);
                   }});

    ops.push_back({"convert_msg_to_vrf_list_entry",
                   [](MsgState &s) {
                       role_vrf_list_t list;
                       init_role_vrf_list(&list);
                       oom::put_vrfs(list, {"red", "blue", "green"});
                       s.message.assign(get_vrf_list_msg_size(&list), 0);
                       copy_vrf_list_to_msg_wrapper(s.message.data(), &list);
                       cleanup_role_vrf_list(&list);
                       // The count is set before the call to match the three encoded names, and
                       // the check expects it to be 3 afterwards in both outcomes.
                       s.vrf.count = 3;
                   },
                   [](MsgState &s) { s.rc = convert_msg_to_vrf_list_entry(s.message.data(), &s.vrf, &s.consumed); },
                   [](MsgState &s, const Point &p) {
                       EXPECT_EQ(s.rc, p.failed() ? -1 : 0);
                       EXPECT_EQ(p.out, p.failed() ? msg::kVrf : "");
                       EXPECT_EQ(s.vrf.entries == nullptr, p.failed());
                       // After a failure the count is still 3 while the array is null and the
                       // capacity 0. Code that walks such a list has to test the array first, as
                       // vrf_names does.
                       EXPECT_EQ(s.vrf.count, 3u);
                       // A successful read gives room for 16 entries, although only three names
                       // were sent.
                       EXPECT_EQ(s.vrf.capacity, p.failed() ? 0u : 16u);
                   }});

    // The scope block of role 10: two interface entries, then the VRF array. Whatever was
    // taken in before the failure belongs to the role and goes with it.
    ops.push_back({"convert_msg_to_role_attr_table",
                   [](MsgState &s) {
                       // Role 10 is first in the message, so its scope block starts at byte 176,
                       // right behind the role header. The receiving role is made without a scope,
                       // which leaves both lists to be filled by the read.
                       two_roles_message(s);
                       s.role = get_new_role_entry(10, "ten", "", nullptr);
                   },
                   [](MsgState &s) { s.rc = convert_msg_to_role_attr_table(&s.message[176], s.role, &s.consumed); },
                   [](MsgState &s, const Point &p) {
                       // Three allocations with one message each; unlike a failed rule, a failed
                       // scope entry adds no second line naming the role.
                       const oom::Expected e = oom::expect_sites({{msg::kIntf}, {msg::kIntf}, {msg::kVrf}}, p);
                       EXPECT_EQ(p.out, e.out);
                       EXPECT_EQ(s.rc, e.ended ? -1 : 0);
                       if (!e.ended) {
                           EXPECT_EQ(oom::vrf_names(s.role->attr.vrf_list), (Names{"red", "blue"}));
                           // The size is computed from the role just filled, so equality shows
                           // that the read used up the whole block and took in everything that
                           // counts towards its size.
                           EXPECT_EQ(s.consumed, get_attr_table_msg_size(s.role));
                       }
                   }});
    return ops;
}

// ---- feature-group and locale messages ------------------------------------------------------

void three_groups(comp_group_list_t &list)
{
    // Every group gets the same two features, so all records have the same size and the same two
    // allocation sites.
    for (const char *name : {"a", "b", "c"}) {
        add_comp_group_entry(&list, name);
        add_comp_to_comp_group_entry(&list, name, "snmp");
        add_comp_to_comp_group_entry(&list, name, "aaa");
    }
}

void three_locales(locale_list_t &list)
{
    // New entries go in at the head, so the list runs c, b, a and the "b" asked for by name
    // further down is neither its first nor its last entry.
    for (const char *name : {"a", "b", "c"})
        insert_locale_entry(get_new_locale_entry(name), &list);
}

// These three texts are compared with standard error byte for byte. The entering line comes in
// every run, followed by the exiting line on success or the error line when there is no buffer,
// never by both.
constexpr const char kEntering[] = "tev-debug: entering convert_locale_list_to_msg\n";
constexpr const char kExiting[] = "tev-debug: exiting convert_locale_list_to_msg\n";
constexpr const char kNoBuffer[] = "tev-debug: error: *list_msg == NULL\n";

std::vector<Operation<MsgState>> group_locale_table()
{
    std::vector<Operation<MsgState>> ops;
    // Reading one group takes two requests, the entry and then its array of names. Either failure
    // ends the read.
    const std::vector<Site> group_sites{{msg::kGroupEntry}, {msg::kGroupNames}};

    ops.push_back({"convert_comp_group_entry_to_msg", [](MsgState &s) { three_groups(s.groups); },
                   [](MsgState &s) { s.rc = convert_comp_group_entry_to_msg(s.groups.head, &s.buf, &s.size); },
                   [](MsgState &s, const Point &p) {
                       EXPECT_EQ(s.rc, p.failed() ? -1 : 0);
                       EXPECT_EQ(p.out, "");
                       EXPECT_EQ(s.buf == nullptr, p.failed());
                       // A record takes 44 bytes and 33 more for each feature name, here 44 + 66 =
                       // 110. Unlike the writer for a single role, this one reports 0 after a
                       // failure.
                       EXPECT_EQ(s.size, p.failed() ? 0u : 44u + 2 * 33u);
                   }});

    ops.push_back({"convert_comp_group_list_to_msg", [](MsgState &s) { three_groups(s.groups); },
                   [](MsgState &s) { s.rc = convert_comp_group_list_to_msg(&s.groups, &s.buf, &s.size); },
                   [](MsgState &s, const Point &p) {
                       EXPECT_EQ(s.rc, p.failed() ? -1 : 0);
                       EXPECT_EQ(p.out, "");
                       EXPECT_EQ(s.buf == nullptr, p.failed());
                       EXPECT_EQ(s.size, p.failed() ? 0u : 3 * (44u + 2 * 33u));
                   }});

    // Three records into a list holding a group: a failure releases the whole list.
    ops.push_back({"build_comp_group_list_from_msg",
                   [](MsgState &s) {
                       comp_group_list_t list;
                       init_comp_group_list(&list);
                       three_groups(list);
                       uint8_t *data = nullptr;
                       uint32_t n = 0;
                       convert_comp_group_list_to_msg(&list, &data, &n);
                       s.keep_message(data, n);
                       std::free(data);
                       cleanup_comp_group_list(&list);
                       // This group shows how far the cleanup after a failure goes: it was there
                       // before the read and is released all the same.
                       add_comp_group_entry(&s.groups, "present");
                   },
                   [](MsgState &s) {
                       s.rc = build_comp_group_list_from_msg(s.message.data(), static_cast<int32_t>(s.message.size()),
                                                             &s.groups);
                   },
                   [group_sites](MsgState &s, const Point &p) {
                       // Three records of two requests each give six sites. A failure at site 5,
                       // the entry of the third group, also discards the two groups already read.
                       const oom::Expected e = oom::expect_sites(group_sites + group_sites + group_sites, p);
                       EXPECT_EQ(p.out, e.out);
                       EXPECT_EQ(s.rc, e.ended ? -1 : 0);
                       if (e.ended) {
                           // The role and locale readers keep what the list held before; this one
                           // leaves it empty, so a caller cannot count on its earlier groups after
                           // -1.
                           EXPECT_EQ(s.groups.head, nullptr);
                           EXPECT_EQ(s.groups.count, 0u);
                       } else {
                           EXPECT_EQ(oom::group_names(s.groups), (Names{"a", "b", "c", "present"}));
                       }
                   }});

    ops.push_back({"get_new_comp_group_entry_from_msg",
                   [](MsgState &s) {
                       three_groups(s.groups);
                       s.message.assign(get_comp_group_entry_msg_size(s.groups.head), 0);
                       copy_comp_group_entry_to_msg(s.message.data(), s.groups.head);
                   },
                   [](MsgState &s) { s.group = get_new_comp_group_entry_from_msg(s.message.data()); },
                   [group_sites](MsgState &s, const Point &p) {
                       const oom::Expected e = oom::expect_sites(group_sites, p);
                       EXPECT_EQ(p.out, e.out);
                       // If the array of names fails, the entry made just before is not returned
                       // either.
                       EXPECT_EQ(s.group == nullptr, e.ended);
                   }});

    ops.push_back({"convert_locale_entry_to_msg", [](MsgState &s) { three_locales(s.locales); },
                   [](MsgState &s) { s.rc = convert_locale_entry_to_msg(s.locales.head, &s.buf, &s.size); },
                   [](MsgState &s, const Point &p) {
                       EXPECT_EQ(s.rc, p.failed() ? -1 : 0);
                       EXPECT_EQ(s.buf == nullptr, p.failed());
                       // A locale record has a fixed size of 65 bytes, and that size is reported
                       // even when the buffer could not be had.
                       EXPECT_EQ(s.size, 65u);
                       EXPECT_EQ(p.out, "");
                       // The writer for a single entry leaves standard error empty, whereas the
                       // list writer below traces its steps there.
                       EXPECT_EQ(p.err, "");
                   }});

    ops.push_back({"convert_locale_list_to_msg", [](MsgState &s) { three_locales(s.locales); },
                   [](MsgState &s) { s.rc = convert_locale_list_to_msg(&s.locales, &s.buf, &s.size); },
                   [](MsgState &s, const Point &p) {
                       EXPECT_EQ(s.rc, p.failed() ? -1 : 0);
                       EXPECT_EQ(s.buf == nullptr, p.failed());
                       EXPECT_EQ(p.out, "");
                       EXPECT_EQ(p.err, std::string(kEntering) + (p.failed() ? kNoBuffer : kExiting));
                   }});

    // The cast gives both elements of the list the same type, which the loop needs to deduce it.
    // Null asks for the whole list, "b" for one entry.
    for (const char *name : {static_cast<const char *>(nullptr), "b"}) {
        ops.push_back({std::string("get_msg_from_locale_list of ") + (name ? name : "the whole list"),
                       [](MsgState &s) { three_locales(s.locales); },
                       [name](MsgState &s) { s.rc = get_msg_from_locale_list(name, &s.locales, &s.buf, &s.size); },
                       [name](MsgState &s, const Point &p) {
                           EXPECT_EQ(s.rc, p.failed() ? -1 : 0);
                           EXPECT_EQ(s.buf == nullptr, p.failed());
                           std::string err;
                           // The whole-list request goes through the list writer, so the trace of
                           // that call comes before its own line. A request by name prints a
                           // single line and no trace.
                           if (name == nullptr)
                               err = std::string(kEntering) + (p.failed() ? kNoBuffer : kExiting) +
                                     "target_locale_name == NULL, retval " + (p.failed() ? "-1" : "0") + "\n";
                           else
                               err = std::string("target_locale_name != NULL, retval ") + (p.failed() ? "-1" : "0") +
                                     "\n";
                           EXPECT_EQ(p.err, err);
                           EXPECT_EQ(p.out, "");
                       }});
    }

    // Records x, y, z into a list holding one entry: the entries read before the failure
    // stay; the failing record is named.
    ops.push_back({"build_locale_list_from_msg",
                   [](MsgState &s) {
                       locale_list_t list;
                       init_locale_list(&list);
                       // Inserted backwards because each new entry becomes the head: z, y, x
                       // leaves the list, and so the message, in the order x, y, z.
                       for (const char *name : {"z", "y", "x"})
                           insert_locale_entry(get_new_locale_entry(name), &list);
                       uint8_t *data = nullptr;
                       uint32_t n = 0;
                       // Encoding the list writes trace lines to standard error. They are captured
                       // and dropped, as they belong to the setup and not to the read being
                       // checked.
                       testing::internal::CaptureStderr();
                       convert_locale_list_to_msg(&list, &data, &n);
                       testing::internal::GetCapturedStderr();
                       s.keep_message(data, n);
                       std::free(data);
                       cleanup_locale_list(&list);
                       insert_locale_entry(get_new_locale_entry("present"), &s.locales);
                   },
                   [](MsgState &s) {
                       s.rc = build_locale_list_from_msg(s.message.data(), static_cast<uint32_t>(s.message.size()),
                                                         &s.locales);
                   },
                   [](MsgState &s, const Point &p) {
                       // Each record needs one allocation, and its failure prints two lines, the
                       // second naming the record. The sites therefore differ and show which
                       // record was being read.
                       std::vector<Site> sites;
                       for (const char *name : {"x", "y", "z"})
                           sites.push_back({msg::kLocale + "Failure in insert locale entry, locale : " + name + "\n"});
                       const oom::Expected e = oom::expect_sites(sites, p);
                       EXPECT_EQ(p.out, e.out);
                       EXPECT_EQ(s.rc, e.ended ? -1 : 0);
                       const size_t read = e.ended ? e.ended_at - 1 : 3;
                       // Adds the entry present before the read: a failure at the third record
                       // leaves 1 + 2 = 3 entries.
                       EXPECT_EQ(s.locales.count, 1 + read);
                       // The last entry read is the head of the list, so two records read leave
                       // "y" there. With none read the index would fall below 0, so that case is
                       // skipped.
                       if (read != 0) {
                           const Names order{"x", "y", "z"};
                           EXPECT_EQ(std::string(s.locales.head->name), order[read - 1]);
                       }
                   }});

    ops.push_back({"convert_msg_to_locale_entry",
                   [](MsgState &s) {
                       // One whole record of 65 zero bytes with a single letter set, so the name
                       // ends right after "q".
                       s.message.assign(65, 0);
                       s.message[0] = 'q';
                   },
                   [](MsgState &s) { s.locale = convert_msg_to_locale_entry(s.message.data()); },
                   [](MsgState &s, const Point &p) {
                       EXPECT_EQ(s.locale == nullptr, p.failed());
                       EXPECT_EQ(p.out, p.failed() ? msg::kLocale : "");
                   }});
    return ops;
}

}  // namespace

// Every row of the table is swept by this one call, so a new writer is covered by adding a row to
// writer_table.
TEST(OomMessages, RoleListWritersAndBuiltInRolesSurviveEveryAllocationFailure)
{
    oom::sweep_all("role-list writers and built-in roles", writer_table());
}

TEST(OomMessages, RoleListReadersSurviveEveryAllocationFailure)
{
    oom::sweep_all("role-list readers", reader_table());
}

// Groups and locales share one table and one state type, but their readers treat a failed list
// differently, so the checks of one do not carry over to the other.
TEST(OomMessages, FeatureGroupAndLocaleMessagesSurviveEveryAllocationFailure)
{
    oom::sweep_all("feature-group and locale messages", group_locale_table());
}
