// Seeds of the random tests: each test's own fixed seed always, then every seed listed in
// the environment variable CLI_TEST_SEEDS (numbers separated by blanks or commas), so that a
// run with a seed from the clock reaches other cases and a failure can be replayed.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace test_seeds {

inline std::vector<uint32_t> seeds(uint32_t fixed)
{
    std::vector<uint32_t> out{fixed};
    const char *extra = std::getenv("CLI_TEST_SEEDS");
    for (const char *p = extra != nullptr ? extra : ""; *p != '\0';) {
        char *end = nullptr;
        const unsigned long v = std::strtoul(p, &end, 10);
        if (end == p) {
            ++p;
            continue;
        }
        out.push_back(static_cast<uint32_t>(v));
        p = end;
    }
    return out;
}

// What a failure message names so that the run can be replayed.
inline std::string replay(uint32_t seed)
{
    return "seed " + std::to_string(seed) + " (replay: CLI_TEST_SEEDS=" + std::to_string(seed) + ")";
}

}  // namespace test_seeds
