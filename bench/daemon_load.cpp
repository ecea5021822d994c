// Load on the role daemon: many session set-ups (ush_init_user_role_info, which asks the
// daemon for the user's role names, the role list and the feature groups) from concurrent
// client processes over the socket. Prints the throughput, the latency percentiles of one
// set-up and the daemon's resident memory before, after a warm-up and after the run.
//
//   cli_daemon_load [--sessions N] [--clients C]     (defaults 10000 and 64)
//
// The program makes its own store (50 roles of ten rules, two feature groups, 1,000 users)
// in a scratch directory and starts its own cli-roled there; it stops it at the end.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli_system.h"
#include "store_files.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kRoles = 50;
constexpr int kUsers = 1000;

std::string role_list_message()
{
    role_list_t list;
    init_role_list(&list);
    for (int r = 0; r < kRoles; ++r) {
        const std::string name = "role-" + std::to_string(r);
        role_entry_t *role = get_new_role_entry(static_cast<uint32_t>(10001 + r), name.c_str(), "load role", nullptr);
        for (uint32_t i = 1; i <= 10; ++i) {
            const std::string text = "show item" + std::to_string(i) + " *";
            insert_role_rule_entry(role, get_new_rule_entry(i, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_COMMAND,
                                                            ROLE_RULE_ENTITY_COMMAND, text.c_str()));
        }
        insert_role_entry(role, &list);
    }
    uint8_t *buf = nullptr;
    uint32_t size = 0;
    convert_role_list_to_msg(&list, &buf, &size);
    std::string out(reinterpret_cast<const char *>(buf), size);
    std::free(buf);
    cleanup_role_list(&list);
    return out;
}

std::string groups_message()
{
    comp_group_list_t list;
    init_comp_group_list(&list);
    add_comp_group_entry(&list, "L2");
    add_comp_to_comp_group_entry(&list, "L2", "vlan");
    add_comp_to_comp_group_entry(&list, "L2", "interface");
    add_comp_group_entry(&list, "monitoring");
    add_comp_to_comp_group_entry(&list, "monitoring", "snmp");
    uint8_t *buf = nullptr;
    uint32_t size = 0;
    convert_comp_group_list_to_msg(&list, &buf, &size);
    std::string out(reinterpret_cast<const char *>(buf), size);
    std::free(buf);
    cleanup_comp_group_list(&list);
    return out;
}

// Five roles a user, spread over the 50.
std::string users_table()
{
    std::string out;
    for (int u = 0; u < kUsers; ++u) {
        out += "loaduser" + std::to_string(u);
        for (int k = 0; k < 5; ++k)
            out += " role-" + std::to_string((u + k * 7) % kRoles);
        out += "\n";
    }
    return out;
}

long rss_kib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// User plus system CPU time of the process, in seconds.
double cpu_seconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');  // the name may hold blanks
    if (close == std::string::npos)
        return 0;
    std::vector<std::string> fields;
    std::string field;
    for (char c : text.substr(close + 2)) {
        if (c == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    // After the name: state is field 3 of the file, utime 14 and stime 15.
    if (fields.size() < 13)
        return 0;
    return (std::stod(fields[11]) + std::stod(fields[12])) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// One client process: count set-ups as a user of its own; the microseconds of each set-up
// go to fd. Exit status 1 when a set-up failed.
[[noreturn]] void client(int index, int count, int fd)
{
    const std::string user = "loaduser" + std::to_string(index % kUsers);
    std::vector<uint32_t> micros;
    micros.reserve(static_cast<size_t>(count));
    std::vector<char> name(user.begin(), user.end());
    name.push_back('\0');
    g_cli_role_username = name.data();
    bool failed = false;
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        ush_init_user_role_info(0, name.data());
        micros.push_back(static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count()));
        failed = failed || g_cli_role_security_mode == 0 || user_role_list.count != 6;  // five and the default
    }
    const char *p = reinterpret_cast<const char *>(micros.data());
    size_t left = micros.size() * sizeof(uint32_t);
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n <= 0)
            break;
        p += n;
        left -= static_cast<size_t>(n);
    }
    ::_exit(failed ? 1 : 0);
}

struct Run {
    double seconds = 0;
    std::vector<uint32_t> micros;
    bool ok = true;
};

// sessions set-ups spread over clients processes, all started together.
Run load(int sessions, int clients, const std::string &scratch)
{
    Run run;
    std::vector<pid_t> pids;
    std::vector<std::string> outputs;
    const auto start = Clock::now();
    for (int c = 0; c < clients; ++c) {
        const int count = sessions / clients + (c < sessions % clients ? 1 : 0);
        outputs.push_back(scratch + "/lat" + std::to_string(c));
        // A fresh file of this program's own in its scratch directory: one left by an earlier
        // run is removed, and nothing already standing there is followed or reused.
        ::unlink(outputs.back().c_str());
        const int fd = ::open(outputs.back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0)
            client(c, count, fd);
        ::close(fd);
        if (pid < 0) {  // never waited for nor signalled: -1 would mean every child
            run.ok = false;
            continue;
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        run.ok = run.ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (const std::string &path : outputs) {
        std::ifstream in(path, std::ios::binary);
        uint32_t v;
        while (in.read(reinterpret_cast<char *>(&v), sizeof v))
            run.micros.push_back(v);
    }
    return run;
}

double percentile(std::vector<uint32_t> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))] / 1000.0;
}

}  // namespace

int main(int argc, char **argv)
{
    int sessions = 10000, clients = 64;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--sessions") == 0)
            sessions = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--clients") == 0)
            clients = std::max(1, std::atoi(argv[i + 1]));
    }
    char tmpl[] = "/tmp/cli_daemon_load_XXXXXX";
    if (::mkdtemp(tmpl) == nullptr)
        return 2;
    const std::string scratch = tmpl;
    const std::string store = scratch + "/store", socket = scratch + "/roled.sock";
    const std::string roles = role_list_message(), groups = groups_message(), users = users_table();
    std::string error;
    if (!policy::write_store_files(store, {{"roles.msg", roles}, {"groups.msg", groups}, {"users", users}}, {},
                                   error)) {
        std::fprintf(stderr, "cli_daemon_load: %s\n", error.c_str());
        std::filesystem::remove_all(scratch);
        return 2;
    }

    std::fflush(nullptr);
    const pid_t daemon = ::fork();
    if (daemon == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        ::execl(CLI_ROLED_BIN, CLI_ROLED_BIN, "--store", store.c_str(), "--socket", socket.c_str(), "--log-level",
                "warning", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    if (daemon < 0) {  // no daemon to signal: kill() of -1 would signal every process
        std::filesystem::remove_all(scratch);
        return 2;
    }
    for (int i = 0; i < 500 && !std::filesystem::exists(socket); ++i)
        std::this_thread::sleep_for(10ms);
    ::setenv(CLI_ROLE_DAEMON_ENV, socket.c_str(), 1);

    const long rss_start = rss_kib(daemon);
    const Run warm = load(clients * 10, clients, scratch);
    const long rss_warm = rss_kib(daemon);
    const double cpu_before = cpu_seconds(daemon);
    const Run run = load(sessions, clients, scratch);
    const double cpu = cpu_seconds(daemon) - cpu_before;
    const long rss_end = rss_kib(daemon);

    ::kill(daemon, SIGTERM);
    ::waitpid(daemon, nullptr, 0);
    std::filesystem::remove_all(scratch);

    std::printf("role daemon load: %d session set-ups from %d concurrent clients (3 requests each; role list of\n"
                "  %d roles, %zu bytes; %d users)\n",
                sessions, clients, kRoles, roles.size(), kUsers);
    std::printf("  throughput     %.0f set-ups/s (%.0f requests/s), %.2f s in all\n", sessions / run.seconds,
                3 * sessions / run.seconds, run.seconds);
    std::printf("  latency        p50 %.2f ms, p99 %.2f ms, max %.2f ms (one whole set-up)\n",
                percentile(run.micros, 0.50), percentile(run.micros, 0.99), percentile(run.micros, 1.0));
    std::printf("  daemon CPU     %.2f s, %.1f us a request\n", cpu, cpu * 1e6 / (3.0 * sessions));
    std::printf("  daemon RSS     %ld KiB at start, %ld KiB after %d warm-up set-ups, %ld KiB after the run\n",
                rss_start, rss_warm, clients * 10, rss_end);
    const bool ok = warm.ok && run.ok && run.micros.size() == static_cast<size_t>(sessions);
    if (!ok)
        std::printf("  FAILED: a set-up did not get its roles\n");
    return ok ? 0 : 1;
}
