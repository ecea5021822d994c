// Starting programs of the build from a test: in a cross build they are the target's
// programs and start through the emulator that runs the tests (CLI_TEST_EMULATOR, its
// words separated by spaces, set by tests/CMakeLists.txt; empty in a native build).
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace cli_test {

// The emulator's words, none in a native build.
inline std::vector<std::string> emulator_words()
{
#ifdef CLI_TEST_EMULATOR
    std::istringstream in(CLI_TEST_EMULATOR);
#else
    std::istringstream in("");
#endif
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// The command that starts program with args: the emulator's words first, if any.
inline std::vector<std::string> program_command(const std::string &program, const std::vector<std::string> &args = {})
{
    std::vector<std::string> command = emulator_words();
    command.push_back(program);
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

}  // namespace cli_test
