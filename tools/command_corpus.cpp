/*
 * Gathers command words and whole commands from the command model and the feature catalogue, and
 * reads commands from text files. The word sets come from help_candidates and the catalogue
 * tables, are merged once, and are then shared by reference. The corpus walks exec level,
 * configuration level and the sub-modes, adds sample arguments to each word, and finishes with a
 * sort that makes duplicates harmless along the way. File input goes through parse_policy in both
 * accepted formats, so a plain command line is first dressed up as a policy test line and its
 * error positions are mapped back.
 */
#include "command_corpus.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>

#include <cli_system.h>

#include "explain.hpp"
#include "policy_file.hpp"
#include "text.hpp"

namespace policy {
namespace {

// Typical arguments of a known word, where the word alone is not a command.
const std::map<std::string_view, std::string_view> &typical_arguments()
{
    static const std::map<std::string_view, std::string_view> table = {
        // exec level
        {"configure", "terminal"},
        {"copy", "running-config startup-config"},
        {"ping", "10.0.0.1"},
        {"traceroute", "10.0.0.1"},
        {"install", "all"},
        {"terminal", "length 0"},
        {"dir", "bootflash:"},
        {"write", "erase"},
        // configuration level
        {"interface", "ethernet1/1"},
        {"vlan", "10"},
        {"vrf", "context red"},
        {"router", "bgp 65000"},
        {"ip", "route 0.0.0.0/0 10.0.0.1"},
        {"ipv6", "route ::/0 2001:db8::1"},
        {"username", "guest password guest123"},
        {"role", "name scratch"},
        {"feature", "bgp"},
        {"vsan", "database"},
        {"zone", "name z1 vsan 10"},
        {"hostname", "sw1"},
        {"snmp-server", "community public ro"},
        {"logging", "server 10.0.0.5"},
        {"spanning-tree", "mode mst"},
        {"no", "shutdown"},
        // sub-modes
        {"description", "uplink"},
        {"switchport", "access vlan 10"},
        {"channel-group", "5"},
        {"speed", "1000"},
        {"mtu", "9216"},
        {"service-policy", "input qos1"},
        {"name", "users"},
        {"state", "active"},
        {"router-id", "1.1.1.1"},
        {"neighbor", "10.0.0.2"},
        {"address-family", "ipv4 unicast"},
    };
    return table;
}

// Arguments in a sub-mode where they differ from the configuration level.
std::string_view submode_arguments(std::string_view submode, std::string_view word)
{
    // The general table would give "ip" a route, which belongs to the configuration level; inside
    // an interface the word needs an address instead. The same goes for "vrf", which is "context
    // red" outside and "member red" inside.
    if (submode == "interface" && word == "ip")
        return "address 10.0.0.1/24";
    if (submode == "interface" && word == "vrf")
        return "member red";
    // Empty means no override, and with_arguments then falls back to the general table.
    return {};
}

std::string with_arguments(std::string_view word, std::string_view submode = {})
{
    std::string_view args = submode_arguments(submode, word);
    if (args.empty()) {
        const auto &table = typical_arguments();
        if (const auto it = table.find(word); it != table.end())
            args = it->second;
    }
    std::string out(word);
    if (!args.empty())
        out += " " + std::string(args);
    return out;
}

// Drops the parse error: a path that does not parse turns into the default ModePath, which stands
// for exec level here. Callers therefore pass paths built from known words.
ModePath mode_of(std::string_view text)
{
    TextError err;
    return parse_mode_path(text, err).value_or(ModePath());
}

// The words of the first step of a pattern after its configuration step, or of the step.
void add_pattern_words(const char *text, bool read_only, KnownWords &w)
{
    cmd_elem_list_t list;
    std::memset(&list, 0, sizeof list);
    const int count = split_rule_pattern(&list, text);
    // The count is checked before elems is read, so a pattern that fails to split or reports more
    // steps than the array holds adds no words.
    if (count <= 0 || count > CMD_ELEM_MAX)
        return;
    const std::string_view first = list.elems[0];
    // With "config t ; interface *" the second step is the one that counts, and "interface" goes
    // to config. A pattern that is a configuration step and nothing else adds no word.
    if (first == "config t" || first == "config s" || first == "config sync") {
        if (count > 1)
            if (const std::vector<Word> words = split_words(list.elems[1]); !words.empty())
                w.config.emplace(words[0].text);
        return;
    }
    const std::vector<Word> words = split_words(first);
    if (words.empty() || words[0].text == "*")
        return;
    const std::string_view verb = words[0].text;
    // A "*" after the verb names no particular word, so "show *" leaves next empty and adds
    // nothing, while "show vlan" adds "vlan" to show.
    const std::string next = words.size() > 1 && words[1].text != "*" ? std::string(words[1].text) : std::string();
    if (verb == "show") {
        if (!next.empty())
            w.show.insert(next);
    } else if (verb == "clear") {
        if (!next.empty())
            w.clear.insert(next);
    } else if (verb == "debug") {
        if (!next.empty())
            w.debug.insert(next);
    } else if (!read_only) {
        // Read-only patterns give no exec words, though their show, clear and debug words are
        // still collected above.
        w.exec.emplace(verb);
    }
}

// Merges two sources into the same sets, so a word known to both appears once. The filter on exec
// has to stay last, because both sources can put words there that it must remove.
KnownWords collect_known_words()
{
    KnownWords w;
    const ModePath exec;
    const ModePath config = mode_of("config t");
    for (const std::string &word : help_candidates(exec, ""))
        w.exec.insert(word);
    for (const std::string &word : help_candidates(config, ""))
        w.config.insert(word);
    // The blank after the verb matters: it marks "show" as a finished word, so the candidates are
    // the words after it. Without the blank, help_candidates would complete "show" itself.
    for (const std::string &word : help_candidates(exec, "show "))
        w.show.insert(word);
    for (const std::string &word : help_candidates(exec, "clear "))
        w.clear.insert(word);
    for (const std::string &word : help_candidates(exec, "debug "))
        w.debug.insert(word);
    for (int type = 0; type <= 2; ++type) {
        comp_entry_t *table = nullptr;
        int32_t count = 0;
        // A type whose table cannot be fetched is skipped, and the words of the other types are
        // still collected.
        if (get_comp_table_by_type(type, &table, &count) != 0 || table == nullptr)
            continue;
        for (int32_t i = 0; i < count; ++i) {
            const comp_entry_t &e = table[i];
            // strnlen keeps the copy inside the array even when the text fills it with no
            // terminating NUL.
            const std::string text(e.text, strnlen(e.text, sizeof e.text));
            if (e.match_kind == COMP_MATCH_PATTERN) {
                add_pattern_words(text.c_str(), e.access == COMP_ACCESS_READ, w);
            } else if (e.match_kind == COMP_MATCH_KEYWORD && !text.empty()) {
                // A keyword is compared with the word after the verb, or a configuration
                // command's first word.
                for (std::set<std::string> *s : {&w.show, &w.clear, &w.debug, &w.config, &w.exec})
                    s->insert(text);
            }
        }
    }
    // An exec-scope rule never matches a command that begins with show, debug or clear.
    std::erase_if(w.exec, [](const std::string &word) {
        // Compares prefixes rather than whole words, as command_class does, so exec keeps exactly
        // the words that command_class would not put under show, debug or clear.
        return word.starts_with("show") || word.starts_with("debug") || word.starts_with("clear");
    });
    return w;
}

} // namespace

const KnownWords &known_words()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const KnownWords words = collect_known_words();
    return words;
}

// Orders by mode, then command, then the two optional settings, where an unset value sorts before
// a set one. builtin_corpus sorts with this, and equality is derived from it, so a new field has
// to be added on both sides of the tie or commands that differ in it would count as duplicates.
bool CorpusCommand::operator<(const CorpusCommand &o) const
{
    return std::tie(mode.kind, mode.configure, mode.steps, command, mask, chmode) <
           std::tie(o.mode.kind, o.mode.configure, o.mode.steps, o.command, o.mask, o.chmode);
}

bool CorpusCommand::operator==(const CorpusCommand &o) const
{
    return !(*this < o) && !(o < *this);
}

// Builds the commands level by level without checking for repeats; the sort at the end settles
// order and duplicates. The entries carry neither a mask nor a chmode setting.
std::vector<CorpusCommand> builtin_corpus()
{
    std::vector<CorpusCommand> out;
    auto add = [&](const ModePath &mode, std::string command) { out.push_back({mode, std::move(command), {}, {}}); };
    const ModePath exec;
    // Exec level: every first word, and every word after show, clear and debug.
    for (const std::string &word : help_candidates(exec, "")) {
        // These verbs are added bare and with each following word, which gets its own arguments:
        // "show" and "interface" give "show interface ethernet1/1".
        if (word == "show" || word == "clear" || word == "debug") {
            add(exec, word);
            for (const std::string &next : help_candidates(exec, word + " "))
                add(exec, word + " " + with_arguments(next));
            continue;
        }
        add(exec, with_arguments(word));
    }
    // "configure terminal" was already added above through the typical arguments; the repeat is
    // dropped at the end.
    for (const char *kind : {"terminal", "session s1", "sync"})
        add(exec, std::string("configure ") + kind);
    // Configuration level, in a configuration session too, then every sub-mode entered by a
    // known word with its typical arguments, with the words known inside it.
    for (const char *config : {"config t", "configure session s1"}) {
        const ModePath mode = mode_of(config);
        for (const std::string &word : help_candidates(mode, ""))
            add(mode, with_arguments(word));
        for (const char *verb : {"show", "clear"})
            add(mode, std::string(verb) + " running-config");
    }
    const ModePath session = mode_of("configure session s1");
    for (const char *word : {"commit", "verify", "abort"})
        add(session, word);
    const ModePath config = mode_of("config t");
    for (const std::string &word : help_candidates(config, "")) {
        const std::string entering = with_arguments(word);
        if (!model_command(config, entering).enters_submode)
            continue;
        // The blank before ";" is required, since the mode path is cut only at a ";" that follows
        // a blank.
        const ModePath sub = mode_of("config t ; " + entering);
        const std::string_view submode = split_words(entering)[0].text;
        // A sub-mode for which the model lists no first words, such as that of "zone", yields no
        // candidates and so no commands.
        for (const std::string &inner : help_candidates(sub, ""))
            add(sub, with_arguments(inner, submode));
        if (submode == "interface")
            add(sub, "no shutdown");
    }
    // std::unique removes only neighbouring equals, so the sort has to come first.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

namespace {

// A policy test file names a decision after the user on its first line.
bool looks_like_policy(std::string_view text)
{
    size_t pos = 0;
    while (pos <= text.size()) {
        const size_t end = text.find('\n', pos);
        const std::string_view line = trim(text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
        // The first line that is neither blank nor a comment settles the format; later lines are
        // not looked at.
        if (!line.empty() && line[0] != '#' && line[0] != '!') {
            const std::vector<Word> words = split_words(line);
            return words.size() > 1 && decision_code(words[1].text) != 0;
        }
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
    }
    return false;
}

} // namespace

// Picks the format once for the whole text. In the one-command-a-line format each line is parsed
// by itself, so an error in one does not stop the others.
CommandFile parse_command_file(std::string_view text, const std::string &file)
{
    CommandFile result;
    // Moves the mode and command out of the parsed cases, so those must not be read again
    // afterwards.
    auto take = [&](PolicyFile &parsed) {
        for (PolicyCase &c : parsed.cases)
            result.commands.push_back({std::move(c.mode), std::move(c.command), c.mask, c.chmode});
    };
    if (looks_like_policy(text)) {
        PolicyFile parsed = parse_policy(text, file);
        result.errors = std::move(parsed.errors);
        take(parsed);
        return result;
    }
    // One command a line: each line is read as the rest of a policy test line.
    static constexpr std::string_view kLead = "- permit ";
    size_t pos = 0;
    int line_no = 0;
    // The "<=" allows one last pass for the empty line after a final newline; the break below ends
    // the loop.
    while (pos <= text.size()) {
        const size_t end = text.find('\n', pos);
        const std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        // Counted before blank and comment lines are skipped, so that diagnostics carry the line
        // number of the file.
        ++line_no;
        const std::string_view content = trim(line);
        if (!content.empty() && content[0] != '#' && content[0] != '!') {
            // Passes the untrimmed line, since leading blanks count towards the columns that are
            // corrected below.
            PolicyFile one = parse_policy(std::string(kLead) + std::string(line), file);
            for (Diagnostic &d : one.errors) {
                // parse_policy saw a text of a single line, so the real line number is put in
                // here.
                d.pos.line = line_no;
                // Takes off the 9 characters of kLead: column 12 becomes 3, and a position inside
                // the lead itself becomes 1.
                d.pos.column = std::max(1, d.pos.column - static_cast<int>(kLead.size()));
                result.errors.push_back(std::move(d));
            }
            take(one);
        }
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
    }
    return result;
}

CommandFile read_command_file(const std::string &path)
{
    return parse_file<CommandFile>(path, parse_command_file);
}

} // namespace policy
