// The daemon's log: one line per event on standard error, "cli-roled: LEVEL: text", at or
// above the level chosen with --log-level (under systemd the journal adds the time).
#pragma once

#include <string>
#include <string_view>

namespace cli::roled {

enum class Level { kError = 0, kWarning = 1, kInfo = 2, kDebug = 3 };

void set_log_level(Level level) noexcept;
bool log_enabled(Level level) noexcept;
bool parse_log_level(std::string_view name, Level &level) noexcept;

[[gnu::format(printf, 2, 3)]] void log(Level level, const char *format, ...) noexcept;

// Text that came from a peer, fit for a log line: bytes outside printable ASCII as \xNN,
// at most 64 of them shown.
std::string printable(std::string_view text);

}  // namespace cli::roled
