// The library's record of the command being checked: class, access kind, keyword and the
// fully qualified command in force, and the predicates that rule dispatch asks of it.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "cli_system/match.h"
#include "common/clear.hpp"
#include "common/trace.hpp"
#include "common/util.hpp"
#include "common/view.hpp"
#include "match/cmd_line.hpp"
#include "match/eval_scope.hpp"

cmd_line_info_t cmd_line_info = {};

namespace {

// For an online-help check: the mode part of the fully qualified command joined with the
// merged help line. Lives until the next help check.
char g_help_fq_cmd[CLI_HELP_FQ_CMD_SIZE];

constexpr std::string_view kConfigPrefix(CLI_FQ_CONFIG_PREFIX, CLI_FQ_CONFIG_PREFIX_LEN);

// Words of a command line: runs of blanks, newlines and 0x19 separate them. The line is
// read as its working copy would hold it, at most 4093 characters, up to its terminator; no
// character past the terminator is read.
class WordReader {
public:
    explicit WordReader(const char *text) noexcept : text_(text != nullptr ? text : "") {}
    std::string_view next() noexcept
    {
        // Counted in a local: the reader's own position is written once, not per character.
        size_t pos = pos_;
        while (at(pos) == Kind::Sep)
            ++pos;
        const size_t begin = pos;
        while (at(pos) == Kind::Word)
            ++pos;
        pos_ = pos;
        return {text_ + begin, pos - begin};
    }
    // True when the line holds more than n characters.
    bool longer_than(size_t n) const noexcept
    {
        for (size_t i = 0; i <= n; ++i)
            if (at(i) == Kind::End)
                return false;
        return true;
    }
    // The whole line, measured: for traces.
    std::string_view text() const noexcept { return {text_, strnlen(text_, kMax)}; }

private:
    static constexpr size_t kMax = CLI_CMD_WORK_SIZE - 1;
    enum class Kind : unsigned char { Word, Sep, End };
    static constexpr std::array<Kind, 256> kKinds = [] {
        std::array<Kind, 256> kinds{};
        kinds[0] = Kind::End;
        for (unsigned char c : {' ', '\t', '\n', static_cast<char>(CLI_FQ_STEP_SEP)})
            kinds[c] = Kind::Sep;
        return kinds;
    }();
    // What the character at i is; the end past the working copy. Read only while every
    // character before i is known not to be the terminator.
    Kind at(size_t i) const noexcept
    {
        return i < kMax ? kKinds[static_cast<unsigned char>(text_[i])] : Kind::End;
    }
    const char *text_;
    size_t pos_ = 0;
};

// The first significant word: the first word, or the one after a leading "no" when the
// text is longer than "no" itself.
[[gnu::always_inline]] inline std::string_view first_significant(WordReader &words) noexcept
{
    std::string_view word = words.next();
    if (word == "no" && words.longer_than(2))
        word = words.next();
    return word;
}

// True when the NUL-terminated text begins with the configuration prefix.
bool has_config_prefix(const char *fq) noexcept
{
    // Written out: one compare of a byte with a constant each.
#pragma GCC unroll 16
    for (size_t i = 0; i < kConfigPrefix.size(); ++i)
        if (fq[i] != kConfigPrefix[i])  // a terminator differs from every prefix character
            return false;
    return true;
}

uint32_t class_of(std::string_view word, const char *fq_cmd) noexcept
{
    if (word.starts_with("show"))
        return CMD_CLASS_SHOW;
    if (word.starts_with("debug"))
        return CMD_CLASS_DEBUG;
    if (word.starts_with("clear"))
        return CMD_CLASS_CLEAR;
    return fq_cmd != nullptr && has_config_prefix(fq_cmd) ? CMD_CLASS_CONFIG : CMD_CLASS_EXEC;
}

uint32_t access_of(uint32_t cmd_class) noexcept
{
    if (cmd_class == CMD_CLASS_SHOW)
        return CMD_ACCESS_READ;
    if (cmd_class >= CMD_CLASS_EXEC && cmd_class <= CMD_CLASS_CLEAR)
        return CMD_ACCESS_READ_WRITE;
    return CMD_ACCESS_NONE;
}

void set_keyword(std::string_view word) noexcept
{
    if (!word.empty())
        cli::copy_short_bounded(cmd_line_info.keyword, sizeof cmd_line_info.keyword, word);
}

// Writes the mode part followed by the help line into the help buffer, cut at its size.
void join_help_fq(const char *fq_cmd, const char *cmd_str) noexcept
{
    if (cli::points_into(fq_cmd, g_help_fq_cmd) || cli::points_into(cmd_str, g_help_fq_cmd)) {
        // Joined in a scratch copy first: a text in the help buffer would be overwritten.
        char joined[CLI_HELP_FQ_CMD_SIZE];
        const size_t n = cli::copy_bounded(joined, cli::text_view(fq_cmd));
        const size_t total = n + cli::copy_bounded(joined + n, sizeof joined - n, cli::text_view(cmd_str));
        std::memcpy(g_help_fq_cmd, joined, total + 1);
        return;
    }
    const size_t n = cli::copy_short_bounded(g_help_fq_cmd, sizeof g_help_fq_cmd, cli::text_view(fq_cmd));
    cli::copy_short_bounded(g_help_fq_cmd + n, sizeof g_help_fq_cmd - n, cli::text_view(cmd_str));
}

const char *or_null(const char *s) noexcept
{
    return s != nullptr ? s : "(null)";
}

}  // namespace

void reset_cmd_line_info(void)
{
    cli::command_changed();
    cmd_line_info.cmd_class = CMD_CLASS_NONE;
    cmd_line_info.cmd_access = CMD_ACCESS_NONE;
    cli::clear_record(cmd_line_info.keyword);
    cmd_line_info.cmd_str = nullptr;
    cmd_line_info.fq_cmd = nullptr;
    cli::clear_record(cmd_line_info.cmd_elems);
}

int set_cmd_line_info(const char *cmd_str, const char *fq_cmd, uint32_t cmd_type, uint32_t is_chmode,
                      uint32_t static_role)
{
    cli::command_changed();
    const char *fq = fq_cmd;
    if (cmd_type == CLI_CMD_TYPE_HELP) {
        join_help_fq(fq_cmd, cmd_str);
        fq = g_help_fq_cmd;
    }
    CLI_TRACE_ROLE("fq_cmd: '%s'\n", or_null(fq));

    cmd_line_info.cmd_str = cmd_str;
    cmd_line_info.fq_cmd = fq;
    (void)classify_cmd_line(cmd_str, fq);
    cmd_line_info.cmd_type = cmd_type;
    cmd_line_info.is_chmode = is_chmode;
    cmd_line_info.cmd_access = access_of(cmd_line_info.cmd_class);
    cmd_line_info.static_role = static_role;
    return 0;
}

int classify_cmd_line(const char *cmd_str, const char *fq_cmd)
{
    WordReader words(cmd_str);
    const std::string_view word = first_significant(words);
    if (word.empty()) {
        cmd_line_info.cmd_class = CMD_CLASS_NONE;
        std::printf("Null token for permission check\n");
        std::fflush(stdout);
        return -1;
    }

    cmd_line_info.cmd_class = class_of(word, fq_cmd);
    switch (cmd_line_info.cmd_class) {
    case CMD_CLASS_EXEC:
        set_keyword(word);
        break;
    case CMD_CLASS_CONFIG: {
        // In configuration mode the keyword is the first word of the first configuration
        // step: every command under "interface ethernet1/1" has the keyword "interface".
        WordReader rest(fq_cmd + kConfigPrefix.size());
        if (cli::trace_on(CLI_TRACE_BIT_ROLE)) {
            const std::string_view line = rest.text();
            CLI_TRACE_ROLE("fq_cmd: '%s' cmd_line_str: '%.*s'\n", fq_cmd, static_cast<int>(line.size()),
                           line.data());
        }
        const std::string_view token = first_significant(rest);
        CLI_TRACE_ROLE("token: '%.*s'\n", static_cast<int>(token.size()), token.data() ? token.data() : "");
        set_keyword(token);
        break;
    }
    default:  // show, debug, clear: the word after the verb
        set_keyword(words.next());
        break;
    }
    return 0;
}

int cmd_access_allows(uint32_t rule_type)
{
    return cli::access_allows(rule_type) ? 1 : 0;
}

int cmd_access_kind(uint32_t access)
{
    if (access == CMD_ACCESS_READ || access == CMD_ACCESS_READ_WRITE)
        return static_cast<int>(access);
    return 0;
}

int help_verb_match(void)
{
    if (cmd_line_info.cmd_type != CLI_CMD_TYPE_HELP || cmd_line_info.cmd_str == nullptr)
        return 0;
    const std::string_view cmd(cmd_line_info.cmd_str);
    return cmd == "show" || cmd == "debug" || cmd == "clear" ? CLI_MATCH_PARTIAL : 0;
}

int keyword_match(const char *word)
{
    if (word != nullptr && cli::bounded_view(cmd_line_info.keyword) == word)
        return CLI_MATCH_FULL;
    return help_verb_match();
}
