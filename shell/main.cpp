// ush: a reference login shell for the switch's role-based access control. It sets up the
// login user's session with the library, then reads command lines (from the terminal with
// line editing, from a pipe, or from -c TEXT), checks each with the library and carries
// the permitted ones out on a simulated switch.
#include <cli_system.h>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "access.hpp"
#include "input.hpp"
#include "interpreter.hpp"

namespace {

// The login user: the password-database name of the effective user id.
std::string login_user()
{
    const passwd *pw = ::getpwuid(::geteuid());
    return pw != nullptr && pw->pw_name != nullptr ? pw->pw_name : "";
}

// The system shell that the forced-mode key S asks for; returns only when it cannot start.
void exec_system_shell()
{
    std::fflush(nullptr);
    ::execl("/bin/bash", "-bash", static_cast<char *>(nullptr));
    ::execl("/bin/sh", "-sh", static_cast<char *>(nullptr));
    std::printf("%% Cannot start the system shell: %s\n", std::strerror(errno));
}

// A line from a stream may hold "?": each one lists the words permitted after the text
// before it (without the "?"s), as pressing "?" at that point would; the line is not run.
void answer_help_marks(ush::Interpreter &shell, std::string_view line)
{
    std::string typed;
    for (char c : line) {
        if (c != '?') {
            typed.push_back(c);
            continue;
        }
        std::printf("%s%s?\n", shell.prompt().c_str(), ush::shown(typed).c_str());
        shell.show_help(typed);
    }
}

// Session set-up. The library's forced-mode offer reads its answer from standard input; only
// a person at a terminal may give it. From a pipe or file the first byte of the input would
// pick forced mode (or a system shell), so there the offer sees an empty input and is
// declined at once.
void set_up_session(const std::string &user)
{
    if (::isatty(STDIN_FILENO)) {
        ush::start_session(user);
        return;
    }
    const int saved = ::dup(STDIN_FILENO);
    const int null_in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (saved < 0 || null_in < 0 || ::dup2(null_in, STDIN_FILENO) < 0) {
        std::puts("% Cannot set up the session input");
        std::exit(1);
    }
    ::close(null_in);
    ush::start_session(user);
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
}

// A login shell starts a new session: the variables in which one session hands the user's
// standing to a shell it starts (privilege level, VDC roles) cannot come from a parent
// session here, only from whoever set up the login, so they are dropped.
void clear_inherited_session(const char *argv0)
{
    if (argv0 == nullptr || argv0[0] != '-')
        return;
    for (const char *name : {USH_ENV_CURR_PRIV_LEVEL, USH_ENV_PRIVILEGE_LEVEL, USH_ENV_ROLES, USH_ENV_IS_SWITCHTO,
                             USH_ENV_PYTHON_ROLES, USH_ENV_VDC_ID})
        ::unsetenv(name);
}

void usage()
{
    std::fputs("usage: ush [-c COMMANDS]\n", stderr);
}

} // namespace

int main(int argc, char **argv)
{
    const char *commands = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-c") == 0 && i + 1 < argc) {
            commands = argv[++i];
        } else {
            usage();
            return 2;
        }
    }
    clear_inherited_session(argv[0]);
    const std::string user = login_user();
    if (user.empty()) {
        std::puts("% The login user has no entry in the password database");
        return 1;
    }
    const bool interactive = commands == nullptr && ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO);
    if (interactive) {
        std::signal(SIGINT, SIG_IGN);
        std::signal(SIGQUIT, SIG_IGN);
        std::signal(SIGTSTP, SIG_IGN);
    }
    std::signal(SIGPIPE, SIG_IGN);

    set_up_session(user); // ends the process when forced mode is declined
    if (g_cli_forced_mode_bash != 0)
        exec_system_shell();

    ush::Interpreter shell(user);
    std::unique_ptr<ush::LineSource> source;
    if (commands != nullptr)
        source = ush::text_source(commands, ush::kMaxLineChars);
    else if (interactive)
        source = ush::terminal_source(
            {[&](std::string_view typed) { shell.show_help(typed); },
             [&](std::string_view typed) {
                 std::string error;
                 return shell.permitted_next_words(typed, error);
             }},
            ush::kMaxLineChars);
    else
        source = ush::stream_source(stdin, ush::kMaxLineChars);

    while (!shell.finished()) {
        const std::optional<ush::InputLine> line = source->next(shell.prompt());
        if (!line)
            break;
        if (line->too_long)
            std::printf("%% Line too long: at most %zu characters are accepted\n", ush::kMaxLineChars);
        else if (source->lines_hold_help() && line->text.find('?') != std::string::npos)
            answer_help_marks(shell, line->text);
        else
            shell.run(line->text);
        std::fflush(stdout);
    }
    if (interactive && !shell.finished())
        std::puts("");
    return 0;
}
