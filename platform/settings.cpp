// Card configuration, platform probes and the shell's configuration-session queries, all
// answering from settings that tests and tools change through cli_platform_set_*.
#include <array>

#include "cli_system/platform.h"

namespace {

// Presence is kept apart from the id, so a card whose type id is 0 still differs from an empty
// slot.
struct SlotCard {
    bool present = false;
    uint16_t card_type_id = 0;
};

// The default member values are the state that cli_platform_reset restores, so a new field needs
// its ordinary value here.
struct Settings {
    std::array<SlotCard, CLI_PLATFORM_SLOT_COUNT> slots{};
    bool vchassis_tor = false;
    bool card_t2m = false;
    bool low_mem_mirel = false;
    bool config_sync = false;
    bool switch_profile = false;
    bool switch_profile_import = false;
};

// An ordinary machine: no card in any slot, every probe and session query answering 0.
Settings g_settings;

// Both bounds are tested on the signed int, before callers cast to size_t: a slot of -1 would turn
// into a huge index.
bool valid_slot(int slot) noexcept { return slot >= 0 && slot < CLI_PLATFORM_SLOT_COUNT; }

}  // namespace

extern "C" {

int crdcfg_lib_get_slot_cardid(int slot, uint16_t *card_type_id)
{
    // The slot check must come before the array access. On -1 the caller's *card_type_id is left
    // as it was.
    if (card_type_id == nullptr || !valid_slot(slot) || !g_settings.slots[static_cast<size_t>(slot)].present)
        return -1;
    *card_type_id = g_settings.slots[static_cast<size_t>(slot)].card_type_id;
    return 0;
}

int libutils_vchassis_tor(void) { return g_settings.vchassis_tor ? 1 : 0; }
int libutils_is_card_t2m(void) { return g_settings.card_t2m ? 1 : 0; }
int libutils_is_low_mem_card_mirel(void) { return g_settings.low_mem_mirel ? 1 : 0; }

int cli_permission_config_sync(void) { return g_settings.config_sync ? 1 : 0; }
int cli_permission_config_switch_profile(void) { return g_settings.switch_profile ? 1 : 0; }
int cli_permission_config_switch_profile_import(void) { return g_settings.switch_profile_import ? 1 : 0; }

int cli_platform_set_slot_card(int slot, uint16_t card_type_id)
{
    if (!valid_slot(slot))
        return -1;
    // Replaces the whole entry, so setting an occupied slot again simply swaps the card.
    g_settings.slots[static_cast<size_t>(slot)] = SlotCard{true, card_type_id};
    return 0;
}

int cli_platform_clear_slot_card(int slot)
{
    if (!valid_slot(slot))
        return -1;
    // Clearing a slot that is already empty also answers 0; only a slot out of range fails.
    g_settings.slots[static_cast<size_t>(slot)] = SlotCard{};
    return 0;
}

int cli_platform_set_probe(cli_platform_probe_t probe, int value)
{
    // Any non-zero value counts as on: after setting 5, the matching query answers 1.
    bool on = value != 0;
    switch (probe) {
    case CLI_PLATFORM_PROBE_VCHASSIS_TOR:
        g_settings.vchassis_tor = on;
        return 0;
    case CLI_PLATFORM_PROBE_CARD_T2M:
        g_settings.card_t2m = on;
        return 0;
    case CLI_PLATFORM_PROBE_LOW_MEM_MIREL:
        g_settings.low_mem_mirel = on;
        return 0;
    }
    // Reached only by a value that matches no case; no setting has changed then.
    return -1;
}

int cli_platform_set_config_session(cli_platform_config_session_t kind, int value)
{
    bool on = value != 0;
    switch (kind) {
    case CLI_PLATFORM_SESSION_CONFIG_SYNC:
        g_settings.config_sync = on;
        return 0;
    case CLI_PLATFORM_SESSION_SWITCH_PROFILE:
        g_settings.switch_profile = on;
        return 0;
    case CLI_PLATFORM_SESSION_SWITCH_PROFILE_IMPORT:
        g_settings.switch_profile_import = on;
        return 0;
    }
    return -1;
}

void cli_platform_reset(void)
{
    g_settings = Settings{};
    // This limit lives outside Settings, so the assignment above does not restore it.
    g_if_index_sub_intf_max = static_cast<int32_t>(IF_INDEX_SUB_INTF_LIMIT);
}

}  // extern "C"
