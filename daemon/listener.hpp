// The daemon's listening socket: one handed over by systemd's socket activation, or one
// made at the given path.
#pragma once

#include <string>

namespace cli::roled {

// A listening Unix stream socket, non-blocking and close-on-exec, or -1 with a reason in
// error. With socket activation (LISTEN_PID is this process and LISTEN_FDS is 1) the
// inherited socket is used and path may be empty. Otherwise the socket is made at path with
// mode 0666 (who may ask what is decided by the peer's credentials, not by the file mode):
// a stale socket left by a daemon that died is replaced; a path held by a live daemon, or by
// anything that is not a socket, or by a socket of another owner, is refused.
int open_listener(const std::string &path, std::string &error);

// True when the socket at fd came from socket activation (the unit owns its file).
bool listener_inherited() noexcept;

}  // namespace cli::roled
