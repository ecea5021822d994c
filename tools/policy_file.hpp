// Policy test files: one expected decision a line.
//
//   # user   expect     [options]  [mode path]            command
//   alice    permit                                       show ip bgp summary
//   alice    deny                  [config t ; interface ethernet1/1]  shutdown
//   bob      interface             [config t]             interface ethernet1/1
//   dave     permit     mask=0x0100c026                   show version
//
// expect is a decision name (permit, invalid, deny, vsan, vlan, interface, vrf) or its code
// (1, 2, 4, 8, 16, 32, 64). Options: mask=MASK overrides the command model's static-role
// mask; chmode / no-chmode says whether the command enters a sub-mode. The mode path, in
// brackets, is that of --mode; without it the command is given at the exec level. The
// command is the rest of the line. Lines starting with # or ! are comments.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_model.hpp"
#include "config_parser.hpp"

namespace policy {

struct PolicyCase {
    int line = 0;
    std::string user;
    int expected = 0;
    std::optional<uint32_t> mask;
    std::optional<bool> chmode;
    ModePath mode;
    std::string command;
};

struct PolicyFile {
    std::vector<PolicyCase> cases;
    std::vector<Diagnostic> errors;
};

PolicyFile parse_policy(std::string_view text, const std::string &file);
// A file without any case is an error unless allow_empty.
PolicyFile parse_policy_file(const std::string &path, bool allow_empty = false);

} // namespace policy
