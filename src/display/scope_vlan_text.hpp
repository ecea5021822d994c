// The text of the VLANs set in a 512-byte VLAN mask: runs "1-10,20,30-31".
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/util.hpp"

namespace cli {

// Writes the runs of consecutive set VLANs, ascending, as "%d" or "%d-%d" separated by
// ",", into buf (size bytes, NUL-terminated, cut when it does not fit). An empty mask gives
// the empty text. Returns the length written.
CLI_INTERNAL_EXPORT size_t vlan_mask_text(const uint8_t (&mask)[512], char *buf, size_t size) noexcept;

}  // namespace cli
