// Bit layout of interface indexes, shared by the codec and its text form.
//
// An index of a structured type holds the type code in the top byte and the type's fields
// in the low bits, packed from the most to the least significant in reader order; the bits
// between the fields and the type byte are zero. Satellite ports need 30 bits of fields and
// take the top-byte values 0xC0..0xFF instead (the top two bits set). Fields never overlap
// and nothing carries between them, so raising one field raises the index.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace cli::ifx {

inline constexpr int kMaxFields = 4;
using Fields = std::array<uint32_t, kMaxFields>;

// How a type's fields are shown as text.
enum class TextForm : uint8_t {
    SlotPortSub,     // <slot>/<port>[.<sub>]
    FexSlotPortSub,  // <fex>/<slot>/<port>[.<sub>]
    SlotPort,        // <slot>/<port>
    NumberDotted,    // <n>[.<second>[.<third>]]
    Vsan,            // <vsan> or <slot>/<port>/<vsan>
    Number,          // <n>
    NumberSub,       // <n>[.<sub>]
    KindNumber,      // <n> or <kind>/<n>
};

struct TypeLayout {
    uint8_t type;
    std::string_view name;  // lower-case text name
    TextForm form;
    uint8_t field_count;
    std::array<uint8_t, kMaxFields> width;  // bits per field, reader order
};

inline constexpr uint32_t kSatellitePrefix = 0xC0000000u;
inline constexpr uint32_t kSatelliteFieldMask = 0x3FFFFFFFu;

// The seventeen structured types. Every maximum of the header's IF_INDEX_*_MAX constants is
// 2^width - 1 of its field here.
inline constexpr std::array<TypeLayout, 17> kLayouts{{
    {1, "fc", TextForm::SlotPortSub, 3, {6, 9, 9, 0}},
    {2, "ethernet", TextForm::SlotPortSub, 3, {6, 9, 9, 0}},
    {4, "san-port-channel", TextForm::NumberDotted, 3, {12, 2, 10, 0}},
    {5, "mgmt", TextForm::SlotPort, 2, {8, 16, 0, 0}},
    {8, "vsan", TextForm::Vsan, 3, {6, 6, 12, 0}},
    {11, "iscsi", TextForm::SlotPort, 2, {8, 16, 0, 0}},
    {12, "corvel", TextForm::SlotPort, 2, {8, 16, 0, 0}},
    {13, "faport", TextForm::SlotPort, 2, {8, 16, 0, 0}},
    {18, "sme", TextForm::SlotPort, 2, {8, 16, 0, 0}},
    {20, "loopback", TextForm::Number, 1, {16, 0, 0, 0}},
    {22, "port-channel", TextForm::NumberSub, 2, {12, 12, 0, 0}},
    {26, "phy-ethernet", TextForm::SlotPortSub, 3, {6, 9, 9, 0}},
    {30, "sif", TextForm::Number, 1, {24, 0, 0, 0}},
    {31, "ethernet", TextForm::FexSlotPortSub, 4, {8, 4, 9, 9}},
    {33, "ioa", TextForm::SlotPort, 2, {8, 16, 0, 0}},
    {34, "overlay", TextForm::KindNumber, 2, {8, 16, 0, 0}},
    {73, "nve", TextForm::Number, 1, {24, 0, 0, 0}},
}};

inline constexpr uint8_t kSatelliteType = 31;
inline constexpr uint8_t kTypeCodeLimit = 93;  // type codes run 0..92

// Position in kLayouts of each type code, -1 for codes without a layout.
inline constexpr std::array<int8_t, 256> kLayoutOfType = [] {
    std::array<int8_t, 256> table{};
    for (int8_t &slot : table)
        slot = -1;
    for (size_t i = 0; i < kLayouts.size(); ++i)
        table[kLayouts[i].type] = static_cast<int8_t>(i);
    return table;
}();

// The layout of a structured type, or null.
constexpr const TypeLayout *find_layout(uint8_t type) noexcept
{
    int8_t i = kLayoutOfType[type];
    return i < 0 ? nullptr : &kLayouts[static_cast<size_t>(i)];
}

constexpr unsigned total_width(const TypeLayout &l) noexcept
{
    unsigned bits = 0;
    for (unsigned i = 0; i < l.field_count; ++i)
        bits += l.width[i];
    return bits;
}

constexpr uint32_t field_max(const TypeLayout &l, unsigned i) noexcept
{
    return l.width[i] >= 32 ? 0xFFFFFFFFu : (1u << l.width[i]) - 1;
}

constexpr bool layouts_fit() noexcept
{
    for (const TypeLayout &l : kLayouts) {
        unsigned room = l.type == kSatelliteType ? 30 : 24;
        if (total_width(l) > room || l.field_count == 0 || l.field_count > kMaxFields)
            return false;
    }
    return true;
}
static_assert(layouts_fit(), "the fields of every type fit below its type code");

// Decodes the type code: a structured type only with its reserved bits clear; any other
// code 1..92 (not 31) as it stands. Empty when the index does not decode.
constexpr std::optional<uint8_t> decode_type(uint32_t index) noexcept
{
    if ((index & kSatellitePrefix) == kSatellitePrefix)
        return kSatelliteType;
    uint8_t code = static_cast<uint8_t>(index >> 24);
    if (code == 0 || code >= kTypeCodeLimit || code == kSatelliteType)
        return std::nullopt;
    if (const TypeLayout *l = find_layout(code)) {
        if ((index & 0x00FFFFFFu) >> total_width(*l) != 0)
            return std::nullopt;
    }
    return code;
}

// The fields of an index of a structured type, in reader order.
constexpr std::optional<Fields> decode_fields(uint32_t index, const TypeLayout &l) noexcept
{
    std::optional<uint8_t> type = decode_type(index);
    if (!type || *type != l.type)
        return std::nullopt;
    uint32_t packed = l.type == kSatelliteType ? index & kSatelliteFieldMask : index & 0x00FFFFFFu;
    Fields f{};
    unsigned shift = total_width(l);
    for (unsigned i = 0; i < l.field_count; ++i) {
        shift -= l.width[i];
        f[i] = (packed >> shift) & field_max(l, i);
    }
    return f;
}

// The index of the fields, or empty when one lies outside its width.
constexpr std::optional<uint32_t> encode_fields(const TypeLayout &l, const Fields &f) noexcept
{
    uint32_t packed = 0;
    for (unsigned i = 0; i < l.field_count; ++i) {
        if (f[i] > field_max(l, i))
            return std::nullopt;
        packed = (packed << l.width[i]) | f[i];
    }
    if (l.type == kSatelliteType)
        return kSatellitePrefix | packed;
    return (uint32_t{l.type} << 24) | packed;
}

}  // namespace cli::ifx
