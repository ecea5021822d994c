// Result codes of the command checks and the reason texts written for them.
#pragma once

#include <cstdint>

#include "cli_system/catalogue.h"
#include "cli_system/decision.h"
#include "cli_system/static_role.h"

namespace cli {

// Static-role mask groups read by the decision.
inline constexpr uint32_t kCliTypeMask = CLI_SR_CLI_TYPE;  // CLI types
inline constexpr uint32_t kLow24Mask = CLI_SR_CMD_LOW;     // what the static shortcut compares
inline constexpr uint32_t kConfigSessionBit = CLI_SR_CONFIG_SESSION;
// role_platform_info_bitmask bits of the Fibre Channel platforms.
inline constexpr uint32_t kPlatformFcMask = COMP_FC_PLATFORM_MASK;

// The reason text of a refusal; null for a permit or an unknown code.
constexpr const char *reason_text(int code) noexcept
{
    switch (code) {
    case CLI_PERM_INVALID: return "Invalid command";
    case CLI_PERM_DENY: return "Permission denied for the role";
    case CLI_PERM_VSAN: return "VSAN permission denied";
    case CLI_PERM_VLAN: return "VLAN permission denied";
    case CLI_PERM_INTF: return "Interface permission denied";
    case CLI_PERM_VRF: return "VRF permission denied";
    default: return nullptr;
    }
}

// Writes the reason for code into the caller's 256-byte buffer, bounded and terminated;
// writes nothing for a permit or a null buffer.
void write_reason(char *err_str, int code) noexcept;

}  // namespace cli
