// cli-policy lint: findings about a role configuration, like a compiler's warnings.
#include "commands.hpp"

#include <cstdio>
#include <string>

#include "cli_common.hpp"
#include "lint.hpp"

namespace policy {

namespace {

// Parses one role configuration and reports lint findings about it, as text or as a JSON object.
// Linting runs only on a configuration that parsed without errors, so a run yields either errors
// or findings, not both. The exit status depends on the outcome and is the same for both output
// forms.
const char kLintUsage[] =
    "usage: cli-policy lint [--json] CONFIG\n"
    "\n"
    "Reports what in a role configuration cannot work as written, as 'file:line:col: warning:'\n"
    "lines with a note at the other rule involved: rules that never decide because a higher\n"
    "rule of the same role decides every command they match (shadowed, repeated), denies that\n"
    "another role of the same user overrides, rules that match no command, scopes that permit\n"
    "nothing, roles given to no user, feature groups no rule uses, denies with no permit below.\n"
    "Only what the library's evaluation of command lines bears out is reported (online help\n"
    "filtering is not analysed); where that cannot be decided, nothing is reported.\n"
    "Exit status: 0 no findings, 1 findings, 2 an error in the configuration.\n"
    "\n"
    "  --json            print a JSON object\n";

// Uses the same file, errors and findings keys as the successful report, with findings empty, so a
// reader can handle both alike; only the warnings count is absent. It returns the error status for
// the caller to pass on.
int print_errors_json(const std::string &file, const std::vector<Diagnostic> &errors)
{
    std::printf("{\"file\":%s,\"errors\":[", json_string(file).c_str());
    // Index 0 gets no separator; the later elements are preceded by a comma and a new line.
    for (size_t i = 0; i < errors.size(); ++i)
        std::printf("%s{\"line\":%d,\"column\":%d,\"message\":%s}", i ? ",\n " : "", errors[i].pos.line,
                    errors[i].pos.column, json_string(errors[i].message).c_str());
    std::printf("],\"findings\":[]}\n");
    return kExitError;
}

} // namespace

int cmd_lint(int argc, char **argv)
{
    Args args;
    std::string error;
    if (!parse_args(argc, argv, 2, {{"json", false}, {"help", false}}, args, error))
        return usage_error(error, "lint");
    if (args.has("help")) {
        std::fputs(kLintUsage, stdout);
        return kExitOk;
    }
    if (args.positional.size() != 1)
        return usage_error("expected one configuration file", "lint");
    const std::string &file = args.positional[0];
    const bool json = args.has("json");
    const ParseResult parsed = parse_config_file(file);
    if (!parsed.ok()) {
        // With --json the errors go to standard output inside the object, in place of the usual
        // diagnostics.
        if (json)
            return print_errors_json(file, parsed.errors);
        print_diagnostics(parsed.errors);
        return kExitError;
    }
    const std::vector<Finding> findings = lint_config(parsed.config);
    if (json) {
        // Without findings the loop adds nothing, leaving an empty array and a warnings count of
        // 0.
        std::printf("{\"file\":%s,\"errors\":[],\"findings\":[", json_string(file).c_str());
        for (size_t i = 0; i < findings.size(); ++i)
            std::printf("%s%s", i ? ",\n " : "", json_finding(findings[i]).c_str());
        std::printf("],\"warnings\":%zu}\n", findings.size());
    } else {
        // No newline is added here, so format_finding has to end its own lines.
        for (const Finding &f : findings)
            std::fputs(format_finding(f, file).c_str(), stdout);
        if (findings.empty())
            std::printf("lint: no findings\n");
        else
            std::printf("lint: %zu warning%s\n", findings.size(), findings.size() == 1 ? "" : "s");
    }
    // kExitRefused here means that there are findings.
    return findings.empty() ? kExitOk : kExitRefused;
}

} // namespace policy
