// The daemon's log (see log.hpp).
#include "log.hpp"

#include <array>
#include <cstdarg>
#include <cerrno>
#include <cstdio>

#include <unistd.h>

namespace cli::roled {
namespace {

// Filters messages by one process-wide level, formats them into fixed buffers and writes each to
// standard error. Levels grow with detail, so a message passes when its level is at most g_level:
// at kInfo (2) a warning (1) is written and a debug line (3) is not.
Level g_level = Level::kInfo;

// Indexed by the value of Level, so the order must match the enum.
constexpr std::array<std::string_view, 4> kLevelNames = {"error", "warning", "info", "debug"};

}  // namespace

void set_log_level(Level level) noexcept { g_level = level; }
bool log_enabled(Level level) noexcept { return level <= g_level; }

bool parse_log_level(std::string_view name, Level &level) noexcept
{
    for (size_t i = 0; i < kLevelNames.size(); ++i) {
        if (kLevelNames[i] == name) {
            level = static_cast<Level>(i);
            return true;
        }
    }
    return false;
}

void log(Level level, const char *format, ...) noexcept
{
    if (!log_enabled(level))
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    char line[1100];
    // text holds at most 1023 characters; the longest prefix, with "warning", adds 20 and the
    // newline 1, so 1044 fit in line and the newline is never cut off.
    int n = std::snprintf(line, sizeof line, "cli-roled: %s: %s\n", kLevelNames[static_cast<size_t>(level)].data(), text);
    if (n < 0)
        return;
    // One write per line, so that the lines of the daemon and its clients never interleave.
    const size_t size = static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1;
    while (::write(STDERR_FILENO, line, size) < 0 && errno == EINTR) {
    }
}

std::string printable(std::string_view text)
{
    constexpr size_t kShown = 64;
    std::string out;
    for (size_t i = 0; i < text.size() && i < kShown; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The backslash is escaped too, so a literal \x0a in the input can't be confused with an
        // escaped newline; the quote, because callers put the text between quotes.
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '\'') {
            out += static_cast<char>(c);
        } else {
            char esc[5];
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            out += esc;
        }
    }
    if (text.size() > kShown)
        out += "...";
    return out;
}

}  // namespace cli::roled
