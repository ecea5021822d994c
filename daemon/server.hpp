// The daemon's event loop: one thread, one epoll set over the listening socket, a signalfd
// (SIGHUP reloads, SIGTERM and SIGINT stop) and every connection.
//
// A connection reads one request, is answered, and may then send the next. Each phase
// (receiving a whole request, writing the whole answer) must end within the deadline, or
// the connection is closed: a client that connects and sends nothing, or stops reading,
// holds one slot for at most that long and never delays another client, since no read or
// write ever blocks. Connections beyond max_clients wait in the listen backlog; a peer
// other than root holding max_per_user connections has its next one closed at once.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "served_store.hpp"

namespace cli::roled {

struct Limits {
    int deadline_ms = 2000;
    size_t max_clients = 1024;
    size_t max_per_user = 64;
};

// Serves store on listen_fd until SIGTERM or SIGINT; reloads from store_dir on SIGHUP.
// The signals are blocked in the calling thread. Returns the process's exit status.
int serve(int listen_fd, const std::string &store_dir, const Limits &limits,
          std::shared_ptr<const ServedStore> store);

}  // namespace cli::roled
