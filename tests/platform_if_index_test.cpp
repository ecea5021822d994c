// Interface index codec: round trips and ordering for every type, names and ranges as text.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "cli_system/platform.h"

namespace {

using F = std::array<uint32_t, 4>;

// A field that the interface ordering steps, with its upper bound there (-1: the
// sub-interface maximum g_if_index_sub_intf_max).
struct Stepped {
    // Position of the field in F, counted from 0 in the order in which the row's read function
    // fills the array.
    int field;
    // The highest value the test builds for this field, since the last step goes from bound - 1 to
    // bound. The builder therefore has to accept bound itself.
    int64_t bound;
};

// One row per interface type. read and build must agree on which F element holds which field, and
// both report success as 0. The tests loop over these rows, so a new type is covered by adding
// one.
struct Codec {
    uint8_t type;
    int (*read)(uint32_t, F &);
    int (*build)(uint32_t *, const F &);
    // Elements the type does not use must be 0, because build_checked compares all four elements
    // with what the reader fills in, and the readers put 0 there.
    F sample;
    const char *text;  // the sample's name
    std::vector<Stepped> stepped;
};

// A marker rather than a bound. The ordering test swaps it for g_if_index_sub_intf_max when it
// runs, so the table does not hold on to the value the variable had when the table was built.
constexpr int64_t kSubMax = -1;

// Adapters from the typed readers and builders to the uniform shape of the table.
int read_fc(uint32_t i, F &f)
{
    uint8_t s;
    uint16_t p, u;
    int r = if_index_phy_fc_get_fields(i, &s, &p, &u);
    f = {s, p, u, 0};
    return r;
}
// Shared by the rows for types 2 and 26, as the library reader accepts both. The type itself is
// checked separately with if_index_get_type.
int read_eth(uint32_t i, F &f)
{
    uint8_t s;
    uint16_t p, u;
    int r = if_index_phy_eth_get_fields(i, &s, &p, &u);
    f = {s, p, u, 0};
    return r;
}
// Satellite ports have one more leading field than the other port types, so their sub-interface is
// element 3 and not 2. Tests that pick the sub-interface by position have to allow for this.
int read_sat(uint32_t i, F &f)
{
    uint8_t x, s;
    uint16_t p, u;
    int r = if_index_sat_get_fields(i, &x, &s, &p, &u);
    f = {x, s, p, u};
    return r;
}
int read_san_pc(uint32_t i, F &f)
{
    uint16_t n, t;
    uint8_t s;
    int r = if_index_port_channel_get_fields(i, &n, &s, &t);
    f = {n, s, t, 0};
    return r;
}
int read_vsan(uint32_t i, F &f)
{
    uint8_t s;
    uint16_t p;
    int32_t v;
    int r = if_index_vsan_get_fields(i, &s, &p, &v);
    // The reader returns a signed number while F is unsigned. The builder refuses -1 and 4096, so
    // a value that came from a successful build keeps its value in the cast.
    f = {s, p, static_cast<uint32_t>(v), 0};
    return r;
}
// The library reader is a template argument, not a captured value, so each instance is an ordinary
// function that fits the plain pointer Codec::read.
template <int (*Read)(uint32_t, uint8_t *, uint16_t *)>
int read_slot_port(uint32_t i, F &f)
{
    uint8_t s;
    uint16_t p;
    int r = Read(i, &s, &p);
    f = {s, p, 0, 0};
    return r;
}
template <int (*Build)(uint32_t *, uint8_t, uint16_t)>
int build_slot_port(uint32_t *i, const F &f)
{
    // The casts keep only the low 8 and 16 bits. A value that does not fit would build some other
    // index, which build_checked notices when it compares the fields read back.
    return Build(i, static_cast<uint8_t>(f[0]), static_cast<uint16_t>(f[1]));
}
int read_loopback(uint32_t i, F &f)
{
    uint16_t n;
    int r = if_index_loopback_get_fields(i, &n);
    f = {n, 0, 0, 0};
    return r;
}
int read_pc(uint32_t i, F &f)
{
    uint16_t n, s;
    int r = if_index_eth_port_channel_get_fields(i, &n, &s);
    f = {n, s, 0, 0};
    return r;
}
int read_sif(uint32_t i, F &f)
{
    uint32_t n;
    int r = if_index_server_interface_get_sif_num(i, &n);
    f = {n, 0, 0, 0};
    return r;
}
int read_overlay(uint32_t i, F &f)
{
    uint8_t k;
    uint32_t n;
    int r = if_index_overlay_get_overlay_fields(i, &k, &n);
    f = {k, n, 0, 0};
    return r;
}
int read_nve(uint32_t i, F &f)
{
    uint32_t n;
    int r = if_index_nve_get_fields(i, &n);
    f = {n, 0, 0, 0};
    return r;
}

// Narrows without a check: u8(256) is 0. A test of out-of-range fields must therefore pass values
// that still fit the narrower type, or call the builder directly.
uint8_t u8(uint32_t v) { return static_cast<uint8_t>(v); }
uint16_t u16(uint32_t v) { return static_cast<uint16_t>(v); }

const std::vector<Codec> &codecs()
{
    // Built on the first call and shared by the tests. The lambdas capture nothing, which is what
    // lets them convert to the function pointer in Codec. Each text must be the exact form the
    // formatter prints, since it is compared in both directions: fields {1, 1, 0} give
    // "ethernet1/1", without ".0".
    static const std::vector<Codec> table = {
        {1, read_fc, [](uint32_t *i, const F &f) { return if_index_phy_fc_port_init(i, u8(f[0]), u16(f[1]), u16(f[2])); },
         {2, 3, 7, 0}, "fc2/3.7", {{2, kSubMax}, {1, 511}}},
        {2, read_eth, [](uint32_t *i, const F &f) { return if_index_phy_eth_port_init(i, u8(f[0]), u16(f[1]), u16(f[2])); },
         {1, 1, 0, 0}, "ethernet1/1", {{2, kSubMax}, {1, 511}}},
        {26, read_eth, [](uint32_t *i, const F &f) { return if_index_phy_ethernet_init(i, u8(f[0]), u16(f[1]), u16(f[2])); },
         {3, 48, 2, 0}, "phy-ethernet3/48.2", {{2, kSubMax}, {1, 511}}},
        {31, read_sat,
         [](uint32_t *i, const F &f) { return if_index_sat_phy_eth_port_init(i, u8(f[0]), u8(f[1]), u16(f[2]), u16(f[3])); },
         {101, 1, 1, 0}, "ethernet101/1/1", {{3, kSubMax}, {2, 511}}},
        {4, read_san_pc,
         [](uint32_t *i, const F &f) { return if_index_port_channel_init_internal(i, u16(f[0]), u8(f[1]), u16(f[2])); },
         {5, 0, 0, 0}, "san-port-channel5", {{1, 3}, {0, 4095}}},
        {5, read_slot_port<if_index_mgmt_sup_get_fields>, build_slot_port<if_index_mgmt_sup_port_init>, {0, 0, 0, 0},
         "mgmt0/0", {{1, 511}}},
        {8, read_vsan,
         [](uint32_t *i, const F &f) { return if_index_vsan_port_init(i, u8(f[0]), u16(f[1]), static_cast<int32_t>(f[2])); },
         {0, 0, 10, 0}, "vsan10", {{2, 4095}}},
        {11, read_slot_port<if_index_iscsi_get_fields>, build_slot_port<if_index_iscsi_port_init>, {2, 1, 0, 0},
         "iscsi2/1", {{1, 511}}},
        {12, read_slot_port<if_index_corvel_get_fields>, build_slot_port<if_index_corvel_port_init>, {2, 3, 0, 0},
         "corvel2/3", {{1, 511}}},
        {13, read_slot_port<if_index_faport_get_fields>, build_slot_port<if_index_faport_init>, {1, 1, 0, 0},
         "faport1/1", {{1, 511}}},
        {18, read_slot_port<if_index_sme_get_fields>, build_slot_port<if_index_sme_port_init>, {1, 2, 0, 0}, "sme1/2",
         {{1, 511}}},
        {33, read_slot_port<if_index_ioa_get_fields>, build_slot_port<if_index_ioa_port_init>, {4, 1, 0, 0}, "ioa4/1",
         {{1, 511}}},
        {20, read_loopback, [](uint32_t *i, const F &f) { return if_index_loopback_port_init(i, u16(f[0])); },
         {1024, 0, 0, 0}, "loopback1024", {{0, 1024}}},
        {22, read_pc, [](uint32_t *i, const F &f) { return if_index_eth_port_channel_init_subintf(i, u16(f[0]), u16(f[1])); },
         {5, 10, 0, 0}, "port-channel5.10", {{1, 4093}, {0, 4095}}},
        {30, read_sif, [](uint32_t *i, const F &f) { return if_index_fc_server_interface_init(i, f[0]); },
         {61440, 0, 0, 0}, "sif61440", {{0, 61440}}},
        {34, read_overlay, [](uint32_t *i, const F &f) { return if_index_overlay_init(i, u8(f[0]), f[1]); },
         {0, 65503, 0, 0}, "overlay65503", {{1, 65503}}},
        {73, read_nve, [](uint32_t *i, const F &f) { return if_index_nve_port_init(i, f[0]); }, {65, 0, 0, 0}, "nve65",
         {{0, 65}}},
    };
    return table;
}

class PlatformIfIndex : public ::testing::Test {
protected:
    // Reset on both sides of a test, so that it does not depend on which tests ran before it.
    void SetUp() override { cli_platform_reset(); }
    void TearDown() override { cli_platform_reset(); }
};

std::string name_of(uint32_t index)
{
    char buf[128];
    snprintf_if_index(buf, sizeof buf, index);
    return buf;
}

std::string range_text(uint32_t first, uint32_t last)
{
    char buf[128];
    role_intf_range_t r{first, last};
    snprintf_if_index_range(buf, sizeof buf, &r);
    return buf;
}

// Builds, checks the type and reads back; returns the index.
uint32_t build_checked(const Codec &c, const F &f)
{
    // Index 0 does not decode and 255 is not a type in the table, so a builder or type lookup that
    // writes nothing fails the checks below instead of passing on a leftover value.
    uint32_t index = 0;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns the index. The remaining checks still run after a failure here.
    EXPECT_EQ(c.build(&index, f), 0) << "type " << int{c.type};
    uint8_t type = 255;
    EXPECT_EQ(if_index_get_type(index, &type), 0);
    EXPECT_EQ(type, c.type);
    F back{};
    EXPECT_EQ(c.read(index, back), 0);
    EXPECT_EQ(back, f) << "type " << int{c.type};
    return index;
}

TEST_F(PlatformIfIndex, ReaderThenBuilderGivesTheSameIndex)
{
    for (const Codec &c : codecs()) {
        SCOPED_TRACE(c.text);
        uint32_t index = build_checked(c, c.sample);
        F fields{};
        ASSERT_EQ(c.read(index, fields), 0);
        uint32_t again = 0;
        ASSERT_EQ(c.build(&again, fields), 0);
        EXPECT_EQ(again, index);
    }
}

TEST_F(PlatformIfIndex, EveryDecodingIndexRoundTrips)
{
    // Sweep indexes of each type's top byte (and the satellite range): whenever the type
    // decodes, the reader accepts it and its fields build it again; otherwise the reader
    // refuses it too.
    uint32_t seed = 12345;
    // The seed is fixed and the unsigned arithmetic wraps at 32 bits, so each run tries the same
    // candidates and a failure can be repeated.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (const Codec &c : codecs()) {
        SCOPED_TRACE(c.text);
        uint32_t sample = 0;
        ASSERT_EQ(c.build(&sample, c.sample), 0);
        int decoded = 0;
        for (int n = 0; n < 4000; ++n) {
            uint32_t noise = next();
            // Keep the sample's top bits and vary ever fewer low bits, so that all layouts
            // get decoding and non-decoding candidates.
            unsigned keep = 8 + static_cast<unsigned>(n % 17);
            // keep runs from 8 to 24, so the shift stays below the 32-bit width. With keep 8 the
            // mask is 0x00FFFFFF and only the sample's top byte survives; with keep 24 the mask is
            // 0xFF and only the last byte varies.
            uint32_t candidate = (sample & ~(0xFFFFFFFFu >> keep)) | (noise & (0xFFFFFFFFu >> keep));
            uint8_t type = 255;
            F f{};
            // type is looked at only after a successful decode. A candidate that decodes as a
            // different type counts as a refusal for this row, which for read_eth holds only as
            // long as no candidate of type 2 decodes as type 26 or the other way round.
            if (if_index_get_type(candidate, &type) != 0 || type != c.type) {
                EXPECT_NE(c.read(candidate, f), 0) << std::hex << candidate;
                continue;
            }
            ++decoded;
            ASSERT_EQ(c.read(candidate, f), 0) << std::hex << candidate;
            uint32_t again = 0;
            // Getting the same bits back shows that the fields carry the whole index: no bit
            // outside them can be set in an index that decodes.
            ASSERT_EQ(c.build(&again, f), 0);
            EXPECT_EQ(again, candidate);
            // and the name parses back to it
            uint32_t parsed = 0;
            // The string from name_of is a temporary that lives until the end of this full
            // expression, so the pointer from c_str() stays valid during the parse.
            ASSERT_EQ(if_index_parse(name_of(candidate).c_str(), &parsed), 0) << name_of(candidate);
            EXPECT_EQ(parsed, candidate) << name_of(candidate);
        }
        // Without a minimum the sweep could pass on refusals alone. More than 100 of the 4000
        // candidates must take the decoding branch.
        EXPECT_GT(decoded, 100);
    }
}

TEST_F(PlatformIfIndex, LargerSteppedFieldGivesLargerIndex)
{
    for (const Codec &c : codecs()) {
        for (const Stepped &s : c.stepped) {
            int64_t bound = s.bound == kSubMax ? g_if_index_sub_intf_max : s.bound;
            SCOPED_TRACE(std::string(c.text) + " field " + std::to_string(s.field));
            // Starts again from the sample for each field, so the high value left by the previous
            // field does not carry over.
            F f = c.sample;
            // Tests neighbouring values at the bottom, middle and top. For bound 511 the pairs are
            // 0 and 1, 1 and 2, 255 and 256, 510 and 511. A small bound repeats a pair, which does
            // no harm: 3 gives the starts 0, 1, 1, 2.
            for (int64_t v : {int64_t{0}, int64_t{1}, bound / 2, bound - 1}) {
                f[s.field] = static_cast<uint32_t>(v);
                uint32_t lower = build_checked(c, f);
                f[s.field] = static_cast<uint32_t>(v + 1);
                uint32_t upper = build_checked(c, f);
                EXPECT_LT(lower, upper) << "at " << v;
            }
        }
    }
}

TEST_F(PlatformIfIndex, SubInterfaceMaximumFitsEveryPortType)
{
    ASSERT_EQ(g_if_index_sub_intf_max, static_cast<int32_t>(IF_INDEX_SUB_INTF_LIMIT));
    for (const Codec &c : codecs()) {
        // The four port types whose builders take a sub-interface up to the common limit. A new
        // type of that kind has to be added here by hand, as the table does not mark it.
        if (c.type != 1 && c.type != 2 && c.type != 26 && c.type != 31)
            continue;
        F f = c.sample;
        f[c.type == 31 ? 3 : 2] = IF_INDEX_SUB_INTF_LIMIT;
        build_checked(c, f);
        f[c.type == 31 ? 3 : 2] = IF_INDEX_SUB_INTF_LIMIT + 1;
        // Starts at a value other than 0, so the 0 expected below can only have been written by
        // the refused build.
        uint32_t index = 0xDEADBEEF;
        EXPECT_EQ(c.build(&index, f), -1);
        EXPECT_EQ(index, 0u);  // a refused build leaves an index that does not decode
    }
}

TEST_F(PlatformIfIndex, TypesStayApartAndReadersCheckTheType)
{
    uint32_t eth = 0, phy = 0, fc = 0;
    ASSERT_EQ(if_index_phy_eth_port_init(&eth, 1, 1, 0), 0);
    ASSERT_EQ(if_index_phy_ethernet_init(&phy, 1, 1, 0), 0);
    ASSERT_EQ(if_index_phy_fc_port_init(&fc, 1, 1, 0), 0);
    EXPECT_NE(eth, phy);
    EXPECT_NE(eth, fc);
    uint8_t slot = 9;
    uint16_t port = 9, sub = 9;
    EXPECT_EQ(if_index_phy_eth_get_fields(phy, &slot, &port, &sub), 0);  // reads types 2 and 26
    // The read before this one succeeded and left slot and port at 1, so the zeros checked next
    // come from the refused call: a reader clears these outputs when the type is wrong.
    EXPECT_EQ(if_index_phy_fc_get_fields(eth, &slot, &port, &sub), -1);
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(port, 0);
    // The index is of the right type here, so the refusal is due to the null output alone.
    EXPECT_EQ(if_index_phy_eth_get_fields(eth, nullptr, &port, &sub), -1);

    uint8_t type = 255;
    EXPECT_NE(if_index_get_type(0, &type), 0);
    EXPECT_NE(if_index_get_type(0x5D000000u, &type), 0);  // code 93, beyond the 93 slots
    EXPECT_NE(if_index_get_type(0x14010000u, &type), 0);  // loopback with stray high bits
    EXPECT_EQ(if_index_get_type(0x06000001u, &type), 0);  // a type without fields
    EXPECT_EQ(type, 6);
    EXPECT_EQ(if_index_get_type(0x06000001u, nullptr), -1);

    uint32_t index = 1;
    // -1 and 4096 lie just outside the accepted VSAN numbers 0 to 4095, and slot 64 is refused in
    // the same way below.
    EXPECT_EQ(if_index_vsan_port_init(&index, 0, 0, -1), -1);
    EXPECT_EQ(if_index_vsan_port_init(&index, 0, 0, 4096), -1);
    EXPECT_EQ(if_index_phy_eth_port_init(&index, 64, 1, 0), -1);
    EXPECT_EQ(if_index_phy_eth_port_init(nullptr, 1, 1, 0), -1);
}

TEST_F(PlatformIfIndex, NamesOfEveryType)
{
    for (const Codec &c : codecs()) {
        uint32_t index = 0;
        ASSERT_EQ(c.build(&index, c.sample), 0);
        EXPECT_EQ(name_of(index), c.text);
        uint32_t parsed = 0;
        ASSERT_EQ(if_index_parse(c.text, &parsed), 0) << c.text;
        EXPECT_EQ(parsed, index) << c.text;
    }
}

TEST_F(PlatformIfIndex, OptionalPartsOfNames)
{
    uint32_t i = 0;
    if_index_port_channel_init_internal(&i, 5, 2, 0);
    EXPECT_EQ(name_of(i), "san-port-channel5.2");
    // The zero in the middle is printed because a later part follows it. Without it the 7 would
    // stand in second place and read as the other field.
    if_index_port_channel_init_internal(&i, 5, 0, 7);
    EXPECT_EQ(name_of(i), "san-port-channel5.0.7");
    // Slot and port appear here because they are not both 0. The table's sample with 0 and 0
    // prints only "vsan10".
    if_index_vsan_port_init(&i, 1, 2, 10);
    EXPECT_EQ(name_of(i), "vsan1/2/10");
    if_index_overlay_init(&i, 2, 5);
    EXPECT_EQ(name_of(i), "overlay2/5");
    if_index_eth_port_channel_init_subintf(&i, 7, 0);
    EXPECT_EQ(name_of(i), "port-channel7");
    if_index_sat_phy_eth_port_init(&i, 101, 1, 1, 3);
    EXPECT_EQ(name_of(i), "ethernet101/1/1.3");
    // An index of a type without a name is shown as 0x and eight hex digits, and so is one that
    // does not decode, such as 0 on the next line.
    EXPECT_EQ(name_of(0x06000001u), "0x06000001");
    EXPECT_EQ(name_of(0), "0x00000000");

    uint32_t parsed = 0;
    ASSERT_EQ(if_index_parse("Ethernet1/1.0", &parsed), 0);  // case and a zero sub-interface
    if_index_phy_eth_port_init(&i, 1, 1, 0);
    EXPECT_EQ(parsed, i);
}

TEST_F(PlatformIfIndex, RangeTexts)
{
    uint32_t e1_1, e1_8, e2_4, s1, s5, fc1, pc5;
    if_index_phy_eth_port_init(&e1_1, 1, 1, 0);
    if_index_phy_eth_port_init(&e1_8, 1, 8, 0);
    if_index_phy_eth_port_init(&e2_4, 2, 4, 0);
    if_index_phy_eth_port_init(&s1, 1, 1, 1);
    if_index_phy_eth_port_init(&s5, 1, 1, 5);
    if_index_phy_fc_port_init(&fc1, 1, 1, 0);
    if_index_eth_port_channel_init_subintf(&pc5, 5, 0);

    struct Case {
        uint32_t first, last;
        const char *text;
    };
    // The second end is shortened to its last number when only that number differs. From 1/1 to
    // 1/8 this gives "-8", and from 1/1.1 to 1/1.5 it gives "-5". A change of slot, or a port
    // paired with a sub-interface, needs the full second name, as "ethernet1/1-5" would mean port
    // 5.
    const Case cases[] = {
        {e1_1, e1_1, "ethernet1/1"},
        {e1_1, e1_8, "ethernet1/1-8"},
        {s1, s5, "ethernet1/1.1-5"},
        {e1_1, e2_4, "ethernet1/1-ethernet2/4"},
        {e1_1, s5, "ethernet1/1-ethernet1/1.5"},
        {pc5, pc5, "port-channel5"},
        {0x06000001u, 0x06000009u, "0x06000001-0x06000009"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(range_text(c.first, c.last), c.text);
        role_intf_range_t r{0, 0};
        // Parsing "port-channel5" as a single interface also shows that a hyphen inside a type
        // name is not taken for the range separator.
        ASSERT_EQ(if_index_parse_range(c.text, &r), 0) << c.text;
        EXPECT_EQ(r.first, c.first) << c.text;
        EXPECT_EQ(r.last, c.last) << c.text;
    }
    // Two types in one range can be shown but not parsed.
    EXPECT_EQ(range_text(fc1, e1_1), "fc1/1-ethernet1/1");
    role_intf_range_t r{0, 0};
    EXPECT_EQ(if_index_parse_range("fc1/1-ethernet1/1", &r), -1);
}

TEST_F(PlatformIfIndex, RangeParserRefusesMalformedTexts)
{
    const char *bad[] = {
        "",
        "ethernet",
        "ethernet1",              // a port needs slot and port
        "ethernet1/",
        "ethernet1/1-",
        "ethernet1/8-1",          // last before first
        "ethernet1/1-fc1/2",      // two types
        "ethernet1/1/1/1/1",
        "ethernet64/1",           // slot beyond the codec's range
        "ethernet1/512",
        "vlan10",
        "loopback99999999999",
        "port-channel5;",
        "0x5d000000",             // does not decode
        "0x123456789",
        "ethernet1/1 - 8",
        "fc1/1-ethernet",
    };
    for (const char *text : bad) {
        // Preset to 7 to show that a refused text leaves the caller's range as it was, including
        // texts whose first half is valid, such as "ethernet1/1-".
        role_intf_range_t r{7, 7};
        EXPECT_EQ(if_index_parse_range(text, &r), -1) << text;
        EXPECT_EQ(r.first, 7u) << text;
    }
    EXPECT_EQ(if_index_parse_range(nullptr, nullptr), -1);
}

TEST_F(PlatformIfIndex, RangeTextIsBoundedByTheBuffer)
{
    uint32_t a, b;
    if_index_phy_ethernet_init(&a, 1, 1, 1);
    if_index_phy_ethernet_init(&b, 2, 4, 9);
    role_intf_range_t r{a, b};
    char buf[10];
    // Leaves no terminator in the buffer, so the string comparison below depends on the call
    // writing one within the 10 bytes.
    std::memset(buf, 'x', sizeof buf);
    int n = snprintf_if_index_range(buf, sizeof buf, &r);
    EXPECT_EQ(std::string(buf), "phy-ether");
    // As with snprintf, the result is the length of the full text and not of what was stored: 17 +
    // 1 + 17 = 35 characters, of which 9 and the terminator fit.
    EXPECT_EQ(n, static_cast<int>(std::strlen("phy-ethernet1/1.1-phy-ethernet2/4.9")));
    // The buffer still holds "phy-ether" at this point, so the terminator expected in its first
    // byte shows that a null range empties the text as well as returning -1.
    EXPECT_EQ(snprintf_if_index_range(buf, sizeof buf, nullptr), -1);
    EXPECT_EQ(buf[0], '\0');
}

}  // namespace
