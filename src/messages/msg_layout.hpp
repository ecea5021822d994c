// Byte layout of the role-list, feature-group and locale messages: record sizes and field
// offsets, in one place for the writers, the readers and the tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cli_system/messages.h"
#include "role/role_records.hpp"

namespace cli::msg {

// ---- role record header ----
inline constexpr uint32_t kRoleHeaderSize = ROLE_ENTRY_MSG_SIZE;
inline constexpr size_t kRoleIdOff = 0;
inline constexpr size_t kRoleNameOff = 4;
inline constexpr size_t kRoleNameField = ROLE_NAME_SIZE;  // 33
using cli::kRoleNameMax;  // 31
inline constexpr size_t kRoleDescrOff = 37;
inline constexpr size_t kRoleDescrField = ROLE_DESCR_SIZE;  // 129
using cli::kRoleDescrMax;  // 127
inline constexpr size_t kRoleAttrTypeOff = 168;
inline constexpr size_t kRoleRuleCountOff = 172;

// ---- scope block (fixed part) ----
inline constexpr uint32_t kAttrBlockSize = ATTR_TABLE_MSG_SIZE;
inline constexpr size_t kAttrTypeOff = 0;
inline constexpr size_t kAttrVsanOff = 4;
inline constexpr size_t kAttrVlanLenOff = 520;
inline constexpr size_t kAttrVlanMaskOff = 524;
inline constexpr size_t kAttrIntfPolicyOff = 1036;
inline constexpr size_t kAttrIntfCountOff = 1040;
inline constexpr size_t kAttrVrfPolicyOff = 1044;
inline constexpr size_t kAttrVrfCountOff = 1048;

// ---- interface record ----
inline constexpr uint32_t kIntfHeaderSize = INTF_ENTRY_MSG_SIZE;
inline constexpr uint32_t kIntfPairSize = 8;

// ---- VRF slot ----
inline constexpr uint32_t kVrfSlotSize = VRF_ENTRY_MSG_SIZE;
inline constexpr size_t kVrfNameOff = 4;
inline constexpr size_t kVrfNameField = ROLE_VRF_NAME_SIZE;  // 36
inline constexpr size_t kVrfNameMax = 32;                    // bytes of a name that travel

// ---- rule record ----
inline constexpr uint32_t kRuleRecordSize = RULE_ENTRY_MSG_SIZE;
inline constexpr size_t kRuleIdOff = 0;
inline constexpr size_t kRulePermOff = 4;
inline constexpr size_t kRuleTypeOff = 8;
inline constexpr size_t kRuleEntityOff = 12;
inline constexpr size_t kRuleTextOff = 16;
inline constexpr size_t kRuleTextField = ROLE_RULE_STR_SIZE;  // 129

// ---- feature-group record ----
inline constexpr uint32_t kGroupHeaderSize = COMP_GROUP_ENTRY_MSG_SIZE;
inline constexpr size_t kGroupLastOff = 0;
inline constexpr size_t kGroupNameOff = 4;
inline constexpr size_t kGroupNameField = 33;
inline constexpr size_t kGroupNameMax = 32;
inline constexpr size_t kGroupCountOff = 40;
inline constexpr uint32_t kGroupFeatureSize = 33;

// ---- locale record ----
inline constexpr uint32_t kLocaleRecordSize = LOCALE_ENTRY_MSG_SIZE;
inline constexpr size_t kLocaleNameMax = 63;

// Capacity rules of the records the readers make: the smallest multiple of 32 (range
// pairs) or 16 (VRF entries) above n.
constexpr uint64_t intf_capacity_for(uint64_t n) noexcept { return (n / 32 + 1) * 32; }
constexpr uint64_t vrf_capacity_for(uint64_t n) noexcept { return (n / 16 + 1) * 16; }

static_assert(kRuleTextOff + kRuleTextField + 3 == kRuleRecordSize);
static_assert(kRoleDescrOff + kRoleDescrField + 2 == kRoleAttrTypeOff);
static_assert(kAttrVrfCountOff + 4 == kAttrBlockSize);
static_assert(kAttrVlanMaskOff + ROLE_VLAN_MASK_SIZE == kAttrIntfPolicyOff);
static_assert(kAttrVsanOff + sizeof(vsan_bitset_t) == kAttrVlanLenOff);
static_assert(kVrfNameOff + kVrfNameField == kVrfSlotSize);
static_assert(sizeof(role_vrf_entry_t) == kVrfSlotSize, "a VRF entry travels as it is held");
static_assert(sizeof(role_intf_range_t) == kIntfPairSize);

}  // namespace cli::msg
