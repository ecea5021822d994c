// Rule coverage of policy tests: which rules of the store's roles decided at least one case
// and which never did, read from the library's trace of each check (as --explain reads it):
// a rule decided a case when it was the rule that gave its role's verdict in that check.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "explain.hpp"
#include "session.hpp"

namespace policy {

struct RuleTally {
    uint32_t id = 0;
    std::string text; // the rule as the library renders it
    size_t cases = 0;
};

struct RoleTally {
    std::string name;
    uint32_t id = 0;
    bool configured = false; // a role of the configuration (not a built-in one)
    bool held = false;       // a tested user holds it
    std::vector<RuleTally> rules; // in evaluation order
};

class CoverageTally {
public:
    // The roles and rules of the store's role list; false with a reason when it cannot be read.
    bool load(const std::string &store_dir, std::string &error);
    // The roles a tested user's checks evaluate.
    void held(const std::vector<SessionRole> &roles);
    // One check's explanation.
    void count(const Explanation &ex);
    // The configured roles and the other roles a tested user holds.
    std::vector<RoleTally> result() const;

private:
    std::vector<RoleTally> roles_;
};

// Per role the rules that decided and those that never did, then the summary line
// "coverage: K of N rules decided a case"; every line ends in a line end.
std::string coverage_text(const std::vector<RoleTally> &roles);
// A JSON object: {"roles":[...],"decided":K,"rules":N}.
std::string coverage_json(const std::vector<RoleTally> &roles);

} // namespace policy
