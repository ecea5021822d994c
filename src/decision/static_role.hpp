// The static-role stage of a permission check: the alternative role bits of a command, the
// static-role shortcut and the terminal deny. check_state_dep_static_role, the mode check
// that runs before them, is exported (cli_system/static_role.h).
#pragma once

#include <cstdint>

#include "cli_system/match.h"
#include "cli_system/static_role.h"
#include "common/util.hpp"

namespace cli {

// Results of the static-role shortcut and the terminal deny.
inline constexpr int kStaticRolePermit = 1;  // granted / let the rules decide
inline constexpr int kStaticRoleNotGranted = 2;
inline constexpr int kStaticRoleDeny = 4;

// True when mask holds every bit of bits: how a predefined role's mask is recognised in a
// user's static-role mask.
inline constexpr bool holds_all(uint32_t mask, uint32_t bits) noexcept
{
    return (mask & bits) == bits;
}

// The default VDC, and the number of the VDC this process runs in, as both the static-role
// shortcut and the switch-to roles read it: SYSMGR_VDC_ID read as a decimal number the way
// CURR_PRIV_LEVEL is (leading digits; a text that is no number gives 0), taken as an
// unsigned 16-bit value; the default VDC when the variable is unset. A value withheld from
// a set-id process counts as no VDC (0), never as the default one.
inline constexpr uint16_t kDefaultVdc = 1;
uint16_t current_vdc() noexcept;

// The command's mask with the alternative role bits of the request kind removed: kind 1
// (command execution) and kind 2 (online help) choose between the pairs of alternatives;
// any other kind only drops 0x4 where 0x2 is present. Bits above 0x3FF are never touched.
inline uint32_t filter_cmd_static_role(uint32_t c, uint32_t kind) noexcept
{
    const bool exec = kind == CLI_CMD_TYPE_EXEC;
    const bool help = kind == CLI_CMD_TYPE_HELP;
    auto has = [&c](uint32_t bits) { return holds_all(c, bits); };

    if (has(0x4u | 0x2u))
        c &= ~0x4u;
    if (has(0x1u | 0x2u)) {
        if (exec)
            c &= ~0x2u;
        else if (help)
            c &= ~0x1u;
    }
    if (has(0x10u | 0x20u)) {
        if (exec)
            c &= ~0x20u;
        else if (help)
            c &= ~0x10u;
    }
    if ((c & 0x40u) != 0 && (c & (0x10u | 0x20u)) != 0) {
        if (exec)
            c &= ~0xB0u;
        else if (help)
            c &= ~0x40u;
    }
    if (has(0x100u | 0x200u)) {
        if (exec)
            c &= ~0x100u;
        else if (help)
            c &= ~0x200u;
    }
    return c;
}

// 1 when the user's static roles grant the command (cmd_mask already reduced to its low 24
// bits), 2 when they do not, 4 when an operator asks for a running or startup configuration
// display. Reads SYSMGR_VDC_ID for global commands: they are granted only in VDC 1.
CLI_INTERNAL_EXPORT int check_static_role_permit(uint32_t cmd_mask, uint32_t kind,
                                                 const char *cmd_str) noexcept;

// 4 for an admin-only command of a user who is neither network-admin nor vdc-admin, and
// for a global command of a user who is neither network-admin nor network-operator (unless
// the platform word has bit value 4); otherwise 1: let the rules decide.
CLI_INTERNAL_EXPORT int check_static_role_terminal_deny(uint32_t cmd_mask, uint32_t kind) noexcept;

}  // namespace cli
