// Fully qualified commands as the shell builds them, for the match and decision tests.
#pragma once

#include <initializer_list>
#include <string>

namespace command_fixture {

// An exec-level command: 0x19 "ex" 0x19 cmd.
inline std::string exec_fq(const std::string &cmd)
{
    return std::string("\x19") + "ex" + "\x19" + cmd;
}
// A configuration command: the config prefix, then the steps after the configuration step
// (the sub-mode commands, then the command).
inline std::string config_fq(std::initializer_list<std::string> steps)
{
    std::string fq = std::string("\x19") + "ex" + "\x19" + "conf";
    for (const auto &s : steps)
        fq += "\x19" + s;
    return fq;
}

}  // namespace command_fixture
