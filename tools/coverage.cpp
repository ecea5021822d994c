/*
 * Counts how often each rule of a role store gave a verdict over a run of checks, and prints the
 * counts as text or JSON. load must come first: it fills roles_, while held and count only update
 * entries already there, matched by name and id together. count takes the explanations that
 * explain_check builds, and result then filters roles_ for the two printers, which both take their
 * figures from totals.
 */
#include "coverage.hpp"

#include <cstdlib>

#include <cli_system.h>

#include "config_model.hpp"
#include "text.hpp"

namespace policy {
namespace {

std::string rendered(const rule_entry_t *rule)
{
    char line[ROLE_RULE_LINE_SIZE] = "";
    role_rule_entry_snprintf(line, rule);
    line[sizeof line - 1] = '\0';
    return std::string(trim(line));
}

// Owns a role list decoded from a message.
struct RoleList {
    role_list_t list;
    RoleList() { init_role_list(&list); }
    ~RoleList() { cleanup_role_list(&list); }
    // A copy would hand the same entries to cleanup_role_list twice.
    RoleList(const RoleList &) = delete;
    RoleList &operator=(const RoleList &) = delete;
};

std::pair<size_t, size_t> totals(const std::vector<RoleTally> &roles)
{
    size_t decided = 0, all = 0;
    for (const RoleTally &r : roles)
        for (const RuleTally &t : r.rules) {
            ++all;
            // A rule adds one however many cases it decided: counts of 3, 0 and 1 give 2 of 3.
            decided += t.cases > 0;
        }
    return {decided, all};
}

std::string summary(size_t decided, size_t all)
{
    return std::to_string(decided) + " of " + std::to_string(all) + " rules decided a case";
}

} // namespace

bool CoverageTally::load(const std::string &store_dir, std::string &error)
{
    ::setenv(CLI_ROLE_STORE_ENV, store_dir.c_str(), 1);
    void *data = nullptr;
    uint32_t size = 0;
    if (ushd_role_info_get(0, 1, USHD_REQUEST_ROLE_LIST, 0, &data, &size) != 0) {
        error = "cannot read the role list of the store " + store_dir;
        return false;
    }
    RoleList roles;
    // No data is not an error: the list stays as init_role_list left it.
    const int decoded = data != nullptr ? build_role_list_from_msg(data, size, &roles.list) : 0;
    // Releasing the buffer before the test covers both outcomes, and free accepts null.
    std::free(data);
    if (decoded != 0) {
        error = "the store's role list (roles.msg) is malformed";
        return false;
    }
    for (const role_entry_t *r = roles.list.head; r != nullptr; r = r->next) {
        RoleTally t;
        t.name = r->name;
        t.id = r->id;
        t.configured = r->id >= kFirstRoleId && r->id <= kLastRoleId;
        for (const rule_entry_t *rule = r->rules; rule != nullptr; rule = rule->next)
            t.rules.push_back({rule->id, rendered(rule), 0});
        // roles_ is appended to and not cleared, so load belongs once at the start of a tally.
        roles_.push_back(std::move(t));
    }
    return true;
}

void CoverageTally::held(const std::vector<SessionRole> &roles)
{
    for (const SessionRole &role : roles)
        for (RoleTally &t : roles_)
            if (t.name == role.name && t.id == role.id)
                t.held = true;
}

void CoverageTally::count(const Explanation &ex)
{
    if (!ex.available || ex.stage != "rules")
        return;
    // One check can credit several roles: if one denies by rule 10 and the next permits by rule
    // 20, both rules gain a case. The sum over the rules may therefore exceed the number of
    // checks.
    for (const RoleOutcome &o : ex.roles) {
        if (!o.has_rule)
            continue;
        for (RoleTally &t : roles_) {
            if (t.id != o.role_id || t.name != o.role)
                continue;
            for (RuleTally &rule : t.rules)
                if (rule.id == o.rule_id)
                    ++rule.cases;
        }
    }
}

std::vector<RoleTally> CoverageTally::result() const
{
    std::vector<RoleTally> out;
    for (const RoleTally &t : roles_)
        if (t.configured || t.held)
            out.push_back(t);
    return out;
}

std::string coverage_text(const std::vector<RoleTally> &roles)
{
    std::string out;
    for (const RoleTally &r : roles) {
        const auto [decided, all] = totals({r});
        out += "coverage of role " + r.name + " (id " + std::to_string(r.id) + "): " + summary(decided, all) + "\n";
        for (const RuleTally &t : r.rules) {
            const std::string cases = t.cases == 0   ? "never"
                                      : t.cases == 1 ? "1 case"
                                                     : std::to_string(t.cases) + " cases";
            std::string count = cases;
            // Pads to ten characters so the rule texts line up; the maximum keeps a longer count,
            // such as "10000 cases" with eleven, from being cut.
            count.resize(std::max<size_t>(count.size(), 10), ' ');
            out += "  " + count + "  " + t.text + "\n";
        }
    }
    const auto [decided, all] = totals(roles);
    return out + "coverage: " + summary(decided, all) + "\n";
}

std::string coverage_json(const std::vector<RoleTally> &roles)
{
    std::string out = "{\"roles\":[";
    for (size_t i = 0; i < roles.size(); ++i) {
        const RoleTally &r = roles[i];
        // The comma goes before each element but the first, so an empty list of roles gives an
        // empty array, with both totals 0.
        out += std::string(i ? "," : "") + "{\"role\":" + json_string(r.name) + ",\"id\":" + std::to_string(r.id) +
               ",\"rules\":[";
        for (size_t k = 0; k < r.rules.size(); ++k)
            out += std::string(k ? "," : "") + "{\"rule\":" + std::to_string(r.rules[k].id) +
                   ",\"text\":" + json_string(r.rules[k].text) + ",\"cases\":" + std::to_string(r.rules[k].cases) +
                   "}";
        out += "]}";
    }
    const auto [decided, all] = totals(roles);
    return out + "],\"decided\":" + std::to_string(decided) + ",\"rules\":" + std::to_string(all) + "}";
}

} // namespace policy
