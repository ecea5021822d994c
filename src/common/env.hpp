// Environment variables that carry the caller's standing: the inherited privilege level, the
// roles passed on to a shell in another VDC, the VDC number. A set-user-id or set-group-id
// process must not take them from its caller, so they are read with secure_getenv, which
// answers null there; an ordinary process reads them as they are.
#pragma once

#include <cstdlib>

namespace cli {

inline const char *trusted_env(const char *name) noexcept { return ::secure_getenv(name); }

// True when the variable is set but withheld from this (set-id) process.
inline bool env_withheld(const char *name) noexcept
{
    return trusted_env(name) == nullptr && std::getenv(name) != nullptr;
}

}  // namespace cli
