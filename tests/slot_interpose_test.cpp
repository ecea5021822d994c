// The slot parse functions reach the card configuration and the virtual-chassis query
// through the dynamic linker: definitions in the program replace the platform's own.
#include <gtest/gtest.h>

#include "cli_system/platform.h"
#include "cli_system/slot.h"

namespace {
int g_card_lookups = 0;
int g_tor_queries = 0;
}  // namespace

extern "C" {
int crdcfg_lib_get_slot_cardid(int slot, uint16_t *card_type_id)
{
    ++g_card_lookups;
    if (slot != 9)
        return 1;  // any non-zero result means no id
    *card_type_id = 296;
    return 0;
}
int libutils_vchassis_tor(void)
{
    ++g_tor_queries;
    return 1;
}
}

TEST(SlotInterpose, ProgramDefinitionsReplaceThePlatform)
{
    g_card_lookups = g_tor_queries = 0;
    EXPECT_EQ(slot_parse_func(9), 1);  // in set S, top of rack
    EXPECT_EQ(g_tor_queries, 1);
    EXPECT_EQ(lc_slot_parse_func(9), 2);
    EXPECT_EQ(slot_parse_func(8), 0);
    EXPECT_EQ(g_tor_queries, 1);  // asked only for cards of set S
    EXPECT_EQ(g_card_lookups, 3);
}
