// Slot parse functions: classify the card in a slot by its card type id.
#include "cli_system/platform.h"
#include "cli_system/slot.h"
#include "slot/card_sets.hpp"

namespace {

using namespace cli::slot;

// Which sets, besides S, a line-card function accepts.
struct LineCardSets {
    bool f;
    bool g;
};

// 1 for an accepted card, 2 for a card of S, 0 otherwise (and when no id can be read).
int32_t classify_line_card(uint8_t slot, LineCardSets accepts) noexcept
{
    uint16_t id = 0;
    if (crdcfg_lib_get_slot_cardid(slot, &id) != 0)
        return 0;
    if (contains(kCardSetL, id) || (accepts.f && contains(kCardSetF, id)) || (accepts.g && contains(kCardSetG, id)))
        return 1;
    return contains(kCardSetS, id) ? 2 : 0;
}

}  // namespace

extern "C" {

int32_t slot_parse_func(uint8_t slot)
{
    uint16_t id = 0;
    if (crdcfg_lib_get_slot_cardid(slot, &id) != 0)
        return 0;
    if (contains(kCardSetS, id))
        return libutils_vchassis_tor() != 0 ? 1 : 2;
    return id == kCardRefusedBySlotParse ? 0 : 1;
}

int32_t lc_slot_parse_func(uint8_t slot) { return classify_line_card(slot, {false, false}); }

int32_t flc_slot_parse_func(uint8_t slot) { return classify_line_card(slot, {true, false}); }

int32_t sflc_slot_parse_func(uint8_t slot) { return classify_line_card(slot, {true, true}); }

}  // extern "C"
