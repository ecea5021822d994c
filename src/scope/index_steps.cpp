// The stepping rules of interface indexes, one per family of interface types, and the table
// that assigns them to type codes.
#include "scope/index_steps.hpp"

#include <array>

#include "cli_system/platform.h"

namespace cli {

namespace {

// One field moved by one within [low, high]; a field at its bound stays. The comparison is
// made on signed 64-bit values, so signed fields (VSAN) and a signed bound (the highest
// sub-interface) compare as numbers.
template <typename T>
T step_field(T value, IndexStep step, int64_t low, int64_t high) noexcept
{
    const int64_t v = static_cast<int64_t>(value);
    if (step == IndexStep::next && v < high)
        return static_cast<T>(value + 1);
    if (step == IndexStep::prev && v > low)
        return static_cast<T>(value - 1);
    return value;
}

// A port with sub-interfaces: a sub-interface moves among the port's sub-interfaces
// (1 .. sub_high), a port (sub-interface 0) among the ports (0 .. port_high).
void step_port_or_sub(uint16_t &port, uint16_t &sub, IndexStep step, int64_t port_high,
                      int64_t sub_high) noexcept
{
    if (sub != 0)
        sub = step_field(sub, step, 1, sub_high);
    else
        port = step_field(port, step, 0, port_high);
}

constexpr int64_t kPortHigh = 511;

// Types 1, 2, 26: slot, port, sub-interface.
template <int (*Read)(uint32_t, uint8_t *, uint16_t *, uint16_t *),
          int (*Build)(uint32_t *, uint8_t, uint16_t, uint16_t)>
uint32_t step_physical(uint32_t index, IndexStep step) noexcept
{
    uint8_t slot = 0;
    uint16_t port = 0, sub = 0;
    if (Read(index, &slot, &port, &sub) != 0)
        return 0;
    step_port_or_sub(port, sub, step, kPortHigh, g_if_index_sub_intf_max);
    uint32_t out = 0;
    (void)Build(&out, slot, port, sub);
    return out;
}

// Type 31: satellite, slot, port, sub-interface.
uint32_t step_satellite(uint32_t index, IndexStep step) noexcept
{
    uint8_t fex = 0, slot = 0;
    uint16_t port = 0, sub = 0;
    if (if_index_sat_get_fields(index, &fex, &slot, &port, &sub) != 0)
        return 0;
    step_port_or_sub(port, sub, step, kPortHigh, g_if_index_sub_intf_max);
    uint32_t out = 0;
    (void)if_index_sat_phy_eth_port_init(&out, fex, slot, port, sub);
    return out;
}

// Types 5, 11, 12, 13, 18, 33: slot, port.
template <int (*Read)(uint32_t, uint8_t *, uint16_t *), int (*Build)(uint32_t *, uint8_t, uint16_t)>
uint32_t step_slot_port(uint32_t index, IndexStep step) noexcept
{
    uint8_t slot = 0;
    uint16_t port = 0;
    if (Read(index, &slot, &port) != 0)
        return 0;
    port = step_field(port, step, 0, kPortHigh);
    uint32_t out = 0;
    (void)Build(&out, slot, port);
    return out;
}

// Type 4: a SAN port channel moves within its second field (1 .. 3) when that is set,
// otherwise by its number (0 .. 4095); the third field stays.
uint32_t step_san_port_channel(uint32_t index, IndexStep step) noexcept
{
    uint16_t number = 0, third = 0;
    uint8_t second = 0;
    if (if_index_port_channel_get_fields(index, &number, &second, &third) != 0)
        return 0;
    if (second != 0)
        second = step_field(second, step, 1, 3);
    else
        number = step_field(number, step, 0, 4095);
    uint32_t out = 0;
    (void)if_index_port_channel_init_internal(&out, number, second, third);
    return out;
}

// Type 8: the VSAN moves (0 .. 4095); slot and port stay.
uint32_t step_vsan(uint32_t index, IndexStep step) noexcept
{
    uint8_t slot = 0;
    uint16_t port = 0;
    int32_t vsan = 0;
    if (if_index_vsan_get_fields(index, &slot, &port, &vsan) != 0)
        return 0;
    vsan = step_field(vsan, step, 0, 4095);
    uint32_t out = 0;
    (void)if_index_vsan_port_init(&out, slot, port, vsan);
    return out;
}

// Type 20: loopback number (0 .. 1024).
uint32_t step_loopback(uint32_t index, IndexStep step) noexcept
{
    uint16_t number = 0;
    if (if_index_loopback_get_fields(index, &number) != 0)
        return 0;
    number = step_field(number, step, 0, 1024);
    uint32_t out = 0;
    (void)if_index_loopback_port_init(&out, number);
    return out;
}

// Type 22: a port channel's sub-interface (1 .. 4093) when set, otherwise its number
// (0 .. 4095).
uint32_t step_port_channel(uint32_t index, IndexStep step) noexcept
{
    uint16_t number = 0, sub = 0;
    if (if_index_eth_port_channel_get_fields(index, &number, &sub) != 0)
        return 0;
    if (sub != 0)
        sub = step_field(sub, step, 1, 4093);
    else
        number = step_field(number, step, 0, 4095);
    uint32_t out = 0;
    (void)if_index_eth_port_channel_init_subintf(&out, number, sub);
    return out;
}

// Type 30: server-interface number (0 .. 61440).
uint32_t step_server_interface(uint32_t index, IndexStep step) noexcept
{
    uint32_t number = 0;
    if (if_index_server_interface_get_sif_num(index, &number) != 0)
        return 0;
    number = step_field(number, step, 0, 61440);
    uint32_t out = 0;
    (void)if_index_fc_server_interface_init(&out, number);
    return out;
}

// Type 34: overlay number (0 .. 65503); the kind stays.
uint32_t step_overlay(uint32_t index, IndexStep step) noexcept
{
    uint8_t kind = 0;
    uint32_t number = 0;
    if (if_index_overlay_get_overlay_fields(index, &kind, &number) != 0)
        return 0;
    number = step_field(number, step, 0, 65503);
    uint32_t out = 0;
    (void)if_index_overlay_init(&out, kind, number);
    return out;
}

// Type 73: NVE number (0 .. 65).
uint32_t step_nve(uint32_t index, IndexStep step) noexcept
{
    uint32_t number = 0;
    if (if_index_nve_get_fields(index, &number) != 0)
        return 0;
    number = step_field(number, step, 0, 65);
    uint32_t out = 0;
    (void)if_index_nve_port_init(&out, number);
    return out;
}

struct StepRule {
    uint8_t type;
    IndexStepper stepper;
};

constexpr StepRule kStepRules[] = {
    {1, step_physical<if_index_phy_fc_get_fields, if_index_phy_fc_port_init>},
    {2, step_physical<if_index_phy_eth_get_fields, if_index_phy_eth_port_init>},
    {4, step_san_port_channel},
    {5, step_slot_port<if_index_mgmt_sup_get_fields, if_index_mgmt_sup_port_init>},
    {8, step_vsan},
    {11, step_slot_port<if_index_iscsi_get_fields, if_index_iscsi_port_init>},
    {12, step_slot_port<if_index_corvel_get_fields, if_index_corvel_port_init>},
    {13, step_slot_port<if_index_faport_get_fields, if_index_faport_init>},
    {18, step_slot_port<if_index_sme_get_fields, if_index_sme_port_init>},
    {20, step_loopback},
    {22, step_port_channel},
    {26, step_physical<if_index_phy_eth_get_fields, if_index_phy_ethernet_init>},
    {30, step_server_interface},
    {31, step_satellite},
    {33, step_slot_port<if_index_ioa_get_fields, if_index_ioa_port_init>},
    {34, step_overlay},
    {73, step_nve},
};

// Type code -> stepping rule, built from kStepRules at compile time.
constexpr std::array<IndexStepper, 256> kSteppers = [] {
    std::array<IndexStepper, 256> table{};
    for (const StepRule &rule : kStepRules)
        table[rule.type] = rule.stepper;
    return table;
}();

}  // namespace

IndexStepper index_stepper(uint8_t type) noexcept { return kSteppers[type]; }

}  // namespace cli
