/* Platform interfaces that the library calls. Our own stand-ins live in libcli_platform.so;
 * an embedding shell or a test program may interpose its own definitions (every function
 * here is an ordinary default-visibility symbol defined only in libcli_platform.so). */
#ifndef CLI_SYSTEM_PLATFORM_H
#define CLI_SYSTEM_PLATFORM_H

#include "cli_system/common.h"

CLI_BEGIN_DECLS
CLI_VISIBILITY_PUSH

/* ======================================================================================
 * VSAN bitset: a set of VSANs 0..4095 held in 516 bytes, opaque to the library.
 * VSAN v is bit (v % 32) of words[v / 32]; words[128] is reserved and kept zero.
 * A set is initialised (vsan_bitset_init) before any other operation on it.
 * ====================================================================================== */
typedef struct vsan_bitset {
    uint32_t words[129];
} vsan_bitset_t;
CLI_STATIC_ASSERT(sizeof(vsan_bitset_t) == 516, "a VSAN set occupies 516 bytes");

#define VSAN_BITSET_MAX_VSAN 4095u
#define VSAN_BITSET_TEXT_SIZE 16384

void vsan_bitset_init(vsan_bitset_t *set);
void vsan_bitset_fill(vsan_bitset_t *set);
void vsan_bitset_copy(vsan_bitset_t *dst, const vsan_bitset_t *src);
void vsan_bitset_union(vsan_bitset_t *dst, const vsan_bitset_t *src);
/* Non-zero when every VSAN of a is in b. */
int vsan_bitset_subset(const vsan_bitset_t *a, const vsan_bitset_t *b);
/* Writes the members as compact ranges ("1-10,20", ascending, no blanks) into a buffer of
 * VSAN_BITSET_TEXT_SIZE bytes; an empty set gives "". Returns the text length, -1 on null. */
int vsan_bitset_sprintf(char *buf, const vsan_bitset_t *set);

/* Helpers for tools and tests. VSANs above VSAN_BITSET_MAX_VSAN are refused with -1. */
int vsan_bitset_add(vsan_bitset_t *set, uint32_t vsan);
int vsan_bitset_add_range(vsan_bitset_t *set, uint32_t first, uint32_t last);
int vsan_bitset_remove(vsan_bitset_t *set, uint32_t vsan);
/* 1 when vsan is in the set, else 0. */
int vsan_bitset_test(const vsan_bitset_t *set, uint32_t vsan);
int vsan_bitset_is_empty(const vsan_bitset_t *set);
int vsan_bitset_is_full(const vsan_bitset_t *set);
/* Adds the VSANs of a text in the form vsan_bitset_sprintf writes ("1-10,20"; blanks around
 * the numbers are allowed). Returns 0, or -1 on a malformed text, leaving the set unchanged. */
int vsan_bitset_parse(vsan_bitset_t *set, const char *text);

/* ======================================================================================
 * Interface index codec.
 *
 * An interface index is a 32-bit number: the type code in the top byte and the numbering
 * fields below it, from the most to the least significant, so that within one type a larger
 * field value (others unchanged) gives a larger unsigned index. Satellite ports (type 31) use
 * the top-byte values 0xC0..0xFF. Top-byte values 1..92 other than 31 decode as that type
 * code; 0, 31 and 93..0xBF do not decode.
 *
 * Readers return 0 with the fields written, or -1 (fields set to 0) when the index is not of
 * the reader's type or a pointer is null. Builders return 0 with the index written, or -1
 * when a field lies outside the type's range; they then write 0, an index that does not
 * decode.
 * ====================================================================================== */

/* A closed range of interface indexes. */
typedef struct role_intf_range {
    uint32_t first;
    uint32_t last;
} role_intf_range_t;

#define IF_INDEX_TYPE_FC 1u               /* fc<slot>/<port>[.<sub>] */
#define IF_INDEX_TYPE_ETH 2u              /* ethernet<slot>/<port>[.<sub>] */
#define IF_INDEX_TYPE_SAN_PORT_CHANNEL 4u /* san-port-channel<n>[.<second>[.<third>]] */
#define IF_INDEX_TYPE_MGMT 5u             /* mgmt<slot>/<port> */
#define IF_INDEX_TYPE_VSAN 8u             /* vsan<v> or vsan<slot>/<port>/<v> */
#define IF_INDEX_TYPE_ISCSI 11u           /* iscsi<slot>/<port> */
#define IF_INDEX_TYPE_CORVEL 12u          /* corvel<slot>/<port> */
#define IF_INDEX_TYPE_FAPORT 13u          /* faport<slot>/<port> */
#define IF_INDEX_TYPE_SME 18u             /* sme<slot>/<port> */
#define IF_INDEX_TYPE_LOOPBACK 20u        /* loopback<n> */
#define IF_INDEX_TYPE_PORT_CHANNEL 22u    /* port-channel<n>[.<sub>] */
#define IF_INDEX_TYPE_PHY_ETHERNET 26u    /* phy-ethernet<slot>/<port>[.<sub>] */
#define IF_INDEX_TYPE_SERVER_INTF 30u     /* sif<n> */
#define IF_INDEX_TYPE_SATELLITE 31u       /* ethernet<fex>/<slot>/<port>[.<sub>] */
#define IF_INDEX_TYPE_IOA 33u             /* ioa<slot>/<port> */
#define IF_INDEX_TYPE_OVERLAY 34u         /* overlay<n> or overlay<kind>/<n> */
#define IF_INDEX_TYPE_NVE 73u             /* nve<n> */

/* Field ranges (inclusive maxima). Fields not listed take every value of their C type. */
#define IF_INDEX_PHY_SLOT_MAX 63u        /* types 1, 2, 26 */
#define IF_INDEX_PORT_MAX 511u           /* types 1, 2, 26, 31 */
#define IF_INDEX_SUB_INTF_LIMIT 511u     /* types 1, 2, 26, 31: sub-interface */
#define IF_INDEX_SAT_SLOT_MAX 15u        /* type 31, second field */
#define IF_INDEX_SAN_PC_MAX 4095u        /* type 4, number */
#define IF_INDEX_SAN_PC_SECOND_MAX 3u    /* type 4, second field */
#define IF_INDEX_SAN_PC_THIRD_MAX 1023u  /* type 4, third field */
#define IF_INDEX_VSAN_SLOT_MAX 63u       /* type 8 */
#define IF_INDEX_VSAN_PORT_MAX 63u       /* type 8 */
#define IF_INDEX_VSAN_MAX 4095           /* type 8, VSAN */
#define IF_INDEX_PC_MAX 4095u            /* type 22, number */
#define IF_INDEX_PC_SUB_MAX 4095u        /* type 22, sub-interface */
#define IF_INDEX_SIF_MAX 0xFFFFFFu       /* type 30 */
#define IF_INDEX_OVERLAY_MAX 0xFFFFu     /* type 34, number */
#define IF_INDEX_NVE_MAX 0xFFFFFFu       /* type 73 */

/* The highest sub-interface number; 511 at start. Keep it at most IF_INDEX_SUB_INTF_LIMIT. */
extern int32_t g_if_index_sub_intf_max;

/* Writes the type code; returns 0, or non-zero when the index does not decode. */
int if_index_get_type(uint32_t index, uint8_t *type);

int if_index_phy_fc_get_fields(uint32_t index, uint8_t *slot, uint16_t *port, uint16_t *sub);
int if_index_phy_fc_port_init(uint32_t *index, uint8_t slot, uint16_t port, uint16_t sub);
/* Reads types 2 and 26. */
int if_index_phy_eth_get_fields(uint32_t index, uint8_t *slot, uint16_t *port, uint16_t *sub);
int if_index_phy_eth_port_init(uint32_t *index, uint8_t slot, uint16_t port, uint16_t sub);
int if_index_phy_ethernet_init(uint32_t *index, uint8_t slot, uint16_t port, uint16_t sub);
int if_index_port_channel_get_fields(uint32_t index, uint16_t *number, uint8_t *second, uint16_t *third);
int if_index_port_channel_init_internal(uint32_t *index, uint16_t number, uint8_t second, uint16_t third);
int if_index_mgmt_sup_get_fields(uint32_t index, uint8_t *slot, uint16_t *port);
int if_index_mgmt_sup_port_init(uint32_t *index, uint8_t slot, uint16_t port);
int if_index_vsan_get_fields(uint32_t index, uint8_t *slot, uint16_t *port, int32_t *vsan);
int if_index_vsan_port_init(uint32_t *index, uint8_t slot, uint16_t port, int32_t vsan);
int if_index_iscsi_get_fields(uint32_t index, uint8_t *slot, uint16_t *port);
int if_index_iscsi_port_init(uint32_t *index, uint8_t slot, uint16_t port);
int if_index_corvel_get_fields(uint32_t index, uint8_t *slot, uint16_t *port);
int if_index_corvel_port_init(uint32_t *index, uint8_t slot, uint16_t port);
int if_index_faport_get_fields(uint32_t index, uint8_t *slot, uint16_t *port);
int if_index_faport_init(uint32_t *index, uint8_t slot, uint16_t port);
int if_index_sme_get_fields(uint32_t index, uint8_t *slot, uint16_t *port);
int if_index_sme_port_init(uint32_t *index, uint8_t slot, uint16_t port);
int if_index_ioa_get_fields(uint32_t index, uint8_t *slot, uint16_t *port);
int if_index_ioa_port_init(uint32_t *index, uint8_t slot, uint16_t port);
int if_index_loopback_get_fields(uint32_t index, uint16_t *number);
int if_index_loopback_port_init(uint32_t *index, uint16_t number);
int if_index_eth_port_channel_get_fields(uint32_t index, uint16_t *number, uint16_t *sub);
int if_index_eth_port_channel_init_subintf(uint32_t *index, uint16_t number, uint16_t sub);
int if_index_server_interface_get_sif_num(uint32_t index, uint32_t *number);
int if_index_fc_server_interface_init(uint32_t *index, uint32_t number);
int if_index_sat_get_fields(uint32_t index, uint8_t *fex, uint8_t *slot, uint16_t *port, uint16_t *sub);
int if_index_sat_phy_eth_port_init(uint32_t *index, uint8_t fex, uint8_t slot, uint16_t port, uint16_t sub);
int if_index_overlay_get_overlay_fields(uint32_t index, uint8_t *kind, uint32_t *number);
int if_index_overlay_init(uint32_t *index, uint8_t kind, uint32_t number);
int if_index_nve_get_fields(uint32_t index, uint32_t *number);
int if_index_nve_port_init(uint32_t *index, uint32_t number);

/* Writes the display text of a range into buf (at most size bytes, NUL-terminated):
 * "ethernet1/1" for one interface, "ethernet1/1-8" when only the last number differs,
 * "ethernet1/1-ethernet2/4" otherwise. An index that decodes to a type without names is
 * written as hexadecimal ("0x06000001"), one that does not decode likewise. Returns the
 * length of the full text (as snprintf does), or -1 on a null argument. */
int snprintf_if_index_range(char *buf, size_t size, const role_intf_range_t *range);
/* The same for one index. */
int snprintf_if_index(char *buf, size_t size, uint32_t index);

/* Parses the texts that snprintf_if_index_range writes back into a range: one name
 * ("ethernet1/1", "port-channel5"), a short range ("ethernet1/1-8", "ethernet1/1.1-5") or two
 * names ("fc1/1-fc2/4"), with the lower-case type names of the IF_INDEX_TYPE_* comments
 * (VLANs are not interfaces here), or hexadecimal indexes ("0x06000001"). Both ends must be
 * of one type and first <= last. Returns 0, or -1 (range untouched) on anything else. */
int if_index_parse_range(const char *text, role_intf_range_t *range);
/* Parses one interface name or hexadecimal index. Returns 0 or -1 (index untouched). */
int if_index_parse(const char *text, uint32_t *index);

/* ======================================================================================
 * Card configuration and platform probes.
 * ====================================================================================== */

/* Writes the card type id in the slot; 0 when written, -1 when the slot holds no card
 * known to the configuration (or slot is outside 0..255, or the pointer is null). */
int crdcfg_lib_get_slot_cardid(int slot, uint16_t *card_type_id);
/* Virtual-chassis top-of-rack, T2M card and low-memory card probes: 0 or 1. */
int libutils_vchassis_tor(void);
int libutils_is_card_t2m(void);
int libutils_is_low_mem_card_mirel(void);

/* ======================================================================================
 * The shell's queries.
 * ====================================================================================== */

/* 1 when the VSAN set (a vsan_bitset_t) does not hold every VSAN 0..4095, 0 when it does
 * or when the pointer is null. */
int ush_is_user_vsan_restricted(const void *vsan_set);
/* The VLAN record: a host-order uint32_t byte length followed by the mask bytes (VLAN v is
 * bit 0x80 >> (v % 8) of byte v / 8), as in a scope table from vlan_mask_len on. 1 when not
 * every VLAN 0..4095 is set, 0 when all are or when the pointer is null. At most 512 mask
 * bytes are read; a shorter length leaves the VLANs beyond it out (restricted). */
int ush_is_user_vlan_restricted(const void *vlan_record);
/* Configuration-session queries: 1 when the session is of that kind, else 0. */
int cli_permission_config_sync(void);
int cli_permission_config_switch_profile(void);
int cli_permission_config_switch_profile_import(void);

/* ======================================================================================
 * Role daemon client.
 *
 * Where the answers come from, read at each call (both variables with secure_getenv, so a
 * set-user-id or set-group-id process ignores them):
 *   1. CLI_ROLE_DAEMON set and not empty: the role daemon cli-roled on that Unix socket;
 *   2. else CLI_ROLE_STORE set and not empty: that store directory, read as files;
 *   3. else, when a socket exists at CLI_ROLE_DAEMON_DEFAULT: the daemon there;
 *   4. else the default store directory, read as files.
 * Asking the daemon, the client gives up (result -1) when it cannot connect within 2
 * seconds or the whole answer has not arrived 3 seconds after connecting; the daemon
 * answers exactly what the store directory would.
 *
 * A role store, read as files by the client or served by the daemon, is a directory whose
 * file "manifest" names the current generation, a directory "gen-<16 hex digits>" of the
 * store, with the size and SHA-256 of each file that generation holds:
 *   roles.msg   the role-list message bytes (request 0x2003),
 *   groups.msg  the feature-group message bytes (request 0x2004),
 *   users       the user table: one line per user, "username role1 role2 ...", fields
 *               separated by blanks or tabs; a field starting with '#' begins a comment
 *               that runs to the end of the line; blank lines are skipped.
 * A file the manifest does not name is one the store does not hold. A store cannot be
 * read (and the reason is written on standard error) when the directory, the manifest,
 * the generation or a file read is owned by someone other than root or the process's
 * effective user, or is writable by group or others, when any of them is a symbolic link
 * (below the store directory), or when a file's bytes do not match the manifest. A
 * directory without a manifest and without any of the three files is an empty store.
 * The handle and the constant arguments a and b are accepted and not used.
 * ====================================================================================== */

#define USHD_REQUEST_ROLE_LIST 0x2003u
#define USHD_REQUEST_COMP_GROUPS 0x2004u
#define CLI_ROLE_STORE_ENV "CLI_ROLE_STORE"
#define CLI_ROLE_STORE_DEFAULT "/etc/cli_system/roles"
#define CLI_ROLE_DAEMON_ENV "CLI_ROLE_DAEMON"                  /* the daemon's socket */
#define CLI_ROLE_DAEMON_DEFAULT "/run/cli_system/roled.sock"   /* used when it exists */

/* Request 0x2003 or 0x2004. Returns 0 with *data a block from malloc holding the message
 * (the caller frees it with free()) and *size its length; a store without the file, or with
 * an empty file, holds nothing: 0 with *data null and *size 0. Returns -1 (with *data null,
 * *size 0) when the store directory is missing, the file cannot be read, the request is
 * unknown or a pointer is null. */
int ushd_role_info_get(uint32_t handle, int a, uint32_t request, int b, void **data, uint32_t *size);

struct ush_role_names; /* ush_role_names_t, cli_system/state.h */
/* Fills roles with the user's role names from the users table, in table order; the first
 * line of that user counts. A user without a line has 0 roles (result 0). Returns -1 with a
 * count of 0 when the store or its users table cannot be read, the user name is null or
 * empty, or the user's line is malformed: a role name longer than 64 characters (names are
 * refused, never cut), more than 64 roles, or a control character. */
int get_roles_for_user(uint32_t handle, const char *user, struct ush_role_names *roles);

/* ======================================================================================
 * Settings of our stand-ins, for tests and tools. At start, and after cli_platform_reset:
 * every slot empty, all probes 0, no configuration session, g_if_index_sub_intf_max 511.
 * ====================================================================================== */

typedef enum cli_platform_probe {
    CLI_PLATFORM_PROBE_VCHASSIS_TOR = 0, /* libutils_vchassis_tor */
    CLI_PLATFORM_PROBE_CARD_T2M = 1,     /* libutils_is_card_t2m */
    CLI_PLATFORM_PROBE_LOW_MEM_MIREL = 2 /* libutils_is_low_mem_card_mirel */
} cli_platform_probe_t;

typedef enum cli_platform_config_session {
    CLI_PLATFORM_SESSION_CONFIG_SYNC = 0,          /* cli_permission_config_sync */
    CLI_PLATFORM_SESSION_SWITCH_PROFILE = 1,       /* cli_permission_config_switch_profile */
    CLI_PLATFORM_SESSION_SWITCH_PROFILE_IMPORT = 2 /* cli_permission_config_switch_profile_import */
} cli_platform_config_session_t;

#define CLI_PLATFORM_SLOT_COUNT 256

/* Puts a card of that type id into the slot (0..255). Returns 0, or -1 for another slot. */
int cli_platform_set_slot_card(int slot, uint16_t card_type_id);
/* Empties the slot. Returns 0, or -1 for a slot outside 0..255. */
int cli_platform_clear_slot_card(int slot);
/* Sets a probe's answer (non-zero counts as 1). Returns 0, or -1 for an unknown probe. */
int cli_platform_set_probe(cli_platform_probe_t probe, int value);
/* Sets whether the session is of that kind. Returns 0, or -1 for an unknown kind. */
int cli_platform_set_config_session(cli_platform_config_session_t kind, int value);
/* Back to the defaults above. */
void cli_platform_reset(void);

CLI_VISIBILITY_POP
CLI_END_DECLS

#endif
