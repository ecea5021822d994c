/*
 * Runs command lines against a simulated switch, each one only after the library has permitted it.
 * run() cleans and expands a line, finds the mode it belongs to, asks for a verdict and passes it
 * to execute(), which picks the handler for that mode. A handler returns false to have "Invalid
 * command" printed, and true once it has dealt with the line, even if that meant printing its own
 * error. The current mode is shared with the library, so it changes through set_mode(), and run()
 * brings the two back together after each check. Online help applies the same clean-up and
 * expansion to an unfinished line.
 */
#include "interpreter.hpp"

#include <cli_system.h>

#include <cstdio>

#include "access.hpp"
#include "interface_names.hpp"
#include "modes.hpp"
#include "text.hpp"

namespace ush {
namespace {

// These three limits are also written out in the error texts below, so a change has to be made in
// both places.
constexpr size_t kMaxHostname = 63;
constexpr size_t kMaxDescription = 80;
constexpr size_t kMaxVlanName = 32;
// A sub-mode step must fit one step of the library's command-line record, and the mode path
// must leave room for "ex", "conf" and the command.
constexpr size_t kMaxStepChars = CMD_ELEM_SIZE - 1;
constexpr size_t kMaxSteps = CMD_ELEM_MAX - 3;

void say(std::string_view text)
{
    // Writing by length suits a view that has no terminating NUL, and a "%" in the text is not
    // taken as a format.
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void error_line(std::string_view text)
{
    say("% ");
    say(text);
    say("\n");
}

std::vector<std::string> words_of(std::string_view line)
{
    std::vector<std::string> out;
    for (const policy::Word &w : policy::split_words(line))
        out.emplace_back(w.text);
    return out;
}

// The text after the first n words of the line.
std::string after_words(std::string_view line, size_t n)
{
    const std::vector<policy::Word> w = policy::split_words(line);
    // w[n] is the first word after the skipped ones; a line of n words or fewer gives an empty
    // string.
    return n < w.size() ? std::string(policy::rest_of_line(line, w[n])) : std::string();
}

bool is_name(std::string_view s, size_t max) noexcept
{
    if (s.empty() || s.size() > max)
        return false;
    // The ranges are spelled out so that the result does not depend on the locale.
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
              c == '.'))
            return false;
    return true;
}

// Only an upper limit is passed here; run_interface tests for 0 itself.
std::optional<uint32_t> vlan_id(std::string_view s) noexcept { return policy::parse_number(s, 4094); }

// The VLAN ids of a list ("10", "10-12,20"), at most 4094 of them.
bool vlan_ids(std::string_view text, std::vector<uint32_t> &ids, std::string &error)
{
    policy::TextError e;
    std::vector<policy::NumberRange> ranges;
    if (!policy::parse_number_list(text, 1, 4094, "VLAN", ranges, e)) {
        error = e.message;
        return false;
    }
    // ids is replaced only once the whole list has parsed, so a bad list leaves it as it was.
    ids.clear();
    for (const policy::NumberRange &r : ranges)
        for (uint32_t v = r.first; v <= r.last && ids.size() < 4094; ++v)
            ids.push_back(v);
    return true;
}

// The interfaces a list names, in canonical form ("eth1/1-2" -> ethernet1/1, ethernet1/2).
bool interface_list(std::string_view text, std::string &canonical, std::vector<InterfaceName> &names,
                    std::string &error)
{
    const std::optional<std::string> c = policy::canonical_interface_text(text, &error);
    if (!c)
        return false;
    canonical = *c;
    // The names are parsed from the canonical text rather than the typed one, so they match the
    // text that becomes the mode step.
    return parse_interface_names(canonical, names, error);
}

std::string static_role_names(uint32_t mask)
{
    struct Named {
        uint32_t bits;
        const char *name;
    };
    constexpr Named kNamed[] = {{CLI_SR_NETWORK_ADMIN, "network-admin"},
                                {CLI_SR_VDC_ADMIN, "vdc-admin"},
                                {CLI_SR_NETWORK_OPERATOR, "network-operator"},
                                {CLI_SR_VDC_OPERATOR, "vdc-operator"}};
    // The first entry whose bits are all set wins, so the table order decides which name a mask
    // with several roles gets.
    for (const Named &n : kNamed)
        if ((mask & n.bits) == n.bits)
            return n.name;
    return "none";
}

} // namespace

// Telling the library the starting mode here makes both agree before the first command is checked.
Interpreter::Interpreter(std::string user) : user_(std::move(user)) { enter_mode(mode_); }

std::string Interpreter::prompt() const { return ush::prompt(state_.hostname(), mode_); }

// Changes mode_ and the library's mode together. The handlers go through here instead of assigning
// mode_, since later checks depend on the two agreeing.
void Interpreter::set_mode(policy::ModePath mode)
{
    mode_ = std::move(mode);
    enter_mode(mode_);
}

void Interpreter::run(std::string_view raw)
{
    // The length is tested first, so an overlong line is neither copied nor parsed.
    if (raw.size() > kMaxLineChars) {
        error_line("Line too long: at most " + std::to_string(kMaxLineChars) + " characters are accepted");
        return;
    }
    std::string line(raw);
    // Tabs count as blanks and are replaced before the control character test.
    for (char &c : line)
        if (c == '\t')
            c = ' ';
    if (policy::has_control_char(line)) {
        error_line("Control characters are not accepted");
        return;
    }
    const std::string_view text = policy::trim(line);
    // Blank lines and lines starting with "!" do nothing and need no permission.
    if (text.empty() || text[0] == '!')
        return;
    std::string error;
    // Expansion comes before the check, so permission is asked for the full command and not for
    // its abbreviation.
    const std::optional<std::string> command = policy::expand_command(mode_, text, error);
    if (!command) {
        error_line("Ambiguous command: " + error);
        return;
    }
    // The command may belong to another mode than the current one, such as a configuration command
    // typed inside an interface. The library is moved to that mode for the check, while mode_
    // stays put until execute() decides.
    const policy::ModePath where = command_mode(mode_, *command);
    enter_mode(where);
    const Verdict verdict = check_command(where, *command);
    if (!verdict.permitted()) {
        // A refused command must leave no trace, so the library returns to the mode the user is
        // still in.
        enter_mode(mode_);
        error_line(verdict.reason.empty() ? "Permission denied" : verdict.reason);
        return;
    }
    execute(where, *command);
    // A command such as show leaves mode_ alone although the library was moved for the check; this
    // call brings the library back to whatever mode_ is now.
    enter_mode(mode_);
}

void Interpreter::execute(const policy::ModePath &where, const std::string &command)
{
    const std::vector<std::string> w = words_of(command);
    if (w.empty())
        return;
    // Leaves one level at a time: a nested sub-mode goes to its parent, plain configuration mode
    // goes to exec mode, and exec mode ends the session.
    if (w[0] == "exit" && w.size() == 1) {
        if (!mode_.in_config())
            finished_ = true;
        else if (mode_.steps.empty())
            set_mode(policy::ModePath{});
        else {
            policy::ModePath up = mode_;
            up.steps.pop_back();
            set_mode(up);
        }
        return;
    }
    if (w[0] == "end" && w.size() == 1) {
        set_mode(policy::ModePath{});
        return;
    }
    // Handled before the mode switch below, so a show command typed in a sub-mode does not leave
    // it.
    if (w[0] == "show") {
        if (!run_show(command, w))
            error_line("Invalid command");
        return;
    }
    // Only the depth is compared: "hostname x" typed in a one-step interface mode has no steps of
    // its own, so the mode drops back to plain configuration. This must come before the dispatch
    // because run_config builds new sub-modes on top of mode_.
    if (where.steps.size() != mode_.steps.size())
        set_mode(where); // a configuration command typed in a sub-mode leaves it
    bool done = false;
    if (!where.in_config())
        done = run_exec(command, w);
    else if (where.steps.empty())
        done = run_config(where, command, w);
    else if (mode_context(where) == "interface")
        done = run_interface(command, w);
    else if (mode_context(where) == "vlan")
        done = run_vlan(command, w);
    else {
        // Sub-modes without a handler of their own keep their commands as text in the enclosing
        // block.
        keep_in_block(command);
        done = true;
    }
    if (!done)
        error_line("Invalid command");
}

bool Interpreter::run_show(const std::string &command, const std::vector<std::string> &w)
{
    if (w.size() == 2 && w[1] == "running-config")
        say(state_.running_config());
    else if (w.size() >= 2 && w[1] == "interface" && (w.size() == 2 || (w.size() == 3 && w[2] == "brief")))
        say(state_.interface_brief());
    else if (w.size() >= 3 && w[1] == "interface") {
        // Reached only with a list, since a lone "brief" was taken by the branch above. A bad list
        // is reported here, and the command still counts as handled.
        std::string canonical, error, out;
        std::vector<InterfaceName> names;
        if (interface_list(after_words(command, 2), canonical, names, error) &&
            state_.interface_brief(names, out, error))
            say(out);
        else
            error_line("Invalid interface: " + error);
    }
    else if (w.size() >= 2 && w[1] == "vlan" && (w.size() == 2 || (w.size() == 3 && w[2] == "brief")))
        say(state_.vlan_brief());
    else if (w.size() == 2 && w[1] == "hostname")
        say(state_.hostname() + "\n");
    else if (w.size() == 2 && w[1] == "user-account")
        show_user_account();
    else if (w.size() == 2 && w[1] == "role") {
        // The cases go from general to specific: with role security off no role matters, without a
        // role list the static role decides, and only then is there a list to print.
        if (g_cli_role_security_mode == 0)
            say("No roles are evaluated: role security is off\n");
        else if (cli_role_list == nullptr || cli_role_list->head == nullptr)
            say("The session has no roles; its static role decides: " + static_role_names(cli_user_static_role) +
                "\n");
        else
            role_print_role_list_pz4_format(cli_role_list, std::printf, 0, nullptr);
    } else
        return false;
    return true;
}

void Interpreter::show_user_account() const
{
    std::string roles;
    // The second bound keeps the loop within USH_MAX_ROLES whatever the count says.
    for (int32_t i = 0; i < ush_user_roles.count && i < USH_MAX_ROLES; ++i)
        roles += (roles.empty() ? "" : " ") + std::string(ush_user_roles.names[i]);
    // Room for "0x", eight hex digits and the NUL, 11 bytes in all.
    char mask[16];
    std::snprintf(mask, sizeof mask, "0x%08x", cli_user_static_role);
    say("user:          " + user_ + "\n");
    say("roles:         " + (roles.empty() ? std::string("none") : roles) + "\n");
    say("static role:   " + static_role_names(cli_user_static_role) + " (" + mask + ")\n");
    say(std::string("role security: ") + (g_cli_role_security_mode != 0 ? "on" : "off") +
        (g_cli_forced_mode != 0 ? " (forced mode)" : "") + "\n");
}

bool Interpreter::run_exec(const std::string &command, const std::vector<std::string> &w)
{
    if (w[0] == "ping" && w.size() == 2) {
        say("PING " + w[1] + ": 5 packets sent, 5 received, 0% packet loss (simulated)\n");
    } else if (w[0] == "clear" && w.size() == 2 && w[1] == "counters") {
        say("Interface counters cleared\n");
    } else if (w[0] == "terminal" && w.size() == 3 && (w[1] == "length" || w[1] == "width")) {
        // accepted; the simulated terminal has no pager
    } else if (w[0] == "reload" && w.size() == 1) {
        say("The simulated switch does not reload\n");
    } else if (w[0] == "write" && w.size() == 2 && w[1] == "erase") {
        // This replaces the host name as well, so the next prompt shows that of a fresh state.
        state_ = SwitchState();
        say("Configuration erased\n");
    } else if (w[0] == "copy" && w.size() == 3 && w[1] == "running-config" && w[2] == "startup-config") {
        say("Copy complete (simulated)\n");
    } else {
        // Anything else is tried as a way into configuration mode. A path that does not lead there
        // is refused, and the parser's own message gives way to "Invalid command".
        policy::TextError error;
        const std::optional<policy::ModePath> config = policy::parse_mode_path(command, error);
        if (!config || !config->in_config())
            return false;
        set_mode(*config);
    }
    return true;
}

bool Interpreter::run_config(const policy::ModePath &where, const std::string &command,
                             const std::vector<std::string> &w)
{
    const bool no = w[0] == "no";
    // rest is the command without its "no", so the tests below use the same word positions for
    // both forms; command itself keeps the "no".
    const std::vector<std::string> rest(w.begin() + (no ? 1 : 0), w.end());
    if (rest.empty())
        return false;
    if (rest[0] == "hostname") {
        if (no && rest.size() == 1) {
            state_.set_hostname("sw1");
        } else if (!no && rest.size() == 2 && is_name(rest[1], kMaxHostname)) {
            state_.set_hostname(rest[1]);
        } else {
            error_line("A host name is 1 to 63 letters, digits, '-', '_' or '.'");
        }
        return true;
    }
    // The list starts after two words in "no interface ..." and after one in "interface ...".
    if (rest[0] == "interface" && rest.size() >= 2)
        return enter_interfaces(after_words(command, no ? 2 : 1), no);
    // Only a second word starting with a digit is taken as a VLAN list; other vlan commands go on
    // to the general handling below.
    if (rest[0] == "vlan" && rest.size() >= 2 && rest[1][0] >= '0' && rest[1][0] <= '9')
        return enter_vlans(after_words(command, no ? 2 : 1), no);
    const std::string body = no ? after_words(command, 1) : command;
    // The model is asked about the text without "no", so that removing a block uses the same text
    // as creating it.
    if (policy::model_command(where, body).enters_submode) {
        if (no) {
            state_.remove_block(body);
            return true;
        }
        // Tested before the block is touched, so a refused command leaves none behind.
        if (body.size() > kMaxStepChars) {
            error_line("Command too long to enter a sub-mode");
            return true;
        }
        // Called for its effect on the state. The same text becomes the first step of the mode, by
        // which keep_in_block finds the block again.
        state_.block(body);
        policy::ModePath sub = mode_;
        sub.steps.push_back(body);
        set_mode(sub);
        return true;
    }
    if (!knows_command(where, command))
        return false;
    // Removal goes by the text without "no", the form in which add_line received the line.
    if (no)
        state_.remove_line(body);
    else
        state_.add_line(command);
    return true;
}

// Creates or removes every interface of a list and, unless removing, enters the mode for the whole
// list. It returns true throughout because each failure is reported here.
bool Interpreter::enter_interfaces(const std::string &list_text, bool remove)
{
    std::string canonical, error;
    std::vector<InterfaceName> names;
    if (!interface_list(list_text, canonical, names, error)) {
        error_line("Invalid interface: " + error);
        return true;
    }
    // The first failing name ends the command; the names before it keep their change.
    for (const InterfaceName &n : names) {
        const bool ok = remove ? state_.remove_interface(n, error) : state_.interface(n, true, error) != nullptr;
        if (!ok) {
            error_line(error);
            return true;
        }
    }
    // The canonical list is stored in the mode path itself, and run_interface parses it again for
    // each command instead of holding pointers into the state.
    const std::string step = "interface " + canonical;
    if (remove)
        return true;
    if (step.size() > kMaxStepChars) {
        error_line("Interface list too long to enter a sub-mode");
        return true;
    }
    set_mode([&] {
        policy::ModePath sub = mode_;
        // Replaces the steps instead of adding one, so the path is a single interface step however
        // it was entered.
        sub.steps.assign(1, step);
        return sub;
    }());
    return true;
}

// Works like enter_interfaces, except that the step keeps the list as typed, only trimmed;
// run_vlan expands it again for each command.
bool Interpreter::enter_vlans(const std::string &list_text, bool remove)
{
    std::vector<uint32_t> ids;
    std::string error;
    if (!vlan_ids(list_text, ids, error)) {
        error_line("Invalid VLAN list: " + error);
        return true;
    }
    for (uint32_t id : ids) {
        // Looking a VLAN up is enough here: vlan() returns a reference, so the entry exists
        // afterwards.
        if (!remove)
            state_.vlan(id);
        else if (!state_.remove_vlan(id, error)) {
            error_line(error);
            return true;
        }
    }
    const std::string step = "vlan " + std::string(policy::trim(list_text));
    if (remove)
        return true;
    if (step.size() > kMaxStepChars) {
        error_line("VLAN list too long to enter a sub-mode");
        return true;
    }
    policy::ModePath sub = mode_;
    sub.steps.assign(1, step);
    set_mode(sub);
    return true;
}

bool Interpreter::run_interface(const std::string &command, const std::vector<std::string> &w)
{
    std::string canonical, error;
    std::vector<InterfaceName> names;
    // The interfaces come from the innermost mode step: "interface ethernet1/1" without its first
    // word leaves the list.
    if (!interface_list(after_words(mode_.steps.back(), 1), canonical, names, error))
        return false;
    const bool no = w[0] == "no";
    const std::vector<std::string> rest(w.begin() + (no ? 1 : 0), w.end());
    if (rest.empty())
        return false;
    const std::string body = no ? after_words(command, 1) : command;
    // Checked before the loop, so a refused description changes none of the interfaces.
    if (rest[0] == "description" && !no && after_words(command, 1).size() > kMaxDescription) {
        error_line("A description is at most 80 characters");
        return true;
    }
    // Parsed once for the whole list and before any change; the "no" form with a number is checked
    // in the same way.
    std::optional<uint32_t> access_vlan;
    if (rest.size() == 4 && rest[0] == "switchport" && rest[1] == "access" && rest[2] == "vlan") {
        access_vlan = vlan_id(rest[3]);
        if (!access_vlan || *access_vlan == 0) {
            error_line("A VLAN is a number from 1 to 4094");
            return true;
        }
    }
    // Applies the command to each interface of the mode. Settings with a field of their own are
    // matched first; other commands the model knows are kept as text in other, and the rest are
    // invalid.
    for (const InterfaceName &n : names) {
        Interface *i = state_.interface(n, false, error);
        if (i == nullptr)
            return false;
        if (rest.size() == 1 && rest[0] == "shutdown")
            i->shutdown = !no;
        else if (rest[0] == "description")
            i->description = no ? "" : after_words(command, 1);
        else if (rest.size() == 4 && rest[0] == "switchport" && rest[1] == "access" && rest[2] == "vlan")
            i->access_vlan = no ? std::nullopt : access_vlan;
        else if (no && rest.size() == 3 && rest[0] == "switchport" && rest[1] == "access" && rest[2] == "vlan")
            i->access_vlan.reset();
        else if (rest.size() == 3 && rest[0] == "switchport" && rest[1] == "mode" &&
                 (rest[2] == "access" || rest[2] == "trunk"))
            i->switchport_mode = no ? "" : rest[2];
        else if (knows_command(mode_, command))
            keep_line(i->other, body, no);
        else
            return false;
    }
    // The fetch makes sure the VLAN exists in the state once interfaces refer to it.
    if (access_vlan && !no)
        state_.vlan(*access_vlan);
    return true;
}

bool Interpreter::run_vlan(const std::string &command, const std::vector<std::string> &w)
{
    std::vector<uint32_t> ids;
    std::string error;
    if (!vlan_ids(after_words(mode_.steps.back(), 1), ids, error))
        return false;
    const bool no = w[0] == "no";
    const std::vector<std::string> rest(w.begin() + (no ? 1 : 0), w.end());
    if (rest.empty())
        return false;
    // A bad name is refused before the loop, so no VLAN of the list is renamed.
    if (rest[0] == "name" && !no && (rest.size() != 2 || !is_name(rest[1], kMaxVlanName))) {
        error_line("A VLAN name is 1 to 32 letters, digits, '-', '_' or '.'");
        return true;
    }
    for (uint32_t id : ids) {
        // "shutdown" and "state suspend" set the same flag, and "no shutdown" and "state active"
        // clear it, so the last one typed wins.
        Vlan &v = state_.vlan(id);
        if (rest[0] == "name")
            v.name = no ? "" : rest[1];
        else if (rest.size() == 1 && rest[0] == "shutdown")
            v.shutdown = !no;
        else if (!no && rest.size() == 2 && rest[0] == "state" && (rest[1] == "active" || rest[1] == "suspend"))
            v.shutdown = rest[1] == "suspend";
        else if (knows_command(mode_, command))
            keep_line(v.other, no ? after_words(command, 1) : command, no);
        else
            return false;
        if (v.name.empty())
            state_.vlan(id); // back to the default name
    }
    return true;
}

void Interpreter::keep_in_block(const std::string &command)
{
    // One block holds everything below its outermost step, however deep the current mode is.
    Block &block = state_.block(mode_.steps.front());
    // Two blanks for each level below the first: a path of three steps indents by four.
    const std::string indent(2 * (mode_.steps.size() - 1), ' ');
    // A significant word other than the first means that the command starts with "no". Indexing
    // the first word relies on execute() having turned away empty commands.
    const bool no = policy::significant_word(command) != policy::split_words(command)[0].text;
    const std::string body = no ? after_words(command, 1) : command;
    // The indent belongs to the line whether it is added or removed, so a "no" has to be typed at
    // the same depth as the line it removes.
    keep_line(block.lines, indent + body, no);
    if (!no && policy::model_command(mode_, command).enters_submode) {
        // Both limits are tested before the path grows; at kMaxSteps steps the push below would be
        // one too many.
        if (command.size() > kMaxStepChars || mode_.steps.size() >= kMaxSteps) {
            error_line("Sub-mode too deep or command too long to enter it");
            return;
        }
        policy::ModePath sub = mode_;
        sub.steps.push_back(command);
        set_mode(sub);
    }
}

// Finds the words that may follow the typed text, keeping only those the library lets this user
// see. The line goes through the same clean-up as in run(), but nothing is executed and the mode
// stays as it is.
std::vector<std::string> Interpreter::permitted_next_words(std::string_view typed, std::string &error)
{
    // An empty result is also a valid answer, so the caller recognises a failure by the error text
    // alone, which must not be left over from before.
    error.clear();
    if (typed.size() > kMaxLineChars) {
        error = "Line too long";
        return {};
    }
    std::string line(typed);
    for (char &c : line)
        if (c == '\t')
            c = ' ';
    if (policy::has_control_char(line)) {
        error = "Control characters are not accepted";
        return {};
    }
    // Expand the complete words; the word being typed stays as it is.
    const size_t cut = line.find_last_of(' ');
    const std::string partial = cut == std::string::npos ? line : line.substr(cut + 1);
    // For "sh in" this is "sh" and the partial word is "in"; once "sh" expands to "show", full
    // becomes "show in". After a trailing blank the partial word is empty.
    const std::string_view before = policy::trim(std::string_view(line).substr(0, cut == std::string::npos ? 0 : cut));
    const std::optional<std::string> expanded = policy::expand_command(mode_, before, error);
    if (!expanded) {
        error = "Ambiguous command: " + error;
        return {};
    }
    // Without a complete word in front no blank is added, so full does not start with one.
    const std::string full = expanded->empty() ? partial : *expanded + " " + partial;
    std::vector<std::string> out;
    for (std::string &word : next_words(mode_, full))
        if (help_entry_visible(mode_, full, word))
            out.push_back(std::move(word));
    return out;
}

void Interpreter::show_help(std::string_view typed)
{
    std::string error;
    const std::vector<std::string> words = permitted_next_words(typed, error);
    // An error and an empty list are told apart: the first prints its reason, the second says that
    // nothing can be offered.
    if (!error.empty()) {
        error_line(error);
        return;
    }
    if (words.empty())
        say("% No words to offer here\n");
    for (const std::string &w : words)
        say("  " + w + "\n");
}

} // namespace ush
