// The build option that turns every shortcut of the matcher off: -DCLI_NO_SHORTCUTS=ON
// (CMake) defines CLI_NO_SHORTCUTS, and then every early refusal decides nothing, every
// memo finds nothing, and no rule evaluation shares a cut of the command: each match cuts,
// matches and stores as a traced check does. The answers must not change; the suite and the
// check fuzzer run on that reference road to show it.
#pragma once

namespace cli {

#if defined(CLI_NO_SHORTCUTS)
inline constexpr bool kShortcuts = false;
#else
inline constexpr bool kShortcuts = true;
#endif

}  // namespace cli
