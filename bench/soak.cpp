// Soak run: one million rounds of the work a long shell session does, each round a
// permission check naming an interface and a VRF, a check without scopes, a help entry
// filtering and a role-list message round trip (encode with the built-in roles, decode,
// release). Resident memory (and its anonymous part, the heap) is read from /proc after 10^4,
// 10^5 and 10^6 rounds; the run fails when the last reading exceeds the first by more than
// the margin, which a leak of even a few bytes per round would pass many times over, or when
// any round gives another result than the first.
//
//   cli_soak [rounds] [margin-kib]     (defaults: 1000000 and 256)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli_system.h"

namespace {

constexpr uint32_t kCliType1 = 0x01000000u;
constexpr uint32_t kActiveSup = 0x00004000u;
constexpr uint32_t kConfigTerminal = 0x00001000u;
// A user of custom roles only; commands whose role bits such a user lacks reach the rules.
constexpr uint32_t kCustomUser = kCliType1 | kActiveSup | kConfigTerminal;
constexpr uint32_t kShowCmd = kCliType1 | kActiveSup | 0x022u;
constexpr uint32_t kConfigCmd = kCliType1 | kActiveSup | kConfigTerminal | 0x2A2u;

struct Memory {
    long resident_kib = -1;   // all resident pages (/proc/self/statm)
    long anonymous_kib = -1;  // of which anonymous: the heap and stacks (RssAnon)
};

Memory memory_now()
{
    Memory m;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        long total = 0, resident = 0;
        if (std::fscanf(f, "%ld %ld", &total, &resident) == 2)
            m.resident_kib = resident * (::sysconf(_SC_PAGESIZE) / 1024);
        std::fclose(f);
    }
    if (FILE *f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f) != nullptr)
            if (std::strncmp(line, "RssAnon:", 8) == 0)
                m.anonymous_kib = std::atol(line + 8);
        std::fclose(f);
    }
    return m;
}

uint32_t eth(uint16_t port)
{
    uint32_t index = 0;
    if_index_phy_eth_port_init(&index, 1, port, 0);
    return index;
}

void add_range(role_intf_list_t &list, uint32_t first, uint32_t last)
{
    uint8_t type = 0;
    if (if_index_get_type(first, &type) != 0 || type >= ROLE_INTF_SLOT_COUNT)
        return;
    role_intf_range_entry_t *&slot = list.slots[type];
    if (slot == nullptr)
        slot = get_new_intf_list_entry(32);
    if (slot != nullptr && slot->count < slot->capacity)
        slot->pairs[slot->count++] = role_intf_range_t{first, last};
}

void add_rule(role_entry_t *role, uint32_t id, uint32_t perm, uint32_t type, uint32_t entity, const char *text)
{
    insert_role_rule_entry(role, get_new_rule_entry(id, perm, type, entity, text));
}

// The session's roles: a role with interface and VRF scopes that permits the configuration
// command, one that permits show commands, and one that denies a feature word.
void build_roles(role_list_t &roles)
{
    role_entry_t *scoped = get_new_role_entry(10, "ops", "scoped operators", nullptr);
    add_rule(scoped, 1, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ_WRITE, ROLE_RULE_ENTITY_ALL, "");
    scoped->attr.attr_type |= ATTR_INTF | ATTR_VRF;
    scoped->attr.intf_list.policy = 1;
    add_range(scoped->attr.intf_list, eth(1), eth(8));
    add_range(scoped->attr.intf_list, eth(20), eth(24));
    scoped->attr.vrf_list.policy = 1;
    role_vrf_entry_union(&scoped->attr.vrf_list, "red");
    role_vrf_entry_union(&scoped->attr.vrf_list, "green");
    insert_role_entry(scoped, &roles);

    role_entry_t *viewer = get_new_role_entry(20, "viewer", "show commands", nullptr);
    add_rule(viewer, 1, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, "show *");
    add_rule(viewer, 2, ROLE_RULE_DENY, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, "show running-config *");
    insert_role_entry(viewer, &roles);

    role_entry_t *limited = get_new_role_entry(30, "limited", "no snmp", nullptr);
    add_rule(limited, 1, ROLE_RULE_DENY, ROLE_RULE_TYPE_READ_WRITE, ROLE_RULE_ENTITY_FEATURE, "snmp");
    insert_role_entry(limited, &roles);
}

struct Command {
    std::string cmd;
    std::string fq;
    std::string help;
    uint32_t type;
    uint32_t mask;
    role_attr_table_t *attr;
    char err[CLI_PERM_REASON_SIZE];

    int check()
    {
        cli_role_parse_info_t info;
        init_cli_role_parse_info(&info);
        set_cli_role_parse_info(&info, type, cmd.c_str(), fq.c_str(), help.empty() ? nullptr : help.c_str(), attr,
                                mask, err);
        return type == CLI_CMD_TYPE_HELP ? check_help_entry_permission(&info) : check_user_permission(&info);
    }
};

// One role-list round trip; false when the decoded list differs in size.
bool round_trip(const role_list_t &roles)
{
    uint8_t *msg = nullptr;
    uint32_t size = 0;
    if (convert_role_list_to_msg2(&roles, &msg, &size, ROLE_MSG_ADD_SERVER_ADMIN | ROLE_MSG_ADD_DEV_OPS) != 0)
        return false;
    role_list_t decoded;
    init_role_list(&decoded);
    const bool ok = build_role_list_from_msg(msg, size, &decoded) == 0 && decoded.count == roles.count + 2;
    std::free(msg);
    cleanup_role_list(&decoded);
    return ok;
}

}  // namespace

int main(int argc, char **argv)
{
    const long rounds = argc > 1 ? std::atol(argv[1]) : 1000000;
    const long margin_kib = argc > 2 ? std::atol(argv[2]) : 256;
    if (rounds < 10000) {
        std::fprintf(stderr, "cli_soak: at least 10000 rounds\n");
        return 2;
    }

    set_component_index_tables();
    role_list_t roles;
    init_role_list(&roles);
    build_roles(roles);
    cli_role_list = &roles;
    cli_user_static_role = kCustomUser;

    role_attr_table_t named;
    init_role_attribute_table(&named);
    named.attr_type = ATTR_INTF | ATTR_VRF;
    add_range(named.intf_list, eth(3), eth(3));
    role_vrf_entry_union(&named.vrf_list, "red");

    const std::string exec = std::string("\x19" "ex" "\x19");
    Command scoped{"shutdown", exec + "conf\x19interface ethernet1/3\x19shutdown", "", CLI_CMD_TYPE_EXEC,
                   kConfigCmd, &named, {}};
    Command plain{"show clock", exec + "show clock", "", CLI_CMD_TYPE_EXEC, kShowCmd, nullptr, {}};
    Command help{"show", exec.substr(0, exec.size() - 1), "clock", CLI_CMD_TYPE_HELP, kShowCmd, nullptr, {}};

    // Outcomes of the first round: every later round must give the same.
    const int want_scoped = scoped.check();
    const int want_plain = plain.check();
    const int want_help = help.check();
    if (want_scoped != CLI_PERM_PERMIT || want_plain != CLI_PERM_PERMIT) {
        std::fprintf(stderr, "cli_soak: unexpected first results %d %d\n", want_scoped, want_plain);
        return 1;
    }

    // The first reading faults in the code that reads /proc: take it once before the
    // rounds, so that the readings compare the rounds only.
    (void)memory_now();
    const long marks[] = {10000, 100000, 1000000};
    std::vector<std::pair<long, Memory>> readings;
    long mismatches = 0;
    for (long i = 1; i <= rounds; ++i) {
        mismatches += scoped.check() != want_scoped;
        mismatches += plain.check() != want_plain;
        mismatches += help.check() != want_help;
        mismatches += !round_trip(roles);
        for (long m : marks)
            if (i == m)
                readings.emplace_back(i, memory_now());
    }
    if (readings.empty() || readings.back().first != rounds)
        readings.emplace_back(rounds, memory_now());

    for (const auto &[round, m] : readings)
        std::printf("soak: after %8ld rounds  resident %6ld KiB  anonymous %6ld KiB\n", round, m.resident_kib,
                    m.anonymous_kib);
    const Memory &first = readings.front().second;
    const Memory &last = readings.back().second;
    const long growth = last.resident_kib - first.resident_kib;
    const long anon_growth = last.anonymous_kib - first.anonymous_kib;
    std::printf("soak: growth from round %ld to round %ld: resident %ld KiB, anonymous %ld KiB (margin %ld KiB); "
                "%ld unexpected results\n",
                readings.front().first, readings.back().first, growth, anon_growth, margin_kib, mismatches);

    cli_role_list = nullptr;
    cleanup_role_list(&roles);
    cleanup_role_attribute_table(&named);
    if (mismatches != 0 || first.resident_kib < 0 || growth > margin_kib || anon_growth > margin_kib) {
        std::printf("soak: FAILED\n");
        return 1;
    }
    std::printf("soak: passed\n");
    return 0;
}
