// Slot parse functions over each card type id set, and a slot whose card cannot be read.
#include <gtest/gtest.h>

#include <ostream>

#include "cli_system/platform.h"
#include "cli_system/slot.h"
#include "slot/card_sets.hpp"

namespace {

// The answers of slot_parse_func, lc_, flc_ and sflc_slot_parse_func.
struct Results {
    // The order matters, because classify() and the expected values in the tests fill these fields
    // by position.
    int32_t slot, lc, flc, sflc;
    bool operator==(const Results &) const = default;
};

// GoogleTest finds this operator and prints the four answers when a comparison fails.
std::ostream &operator<<(std::ostream &out, const Results &r)
{
    return out << '{' << r.slot << ',' << r.lc << ',' << r.flc << ',' << r.sflc << '}';
}

class SlotParse : public ::testing::Test {
protected:
    void SetUp() override { cli_platform_reset(); }
    void TearDown() override { cli_platform_reset(); }

    // Puts the card into kSlot and asks all four functions about it. The card stays there until
    // the next call or the reset.
    static Results classify(uint16_t card)
    {
        EXPECT_EQ(cli_platform_set_slot_card(kSlot, card), 0);
        return {slot_parse_func(kSlot), lc_slot_parse_func(kSlot), flc_slot_parse_func(kSlot),
                sflc_slot_parse_func(kSlot)};
    }
    static constexpr uint8_t kSlot = 4;
};

TEST_F(SlotParse, EachSetClassifiesAsExpected)
{
    using cli::slot::kCardSetF;
    using cli::slot::kCardSetG;
    using cli::slot::kCardSetL;
    using cli::slot::kCardSetS;
    // The top-of-rack answer changes a single result, slot_parse_func for set S, which goes from 2
    // to 1; everything else must hold for both values.
    for (int tor : {0, 1}) {
        cli_platform_set_probe(CLI_PLATFORM_PROBE_VCHASSIS_TOR, tor);
        for (uint16_t id : kCardSetS) {
            Results r = classify(id);
            EXPECT_EQ(r.slot, tor ? 1 : 2) << id;
            EXPECT_EQ(r.lc, 2) << id;
            EXPECT_EQ(r.flc, 2) << id;
            EXPECT_EQ(r.sflc, 2) << id;
        }
        for (uint16_t id : kCardSetL)
            EXPECT_EQ(classify(id), (Results{1, 1, 1, 1})) << id;
        for (uint16_t id : kCardSetF)
            EXPECT_EQ(classify(id), (Results{1, 0, 1, 1})) << id;
        for (uint16_t id : kCardSetG)
            EXPECT_EQ(classify(id), (Results{1, 0, 0, 1})) << id;
    }
    // The loops above would pass over an empty set, so the sizes are pinned as well.
    EXPECT_EQ(kCardSetS.size(), 55u);
    EXPECT_EQ(kCardSetL.size(), 23u);
    EXPECT_EQ(kCardSetF.size(), 9u);
    EXPECT_EQ(kCardSetG.size(), 4u);
}

TEST_F(SlotParse, NamedCards)
{
    struct Case {
        uint16_t id;
        Results r;  // without virtual-chassis top of rack
    };
    // Ids 1000 and 0 still give 1 from slot_parse_func, while 292 gives 0 from all four functions.
    const Case cases[] = {
        {296, {2, 2, 2, 2}}, {291, {1, 1, 1, 1}}, {288, {1, 0, 1, 1}}, {429, {1, 0, 0, 1}},
        {292, {0, 0, 0, 0}}, {1000, {1, 0, 0, 0}}, {0, {1, 0, 0, 0}}, {50, {2, 2, 2, 2}},
        {446, {2, 2, 2, 2}}, {441, {1, 1, 1, 1}}, {442, {1, 0, 1, 1}}, {430, {1, 0, 0, 1}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(classify(c.id), c.r) << c.id;
}

TEST_F(SlotParse, UnreadableCardGivesZero)
{
    // The probe is on, yet without a card the answer stays 0.
    cli_platform_set_probe(CLI_PLATFORM_PROBE_VCHASSIS_TOR, 1);
    // SetUp has cleared the cards, so none of these slots has one. That differs from a readable
    // card with id 0, for which slot_parse_func gives 1.
    for (uint8_t slot : {uint8_t{0}, uint8_t{4}, uint8_t{255}}) {
        EXPECT_EQ(slot_parse_func(slot), 0);
        EXPECT_EQ(lc_slot_parse_func(slot), 0);
        EXPECT_EQ(flc_slot_parse_func(slot), 0);
        EXPECT_EQ(sflc_slot_parse_func(slot), 0);
    }
    // Only the slot asked about counts.
    cli_platform_set_slot_card(5, 291);
    EXPECT_EQ(lc_slot_parse_func(4), 0);
    EXPECT_EQ(lc_slot_parse_func(5), 1);
}

}  // namespace
