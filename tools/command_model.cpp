/*
 * Models how commands are classed, which role and mode bits they need, and which words may come
 * next in each mode. A mode path is parsed from text into a configure command and its steps, and
 * together with a command it yields a class, a mask and a fully qualified string. Classing
 * compares words in full, so abbreviated input has to pass through expand_mode_path and
 * expand_command first. Help and expansion share one word table, looked up by the current mode and
 * the preceding word. Failures come back as an empty optional with an error text, or as an empty
 * list from the help function.
 */
#include "command_model.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace policy {
namespace {

// Stands before the first part of a fully qualified command and after each mode part; printable_fq
// turns it into something readable.
constexpr char kSep = CLI_FQ_STEP_SEP;

// Words that follow one another as a command begins: "write erase" is { "write", "erase" }.
struct WordPrefix {
    // An empty second word ends the prefix, so { "reload", "" } matches "reload" whatever follows
    // it.
    std::array<std::string_view, 2> words;
    bool needs_number = false; // the word after the prefix must begin with a digit
};

// Compares whole words starting at index from. Once the prefix has matched, i is the index of the
// word after it, which is the one that needs_number looks at: { "vlan" } with a number accepts
// "vlan 10" but neither "vlan" nor "vlan red".
bool starts_with_words(const std::vector<Word> &w, size_t from, const WordPrefix &p)
{
    size_t i = from;
    for (std::string_view word : p.words) {
        if (word.empty())
            break;
        if (i >= w.size() || w[i].text != word)
            return false;
        ++i;
    }
    if (p.needs_number)
        return i < w.size() && w[i].text[0] >= '0' && w[i].text[0] <= '9';
    return true;
}

// The table size is a template parameter so that one function serves tables of different lengths.
template <size_t N>
bool any_prefix(const std::vector<Word> &w, size_t from, const std::array<WordPrefix, N> &table)
{
    for (const WordPrefix &p : table)
        if (starts_with_words(w, from, p))
            return true;
    return false;
}

// Exec words that every predefined role may run.
constexpr std::array<std::string_view, 11> kReadExecWords = {
    "configure", "ping", "ping6", "traceroute", "traceroute6", "ssh", "ssh6", "where", "pwd", "exit", "end",
};

// "write" alone does not match here; only "write" followed by "erase" does.
constexpr std::array<WordPrefix, 2> kAdminOnlyExec = {{{{"reload", ""}}, {{"write", "erase"}}}};
constexpr std::array<WordPrefix, 2> kAdminOnlyConfig = {{{{"username", ""}}, {{"role", ""}}}};
constexpr std::array<WordPrefix, 2> kGlobalConfig = {{{{"vdc", ""}}, {{"system", ""}}}};
// Commands of a configuration session only.
constexpr std::array<WordPrefix, 3> kSessionOnlyConfig = {{{{"commit", ""}}, {{"verify", ""}}, {{"abort", ""}}}};

// First words of the commands that open a sub-mode. Where a word also starts ordinary commands, a
// second word tells them apart: "ip access-list" opens one, "ip route" does not. For "vlan" a
// number does that job.
constexpr std::array<WordPrefix, 21> kSubmodeConfig = {{
    {{"interface", ""}},
    {{"vlan", ""}, true},
    {{"router", ""}},
    {{"vrf", "context"}},
    {{"role", "name"}},
    {{"role", "feature-group"}},
    {{"ip", "access-list"}},
    {{"ipv6", "access-list"}},
    {{"mac", "access-list"}},
    {{"arp", "access-list"}},
    {{"class-map", ""}},
    {{"policy-map", ""}},
    {{"route-map", ""}},
    {{"line", ""}},
    {{"key", "chain"}},
    {{"port-profile", ""}},
    {{"zone", "name"}},
    {{"zoneset", "name"}},
    {{"vsan", "database"}},
    {{"monitor", "session"}},
    {{"address-family", ""}},
}};

// Accepts a word from the list above or from the library's own list of read-access commands.
bool is_read_exec_word(std::string_view word) noexcept
{
    for (std::string_view w : kReadExecWords)
        if (w == word)
            return true;
    // Bounded by both the count variable and the array's constant, so a count that is larger than
    // the array cannot lead past its end.
    for (uint32_t i = 0; i < read_access_cmd_count && i < READ_ACCESS_CMD_COUNT; ++i)
        if (word == read_access_cmd_list[i])
            return true;
    return false;
}

// Index of the first significant word in w.
size_t significant_index(const std::vector<Word> &w) noexcept
{
    // A leading "no" is skipped only when a word follows it, so "no shutdown" gives 1 while a lone
    // "no" is itself the significant word. For an empty list the result is 0, which callers must
    // not use as an index.
    return (w.size() > 1 && w[0].text == "no") ? 1 : 0;
}

// A text shorter than the prefix does not match, and an empty prefix matches everything, which is
// how help_candidates lists all words when nothing has been typed.
bool begins_with(std::string_view s, std::string_view prefix) noexcept
{
    return s.substr(0, prefix.size()) == prefix;
}

// Splits at every ";" that follows a blank, as the library cuts patterns and lines.
std::vector<std::string_view> split_steps(std::string_view text)
{
    std::vector<std::string_view> steps;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // "a ; b" gives "a " and " b", while "a;b" stays a single step. Only the ";" itself is
        // left out, so a caller can recover positions by adding each piece's length plus one.
        if (text[i] == ';' && i > 0 && is_blank(text[i - 1])) {
            steps.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // Added even when empty, so the result has at least one piece and a trailing " ;" shows up as
    // an empty step.
    steps.push_back(text.substr(start));
    return steps;
}

} // namespace

// Writes the path in the form parse_mode_path reads, with a blank on both sides of ";". Exec level
// gives an empty string.
std::string ModePath::text() const
{
    if (!in_config())
        return "";
    std::string out = configure;
    for (const std::string &s : steps)
        out += " ; " + s;
    return out;
}

// Turns "config t ; interface ethernet1/1" into a kind, the configure text and one step. Blank
// text is valid and means exec level. On failure the error holds a byte offset into text and a
// message.
std::optional<ModePath> parse_mode_path(std::string_view text, TextError &error)
{
    ModePath mode;
    if (trim(text).empty())
        return mode;
    if (has_control_char(text)) {
        error = {0, "control character in the mode path"};
        return std::nullopt;
    }
    // Offset of the current piece in text. For "config t ; ; x" the second piece starts at 10 and
    // has one leading blank, so the empty step is reported at 11.
    size_t offset = 0;
    bool first = true;
    for (std::string_view raw : split_steps(text)) {
        size_t lead = 0;
        while (lead < raw.size() && is_blank(raw[lead]))
            ++lead;
        const std::string step(trim(raw));
        if (step.empty()) {
            error = {offset + lead, "empty step in the mode path"};
            return std::nullopt;
        }
        if (first) {
            uint32_t kind = 0;
            const char *after = expand_config_keyword(step.c_str(), &kind);
            // The configure command must use up the whole first step; a step that continues after
            // it is refused.
            if (after == nullptr || *after != '\0') {
                error = {offset + lead, "a mode path begins with a configure command (config t, configure session "
                                        "NAME, configure sync), found " +
                                            quoted_bounded(step)};
                return std::nullopt;
            }
            mode.kind = kind == CLI_CONFIG_MODE_SESSION ? ConfigKind::Session
                        : kind == CLI_CONFIG_MODE_SYNC  ? ConfigKind::Sync
                                                        : ConfigKind::Terminal;
            // Kept as typed, not in its full form, so text() returns the user's own wording.
            mode.configure = step;
            first = false;
        } else {
            // A step of CMD_ELEM_SIZE characters is already refused, because a buffer of that size
            // also needs room for the terminating NUL.
            if (step.size() >= CMD_ELEM_SIZE) {
                error = {offset + lead, "a mode step is longer than 128 characters"};
                return std::nullopt;
            }
            mode.steps.push_back(step);
        }
        offset += raw.size() + 1;
    }
    // The 3 stands for the other parts of a fully qualified command: "ex", "conf" and the command
    // itself. A path with 2 steps therefore takes up 5 elements.
    if (mode.steps.size() + 3 > CMD_ELEM_MAX) {
        error = {0, "the mode path is deeper than the library follows"};
        return std::nullopt;
    }
    return mode;
}

// Also supplies the default rule name in model_command.
const char *class_name(CommandClass c) noexcept
{
    switch (c) {
    case CommandClass::Show:
        return "show";
    case CommandClass::Exec:
        return "exec";
    case CommandClass::Config:
        return "config";
    case CommandClass::Debug:
        return "debug";
    case CommandClass::Clear:
        return "clear";
    case CommandClass::None:
        break;
    }
    return "none";
}

// With the separator written as "|", exec level gives "|ex|" and an interface step gives
// "|ex|conf|interface ethernet1/1|". The configure text is left out, so terminal, session and sync
// modes with equal steps give equal strings; user_mode_bits is what tells a session apart.
std::string fq_mode_part(const ModePath &mode)
{
    std::string fq;
    fq += kSep;
    fq += "ex";
    fq += kSep;
    if (mode.in_config()) {
        fq += "conf";
        fq += kSep;
        for (const std::string &s : mode.steps) {
            fq += s;
            fq += kSep;
        }
    }
    return fq;
}

// The mode part already ends with a separator, so the command is appended directly, as typed and
// without expansion.
std::string fq_command(const ModePath &mode, std::string_view command)
{
    std::string fq = fq_mode_part(mode);
    fq += command;
    return fq;
}

std::string printable_fq(std::string_view fq)
{
    std::string out;
    for (char c : fq) {
        if (c == kSep) {
            // The separator that opens the string is dropped because nothing has been written yet,
            // which gives "ex | conf | shutdown" with no leading bar.
            if (!out.empty())
                out += " | ";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Gives "shutdown" for "no shutdown", and an empty view for a blank command. The result points
// into command, so it must not outlive that text.
std::string_view significant_word(std::string_view command) noexcept
{
    const std::vector<Word> w = split_words(command);
    if (w.empty())
        return {};
    return w[significant_index(w)].text;
}

// The first three tests come before the mode is considered, so "show vlan" is Show in
// configuration mode too, and "no debug ip" is Debug. They compare prefixes of the typed word, so
// an abbreviation such as "sh" falls through to Config or Exec.
CommandClass command_class(const ModePath &mode, std::string_view command) noexcept
{
    const std::string_view word = significant_word(command);
    if (word.empty())
        return CommandClass::None;
    if (begins_with(word, "show"))
        return CommandClass::Show;
    if (begins_with(word, "debug"))
        return CommandClass::Debug;
    if (begins_with(word, "clear"))
        return CommandClass::Clear;
    return mode.in_config() ? CommandClass::Config : CommandClass::Exec;
}

// Starts from write-level role bits and no mode bits, then lets the class and the special tables
// change them. The mask joins those with the supervisor and type bits, and rule names the case
// that decided. Sub-mode entry is worked out separately and does not affect the mask.
CommandModel model_command(const ModePath &mode, std::string_view command)
{
    CommandModel m;
    m.cls = command_class(mode, command);
    const std::vector<Word> w = split_words(command);
    const size_t sig = significant_index(w);
    uint32_t role_bits = kRoleBitsWrite;
    uint32_t mode_bits = 0;
    m.rule = class_name(m.cls);
    switch (m.cls) {
    case CommandClass::None:
    case CommandClass::Show:
        role_bits = kRoleBitsRead;
        break;
    case CommandClass::Exec:
        // Indexing w is sound here because a class other than None means the command has at least
        // one word.
        if (is_read_exec_word(w[sig].text)) {
            role_bits = kRoleBitsRead;
            m.rule = "exec (read level)";
        } else if (any_prefix(w, sig, kAdminOnlyExec)) {
            role_bits = kRoleBitsAdminOnly;
            m.rule = "admin-only";
        }
        break;
    case CommandClass::Config:
        mode_bits = kModeBitsConfig;
        if (any_prefix(w, sig, kAdminOnlyConfig)) {
            role_bits = kRoleBitsAdminOnly;
            m.rule = "admin-only";
        } else if (any_prefix(w, sig, kGlobalConfig)) {
            // Adds a bit to the write-level roles, where the admin-only case replaces them.
            role_bits |= kRoleBitGlobal;
            m.rule = "global";
        } else if (sig == 0 && any_prefix(w, 0, kSessionOnlyConfig)) {
            // Replaces the general configuration bits, so these commands need session mode. The
            // test on sig keeps "no commit" out of this case.
            mode_bits = CLI_SR_CONFIG_SESSION;
            m.rule = "config session only";
        }
        break;
    case CommandClass::Debug:
    case CommandClass::Clear:
        break;
    }
    m.mask = role_bits | mode_bits | kSupervisorBits | kCliType;
    if (m.cls == CommandClass::Exec) {
        uint32_t kind = 0;
        const std::string text(command);
        // At exec level it is the configure commands that lead into another mode.
        m.enters_submode = expand_config_keyword(text.c_str(), &kind) != nullptr;
    } else if (m.cls == CommandClass::Config && sig == 0) {
        // The test on sig leaves out negated commands, so "no interface ethernet1/1" does not
        // enter anything. "neighbor" opens a sub-mode only from within another step, as under
        // "router bgp 65000", and is therefore not in the table.
        m.enters_submode = any_prefix(w, 0, kSubmodeConfig) || (mode.steps.size() > 0 && !w.empty() && w[0].text == "neighbor");
    }
    return m;
}

// The bits a user in this mode holds. Sync shares the terminal bit, and exec level has none.
uint32_t user_mode_bits(const ModePath &mode) noexcept
{
    switch (mode.kind) {
    case ConfigKind::None:
        return 0;
    case ConfigKind::Session:
        return CLI_SR_CONFIG_SESSION;
    case ConfigKind::Terminal:
    case ConfigKind::Sync:
        break;
    }
    return CLI_SR_CONFIG_TERMINAL;
}

namespace {

// The words the model knows, by where they may be typed: `where` is "exec", "config", the
// first word of the sub-mode's step, or "*" for every mode; `after` is the word before
// ("" for the first word of a command). The first match in table order applies. These
// lists serve both the shell's online help (the words that may come next) and the
// expansion of abbreviated words.
struct WordContext {
    std::string_view where;
    std::string_view after;
    std::vector<std::string_view> words;
};

// A "*" entry hides a later one for the same preceding word, so an entry for a single mode has to
// stand ahead of it.
const std::vector<WordContext> &word_table()
{
    static const std::vector<WordContext> table = {
        {"exec", "", {"show", "configure", "copy", "clear", "debug", "ping", "ping6", "traceroute", "traceroute6",
                      "reload", "install", "terminal", "dir", "cd", "sleep", "telnet", "ssh", "ssh6", "where", "pwd",
                      "write", "exit", "end"}},
        {"config", "", {"interface", "vlan", "vrf", "router", "ip", "ipv6", "mac", "arp", "username", "role",
                        "feature", "vsan", "zone", "zoneset", "hostname", "snmp-server", "logging", "spanning-tree",
                        "class-map", "policy-map", "route-map", "line", "key", "port-profile", "monitor", "vdc",
                        "system", "commit", "verify", "abort", "show", "no", "end", "exit"}},
        {"interface", "", {"shutdown", "no", "description", "switchport", "ip", "ipv6", "channel-group", "speed",
                           "mtu", "vrf", "service-policy", "show", "exit", "end"}},
        {"vlan", "", {"name", "state", "shutdown", "no", "show", "exit", "end"}},
        {"router", "", {"router-id", "neighbor", "address-family", "log-neighbor-changes", "no", "show", "exit",
                        "end"}},
        {"vrf", "", {"ip", "address-family", "description", "no", "show", "exit", "end"}},
        {"*", "show", {"running-config", "startup-config", "interface", "vlan", "vrf", "ip", "ipv6", "version",
                       "users", "role", "zone", "vsan", "logging", "spanning-tree", "bgp", "clock", "feature",
                       "module"}},
        {"*", "copy", {"running-config", "startup-config"}},
        {"*", "clear", {"ip", "ipv6", "counters", "logging", "spanning-tree", "zone"}},
        {"*", "debug", {"ip", "aclmgr", "spanning-tree", "sme"}},
        {"config", "ip", {"route", "access-list", "arp", "nat", "igmp", "msdp", "tcp"}},
        {"interface", "ip", {"address", "access-group", "port", "router"}},
        {"interface", "switchport", {"mode", "access", "trunk"}},
        {"interface", "trunk", {"allowed", "native"}},
        {"interface", "allowed", {"vlan"}},
        {"exec", "configure", {"terminal", "session", "sync"}},
    };
    return table;
}

// Where the command is typed: "exec", "config", or the first word of the sub-mode's step.
std::string_view mode_where(const ModePath &mode)
{
    // Only the last step counts: below "config t ; interface ethernet1/1" the result is
    // "interface". The view points into mode, which must outlive it.
    if (!mode.in_config())
        return "exec";
    if (!mode.steps.empty()) {
        const std::vector<Word> step = split_words(mode.steps.back());
        if (!step.empty())
            return step[0].text;
    }
    return "config";
}

// The words that may follow `before` (the words typed so far, in full); null when the model
// knows none. After a leading "no" the command's first words follow again.
const std::vector<std::string_view> *next_words(std::string_view where, const std::vector<std::string_view> &before)
{
    // Looks at the last word alone, not at the whole line: after "switchport trunk allowed" in an
    // interface, "allowed" leads to "vlan". It stays empty at the start of a command and after a
    // lone "no", which selects the list of first words.
    std::string_view after;
    if (!before.empty() && !(before.size() == 1 && before[0] == "no"))
        after = before.back();
    for (const WordContext &ctx : word_table())
        if (ctx.after == after && (ctx.where == "*" || ctx.where == where))
            return &ctx.words;
    return nullptr;
}

} // namespace

// Offers the words that complete the line or may follow it. At exec level "sh" gives "show",
// "configure " gives "terminal", "session" and "sync", and "configure t" gives "terminal" alone.
// An ambiguous or unknown earlier word gives an empty list, as there is no telling what may follow
// it.
std::vector<std::string> help_candidates(const ModePath &mode, std::string_view line)
{
    // The words typed in full and the part of the word being typed.
    std::string_view partial;
    std::string_view typed = line;
    const std::vector<Word> words = split_words(line);
    // A line that ends in a blank has no partial word. Otherwise the last word is cut off through
    // its column, which counts from 1.
    if (!line.empty() && !is_blank(line.back()) && !words.empty()) {
        partial = words.back().text;
        typed = line.substr(0, static_cast<size_t>(words.back().column - 1));
    }
    // The mode path and the completed words as the shell holds them, abbreviations
    // expanded; each word must be one the model knows where it stands.
    std::string error;
    const std::optional<ModePath> full_mode = expand_mode_path(mode, error);
    if (!full_mode)
        return {};
    const std::optional<std::string> expanded = expand_command(*full_mode, typed, error);
    if (!expanded)
        return {};
    const std::string_view where = mode_where(*full_mode);
    std::vector<std::string_view> before;
    // expand_command passes unknown words on as typed, so each word is checked against the table
    // again here. "show interface ethernet1/1 " stops at the third word, because nothing is listed
    // after "interface".
    for (const Word &w : split_words(*expanded)) {
        const std::vector<std::string_view> *known = next_words(where, before);
        if (known == nullptr || std::find(known->begin(), known->end(), w.text) == known->end())
            return {};
        before.push_back(w.text);
    }
    std::vector<std::string> out;
    if (const std::vector<std::string_view> *candidates = next_words(where, before))
        for (std::string_view word : *candidates)
            if (begins_with(word, partial))
                out.emplace_back(word);
    return out;
}

// Walks the words while the table knows what may come next and replaces unique abbreviations:
// "conf t" at exec level becomes "configure terminal". Blanks between words and the tail after the
// last replacement are copied unchanged. The steps of mode should be in full already, since they
// are looked up exactly. When a word is ambiguous the result is empty, but expansions keeps the
// pairs of earlier words.
std::optional<std::string> expand_command(const ModePath &mode, std::string_view command, std::string &error,
                                          std::vector<std::pair<std::string, std::string>> *expansions)
{
    const std::string_view where = mode_where(mode);
    const std::vector<Word> words = split_words(command);
    std::vector<std::string_view> before;
    std::string out;
    size_t copied = 0; // the part of the command already in out
    for (const Word &w : words) {
        const std::vector<std::string_view> *candidates = next_words(where, before);
        if (candidates == nullptr || w.text[0] == '|' || w.text[0] == '>')
            break; // from here on the words are the command's own arguments
        std::vector<std::string_view> matches;
        bool exact = false;
        for (std::string_view c : *candidates) {
            if (c == w.text) {
                // A full match wins over longer words that begin the same way, so "ping" is not
                // ambiguous with "ping6".
                exact = true;
                break;
            }
            if (begins_with(c, w.text))
                matches.push_back(c);
        }
        if (exact) {
            before.push_back(w.text);
            continue;
        }
        if (matches.empty())
            break; // not a word the model knows: handed on as typed
        // "co" at exec level could be "configure" or "copy", so it is refused and both are named
        // in the error.
        if (matches.size() > 1) {
            std::string names;
            for (std::string_view m : matches)
                names += (names.empty() ? "" : ", ") + std::string(m);
            error = "ambiguous command word '" + std::string(w.text) + "': it may be " + names;
            return std::nullopt;
        }
        const size_t at = static_cast<size_t>(w.column - 1);
        // Copies the text between the last replaced word and this one before writing the full
        // word. In "conf t" the first word leaves copied at 4, and the second, at offset 5, brings
        // the blank along.
        out.append(command.substr(copied, at - copied));
        out.append(matches[0]);
        copied = at + w.text.size();
        if (expansions != nullptr)
            expansions->emplace_back(std::string(w.text), std::string(matches[0]));
        // The full word goes into the context, since the table is searched for exact words.
        before.push_back(matches[0]);
    }
    out.append(command.substr(copied));
    return out;
}

// Expands the steps in order; the configure text is carried over as typed.
std::optional<ModePath> expand_mode_path(const ModePath &mode, std::string &error,
                                         std::vector<std::pair<std::string, std::string>> *expansions)
{
    ModePath out;
    out.kind = mode.kind;
    out.configure = mode.configure;
    for (const std::string &step : mode.steps) {
        // Uses the steps expanded so far as the mode, so "int ethernet1/1" has already become
        // "interface ethernet1/1" when the step after it is looked up.
        std::optional<std::string> expanded = expand_command(out, step, error, expansions);
        if (!expanded)
            return std::nullopt;
        out.steps.push_back(std::move(*expanded));
    }
    return out;
}

} // namespace policy
