// The one trace macro: the filter bit is tested before any argument is formatted. Traces are
// off on every check that matters for speed: the call is laid out of the way.
#pragma once

#include "cli_system/state.h"

#define CLI_TRACE(bit, ...)                                                  \
    do {                                                                     \
        if (g_cli_lib_debug_filter & (bit)) [[unlikely]]                     \
            cli_lib_trace((bit), __FILE__, __LINE__, __VA_ARGS__);           \
    } while (0)

// Traces of session set-up, static roles, evaluation and matching.
#define CLI_TRACE_ROLE(...) CLI_TRACE(CLI_TRACE_BIT_ROLE, __VA_ARGS__)

namespace cli {
// True when the traces gated by bit are on: for work done only to build a trace.
inline bool trace_on(uint32_t bit) { return __builtin_expect((g_cli_lib_debug_filter & bit) != 0, 0); }
}  // namespace cli
