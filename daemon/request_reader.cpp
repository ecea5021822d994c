// Request frames (see request_reader.hpp and role_daemon_protocol.hpp).
#include "request_reader.hpp"

namespace cli::roled {
namespace {

constexpr size_t kMinLength = kHeaderBytes - kLengthBytes;  // version and kind
constexpr size_t kMaxLength = kMinLength + kMaxUserName;

bool known_kind(uint16_t kind) noexcept
{
    return kind == static_cast<uint16_t>(Kind::kRoleList) || kind == static_cast<uint16_t>(Kind::kFeatureGroups) ||
           kind == static_cast<uint16_t>(Kind::kUserRoles);
}

ReadResult refused(ReadState state, Status status, size_t consumed = 0) noexcept
{
    ReadResult r;
    r.state = state;
    r.status = status;
    r.consumed = consumed;
    return r;
}

}  // namespace

ReadResult read_request(const uint8_t *data, size_t size) noexcept
{
    if (size < kLengthBytes)
        return {};
    const uint32_t length = get_u32(data);
    // The length is judged as soon as it is known, so an oversized frame is refused before
    // the daemon waits for (or buffers) any of its body.
    if (length < kMinLength || length > kMaxLength)
        return refused(ReadState::kFatal, Status::kMalformed);
    if (size >= kLengthBytes + 2 && get_u16(data + 4) != kVersion)
        return refused(ReadState::kFatal, Status::kBadVersion);
    const size_t frame = kLengthBytes + length;
    if (size < frame)
        return {};

    const uint16_t kind = get_u16(data + 6);
    const size_t argument = length - kMinLength;
    if (!known_kind(kind))
        return refused(ReadState::kAnswer, Status::kUnknownKind, frame);
    const char *name = reinterpret_cast<const char *>(data + kHeaderBytes);
    const bool wants_name = kind == static_cast<uint16_t>(Kind::kUserRoles);
    if (wants_name ? !valid_name(name, argument) : argument != 0)
        return refused(ReadState::kFatal, Status::kMalformed);

    ReadResult r;
    r.state = ReadState::kComplete;
    r.consumed = frame;
    r.request.kind = static_cast<Kind>(kind);
    if (wants_name)
        r.request.user = std::string_view(name, argument);
    return r;
}

}  // namespace cli::roled
