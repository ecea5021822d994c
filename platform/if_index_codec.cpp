// Interface index codec: type decoding, and a reader and a builder per structured type.
#include <optional>

#include "cli_system/platform.h"
#include "if_index_layout.hpp"

using cli::ifx::Fields;

extern "C" {
// Signed copy of the header's limit, exported under its unmangled C name. The builders below do
// not consult it: they bound a sub-interface by its field's width in the layout table, so changing
// this value does not change what they accept.
int32_t g_if_index_sub_intf_max = static_cast<int32_t>(IF_INDEX_SUB_INTF_LIMIT);
}

namespace {

// Empty both when the type has no layout and when the index decodes to another type, because
// decode_fields checks the type code itself. Callers therefore need no decode_type call first.
std::optional<Fields> read_as(uint32_t index, uint8_t type) noexcept
{
    const cli::ifx::TypeLayout *layout = cli::ifx::find_layout(type);
    return layout ? cli::ifx::decode_fields(index, *layout) : std::nullopt;
}

// Builds an index of the type; out of range fields give -1 and the index 0.
int build_as(uint32_t *index, uint8_t type, const Fields &f) noexcept
{
    // Checked before encoding, since from here on the result is written on success and failure
    // alike.
    if (index == nullptr)
        return -1;
    // The type must have an entry in kLayouts, as the pointer is dereferenced without a test. With
    // type 5 and widths 8 and 16, the fields {1, 2} become 0x05010002.
    std::optional<uint32_t> built = cli::ifx::encode_fields(*cli::ifx::find_layout(type), f);
    *index = built.value_or(0);
    // The 0 stored on failure can't be mistaken for an interface: its type code is 0, which
    // decode_type refuses.
    return built ? 0 : -1;
}

// Stores the fields through the out pointers (all zero when the read failed).
template <typename... Out>
int store(const std::optional<Fields> &f, Out *...out) noexcept
{
    // One null pointer rejects the call before anything is written, so the caller's variables are
    // not left half filled.
    if (((out == nullptr) || ...))
        return -1;
    // The comma fold runs left to right, so the first pointer gets field 0, the next field 1, and
    // so on. Callers must pass the pointers in the layout's reader order, at most kMaxFields of
    // them, each to a type wide enough for its field, because the cast would drop higher bits
    // silently.
    unsigned i = 0;
    ((*out = f ? static_cast<Out>((*f)[i]) : Out{}, ++i), ...);
    return f ? 0 : -1;
}

// Shared by the readers whose layouts hold just a slot and a port.
int read_slot_port(uint32_t index, uint8_t type, uint8_t *slot, uint16_t *port) noexcept
{
    return store(read_as(index, type), slot, port);
}

}  // namespace

extern "C" {

// Also accepts codes without a layout, so success here does not mean that one of the field readers
// will take the index.
int if_index_get_type(uint32_t index, uint8_t *type)
{
    if (type == nullptr)
        return -1;
    std::optional<uint8_t> code = cli::ifx::decode_type(index);
    // The output keeps its old value on failure, unlike the field readers, which zero theirs.
    if (!code)
        return -1;
    *type = *code;
    return 0;
}

// ---- physical ports: slot, port, sub-interface ----

int if_index_phy_fc_get_fields(uint32_t index, uint8_t *slot, uint16_t *port, uint16_t *sub)
{
    return store(read_as(index, IF_INDEX_TYPE_FC), slot, port, sub);
}

// Slot has 6 bits and port and sub 9 each, so slot 64 or port 512 gives -1 although the parameter
// types could hold them. The trailing 0 fills the unused fourth entry, which encode_fields skips
// because the layout counts three fields.
int if_index_phy_fc_port_init(uint32_t *index, uint8_t slot, uint16_t port, uint16_t sub)
{
    return build_as(index, IF_INDEX_TYPE_FC, {slot, port, sub, 0});
}

// Reads indexes from both builders below. The two types differ in their code, so at most one read
// succeeds; if both fail, store zeroes the outputs and returns -1.
int if_index_phy_eth_get_fields(uint32_t index, uint8_t *slot, uint16_t *port, uint16_t *sub)
{
    std::optional<Fields> f = read_as(index, IF_INDEX_TYPE_ETH);
    if (!f)
        f = read_as(index, IF_INDEX_TYPE_PHY_ETHERNET);
    return store(f, slot, port, sub);
}

int if_index_phy_eth_port_init(uint32_t *index, uint8_t slot, uint16_t port, uint16_t sub)
{
    return build_as(index, IF_INDEX_TYPE_ETH, {slot, port, sub, 0});
}

// The same slot, port and sub give a different index here than in if_index_phy_eth_port_init, as
// the type byte differs.
int if_index_phy_ethernet_init(uint32_t *index, uint8_t slot, uint16_t port, uint16_t sub)
{
    return build_as(index, IF_INDEX_TYPE_PHY_ETHERNET, {slot, port, sub, 0});
}

int if_index_sat_get_fields(uint32_t index, uint8_t *fex, uint8_t *slot, uint16_t *port, uint16_t *sub)
{
    return store(read_as(index, IF_INDEX_TYPE_SATELLITE), fex, slot, port, sub);
}

// The one builder that uses four fields, with 8, 4, 9 and 9 bits. Fex 101, slot 1, port 1, sub 0
// packs to 0x19440200, and the prefix makes it 0xD9440200. Slot 16 is refused.
int if_index_sat_phy_eth_port_init(uint32_t *index, uint8_t fex, uint8_t slot, uint16_t port, uint16_t sub)
{
    return build_as(index, IF_INDEX_TYPE_SATELLITE, {fex, slot, port, sub});
}

// ---- port channels ----

int if_index_port_channel_get_fields(uint32_t index, uint16_t *number, uint8_t *second, uint16_t *third)
{
    return store(read_as(index, IF_INDEX_TYPE_SAN_PORT_CHANNEL), number, second, third);
}

// The widths are 12, 2 and 10 bits, so number may reach 4095, second 3 and third 1023. Number 5
// with zeros for the rest packs to 0x5000 below the type byte.
int if_index_port_channel_init_internal(uint32_t *index, uint16_t number, uint8_t second, uint16_t third)
{
    return build_as(index, IF_INDEX_TYPE_SAN_PORT_CHANNEL, {number, second, third, 0});
}

int if_index_eth_port_channel_get_fields(uint32_t index, uint16_t *number, uint16_t *sub)
{
    return store(read_as(index, IF_INDEX_TYPE_PORT_CHANNEL), number, sub);
}

// Both fields have 12 bits: number 10 with sub 5 packs to 0xA005, and 4096 in either gives -1.
int if_index_eth_port_channel_init_subintf(uint32_t *index, uint16_t number, uint16_t sub)
{
    return build_as(index, IF_INDEX_TYPE_PORT_CHANNEL, {number, sub, 0, 0});
}

// ---- slot and port ----

int if_index_mgmt_sup_get_fields(uint32_t index, uint8_t *slot, uint16_t *port)
{
    return read_slot_port(index, IF_INDEX_TYPE_MGMT, slot, port);
}

// The 8 and 16 bit fields match the parameter types exactly, so no slot or port is out of range
// and a null index is the one way to fail. The same holds for the other slot and port builders
// below.
int if_index_mgmt_sup_port_init(uint32_t *index, uint8_t slot, uint16_t port)
{
    return build_as(index, IF_INDEX_TYPE_MGMT, {slot, port, 0, 0});
}

int if_index_iscsi_get_fields(uint32_t index, uint8_t *slot, uint16_t *port)
{
    return read_slot_port(index, IF_INDEX_TYPE_ISCSI, slot, port);
}

int if_index_iscsi_port_init(uint32_t *index, uint8_t slot, uint16_t port)
{
    return build_as(index, IF_INDEX_TYPE_ISCSI, {slot, port, 0, 0});
}

int if_index_corvel_get_fields(uint32_t index, uint8_t *slot, uint16_t *port)
{
    return read_slot_port(index, IF_INDEX_TYPE_CORVEL, slot, port);
}

int if_index_corvel_port_init(uint32_t *index, uint8_t slot, uint16_t port)
{
    return build_as(index, IF_INDEX_TYPE_CORVEL, {slot, port, 0, 0});
}

int if_index_faport_get_fields(uint32_t index, uint8_t *slot, uint16_t *port)
{
    return read_slot_port(index, IF_INDEX_TYPE_FAPORT, slot, port);
}

int if_index_faport_init(uint32_t *index, uint8_t slot, uint16_t port)
{
    return build_as(index, IF_INDEX_TYPE_FAPORT, {slot, port, 0, 0});
}

int if_index_sme_get_fields(uint32_t index, uint8_t *slot, uint16_t *port)
{
    return read_slot_port(index, IF_INDEX_TYPE_SME, slot, port);
}

int if_index_sme_port_init(uint32_t *index, uint8_t slot, uint16_t port)
{
    return build_as(index, IF_INDEX_TYPE_SME, {slot, port, 0, 0});
}

int if_index_ioa_get_fields(uint32_t index, uint8_t *slot, uint16_t *port)
{
    return read_slot_port(index, IF_INDEX_TYPE_IOA, slot, port);
}

int if_index_ioa_port_init(uint32_t *index, uint8_t slot, uint16_t port)
{
    return build_as(index, IF_INDEX_TYPE_IOA, {slot, port, 0, 0});
}

// ---- VSAN interfaces ----

int if_index_vsan_get_fields(uint32_t index, uint8_t *slot, uint16_t *port, int32_t *vsan)
{
    // The VSAN field has 12 bits, so the signed output is never negative.
    return store(read_as(index, IF_INDEX_TYPE_VSAN), slot, port, vsan);
}

int if_index_vsan_port_init(uint32_t *index, uint8_t slot, uint16_t port, int32_t vsan)
{
    // Tested while still signed, because the cast below would turn -1 into 4294967295. The failure
    // matches build_as: index 0 where there is a pointer, and -1.
    if (vsan < 0) {
        if (index != nullptr)
            *index = 0;
        return -1;
    }
    // Slot and port have 6 bits each and the VSAN 12, so a VSAN above 4095 is refused.
    return build_as(index, IF_INDEX_TYPE_VSAN, {slot, port, static_cast<uint32_t>(vsan), 0});
}

// ---- numbered interfaces ----

int if_index_loopback_get_fields(uint32_t index, uint16_t *number)
{
    return store(read_as(index, IF_INDEX_TYPE_LOOPBACK), number);
}

// The 16 bit number leaves bits 16 to 23 zero, and decode_type insists on that when the index is
// read back.
int if_index_loopback_port_init(uint32_t *index, uint16_t number)
{
    return build_as(index, IF_INDEX_TYPE_LOOPBACK, {number, 0, 0, 0});
}

int if_index_server_interface_get_sif_num(uint32_t index, uint32_t *number)
{
    return store(read_as(index, IF_INDEX_TYPE_SERVER_INTF), number);
}

// The field has 24 bits, so numbers above 16777215 give -1.
int if_index_fc_server_interface_init(uint32_t *index, uint32_t number)
{
    return build_as(index, IF_INDEX_TYPE_SERVER_INTF, {number, 0, 0, 0});
}

int if_index_overlay_get_overlay_fields(uint32_t index, uint8_t *kind, uint32_t *number)
{
    return store(read_as(index, IF_INDEX_TYPE_OVERLAY), kind, number);
}

// Number is passed as 32 bits but its field has 16, so 65536 gives -1 instead of spilling into the
// kind.
int if_index_overlay_init(uint32_t *index, uint8_t kind, uint32_t number)
{
    return build_as(index, IF_INDEX_TYPE_OVERLAY, {kind, number, 0, 0});
}

int if_index_nve_get_fields(uint32_t index, uint32_t *number)
{
    return store(read_as(index, IF_INDEX_TYPE_NVE), number);
}

// Numbers from 16777216 up would reach the type byte; the 24 bit width check refuses them.
int if_index_nve_port_init(uint32_t *index, uint32_t number)
{
    return build_as(index, IF_INDEX_TYPE_NVE, {number, 0, 0, 0});
}

}  // extern "C"
