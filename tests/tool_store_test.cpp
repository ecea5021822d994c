// The role store that cli-policy compile writes: read back with the library's own readers
// and the platform's daemon client, it holds what the configuration says.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "config_parser.hpp"
#include "store_format.hpp"
#include "store_writer.hpp"

namespace policy {
namespace {

// All ToolStore tests share this text, so the numbers and names they expect must change with it.
// The netops role covers three rule shapes and all four policies, viewer has no policy at all, and
// alice appears on two username lines so that her roles have to be merged.
const char kConfig[] = R"(role feature-group name L2
  feature vlan
  feature interface
role name netops
  description Network operations
  rule 10 permit read-write feature router-bgp
  rule 20 deny command config t ; interface * ; shutdown
  rule 30 permit show feature interface
  vlan policy deny
    permit vlan 1-10,20
  interface policy deny
    permit interface ethernet1/1-8
  vrf policy deny
    permit vrf red
  vsan policy deny
    permit vsan 1-5
role name viewer
  rule 1 permit read
username alice role netops
username alice role network-operator
username bob role viewer
)";

// Bits run from the most significant down within each byte: VLAN 10 is byte 1 with mask 0x80 >> 2
// = 0x20. The index is not range-checked, so v must stay within the mask; the tests go up to 4095,
// which is byte 511.
bool vlan_set(const role_attr_table_t &t, uint32_t v)
{
    return (t.vlan_mask[v / 8] & (0x80u >> (v % 8))) != 0;
}

// Each test gets a freshly encoded image and the role list decoded from it, so the tests can look
// at either end of the round trip. A fatal failure in SetUp keeps the test body from running.
class ToolStore : public testing::Test {
protected:
    void SetUp() override
    {
        const ParseResult parsed = parse_config(kConfig, "store.conf");
        // The streamed message is evaluated only when the assertion fails, so errors[0] is not
        // touched after a successful parse.
        ASSERT_TRUE(parsed.ok()) << parsed.errors[0].format();
        std::string error;
        ASSERT_TRUE(encode_store(parsed.config, "store.conf", image_, error)) << error;
        init_role_list(&roles_);
        ASSERT_EQ(build_role_list_from_msg(image_.roles_msg.data(), static_cast<uint32_t>(image_.roles_msg.size()),
                                           &roles_),
                  0);
    }
    void TearDown() override { cleanup_role_list(&roles_); }

    role_entry_t *role(const char *name)
    {
        // Starting from null lets a failed lookup show up as a null result, which callers assert
        // on before they dereference it.
        role_entry_t *found = nullptr;
        find_role_entry_by_name(&roles_, name, &found);
        return found;
    }

    StoreImage image_;
    role_list_t roles_;
};

// Ids, names and order are compared together. Ids 100 to 103 lead the list, and the configured
// roles follow, numbered from kFirstRoleId in the order of the configuration.
TEST_F(ToolStore, RoleListHoldsTheRolesThenTheBuiltinSystemRoles)
{
    std::vector<std::pair<uint32_t, std::string>> seen;
    for (role_entry_t *r = roles_.head; r != nullptr; r = r->next)
        seen.emplace_back(r->id, r->name);
    const std::vector<std::pair<uint32_t, std::string>> expected = {
        {100, "server-admin"}, {101, "dev-ops"}, {102, "yrdb-admin"}, {103, "yrdb-operator"},
        {kFirstRoleId, "netops"}, {kFirstRoleId + 1, "viewer"}};
    EXPECT_EQ(seen, expected);
}

TEST_F(ToolStore, RulesAndScopesSurviveTheMessage)
{
    role_entry_t *netops = role("netops");
    ASSERT_NE(netops, nullptr);
    EXPECT_STREQ(netops->description, "Network operations");
    // The count is fatal if wrong because the walk below follows next twice without testing for
    // null.
    ASSERT_EQ(netops->rule_count, 3u);
    // Rules are held in descending id order.
    const rule_entry_t *r = netops->rules;
    EXPECT_EQ(r->id, 30u);
    EXPECT_EQ(r->type, ROLE_RULE_TYPE_ACCESS_SCOPE);
    // The word "show" of rule 30 ends up in the entity, leaving just the feature name in rule_str.
    EXPECT_EQ(r->entity, ROLE_RULE_ENTITY_SCOPE_SHOW);
    EXPECT_STREQ(r->rule_str, "interface");
    r = r->next;
    EXPECT_EQ(r->id, 20u);
    EXPECT_EQ(r->perm, ROLE_RULE_DENY);
    EXPECT_STREQ(r->rule_str, "config t ; interface * ; shutdown");
    r = r->next;
    EXPECT_EQ(r->id, 10u);
    EXPECT_STREQ(r->rule_str, "router-bgp");

    const role_attr_table_t &a = netops->attr;
    // Equality, not a bit test: the four policies of netops must be flagged and nothing else.
    EXPECT_EQ(a.attr_type, ATTR_VSAN | ATTR_VLAN | ATTR_INTF | ATTR_VRF);
    // The probes sit on the edges of "1-10,20": both ends of the range and the single value are
    // set, while 0 and 11 just outside are clear.
    EXPECT_TRUE(vlan_set(a, 1));
    EXPECT_TRUE(vlan_set(a, 10));
    EXPECT_FALSE(vlan_set(a, 11));
    EXPECT_TRUE(vlan_set(a, 20));
    EXPECT_FALSE(vlan_set(a, 0));
    EXPECT_EQ(vsan_bitset_test(&a.vsan_set, 5), 1);
    EXPECT_EQ(vsan_bitset_test(&a.vsan_set, 6), 0);
    EXPECT_NE(a.intf_list.policy, 0u);
    EXPECT_NE(a.vrf_list.policy, 0u);
    EXPECT_EQ(find_vrf_entry(&a.vrf_list, "red"), 0);

    // The expected range comes from the library's own parser, so the test does not depend on how
    // an interface index is laid out. The type taken from its first index selects the slot to
    // inspect.
    role_intf_range_t range{};
    ASSERT_EQ(if_index_parse_range("ethernet1/1-8", &range), 0);
    uint8_t type = 0;
    ASSERT_EQ(if_index_get_type(range.first, &type), 0);
    const role_intf_range_entry_t *slot = a.intf_list.slots[type];
    ASSERT_NE(slot, nullptr);
    // Eight ports written as one range must stay one first/last pair rather than become eight
    // entries.
    ASSERT_EQ(slot->count, 1u);
    EXPECT_EQ(slot->pairs[0].first, range.first);
    EXPECT_EQ(slot->pairs[0].last, range.last);
}

TEST_F(ToolStore, ARoleWithoutPoliciesIsUnrestricted)
{
    role_entry_t *viewer = role("viewer");
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->attr.attr_type, ATTR_NONE);
    EXPECT_EQ(viewer->attr.intf_list.policy, 0u);
    // Being unrestricted is stored as full sets, not empty ones. VLAN 4095 checks the last bit of
    // byte 511, mask 0x80 >> 7 = 0x01.
    EXPECT_EQ(vsan_bitset_is_full(&viewer->attr.vsan_set), 1);
    EXPECT_TRUE(vlan_set(viewer->attr, 4095));
}

TEST_F(ToolStore, FeatureGroupsAndUsersTable)
{
    comp_group_list_t groups;
    init_comp_group_list(&groups);
    ASSERT_EQ(build_comp_group_list_from_msg(image_.groups_msg.data(), static_cast<int32_t>(image_.groups_msg.size()),
                                             &groups),
              0);
    const comp_group_entry_t *l2 = find_comp_group_by_name(&groups, "L2");
    ASSERT_NE(l2, nullptr);
    ASSERT_EQ(l2->count, 2u);
    EXPECT_STREQ(l2->names[0], "vlan");
    EXPECT_STREQ(l2->names[1], "interface");
    // Released only after the last read through l2, which was looked up in this list.
    cleanup_comp_group_list(&groups);

    // The newlines on both sides force a match on a whole line, so roles left on two separate
    // alice lines, or an extra role at the end, would fail.
    EXPECT_NE(image_.users.find("\nalice netops network-operator\n"), std::string::npos);
    EXPECT_NE(image_.users.find("\nbob viewer\n"), std::string::npos);
}

TEST_F(ToolStore, WrittenStoreIsReadByTheDaemonClient)
{
    // A writable array, since mkdtemp replaces the X characters in place.
    char dir[] = "/tmp/tool-store-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    // The "nested" parent does not exist yet, so write_store has to create it along with the
    // store.
    const std::string store = std::string(dir) + "/nested/store";
    std::string error;
    ASSERT_TRUE(write_store(store, image_, error)) << error;

    const char *old = std::getenv(CLI_ROLE_STORE_ENV);
    // The old value is copied because a later setenv may invalidate the pointer that getenv
    // returned. It is put back below, or the variable is unset, so that later tests in this
    // process see the environment unchanged.
    const std::string saved = old != nullptr ? old : "";
    ::setenv(CLI_ROLE_STORE_ENV, store.c_str(), 1);
    void *data = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(ushd_role_info_get(0, 1, USHD_REQUEST_ROLE_LIST, 0, &data, &size), 0);
    EXPECT_EQ(size, image_.roles_msg.size());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::memcmp(data, image_.roles_msg.data(), size), 0);
    std::free(data);
    ush_role_names_t names;
    EXPECT_EQ(get_roles_for_user(0, "alice", &names), 0);
    ASSERT_EQ(names.count, 2);
    EXPECT_STREQ(names.names[0], "netops");
    EXPECT_STREQ(names.names[1], "network-operator");
    if (old != nullptr)
        ::setenv(CLI_ROLE_STORE_ENV, saved.c_str(), 1);
    else
        ::unsetenv(CLI_ROLE_STORE_ENV);

    // The manifest and one generation of the three files, no temporary file beside them.
    std::vector<std::string> top, files;
    std::string generation;
    for (const auto &e : std::filesystem::directory_iterator(store)) {
        top.push_back(e.path().filename());
        if (e.is_directory())
            generation = e.path();
    }
    // Directory iteration has no defined order, hence the sort. The checks below rely on the
    // generation's name sorting ahead of "manifest".
    std::sort(top.begin(), top.end());
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[1], "manifest");
    EXPECT_TRUE(cli::store::layout::is_generation_name(top[0])) << top[0];
    for (const auto &e : std::filesystem::directory_iterator(generation))
        files.push_back(e.path().filename());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"groups.msg", "roles.msg", "users"}));
    // The two rmdir calls that follow work from the inside out, because rmdir removes only empty
    // directories.
    remove_store(store);
    EXPECT_FALSE(std::filesystem::exists(store));
    ::rmdir((std::string(dir) + "/nested").c_str());
    ::rmdir(dir);
}

TEST(ToolStoreWrite, AStorePathThatIsAFileIsRefused)
{
    char file[] = "/tmp/tool-store-file-XXXXXX";
    const int fd = ::mkstemp(file);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // A default image is enough, as the refusal must come from the path and not from the content.
    StoreImage image;
    std::string error;
    EXPECT_FALSE(write_store(file, image, error));
    EXPECT_NE(error.find("not a directory"), std::string::npos) << error;
    ::unlink(file);
}

} // namespace
} // namespace policy
