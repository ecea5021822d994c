// cli-roled: the role daemon. Loads and verifies the role store, then serves it on a Unix
// socket until stopped.
#include <csignal>
#include <cstdio>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "listener.hpp"
#include "log.hpp"
#include "options.hpp"
#include "served_store.hpp"
#include "server.hpp"

using namespace cli::roled;

namespace {

constexpr size_t kSpareFds = 16;  // listener, epoll, signalfd, store files, standard streams

// Raises the open-file limit as far as allowed and keeps max_clients within it.
void fit_file_limit(Limits &limits)
{
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0)
        return;
    if (lim.rlim_cur < lim.rlim_max) {
        lim.rlim_cur = lim.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &lim);
        ::getrlimit(RLIMIT_NOFILE, &lim);
    }
    if (lim.rlim_cur != RLIM_INFINITY && limits.max_clients + kSpareFds > lim.rlim_cur) {
        limits.max_clients = lim.rlim_cur > kSpareFds ? lim.rlim_cur - kSpareFds : 1;
        log(Level::kWarning, "open-file limit %llu: serving at most %zu clients at once",
            static_cast<unsigned long long>(lim.rlim_cur), limits.max_clients);
    }
}

// Removes the socket file at exit when it is still the one this daemon made.
class SocketFile {
public:
    SocketFile(const std::string &path) : path_(path)
    {
        struct stat st;
        if (!path_.empty() && ::lstat(path_.c_str(), &st) == 0) {
            ino_ = st.st_ino;
            dev_ = st.st_dev;
        }
    }
    ~SocketFile()
    {
        struct stat st;
        if (ino_ != 0 && ::lstat(path_.c_str(), &st) == 0 && st.st_ino == ino_ && st.st_dev == dev_)
            ::unlink(path_.c_str());
    }

private:
    std::string path_;
    ino_t ino_ = 0;
    dev_t dev_ = 0;
};

int run(const Options &options)
{
    Limits limits = options.limits;
    fit_file_limit(limits);
    std::string error;
    std::shared_ptr<const ServedStore> store = ServedStore::load(options.store, 1, error);
    if (store == nullptr) {
        log(Level::kError, "cannot serve %s: %s", options.store.c_str(), error.c_str());
        return 1;
    }
    const int fd = open_listener(options.socket, error);
    if (fd < 0) {
        log(Level::kError, "%s", error.c_str());
        return 1;
    }
    SocketFile file(listener_inherited() ? std::string() : options.socket);
    log(Level::kInfo, "serving %s on %s: %zu users, role list %zu bytes, feature groups %zu bytes",
        options.store.c_str(), listener_inherited() ? "the inherited socket" : options.socket.c_str(),
        store->user_count(), store->role_list().size(), store->feature_groups().size());
    const int status = serve(fd, options.store, limits, std::move(store));
    ::close(fd);
    return status;
}

}  // namespace

int main(int argc, char **argv)
{
    Options options;
    std::string error;
    if (!parse_options(argc, argv, options, error)) {
        std::fprintf(stderr, "cli-roled: %s\n\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    set_log_level(options.log_level);
    // What the library's message readers print about a bad store belongs in the log.
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    std::signal(SIGPIPE, SIG_IGN);
    try {
        return run(options);
    } catch (const std::exception &e) {
        log(Level::kError, "%s", e.what());
        return 1;
    }
}
