// Fuzzes the permission check with rules and command lines of any text: every check is made
// twice, untraced (the shared, refusing-early road) and traced (match by match), and both
// must give the same result and reason and leave the same cmd_line_info and conversion
// entries behind.
//
// Input: one byte of choices, then lines. The first line is the command (for an online-help
// entry: the typed line), the second the help word, every further line a rule whose first
// character picks its kind (see add_rule) and whose rest is its text.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cli_system.h"
#include "fuzz_check.hpp"

using fuzzcheck::check;

namespace {

constexpr uint32_t kUser = 0x01000000u | 0x00004000u | 0x00001000u;  // custom roles, config terminal
constexpr uint32_t kMasks[] = {0x01000000u | 0x00004000u | 0x022u, 0x01000000u | 0x00004000u | 0x2A2u,
                               0x01000000u | 0x00004000u | 0x00001000u | 0x2A2u, 0x01000000u | 0x00004000u};
const char *const kModes[] = {"\x19" "ex" "\x19", "\x19" "ex" "\x19" "conf" "\x19",
                              "\x19" "ex" "\x19" "conf" "\x19" "interface ethernet1/1" "\x19",
                              "\x19" "ex" "\x19" "conf" "\x19" "router bgp 1" "\x19" "address-family ipv4" "\x19"};

struct Outcome {
    int result = 0;
    char reason[CLI_PERM_REASON_SIZE] = "untouched";
    cmd_line_info_t info{};
    rule_entry_t ruk{};
    rule_entry_t component{};
};

FILE *null_stream()
{
    static FILE *f = std::fopen("/dev/null", "w");
    return f;
}

void setup_once()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    set_component_index_tables();
    init_cli_comp_group_list(nullptr);
}

// The kind of a rule from its first character: a command pattern, a feature or a feature
// group (read or read-write), an access scope of each entity, a keyword, every command.
void add_rule(role_entry_t *role, uint32_t id, std::string_view line)
{
    if (line.empty())
        return;
    static const struct {
        uint32_t type, entity;
    } kKinds[] = {
        {ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND},
        {ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND},
        {ROLE_RULE_TYPE_READ, ROLE_RULE_ENTITY_FEATURE},
        {ROLE_RULE_TYPE_READ_WRITE, ROLE_RULE_ENTITY_FEATURE},
        {ROLE_RULE_TYPE_READ_WRITE, ROLE_RULE_ENTITY_FEATURE_GROUP},
        {ROLE_RULE_TYPE_ACCESS_SCOPE, ROLE_RULE_ENTITY_SCOPE_SHOW},
        {ROLE_RULE_TYPE_ACCESS_SCOPE, ROLE_RULE_ENTITY_SCOPE_CONFIG},
        {ROLE_RULE_TYPE_ACCESS_SCOPE, ROLE_RULE_ENTITY_SCOPE_CLEAR},
        {ROLE_RULE_TYPE_ACCESS_SCOPE, ROLE_RULE_ENTITY_SCOPE_DEBUG},
        {ROLE_RULE_TYPE_ACCESS_SCOPE, ROLE_RULE_ENTITY_SCOPE_EXEC},
        {ROLE_RULE_TYPE_READ, 1},
        {ROLE_RULE_TYPE_READ_WRITE, ROLE_RULE_ENTITY_ALL},
    };
    const auto pick = static_cast<unsigned char>(line.front());
    const auto &kind = kKinds[pick % (sizeof kKinds / sizeof kKinds[0])];
    const uint32_t perm = (pick / 16) % 2 == 0 ? ROLE_RULE_PERMIT : ROLE_RULE_DENY;
    const std::string text(line.substr(1, ROLE_RULE_STR_SIZE - 1));
    if (rule_entry_t *rule = get_new_rule_entry(id, perm, kind.type, kind.entity, text.c_str()))
        insert_role_rule_entry(role, rule);
}

Outcome run(const cli_role_parse_info_t &rec, bool help_entry, bool traced)
{
    g_cli_lib_debug_fp = null_stream();
    g_cli_lib_debug_filter = traced ? CLI_TRACE_BIT_ROLE : 0;
    Outcome o;
    cli_role_parse_info_t r = rec;
    r.err_str = o.reason;
    // Both runs start from cleared conversion entries (a conversion of no rule clears the
    // entry and tells where it is).
    const rule_entry_t *ruk = role_convert_to_ruk_rule(nullptr);
    const rule_entry_t *component = role_convert_to_component_rule(nullptr);
    reset_cmd_line_info();
    o.result = help_entry ? check_help_entry_permission(&r) : check_user_permission(&r);
    g_cli_lib_debug_filter = 0;
    o.info = cmd_line_info;
    o.ruk = *ruk;
    o.component = *component;
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    setup_once();
    if (size < 1 || size > 8192)
        return 0;
    const uint8_t choices = data[0];
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == '\n') {
            lines.push_back(cur);
            cur.clear();
        } else if (data[i] != '\0') {
            cur += static_cast<char>(data[i]);
        }
    }
    lines.push_back(cur);
    while (lines.size() < 2)
        lines.emplace_back();

    role_list_t roles;
    init_role_list(&roles);
    role_entry_t *role = nullptr;
    for (size_t k = 2; k < lines.size() && k < 66; ++k) {
        // A new role every eight rules; ids descend within a role as rule lists hold them.
        if ((k - 2) % 8 == 0) {
            role = get_new_role_entry(static_cast<uint32_t>(1 + (k - 2) / 8), ("r" + std::to_string(k)).c_str(), "",
                                      nullptr);
            if (role == nullptr || insert_role_entry(role, &roles) != 0)
                break;
        }
        add_rule(role, static_cast<uint32_t>(100 - k), lines[k]);
    }

    const bool help_entry = (choices & 1) != 0;
    const std::string mode = kModes[(choices >> 1) & 3];
    const uint32_t mask = kMasks[(choices >> 3) & 3];
    const std::string fq = help_entry ? mode : mode + lines[0];
    cli_role_parse_info_t rec;
    init_cli_role_parse_info(&rec);
    set_cli_role_parse_info(&rec, help_entry ? CLI_CMD_TYPE_HELP : CLI_CMD_TYPE_EXEC, lines[0].c_str(), fq.c_str(),
                            help_entry ? lines[1].c_str() : nullptr, nullptr, mask, nullptr);
    set_cli_role_chmode_info(&rec, (choices & 0x20) != 0 ? "sub-mode" : "");

    const uint32_t saved_user = cli_user_static_role;
    role_list_t *saved_list = cli_role_list;
    cli_user_static_role = kUser;
    cli_role_list = &roles;
    const Outcome plain = run(rec, help_entry, false);
    const Outcome traced = run(rec, help_entry, true);
    cli_role_list = saved_list;
    cli_user_static_role = saved_user;
    cleanup_role_list(&roles);
    std::fflush(stdout);

    check(plain.result == traced.result, "result", static_cast<uint64_t>(plain.result),
          static_cast<uint64_t>(traced.result));
    check(std::strcmp(plain.reason, traced.reason) == 0, "reason");
    check(std::memcmp(&plain.info, &traced.info, sizeof plain.info) == 0, "cmd_line_info");
    check(std::memcmp(&plain.ruk, &traced.ruk, sizeof plain.ruk) == 0, "access-scope conversion entry");
    check(std::memcmp(&plain.component, &traced.component, sizeof plain.component) == 0,
          "feature conversion entry");
    return 0;
}
