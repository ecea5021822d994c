// The role configuration language: one statement a line, in the switch's own style.
//
//   ! a comment (also #): a whole line; blank lines and indentation are free
//   role feature-group name L2          a feature group; the lines below add features
//     feature vlan
//   role name netops                    a role; the lines below describe it
//     description Network operations
//     rule 10 permit read-write feature router-bgp
//     rule 20 deny command config t ; interface * ; shutdown
//     rule 30 permit show feature interface
//     rule 40 permit read oid 1.3.6.1.*
//     vlan policy deny                  then: permit vlan 1-10,20
//     interface policy deny             then: permit interface ethernet1/1-8
//     vrf policy deny                   then: permit vrf red
//     vsan policy deny                  then: permit vsan 1-5
//   username alice role netops          a user and one of its roles
//
// A comment takes a whole line: a "!" or "#" word after a statement is not a comment (in a
// command pattern it is an error, elsewhere an unexpected word; both say so). Access-scope
// rules whose word the command model does not know where the scope puts it, or whose word
// is a catalogue feature's name, compile with a warning.
//
// A top-level statement (role, username) or "exit" ends the block above it. Naming a role
// or group again goes on with it. Every error names the file, line and column and says what
// was expected; a configuration with any error yields no result.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config_model.hpp"

namespace policy {

struct Diagnostic {
    std::string file;
    SourcePos pos;
    std::string message;
    bool warning = false;
    // "file:line:column: error: message" ("warning:" for a warning)
    std::string format() const;
};

// The diagnostics, one a line; one that repeats the message of an earlier one in the same
// file is not printed again: the first carries a note with the count and the lines.
std::string format_diagnostics(const std::vector<Diagnostic> &diagnostics);

struct ParseResult {
    Config config; // complete only when errors is empty
    std::vector<Diagnostic> errors;
    std::vector<Diagnostic> warnings; // the configuration compiles, but probably not as meant
    bool ok() const noexcept { return errors.empty(); }
};

// Parses the text of a configuration; file_name is used in the diagnostics.
ParseResult parse_config(std::string_view text, const std::string &file_name);
// Reads and parses a file; a file that cannot be read gives one diagnostic.
ParseResult parse_config_file(const std::string &path);

// Names of the built-in system roles that the role store always holds.
bool is_builtin_system_role(std::string_view name) noexcept;

} // namespace policy
