/*
 * Answers three questions about a mode path: how it looks in the prompt, which mode a typed
 * command belongs to, and which words may come next. A mode is reduced to one context word, which
 * selects both the prompt name and the rows of extra help words. The command model's own word
 * lists come first and this shell's table only adds to them; the choice of a command's mode
 * consults the model alone. Nothing here keeps state between calls.
 */
#include "modes.hpp"

#include <algorithm>
#include <array>

#include "text.hpp"

namespace ush {
namespace {

struct PromptName {
    std::string_view word; // first word of the sub-mode step
    std::string_view name;
};

// A sub-mode word missing here still gets a prompt, built as "config-" plus the word, so only
// names that differ from that need a row.
constexpr std::array<PromptName, 12> kPromptNames = {{
    {"interface", "config-if"},
    {"vlan", "config-vlan"},
    {"router", "config-router"},
    {"vrf", "config-vrf"},
    {"role", "config-role"},
    {"line", "config-line"},
    {"address-family", "config-router-af"},
    {"neighbor", "config-router-neighbor"},
    {"ip", "config-acl"},
    {"ipv6", "config-acl"},
    {"mac", "config-acl"},
    {"arp", "config-acl"},
}};

// Words this shell adds to the model's help: after the preceding words (joined with one
// blank), in the mode context ("*" any).
struct ExtraWords {
    std::string_view where;
    std::string_view after;
    std::vector<std::string_view> words;
};

const std::vector<ExtraWords> &extra_words()
{
    // "after" must equal the typed words exactly, in full spelling: "show vlan" finds its row, "sh
    // vlan" does not. An empty "after" stands for the first word of a line.
    static const std::vector<ExtraWords> table = {
        {"*", "show", {"user-account", "hostname"}},
        {"*", "show interface", {"brief"}},
        {"*", "show vlan", {"brief"}},
        {"config", "", {"show"}},
        {"interface", "", {"show"}},
        {"vlan", "", {"show"}},
        {"exec", "clear", {"counters"}},
        {"interface", "switchport", {"access", "mode"}},
        {"interface", "switchport access", {"vlan"}},
        {"interface", "switchport mode", {"access", "trunk"}},
        {"interface", "no", {"switchport"}},
        {"vlan", "no", {"name", "shutdown"}},
        {"exec", "terminal", {"length", "width"}},
    };
    return table;
}

bool starts_with(std::string_view s, std::string_view prefix) noexcept
{
    // substr clamps the length, so a word shorter than the prefix simply compares unequal; an
    // empty prefix matches every word.
    return s.substr(0, prefix.size()) == prefix;
}

// The words of the mode's own help list (empty for a sub-mode the model has none for).
std::vector<std::string> own_words(const policy::ModePath &mode)
{
    return policy::help_candidates(mode, "");
}

bool contains(const std::vector<std::string> &words, std::string_view word)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}

} // namespace

std::string_view mode_context(const policy::ModePath &mode)
{
    if (!mode.in_config())
        return "exec";
    if (mode.steps.empty())
        return "config";
    // Only the innermost step counts: an address-family step inside a router step gives
    // "address-family".
    const std::vector<policy::Word> step = policy::split_words(mode.steps.back());
    return step.empty() ? std::string_view("config") : step[0].text;
}

std::string prompt(const std::string &hostname, const policy::ModePath &mode)
{
    if (!mode.in_config())
        return hostname + "# ";
    // The session and sync names show only at the top of configuration mode; in a sub-mode the
    // step's name replaces them.
    std::string name = mode.kind == policy::ConfigKind::Session ? "config-s"
                       : mode.kind == policy::ConfigKind::Sync  ? "config-sync"
                                                                : "config";
    if (!mode.steps.empty()) {
        const std::string_view ctx = mode_context(mode);
        name = "config-" + std::string(ctx);
        for (const PromptName &p : kPromptNames)
            if (p.word == ctx)
                name = p.name;
    }
    return hostname + "(" + name + ")# ";
}

policy::ModePath command_mode(const policy::ModePath &mode, std::string_view command)
{
    if (mode.steps.empty())
        return mode;
    policy::ModePath root = mode;
    // Only the steps go; the kind stays, so leaving a sub-mode of a session remains in that
    // session.
    root.steps.clear();
    const std::string_view word = policy::significant_word(command);
    // A command that opens a sub-mode of configuration mode itself (interface, vlan,
    // router, ...) leaves the current sub-mode; address-family and neighbor nest.
    const std::vector<policy::Word> words = policy::split_words(command);
    const bool nests = !words.empty() && (words[0].text == "address-family" || words[0].text == "neighbor");
    if (policy::model_command(root, command).enters_submode && !nests)
        return root;
    // A word that this sub-mode does not know but configuration mode does.
    const std::vector<std::string> here = own_words(mode);
    // An empty list says nothing about what the sub-mode knows, so the command then stays where it
    // was typed.
    if (!here.empty() && !contains(here, word) && contains(own_words(root), word))
        return root;
    return mode;
}

std::vector<std::string> next_words(const policy::ModePath &mode, std::string_view typed)
{
    std::vector<std::string> out = policy::help_candidates(mode, typed);
    std::vector<policy::Word> words = policy::split_words(typed);
    std::string_view partial;
    // Without a trailing blank the last word is still being typed: "show vl" splits into after
    // "show" and partial "vl", while "show vlan " gives after "show vlan" and an empty partial.
    if (!typed.empty() && !policy::is_blank(typed.back()) && !words.empty()) {
        partial = words.back().text;
        words.pop_back();
    }
    std::string after;
    for (const policy::Word &w : words)
        after += (after.empty() ? "" : " ") + std::string(w.text);
    const std::string_view ctx = mode_context(mode);
    for (const ExtraWords &e : extra_words()) {
        if (e.after != after || (e.where != "*" && e.where != ctx))
            continue;
        for (std::string_view w : e.words)
            if (starts_with(w, partial) && !contains(out, w))
                out.emplace_back(w);
    }
    return out;
}

} // namespace ush

namespace ush {

bool knows_command(const policy::ModePath &mode, std::string_view command)
{
    // Asking with nothing typed yields every first word, the shell's additions included, so "show"
    // is known in interface mode even if the model does not list it there.
    const std::vector<std::string> words = next_words(mode, "");
    return words.empty() || contains(words, policy::significant_word(command));
}

} // namespace ush
