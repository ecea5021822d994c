// cli-policy's analyses on large configurations: lint of 1,000 roles of 64 rules each (target
// under 2 s), and diff of two such configurations over 10,000 commands for 100 users (target
// under 30 s). Both run as the subcommands do: the configuration text is parsed (and, for
// diff, compiled into a store), and every decision of diff is the library's, in a session per
// user and side.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "config_parser.hpp"
#include "lint.hpp"
#include "policy_diff.hpp"

namespace {

constexpr int kRoles = 1000;
// With 1,000 roles this makes 64,000 rules per configuration.
constexpr int kRulesPerRole = 64;
constexpr int kUsers = 100;
constexpr int kRolesPerUser = 5;
constexpr int kCommands = 10000;

const char *const kShowWords[] = {"ip", "interface", "vlan", "running-config", "version", "bgp", "vrf", "logging",
                                  "spanning-tree", "users", "ipv6", "mac", "module", "environment", "clock"};
const char *const kConfigWords[] = {"interface", "vlan", "router", "ip", "hostname", "logging", "snmp-server",
                                    "spanning-tree", "feature", "vrf", "ntp", "banner"};
const char *const kInterfaceWords[] = {"shutdown", "description", "switchport", "ip", "mtu", "speed",
                                       "channel-group", "service-policy"};
const char *const kFeatures[] = {"router-bgp", "l3vm", "interface", "vlan", "spanning-tree", "snmp", "syslog"};

// Taking the array by reference lets the compiler deduce N, so a word list can grow without a
// separate count. The distribution includes both ends, hence N - 1.
template <typename T, size_t N>
const char *pick(std::mt19937 &rng, T (&words)[N])
{
    return words[std::uniform_int_distribution<size_t>(0, N - 1)(rng)];
}

// One rule line of a realistic mix: command patterns in every mode, access scopes, features.
std::string rule_line(std::mt19937 &rng, int id)
{
    // One rule in four denies on average. The action is drawn before the shape of the rule, so
    // every shape occurs with both.
    const std::string r = "  rule " + std::to_string(id) + (rng() % 4 == 0 ? " deny " : " permit ");
    const int n = static_cast<int>(rng() % 1000);
    // Ten equally likely draws set the mix: 0 and 1 share a body, so that show pattern makes up
    // about a fifth of the rules and each other case about a tenth.
    switch (rng() % 10) {
    case 0:
    case 1:
        return r + "command show " + pick(rng, kShowWords) + " " + pick(rng, kShowWords) + (rng() % 2 ? " *" : "");
    case 2:
        return r + "command show " + pick(rng, kShowWords) + " * " + pick(rng, kShowWords);
    case 3:
        return r + "command config t ; interface * ; " + pick(rng, kInterfaceWords) + (rng() % 2 ? " *" : "");
    case 4:
        return r + "command config t ; " + pick(rng, kConfigWords) + " " + std::to_string(n) + " *";
    case 5:
        return r + "command config t ; router bgp * ; neighbor * remote-as " + std::to_string(n);
    case 6:
        return r + "show feature " + pick(rng, kShowWords);
    case 7:
        return r + "config feature " + pick(rng, kConfigWords);
    case 8:
        return r + "read-write feature " + pick(rng, kFeatures);
    // Draw 9: half of these rules are a bare "read" without a feature, the other half name the
    // feature ping.
    default:
        return r + (rng() % 2 ? "read" : "exec feature ping");
    }
}

// Only the rule lines draw from the generator. Two seeds therefore give the same role names, VLAN
// policies and user assignments with different rules, so a diff of the two texts measures rule
// changes alone. The same seed gives the same text again.
std::string big_config(uint32_t seed)
{
    std::mt19937 rng(seed);
    std::string text = "role feature-group name L2x\n  feature vlan\n  feature spanning-tree\n";
    for (int role = 0; role < kRoles; ++role) {
        text += "role name role" + std::to_string(role) + "\n";
        // Rule ids run downwards from 640 to 10 in steps of ten, so the parser meets them in
        // descending order.
        for (int k = kRulesPerRole; k > 0; --k)
            text += rule_line(rng, k * 10) + "\n";
        // Roles 0, 7, 14 and so on to 994 also get a VLAN scope, whose upper end varies from 10 to
        // 109: role 105 permits VLANs 1-15.
        if (role % 7 == 0)
            text += "  vlan policy deny\n    permit vlan 1-" + std::to_string(10 + role % 100) + "\n";
    }
    // A user's roles lie 37 apart, which keeps the five distinct: user 0 holds roles 0, 37, 74,
    // 111 and 148, and user 1 starts at role 5.
    for (int user = 0; user < kUsers; ++user)
        for (int k = 0; k < kRolesPerUser; ++k)
            text += "username user" + std::to_string(user) + " role role" +
                    std::to_string((user * kRolesPerUser + k * 37) % kRoles) + "\n";
    return text;
}

void LintLargeConfiguration(benchmark::State &state)
{
    const std::string text = big_config(1);
    size_t findings = 0;
    for (auto _ : state) {
        // Parsing is inside the loop and so counts towards the time; generating the text is not.
        const policy::ParseResult parsed = policy::parse_config(text, "big.conf");
        if (!parsed.ok()) {
            state.SkipWithError(parsed.errors[0].format().c_str());
            return;
        }
        findings = policy::lint_config(parsed.config).size();
        benchmark::DoNotOptimize(findings);
    }
    state.counters["findings"] = static_cast<double>(findings);
    state.counters["rules"] = kRoles * kRulesPerRole;
}
BENCHMARK(LintLargeConfiguration)->Unit(benchmark::kMillisecond)->Iterations(3);

// 10,000 commands at the exec level, in configuration mode and in interface and routing
// sub-modes, with varying arguments.
std::vector<policy::Request> big_corpus()
{
    std::mt19937 rng(7);
    std::vector<policy::Request> out;
    policy::TextError err;
    const policy::ModePath exec;
    // The result is dereferenced directly, so each mode text in this function has to be one the
    // parser accepts.
    const policy::ModePath config = *policy::parse_mode_path("config t", err);
    for (int i = 0; i < kCommands; ++i) {
        const std::string n = std::to_string(i % 48 + 1);
        switch (i % 5) {
        case 0:
            out.push_back(policy::command_request(
                exec, std::string("show ") + pick(rng, kShowWords) + " " + pick(rng, kShowWords) + " " + n, {}, {},
                false));
            break;
        case 1:
            out.push_back(policy::command_request(
                *policy::parse_mode_path("config t ; interface ethernet1/" + n, err),
                std::string(pick(rng, kInterfaceWords)) + " " + std::to_string(i), {}, {}, false));
            break;
        case 2:
            out.push_back(policy::command_request(config, std::string(pick(rng, kConfigWords)) + " " + n + " x", {},
                                                  {}, false));
            break;
        case 3:
            out.push_back(policy::command_request(*policy::parse_mode_path("config t ; router bgp 65000", err),
                                                  "neighbor 10.0.0." + n + " remote-as " + std::to_string(i % 1000),
                                                  {}, {}, false));
            break;
        default:
            out.push_back(policy::command_request(exec, "ping 10.0.0." + n, {}, {}, false));
            break;
        }
    }
    return out;
}

void DiffLargeConfigurations(benchmark::State &state)
{
    // A writable array, because mkdtemp replaces the X characters in place with the name it
    // created.
    char dir[] = "/tmp/cli-policy-bench-XXXXXX";
    if (::mkdtemp(dir) == nullptr) {
        state.SkipWithError("cannot create a scratch directory");
        return;
    }
    const std::string old_path = std::string(dir) + "/old.conf", new_path = std::string(dir) + "/new.conf";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the loop opens it by path.
    std::ofstream(old_path) << big_config(1);
    std::ofstream(new_path) << big_config(2);
    const std::vector<policy::Request> requests = big_corpus();
    size_t changed = 0;
    for (auto _ : state) {
        // Declared inside the loop, so each pass parses and compiles both files afresh and that
        // work is timed with the diff.
        policy::PolicySource a, b;
        if (!policy::open_policy_source(old_path, a) || !policy::open_policy_source(new_path, b)) {
            state.SkipWithError("cannot compile the configurations");
            // Leaves the loop instead of returning, so that the scratch directory is still removed
            // below.
            break;
        }
        const policy::PolicyDiff diff = policy::diff_policies(a, b, requests);
        if (diff.failed) {
            state.SkipWithError("a session could not be set up");
            break;
        }
        changed = diff.changed;
    }
    state.counters["changed"] = static_cast<double>(changed);
    // Each command is decided for each user on both sides: 2 x 10,000 x 100 = 2,000,000 checks.
    state.counters["checks"] = 2.0 * kCommands * kUsers;
    std::system(("rm -rf '" + std::string(dir) + "'").c_str());
}
// A fixed single pass keeps the library from repeating a run that already makes two million
// checks.
BENCHMARK(DiffLargeConfigurations)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
