/*
 * Turns a terminal or a byte stream into bounded InputLine values behind one interface. The
 * terminal source leaves editing to libedit, whose key callbacks run inside next(), find their
 * object through the client data and pass the text before the cursor to the hooks. The stream
 * source pulls bytes from a function, so a FILE and a string share one reader. Both keep at most
 * one character beyond the limit, enough for the caller to see that a line was too long.
 */
#include "input.hpp"

#include <histedit.h>

#include <cstring>

namespace ush {
namespace {

constexpr int kHistorySize = 500;

// libedit holds the address of this object as client data, so the object must stay where it was
// built; deleting the copy operations rules out moves as well.
class TerminalSource final : public LineSource {
public:
    TerminalSource(HelpHooks hooks, size_t max_chars) : hooks_(std::move(hooks)), max_chars_(max_chars)
    {
        // The history has to exist before EL_HIST hands it to the editor, just as the two
        // functions must be added before keys are bound to them.
        history_ = ::history_init();
        HistEvent ev;
        ::history(history_, &ev, H_SETSIZE, kHistorySize);
        ::history(history_, &ev, H_SETUNIQUE, 1);
        el_ = ::el_init("ush", stdin, stdout, stderr);
        ::el_set(el_, EL_CLIENTDATA, this);
        ::el_set(el_, EL_EDITOR, "emacs");
        ::el_set(el_, EL_SIGNAL, 1);
        ::el_set(el_, EL_PROMPT, &TerminalSource::prompt_of);
        ::el_set(el_, EL_HIST, ::history, history_);
        // Added through the wide interface with names that live as long as the program: the
        // narrow el_set copies them into memory that el_end never frees.
        ::el_wset(el_, EL_ADDFN, L"ush-help", L"List the permitted next words", &TerminalSource::on_help);
        ::el_wset(el_, EL_ADDFN, L"ush-complete", L"Complete among the permitted words", &TerminalSource::on_complete);
        ::el_set(el_, EL_BIND, "?", "ush-help", nullptr);
        ::el_set(el_, EL_BIND, "^I", "ush-complete", nullptr);
    }
    // The editor is ended first because it was given the history.
    ~TerminalSource() override
    {
        ::el_end(el_);
        ::history_end(history_);
    }
    TerminalSource(const TerminalSource &) = delete;
    TerminalSource &operator=(const TerminalSource &) = delete;

    std::optional<InputLine> next(const std::string &prompt) override
    {
        // prompt_of gives libedit a pointer into this string, so it has to outlive the el_gets
        // call.
        prompt_ = prompt;
        int count = 0;
        const char *line = ::el_gets(el_, &count);
        if (line == nullptr || count <= 0)
            return std::nullopt;
        InputLine out;
        std::string_view text(line, static_cast<size_t>(count));
        if (!text.empty() && text.back() == '\n')
            text.remove_suffix(1);
        // The length is judged on the whole line, before the cut below.
        out.too_long = text.size() > max_chars_;
        out.text = std::string(text.substr(0, max_chars_ + 1));
        // Empty and overlong lines stay out of the history.
        if (!out.text.empty() && !out.too_long) {
            HistEvent ev;
            ::history(history_, &ev, H_ENTER, out.text.c_str());
        }
        return out;
    }
    bool lines_hold_help() const noexcept override { return false; }

private:
    static TerminalSource *self(EditLine *el)
    {
        void *data = nullptr;
        ::el_get(el, EL_CLIENTDATA, &data);
        return static_cast<TerminalSource *>(data);
    }
    static char *prompt_of(EditLine *el) { return self(el)->prompt_.data(); }

    // The text before the cursor.
    static std::string typed(EditLine *el)
    {
        // The line buffer is not NUL-terminated, so the length comes from the cursor position.
        const LineInfo *li = ::el_line(el);
        return std::string(li->buffer, static_cast<size_t>(li->cursor - li->buffer));
    }

    static unsigned char on_help(EditLine *el, int)
    {
        TerminalSource *s = self(el);
        // A bound key is not inserted into the line, so the "?" is echoed by hand; CC_REDISPLAY
        // then draws the prompt and line again below the list.
        std::fputs("?\n", stdout);
        s->hooks_.list(typed(el));
        std::fflush(stdout);
        return CC_REDISPLAY;
    }

    static unsigned char on_complete(EditLine *el, int)
    {
        TerminalSource *s = self(el);
        const std::string text = typed(el);
        const size_t cut = text.find_last_of(" \t");
        const std::string partial = cut == std::string::npos ? text : text.substr(cut + 1);
        const std::vector<std::string> words = s->hooks_.complete(text);
        if (words.empty())
            return CC_REFRESH_BEEP;
        const std::string prefix = common_prefix(words);
        // With "in" typed and only "interface" offered, "terface " is inserted. With "v" typed and
        // "vlan" and "version" offered, the prefix "v" adds nothing, so the words are listed
        // instead.
        if (words.size() == 1 || prefix.size() > partial.size()) {
            // Each offered word must begin with the partial word, because the typed characters are
            // dropped by count alone.
            std::string insert = prefix.substr(partial.size());
            if (words.size() == 1)
                insert += ' ';
            ::el_insertstr(el, insert.c_str());
            return CC_REFRESH;
        }
        std::fputs("\n", stdout);
        for (const std::string &w : words)
            std::printf("  %s\n", w.c_str());
        std::fflush(stdout);
        return CC_REDISPLAY;
    }

    HelpHooks hooks_;
    size_t max_chars_;
    std::string prompt_;
    History *history_ = nullptr;
    EditLine *el_ = nullptr;
};

// Reads bytes up to a line end; keeps at most max_chars + 1 of them, so a longer line is
// known to be too long without being held whole.
class StreamSource final : public LineSource {
public:
    StreamSource(std::function<int()> get, size_t max_chars) : get_(std::move(get)), max_chars_(max_chars) {}

    std::optional<InputLine> next(const std::string &prompt) override
    {
        InputLine out;
        // Tells an empty line from the end of input: a lone line feed sets it, while an immediate
        // EOF does not. A last line without a line end is still returned.
        bool any = false;
        for (int c; (c = get_()) != EOF;) {
            any = true;
            if (c == '\n')
                break;
            // Bytes past the limit are read and dropped, so the next call starts at the next line.
            if (out.text.size() <= max_chars_)
                out.text.push_back(static_cast<char>(c));
        }
        if (!any)
            return std::nullopt;
        // Removing the carriage return before the length test lets a line of exactly max_chars_
        // characters with a CR LF ending pass.
        if (!out.text.empty() && out.text.back() == '\r')
            out.text.pop_back();
        out.too_long = out.text.size() > max_chars_;
        if (out.text.find('?') == std::string::npos) // a help line is echoed at each "?"
            std::printf("%s%s\n", prompt.c_str(), shown(out.text).c_str());
        std::fflush(stdout);
        return out;
    }
    bool lines_hold_help() const noexcept override { return true; }

private:
    std::function<int()> get_;
    size_t max_chars_;
};

} // namespace

std::string shown(std::string_view text)
{
    std::string out;
    // Reading bytes as unsigned keeps those from 0x80 up from looking like control characters;
    // they pass through unchanged.
    for (unsigned char c : text) {
        // The limit is tested before each byte, so an escape is never split: one begun at 159
        // characters ends at 163, and then "..." follows.
        if (out.size() >= 160) {
            out += "...";
            break;
        }
        if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

std::string common_prefix(const std::vector<std::string> &words)
{
    if (words.empty())
        return {};
    std::string prefix = words.front();
    // Each word can only shorten the prefix: "interface" and "internal" leave "inter".
    for (const std::string &w : words) {
        size_t n = 0;
        while (n < prefix.size() && n < w.size() && prefix[n] == w[n])
            ++n;
        prefix.resize(n);
    }
    return prefix;
}

std::unique_ptr<LineSource> terminal_source(HelpHooks hooks, size_t max_chars)
{
    return std::make_unique<TerminalSource>(std::move(hooks), max_chars);
}

// The stream stays the caller's: it is read here but not closed, and it must outlive the source.
std::unique_ptr<LineSource> stream_source(std::FILE *in, size_t max_chars)
{
    return std::make_unique<StreamSource>([in] { return std::getc(in); }, max_chars);
}

std::unique_ptr<LineSource> text_source(std::string text, size_t max_chars)
{
    return std::make_unique<StreamSource>(
        [text = std::move(text), pos = size_t{0}]() mutable {
            // The cast keeps a 0xFF byte from turning into -1 and being taken for EOF.
            return pos < text.size() ? static_cast<unsigned char>(text[pos++]) : EOF;
        },
        max_chars);
}

} // namespace ush
