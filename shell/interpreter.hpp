// The shell's command interpreter: one typed line at a time, expanded as cli-policy expands
// it, checked by the library in the mode it runs in, and, when permitted, carried out on the
// simulated switch. A refused line prints the library's reason and changes nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "command_model.hpp"
#include "switch_state.hpp"

namespace ush {

// Longest line the shell accepts; a longer one is refused whole.
constexpr size_t kMaxLineChars = 2048;

class Interpreter {
public:
    explicit Interpreter(std::string user);

    // Runs one line; output goes to standard output.
    void run(std::string_view line);
    // The help listing for the line typed so far, as "?" shows it.
    void show_help(std::string_view typed);
    // The permitted words that may come next (the last typed word may be partial); empty
    // with error set when the typed words cannot be expanded.
    std::vector<std::string> permitted_next_words(std::string_view typed, std::string &error);

    std::string prompt() const;
    bool finished() const noexcept { return finished_; }
    const policy::ModePath &mode() const noexcept { return mode_; }
    const SwitchState &state() const noexcept { return state_; }

private:
    void execute(const policy::ModePath &where, const std::string &command);
    bool run_show(const std::string &command, const std::vector<std::string> &w);
    bool run_exec(const std::string &command, const std::vector<std::string> &w);
    bool run_config(const policy::ModePath &where, const std::string &command, const std::vector<std::string> &w);
    bool run_interface(const std::string &command, const std::vector<std::string> &w);
    bool run_vlan(const std::string &command, const std::vector<std::string> &w);
    bool enter_interfaces(const std::string &list_text, bool remove);
    bool enter_vlans(const std::string &list_text, bool remove);
    void keep_in_block(const std::string &command);
    void set_mode(policy::ModePath mode);
    void show_user_account() const;

    std::string user_;
    SwitchState state_;
    policy::ModePath mode_;
    bool finished_ = false;
};

} // namespace ush
