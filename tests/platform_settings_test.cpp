// Card configuration, probes, configuration-session and restriction queries of the platform
// stand-ins, driven by their settings.
#include <gtest/gtest.h>

#include <cstring>

#include "cli_system/platform.h"

namespace {

// The setters take no handle, so what they change is shared by the whole process. Resetting before
// and after each test keeps a setting from leaking into another test, even when an assertion ends
// the test early.
class PlatformSettings : public ::testing::Test {
protected:
    void SetUp() override { cli_platform_reset(); }
    void TearDown() override { cli_platform_reset(); }
};

TEST_F(PlatformSettings, DefaultsAreAnOrdinaryMachine)
{
    // A marker value: a failed lookup must leave the caller's variable alone, so 77 has to survive
    // all three calls. Slots 0 and 255 are the two ends of the accepted range.
    uint16_t id = 77;
    for (int slot : {0, 1, 255})
        EXPECT_EQ(crdcfg_lib_get_slot_cardid(slot, &id), -1) << slot;
    EXPECT_EQ(id, 77);  // nothing written
    EXPECT_EQ(libutils_vchassis_tor(), 0);
    EXPECT_EQ(libutils_is_card_t2m(), 0);
    EXPECT_EQ(libutils_is_low_mem_card_mirel(), 0);
    EXPECT_EQ(cli_permission_config_sync(), 0);
    EXPECT_EQ(cli_permission_config_switch_profile(), 0);
    EXPECT_EQ(cli_permission_config_switch_profile_import(), 0);
}

TEST_F(PlatformSettings, SlotCards)
{
    ASSERT_EQ(cli_platform_set_slot_card(3, 296), 0);
    ASSERT_EQ(cli_platform_set_slot_card(255, 0), 0);  // card type id 0 is still a card
    uint16_t id = 0;
    EXPECT_EQ(crdcfg_lib_get_slot_cardid(3, &id), 0);
    EXPECT_EQ(id, 296);
    EXPECT_EQ(crdcfg_lib_get_slot_cardid(255, &id), 0);
    EXPECT_EQ(id, 0);
    // Slot 4 was never given a card. Together with slot 255 above, whose card has id 0, this shows
    // that the return code, not the id, tells whether a slot is filled.
    EXPECT_EQ(crdcfg_lib_get_slot_cardid(4, &id), -1);
    EXPECT_EQ(crdcfg_lib_get_slot_cardid(3, nullptr), -1);

    // The setter and the lookup share the same bounds: 0 to 255 are slots, -1 and 256 are refused.
    EXPECT_EQ(cli_platform_set_slot_card(-1, 1), -1);
    EXPECT_EQ(cli_platform_set_slot_card(256, 1), -1);
    EXPECT_EQ(crdcfg_lib_get_slot_cardid(-1, &id), -1);
    EXPECT_EQ(crdcfg_lib_get_slot_cardid(256, &id), -1);

    ASSERT_EQ(cli_platform_clear_slot_card(3), 0);
    EXPECT_EQ(crdcfg_lib_get_slot_cardid(3, &id), -1);
    // Slot 255 still holds its card here, since clearing slot 3 touched no other slot; the reset
    // is what empties it.
    cli_platform_reset();
    EXPECT_EQ(crdcfg_lib_get_slot_cardid(255, &id), -1);
}

TEST_F(PlatformSettings, ProbesAndSessionsAnswerTheirOwnSetting)
{
    using Query = int (*)(void);
    struct ProbeCase {
        cli_platform_probe_t probe;
        Query query;
    };
    const ProbeCase probes[] = {
        {CLI_PLATFORM_PROBE_VCHASSIS_TOR, libutils_vchassis_tor},
        {CLI_PLATFORM_PROBE_CARD_T2M, libutils_is_card_t2m},
        {CLI_PLATFORM_PROBE_LOW_MEM_MIREL, libutils_is_low_mem_card_mirel},
    };
    for (const ProbeCase &c : probes) {
        // Any non-zero value switches a probe on, and the query answers 1, not the 5 that was
        // stored.
        ASSERT_EQ(cli_platform_set_probe(c.probe, 5), 0);
        // With one probe on, all the queries are asked, so a setting wired to the wrong query
        // shows up as a misplaced 1.
        for (const ProbeCase &other : probes)
            EXPECT_EQ(other.query(), other.probe == c.probe ? 1 : 0);
        // Switched off before the next round, which relies on finding the other probes at 0.
        ASSERT_EQ(cli_platform_set_probe(c.probe, 0), 0);
        EXPECT_EQ(c.query(), 0);
    }
    EXPECT_EQ(cli_platform_set_probe(static_cast<cli_platform_probe_t>(9), 1), -1);

    struct SessionCase {
        cli_platform_config_session_t kind;
        Query query;
    };
    const SessionCase sessions[] = {
        {CLI_PLATFORM_SESSION_CONFIG_SYNC, cli_permission_config_sync},
        {CLI_PLATFORM_SESSION_SWITCH_PROFILE, cli_permission_config_switch_profile},
        {CLI_PLATFORM_SESSION_SWITCH_PROFILE_IMPORT, cli_permission_config_switch_profile_import},
    };
    for (const SessionCase &c : sessions) {
        ASSERT_EQ(cli_platform_set_config_session(c.kind, 1), 0);
        for (const SessionCase &other : sessions)
            EXPECT_EQ(other.query(), other.kind == c.kind ? 1 : 0);
        ASSERT_EQ(cli_platform_set_config_session(c.kind, 0), 0);
    }
    // All are switched on together, so the reset has to clear each of them and not just the last
    // one set.
    for (const SessionCase &c : sessions)
        cli_platform_set_config_session(c.kind, 1);
    cli_platform_reset();
    for (const SessionCase &c : sessions)
        EXPECT_EQ(c.query(), 0);
    EXPECT_EQ(cli_platform_set_config_session(static_cast<cli_platform_config_session_t>(-1), 1), -1);
}

TEST_F(PlatformSettings, ResetRestoresTheSubInterfaceMaximum)
{
    // The global is written directly, with no setter between, and the reset still has to bring it
    // back to the limit.
    g_if_index_sub_intf_max = 10;
    cli_platform_reset();
    EXPECT_EQ(g_if_index_sub_intf_max, static_cast<int32_t>(IF_INDEX_SUB_INTF_LIMIT));
}

TEST(PlatformRestriction, VsanSetRestrictsUnlessFull)
{
    vsan_bitset_t set;
    vsan_bitset_init(&set);
    EXPECT_EQ(ush_is_user_vsan_restricted(&set), 1);  // empty
    vsan_bitset_fill(&set);
    EXPECT_EQ(ush_is_user_vsan_restricted(&set), 0);
    // Taking out a single member at either end of the range, 4095 and then 0, is enough to make
    // the user restricted. Adding 4095 back first keeps the second case to one missing member.
    vsan_bitset_remove(&set, 4095);
    EXPECT_EQ(ush_is_user_vsan_restricted(&set), 1);
    vsan_bitset_add(&set, 4095);
    vsan_bitset_remove(&set, 0);
    EXPECT_EQ(ush_is_user_vsan_restricted(&set), 1);
    // No set at all means no restriction, the opposite of an empty set.
    EXPECT_EQ(ush_is_user_vsan_restricted(nullptr), 0);
}

TEST(PlatformRestriction, VlanRecordRestrictsUnlessFull)
{
    // The record as a scope table holds it: the length word, then the 512 mask bytes.
    struct {
        uint32_t length;
        uint8_t mask[512];
    } record;
    // The length counts mask bytes: 4096 VLANs at 8 to a byte make 512.
    record.length = 512;
    std::memset(record.mask, 0xFF, sizeof record.mask);
    EXPECT_EQ(ush_is_user_vlan_restricted(&record), 0);
    // Bits run from the high end of each byte: VLAN v is bit 0x80 >> (v % 8) of byte v / 8. So
    // 4095 is the lowest bit of byte 511, leaving 0xFE, and VLAN 0 is the highest bit of byte 0,
    // leaving 0x7F.
    record.mask[511] = 0xFE;  // VLAN 4095 missing
    EXPECT_EQ(ush_is_user_vlan_restricted(&record), 1);
    record.mask[511] = 0xFF;
    record.mask[0] = 0x7F;  // VLAN 0 missing
    EXPECT_EQ(ush_is_user_vlan_restricted(&record), 1);
    std::memset(record.mask, 0, sizeof record.mask);
    EXPECT_EQ(ush_is_user_vlan_restricted(&record), 1);
    EXPECT_EQ(ush_is_user_vlan_restricted(nullptr), 0);
}

TEST(PlatformRestriction, VlanRecordLengthNeverWidensTheRead)
{
    // A short length leaves VLANs out; a huge one reads no more than the 512 mask bytes
    // (the sanitizers would catch a read past this exact-size block).
    auto *record = static_cast<uint8_t *>(std::malloc(4 + 512));
    ASSERT_NE(record, nullptr);
    std::memset(record + 4, 0xFF, 512);
    // The largest possible length still gives 0, because the 512 bytes that do exist are all full.
    uint32_t length = 0xFFFFFFFFu;
    std::memcpy(record, &length, 4);
    EXPECT_EQ(ush_is_user_vlan_restricted(record), 0);
    // Byte 511 is still 0xFF, but the length no longer covers it, so VLANs 4088 to 4095 count as
    // missing and the user is restricted.
    length = 511;
    std::memcpy(record, &length, 4);
    EXPECT_EQ(ush_is_user_vlan_restricted(record), 1);
    std::free(record);
}

}  // namespace
