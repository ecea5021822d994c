/* Slot card classification: parse functions of the shell's command parser that accept or
 * refuse a slot number by the type of card in it (0, 1 or 2; the parser gives them their
 * meaning). A slot whose card type cannot be read gives 0. */
#ifndef CLI_SYSTEM_SLOT_H
#define CLI_SYSTEM_SLOT_H

#include "cli_system/common.h"

CLI_BEGIN_DECLS
CLI_VISIBILITY_PUSH

/* Every card type but one: for the cards of set S 1 on a virtual-chassis top of rack and 2
 * elsewhere, 0 for card type 292, 1 for every other card. (The sets S, L, F and G are listed
 * in src/slot/card_sets.hpp.) */
int32_t slot_parse_func(uint8_t slot);
/* 1 for the cards of set L, 2 for those of set S, 0 otherwise. */
int32_t lc_slot_parse_func(uint8_t slot);
/* 1 for the cards of sets L and F, 2 for those of set S, 0 otherwise. */
int32_t flc_slot_parse_func(uint8_t slot);
/* 1 for the cards of sets L, F and G, 2 for those of set S, 0 otherwise. */
int32_t sflc_slot_parse_func(uint8_t slot);

CLI_VISIBILITY_POP
CLI_END_DECLS

#endif
