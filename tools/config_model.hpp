// The parsed form of a role configuration: roles with their rules and scopes, feature
// groups and users, each with the position of the statement that defined it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <cli_system.h>

namespace policy {

// 1-based line and column of a statement or word in its file.
struct SourcePos {
    int line = 0;
    int column = 0;
};

// Closed ranges of numbers (VLANs, VSANs).
struct NumberRange {
    uint32_t first = 0;
    uint32_t last = 0;
    bool operator==(const NumberRange &) const = default;
};

// What a scope names: VSANs, VLANs, interface ranges and VRFs. A role's restricted kinds
// permit exactly these; a command's table names them.
struct ScopeSet {
    std::vector<NumberRange> vsans;
    std::vector<NumberRange> vlans;
    std::vector<role_intf_range_t> interfaces;
    std::vector<std::string> vrfs;

    // ATTR_* bits of the kinds that name something.
    uint32_t named_kinds() const noexcept;
};

struct RuleDef {
    uint32_t id = 0;
    uint32_t perm = 0;   // ROLE_RULE_PERMIT or ROLE_RULE_DENY
    uint32_t type = 0;   // ROLE_RULE_TYPE_*
    uint32_t entity = 0; // ROLE_RULE_ENTITY_*
    // The rule's text: feature, group, pattern or access-scope word; for an oid rule the
    // binary form (count byte, then 4-byte host-order sub-identifiers) as rule_str holds it.
    std::array<char, ROLE_RULE_STR_SIZE> text{};
    SourcePos pos;      // the statement
    SourcePos text_pos; // the word after the rule's kind (feature, group, pattern, oid)
};

struct RoleDef {
    std::string name;
    std::string description;
    uint32_t id = 0;
    std::vector<RuleDef> rules; // in the order written
    uint32_t restricted = 0;    // ATTR_* kinds with "... policy deny"
    ScopeSet permitted;         // what the restricted kinds permit
    SourcePos pos;
};

struct GroupDef {
    std::string name;
    std::vector<std::string> features;
    SourcePos pos;
};

struct UserDef {
    std::string name;
    std::vector<std::string> roles;
    std::vector<SourcePos> role_pos; // where each role was given
    SourcePos pos;
};

struct Config {
    std::vector<RoleDef> roles; // ids ascending, in the order first defined
    std::vector<GroupDef> groups;
    std::vector<UserDef> users;
};

// Ids given to the configuration's roles: the first role defined gets kFirstRoleId, the
// next one more, and so on. Roles are evaluated in ascending id order. The range lies
// inside the ids 10000-20000 that the role listings select with their id-range flag.
constexpr uint32_t kFirstRoleId = 10001;
constexpr uint32_t kLastRoleId = 20000;

} // namespace policy
