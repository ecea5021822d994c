// Commands to ask about without a policy file: the words the command model and the feature
// catalogue know, and a corpus built from them (every known first word and sub-mode of the
// command model, with typical arguments); and command files, in the policy test format or one
// command a line.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "command_model.hpp"
#include "config_parser.hpp"

namespace policy {

// Words that known commands open with, by access scope: show, clear and debug the word after
// the verb, config the first word of a configuration command, exec the first word of any
// other exec-level command. Drawn from the command model's help words and the catalogue's
// feature entries (their patterns and keywords).
struct KnownWords {
    std::set<std::string> show, config, clear, debug, exec;
};
const KnownWords &known_words();

struct CorpusCommand {
    ModePath mode;
    std::string command;
    std::optional<uint32_t> mask;
    std::optional<bool> chmode;
    bool operator<(const CorpusCommand &o) const;
    bool operator==(const CorpusCommand &o) const;
};

std::vector<CorpusCommand> builtin_corpus();

struct CommandFile {
    std::vector<CorpusCommand> commands;
    std::vector<Diagnostic> errors;
};

// A policy test file (its users and expectations are not used) or one command a line:
// [mask=MASK] [chmode|no-chmode] [[MODE PATH]] COMMAND; # and ! start comment lines.
CommandFile parse_command_file(std::string_view text, const std::string &file);
CommandFile read_command_file(const std::string &path);

} // namespace policy
