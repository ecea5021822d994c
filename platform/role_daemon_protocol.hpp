// The framed protocol between the role daemon (cli-roled) and its client, over a Unix
// stream socket. Every integer is big-endian (network byte order).
//
// Request (client to daemon), at most kMaxRequestFrame bytes:
//   u32 length   bytes that follow: 4 + the argument's length
//   u16 version  kVersion
//   u16 kind     Kind
//   argument     kind kUserRoles: the user name, 1..kMaxUserName bytes, no NUL and no
//                control character; the other kinds: none
//
// Answer (daemon to client), at most kMaxAnswerFrame bytes:
//   u32 length   bytes that follow: 4 + the payload's length
//   u16 version  kVersion
//   u16 status   Status
//   payload      status kOk, kinds kRoleList and kFeatureGroups: the stored message bytes
//                (none: the store holds no such message);
//                status kOk, kind kUserRoles: u8 count (at most USH_MAX_ROLES), then per
//                role u8 length (1..USH_ROLE_NAME_SIZE - 1) and the name's bytes;
//                any other status: none
//
// A connection carries requests one after the other, each answered before the next is read.
// After an answer with status kBadVersion or kMalformed the daemon closes the connection,
// since the frame boundaries can no longer be trusted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "cli_system/state.h"

namespace cli::roled {

inline constexpr uint16_t kVersion = 1;

enum class Kind : uint16_t {
    kRoleList = 1,       // the role-list message (request 0x2003)
    kFeatureGroups = 2,  // the feature-group message (request 0x2004)
    kUserRoles = 3,      // the role names of one user
};

enum class Status : uint16_t {
    kOk = 0,
    kBadVersion = 1,   // a version this daemon does not speak; connection closed
    kUnknownKind = 2,  // a well-formed request of a kind this daemon does not know
    kMalformed = 3,    // a length out of bounds or a bad argument; connection closed
    kRefused = 4,      // the peer may not ask for that user's roles
    kNoUserTable = 5,  // the store holds no user table
    kFailed = 6,       // the daemon could not answer (out of memory)
};

inline constexpr size_t kLengthBytes = 4;
inline constexpr size_t kHeaderBytes = 8;  // length, version and kind or status
inline constexpr size_t kMaxUserName = 255;
inline constexpr size_t kMaxRequestFrame = kHeaderBytes + kMaxUserName;
inline constexpr size_t kMaxMessageBytes = 64u << 20;  // the store reader's limit per file
inline constexpr size_t kMaxAnswerFrame = kHeaderBytes + kMaxMessageBytes;
inline constexpr size_t kMaxRolesPayload = 1 + USH_MAX_ROLES * USH_ROLE_NAME_SIZE;

// The client's deadlines: connecting, and the whole answer from the request on.
inline constexpr int kClientConnectMs = 2000;
inline constexpr int kClientAnswerMs = 3000;

inline constexpr void put_u16(uint8_t *p, uint16_t v) noexcept
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
inline constexpr void put_u32(uint8_t *p, uint32_t v) noexcept
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}
inline constexpr uint16_t get_u16(const uint8_t *p) noexcept
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline constexpr uint32_t get_u32(const uint8_t *p) noexcept
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// Writes a frame header: the length of what follows it (4 + body bytes), the version and
// the kind or status word.
inline constexpr void put_header(uint8_t *p, size_t body_bytes, uint16_t word) noexcept
{
    put_u32(p, static_cast<uint32_t>(kHeaderBytes - kLengthBytes + body_bytes));
    put_u16(p + 4, kVersion);
    put_u16(p + 6, word);
}

// A user or role name as the protocol carries it: 1..kMaxUserName bytes, none a control
// character.
inline constexpr bool valid_name(const char *name, size_t size) noexcept
{
    if (size == 0 || size > kMaxUserName)
        return false;
    for (size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

// Writes a request frame into out (kMaxRequestFrame bytes); returns its length, or 0 when
// the name is not valid for kUserRoles.
inline size_t write_request(Kind kind, std::string_view user, uint8_t *out) noexcept
{
    const bool wants_name = kind == Kind::kUserRoles;
    if (wants_name && !valid_name(user.data(), user.size()))
        return 0;
    const size_t argument = wants_name ? user.size() : 0;
    put_header(out, argument, static_cast<uint16_t>(kind));
    if (argument != 0)
        std::memcpy(out + kHeaderBytes, user.data(), argument);
    return kHeaderBytes + argument;
}

}  // namespace cli::roled
