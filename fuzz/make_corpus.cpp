// Writes the seed corpus of the message fuzzers: valid messages made by the library's own
// writers. Usage: make_corpus DIR (creates DIR/role_list, DIR/comp_group, DIR/locale).
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli_system.h"

namespace {

// Builds in-memory role, feature-group and locale lists through the library's public calls,
// encodes each with the library's message writers and stores the bytes as one seed file per
// message. Three seed functions run in turn from main; each fills a list, saves it at chosen
// stages and releases it. The output directory is shared through g_dir, which main sets before the
// first seed is written. A failed encoding or an output file that cannot be opened ends the
// program with status 1.
std::string g_dir;

// The result of mkdir is not looked at, so an existing directory is fine and a missing one shows
// up when fopen fails. Existing seeds of the same name are overwritten.
void write_seed(const char *harness, const char *name, const uint8_t *prefix, size_t prefix_len, const uint8_t *data,
                size_t len)
{
    const std::string dir = g_dir + "/" + harness;
    mkdir(dir.c_str(), 0755);
    const std::string path = dir + "/" + name;
    FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::perror(path.c_str());
        std::exit(1);
    }
    // A seed without a prefix passes null and length 0, so fwrite is called only when there are
    // bytes.
    if (prefix_len)
        std::fwrite(prefix, 1, prefix_len, f);
    if (len)
        std::fwrite(data, 1, len, f);
    std::fclose(f);
}

// A role-list seed: the reader flags byte, then the message.
void role_seed(const char *name, const role_list_t *list, uint32_t writer_flags, uint8_t reader_flags)
{
    uint8_t *msg = nullptr;
    uint32_t len = 0;
    // The writer allocates msg; the caller releases it with free.
    if (convert_role_list_to_msg2(list, &msg, &len, writer_flags) != 0)
        std::exit(1);
    write_seed("role_list", name, &reader_flags, 1, msg, len);
    std::free(msg);
}

void add_rule(role_entry_t *r, uint32_t id, uint32_t perm, uint32_t type, uint32_t entity, const char *text)
{
    insert_role_rule_entry(r, get_new_rule_entry(id, perm, type, entity, text));
}

role_entry_t *scoped(uint32_t id)
{
    role_entry_t *r = get_new_role_entry(id, "scoped", "every part of a scope", nullptr);
    role_attr_table_t &t = r->attr;
    t.attr_type = ATTR_VSAN | ATTR_VLAN | ATTR_INTF | ATTR_VRF;
    vsan_bitset_init(&t.vsan_set);
    vsan_bitset_add_range(&t.vsan_set, 1, 10);
    vsan_bitset_add(&t.vsan_set, 4000);
    // The mask is cleared first because only two of its bytes are set below: seven bits in byte 0
    // and four in byte 100.
    std::memset(t.vlan_mask, 0, sizeof t.vlan_mask);
    t.vlan_mask[0] = 0x7F;
    t.vlan_mask[100] = 0xF0;
    t.intf_list.policy = 1;
    const uint32_t slots[] = {0, 1, 5, 92};
    for (uint32_t s : slots) {
        // Slots 0, 1, 5 and 92 get 1, 2, 3 and 3 ranges. Each range spans four values, with the
        // slot in the top byte: slot 5 gets 0x05000000-0x05000003, 0x05000010-0x05000013 and
        // 0x05000020-0x05000023.
        role_intf_range_entry_t *e = get_new_intf_list_entry(32);
        for (uint32_t i = 0; i < 1 + s % 3; ++i)
            e->pairs[i] = role_intf_range_t{(s << 24) | (i * 16), (s << 24) | (i * 16 + 3)};
        e->count = 1 + s % 3;
        t.intf_list.slots[s] = e;
    }
    t.vrf_list.policy = 1;
    t.vrf_list.capacity = 16;
    t.vrf_list.entries = get_new_vrf_list_entry(16);
    // The empty name leaves position 1 unused between two used ones, and the last name is 32
    // characters long.
    const char *vrfs[] = {"red", "", "management-vrf-with-long-name-32"};
    for (uint32_t i = 0; i < 3; ++i) {
        if (vrfs[i][0] != '\0') {
            t.vrf_list.entries[i].in_use = 1;
            std::snprintf(t.vrf_list.entries[i].name, sizeof t.vrf_list.entries[i].name, "%s", vrfs[i]);
        }
    }
    // Counts positions up to the last used one, including the gap, not the two entries in use.
    t.vrf_list.count = 3;
    // Rule 2 is inserted before rule 1, so the rules do not arrive in id order.
    add_rule(r, 2, 1, 3, 4, "config t ; interface * ; ip access-group *");
    add_rule(r, 1, 1, 1, 5, "");
    return r;
}

role_entry_t *every_rule_kind(uint32_t id)
{
    role_entry_t *r = get_new_role_entry(id, "all-kinds", "one rule of every kind", nullptr);
    add_rule(r, 1, 1, 1, 5, "");
    add_rule(r, 2, 2, 2, 2, "aaa");
    add_rule(r, 3, 1, 1, 3, "L3");
    add_rule(r, 4, 1, 3, 4, "show running-config *");
    add_rule(r, 5, 1, 4, 11, "*");
    add_rule(r, 6, 1, 4, 12, "interface");
    add_rule(r, 7, 2, 4, 13, "counters");
    add_rule(r, 8, 1, 4, 14, "*");
    add_rule(r, 9, 1, 4, 15, "copy");
    // A binary value, not text: byte 0 holds 4, bytes 1 to 16 hold four 32-bit numbers in machine
    // byte order, and the rest stay zero. The numbers contain zero bytes, so string functions
    // would cut it short.
    char oid[ROLE_RULE_STR_SIZE] = {4};
    const uint32_t subids[] = {1, 3, 6, 1};
    std::memcpy(oid + 1, subids, sizeof subids);
    add_rule(r, 10, 1, 1, 21, oid);
    return r;
}

void role_seeds()
{
    role_list_t list;
    init_role_list(&list);
    role_seed("empty", &list, 0, 0);
    // The list is still empty here, so only the writer flags differ from the seed before.
    role_seed("builtins-only", &list, 0xF, 0);

    insert_role_entry(get_new_role_entry(7, "plain", "no scope, no rules", nullptr), &list);
    role_seed("one-plain", &list, 0, 0);

    insert_role_entry(scoped(10000), &list);
    insert_role_entry(every_rule_kind(20000), &list);
    insert_role_entry(every_rule_kind(20001), &list);
    role_seed("mixed", &list, 0, 0);
    // The same message as mixed; only the leading reader flags byte changes.
    role_seed("mixed-ascending", &list, 0, 1);
    role_seed("mixed-id-range", &list, 0, 2);
    role_seed("mixed-builtins", &list, 0xF, 3);
    cleanup_role_list(&list);

    // The cleaned-up list is filled again without another init.
    insert_role_entry(scoped(1), &list);
    role_seed("one-scoped", &list, 0, 0);
    cleanup_role_list(&list);
}

void comp_group_seed(const char *name, const comp_group_list_t *list)
{
    uint8_t *msg = nullptr;
    uint32_t len = 0;
    if (convert_comp_group_list_to_msg(list, &msg, &len) != 0)
        std::exit(1);
    write_seed("comp_group", name, nullptr, 0, msg, len);
    std::free(msg);
}

void comp_group_seeds()
{
    comp_group_list_t list;
    init_comp_group_list(&list);
    add_comp_group_entry(&list, "empty-group");
    comp_group_seed("one-empty", &list);
    add_comp_group_entry(&list, "g1");
    add_comp_to_comp_group_entry(&list, "g1", "aaa");
    add_comp_to_comp_group_entry(&list, "g1", "snmp");
    add_comp_group_entry(&list, "many");
    // Twenty names exceed one 16-slot step, so the group's names array has to grow while it is
    // filled.
    for (int i = 0; i < 20; ++i) {
        char f[32];
        std::snprintf(f, sizeof f, "feature-%02d", i);
        add_comp_to_comp_group_entry(&list, "many", f);
    }
    comp_group_seed("three", &list);
    cleanup_comp_group_list(&list);
    build_system_comp_group_list(&list);
    comp_group_seed("system", &list);
    cleanup_comp_group_list(&list);
}

void locale_seeds()
{
    locale_list_t list;
    init_locale_list(&list);
    // The last name has 63 characters.
    const char *names[] = {"en_US", "de_DE.UTF-8", "a-locale-name-of-sixty-three-characters-to-fill-the-whole-recor"};
    for (const char *n : names)
        insert_locale_entry(get_new_locale_entry(n), &list);
    uint8_t *msg = nullptr;
    uint32_t len = 0;
    if (convert_locale_list_to_msg(&list, &msg, &len) != 0)
        std::exit(1);
    write_seed("locale", "three", nullptr, 0, msg, len);
    // Reuses the start of the three-locale message, which must therefore be at least 65 bytes
    // long.
    write_seed("locale", "one", nullptr, 0, msg, 65);
    std::free(msg);
    cleanup_locale_list(&list);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    g_dir = argv[1];
    // Creates only the last path component; the parent directory must already exist.
    mkdir(g_dir.c_str(), 0755);
    role_seeds();
    comp_group_seeds();
    locale_seeds();
    return 0;
}
