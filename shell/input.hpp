// Where the shell's lines come from: a terminal, edited with libedit (history, "?" lists the
// permitted next words, TAB completes among them), or a stream such as a pipe, read in
// bounded lines and echoed after the prompt so that a transcript reads like a session.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ush {

struct InputLine {
    std::string text;      // without the line end; cut when too long
    bool too_long = false; // the line was longer than the limit
};

// Called for "?" (list) and TAB (complete) with the text before the cursor.
struct HelpHooks {
    std::function<void(std::string_view typed)> list;
    std::function<std::vector<std::string>(std::string_view typed)> complete;
};

class LineSource {
public:
    virtual ~LineSource() = default;
    // The next line, or nullopt at the end of input.
    virtual std::optional<InputLine> next(const std::string &prompt) = 0;
    // Whether "?" inside a returned line still has to be answered (streams).
    virtual bool lines_hold_help() const noexcept = 0;
};

// libedit on the terminal of standard input and output.
std::unique_ptr<LineSource> terminal_source(HelpHooks hooks, size_t max_chars);
// Bounded lines from a stream (standard input, or the text of -c).
std::unique_ptr<LineSource> stream_source(std::FILE *in, size_t max_chars);
std::unique_ptr<LineSource> text_source(std::string text, size_t max_chars);

// The text with control bytes as \xNN, cut after 160 characters: how a line is echoed.
std::string shown(std::string_view text);

// The longest common prefix of the words.
std::string common_prefix(const std::vector<std::string> &words);

} // namespace ush
