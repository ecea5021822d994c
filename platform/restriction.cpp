// The user VSAN and VLAN restriction queries: a set or mask restricts the user exactly when
// it does not hold every VSAN or VLAN.
#include <cstring>

#include "cli_system/platform.h"

namespace {
constexpr uint32_t kVlanMaskBytes = 512;  // VLANs 0..4095, one bit each
}

extern "C" {

int ush_is_user_vsan_restricted(const void *vsan_set)
{
    if (vsan_set == nullptr)
        return 0;
    return vsan_bitset_is_full(static_cast<const vsan_bitset_t *>(vsan_set)) ? 0 : 1;
}

int ush_is_user_vlan_restricted(const void *vlan_record)
{
    if (vlan_record == nullptr)
        return 0;
    const unsigned char *record = static_cast<const unsigned char *>(vlan_record);
    uint32_t length;
    std::memcpy(&length, record, sizeof length);
    // A mask shorter than the VLAN space leaves VLANs out; never read more than 512 bytes.
    if (length < kVlanMaskBytes)
        return 1;
    const unsigned char *mask = record + sizeof length;
    for (uint32_t i = 0; i < kVlanMaskBytes; ++i)
        if (mask[i] != 0xFF)
            return 1;
    return 0;
}

}  // extern "C"
