// The daemon's command line.
#pragma once

#include <string>

#include "log.hpp"
#include "server.hpp"

namespace cli::roled {

struct Options {
    std::string store;   // --store DIR
    std::string socket;  // --socket PATH
    Limits limits;
    Level log_level = Level::kInfo;
    bool help = false;
};

extern const char kUsage[];

// Parses argv; false with a message in error on a bad command line.
bool parse_options(int argc, char **argv, Options &options, std::string &error);

}  // namespace cli::roled
