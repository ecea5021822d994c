// Reads one request frame from the bytes a connection has received so far. Pure: it looks
// only at the bytes it is given, so a connection calls it again after every read, and the
// result never depends on how the bytes arrived.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "role_daemon_protocol.hpp"

namespace cli::roled {

struct Request {
    Kind kind = Kind::kRoleList;
    std::string_view user;  // kUserRoles: the name, a view into the bytes given
};

enum class ReadState {
    kNeedMore,  // no whole frame yet, and nothing wrong so far
    kComplete,  // a whole, valid frame of `consumed` bytes: `request` holds it
    kAnswer,    // a whole frame that is refused with `status`; the connection stays usable
    kFatal,     // refused with `status` (bad version, bad length); the connection closes
};

struct ReadResult {
    ReadState state = ReadState::kNeedMore;
    Status status = Status::kOk;
    size_t consumed = 0;  // bytes of the frame, for kComplete and kAnswer
    Request request;
};

// Looks at the first bytes of a connection's input (any number of them; only the first
// kMaxRequestFrame can ever matter). Never reads outside [data, data + size).
ReadResult read_request(const uint8_t *data, size_t size) noexcept;

}  // namespace cli::roled
