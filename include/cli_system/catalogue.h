/* The compiled feature catalogue: component tables, index tables and lookup by name.
 *
 * A feature ("component") is a named set of keywords and command patterns that a rule can
 * permit or deny as a whole. Features come in four families, identified by feature type:
 * core (0), eth (1) and fc (2) are compiled in; tev (3) is supplied at run time by the
 * plug-in library CLI_TEV_PLUGIN_LIBRARY. Each family has an info table (one entry per
 * feature, indexed by feature id), a component table (one entry per keyword or pattern,
 * the entries of one feature contiguous) and an index table built at session start that
 * lists the features in name order with the position of each feature's first entry. */
#ifndef CLI_SYSTEM_CATALOGUE_H
#define CLI_SYSTEM_CATALOGUE_H

#include "cli_system/common.h"
#include "cli_system/role.h"

CLI_BEGIN_DECLS
CLI_VISIBILITY_PUSH

/* ---- feature types ---- */
#define COMP_TYPE_CORE 0
#define COMP_TYPE_ETH 1
#define COMP_TYPE_FC 2
#define COMP_TYPE_TEV 3

/* ---- field sizes ---- */
#define COMP_NAME_MAX_LEN 32         /* characters of a feature name */
#define COMP_NAME_SIZE 33            /* comp_info_entry_t.name */
#define COMP_DESCRIPTION_SIZE 129    /* comp_info_entry_t.description */
#define COMP_TEXT_SIZE 132           /* comp_entry_t.text */
#define COMP_INDEX_NAME_SIZE 36      /* comp_index_entry_t.name */

/* comp_entry_t.access: which command classes an entry matches. */
#define COMP_ACCESS_READ 1u  /* commands of class show only */
#define COMP_ACCESS_WRITE 2u /* every other class */
#define COMP_ACCESS_BOTH 3u

/* comp_entry_t.match_kind */
#define COMP_MATCH_KEYWORD 1u /* text compared with the command's keyword */
#define COMP_MATCH_PATTERN 2u /* text is a rule pattern */

/* ---- family sizes ---- */
#define COMP_CORE_FEATURE_COUNT 25
#define COMP_CORE_ENTRY_COUNT 104
#define COMP_ETH_FEATURE_COUNT 29
#define COMP_ETH_ENTRY_COUNT 109
#define COMP_FC_FEATURE_COUNT 36
#define COMP_FC_ENTRY_COUNT 72
/* Index table sizes: one index entry per feature. */
#define COMP_CORE_INDEX_SIZE COMP_CORE_FEATURE_COUNT
#define COMP_ETH_INDEX_SIZE COMP_ETH_FEATURE_COUNT
#define COMP_FC_INDEX_SIZE COMP_FC_FEATURE_COUNT
#define COMP_TEV_INDEX_SIZE 36

/* Bits of role_platform_info_bitmask under which the fc family is looked up by name. */
#define COMP_FC_PLATFORM_MASK 12u

/* The tev plug-in library and its entry point. */
#define CLI_TEV_PLUGIN_LIBRARY "libcli_role_struct.so"
#define CLI_TEV_PLUGIN_ENTRY "get_cli_role_tev_struct"

/* ---- records (fixed binary layouts, machine byte order; shared with the plug-in) ---- */

/* One feature: 172 bytes. */
typedef struct comp_info_entry {
    uint32_t id;                             /* the entry's own position: the feature id */
    char name[COMP_NAME_SIZE];               /* NUL-terminated, at most 32 characters */
    char description[COMP_DESCRIPTION_SIZE]; /* NUL-terminated, at most 128 characters */
    /* 2 bytes of padding, zero */
    uint32_t enabled; /* 1 listed; 0 hidden from the listing lookups (still found by name) */
} comp_info_entry_t;
CLI_STATIC_ASSERT(sizeof(comp_info_entry_t) == 172, "a component info entry occupies 172 bytes");
CLI_STATIC_ASSERT(offsetof(comp_info_entry_t, name) == 4, "component info name at offset 4");
CLI_STATIC_ASSERT(offsetof(comp_info_entry_t, description) == 37, "component info description at offset 37");
CLI_STATIC_ASSERT(offsetof(comp_info_entry_t, enabled) == 168, "component info enabled at offset 168");

/* One keyword or pattern of a feature: 144 bytes. */
typedef struct comp_entry {
    uint32_t comp_id;          /* feature id: position of the info entry in the same family */
    uint32_t access;           /* COMP_ACCESS_* */
    uint32_t match_kind;       /* COMP_MATCH_* */
    char text[COMP_TEXT_SIZE]; /* NUL-terminated */
} comp_entry_t;
CLI_STATIC_ASSERT(sizeof(comp_entry_t) == 144, "a component entry occupies 144 bytes");
CLI_STATIC_ASSERT(offsetof(comp_entry_t, text) == 12, "component entry text at offset 12");

/* One feature of an index table, in name order; also the record through which the listing
 * lookups take a name and return a first entry: 40 bytes. */
typedef struct comp_index_entry {
    char name[COMP_INDEX_NAME_SIZE]; /* NUL-terminated, at most 32 characters */
    uint32_t first_entry;            /* position of the feature's first component entry */
} comp_index_entry_t;
CLI_STATIC_ASSERT(sizeof(comp_index_entry_t) == 40, "a component index entry occupies 40 bytes");
CLI_STATIC_ASSERT(offsetof(comp_index_entry_t, first_entry) == 36, "index first_entry at offset 36");

/* Size in bytes of one component entry (144). */
extern const uint32_t component_entry_size;

/* ---- compiled families ---- */
extern comp_info_entry_t comp_table_core_info[COMP_CORE_FEATURE_COUNT];
extern comp_entry_t comp_table_core[COMP_CORE_ENTRY_COUNT];
extern int32_t comp_table_core_entry_count; /* 104 */
extern int32_t role_comp_core_count;        /* 25 */

extern comp_info_entry_t comp_table_eth_info[COMP_ETH_FEATURE_COUNT];
extern comp_entry_t comp_table_eth[COMP_ETH_ENTRY_COUNT];
extern int32_t comp_table_eth_entry_count; /* 109 */
extern int32_t role_comp_eth_count;        /* 29 */

extern comp_info_entry_t comp_table_fc_info[COMP_FC_FEATURE_COUNT];
extern comp_entry_t comp_table_fc[COMP_FC_ENTRY_COUNT];
extern int32_t comp_table_fc_entry_count; /* 72 */
extern int32_t role_comp_fc_count;        /* 36 */

/* ---- the tev family: set by the plug-in; zero (empty) without it ---- */
extern comp_entry_t *comp_table_tev;
extern comp_info_entry_t *comp_table_tev_info;
extern int32_t comp_table_tev_entry_count;

/* The plug-in's entry point: called with the current values of comp_table_tev and
 * comp_table_tev_info; it sets comp_table_tev, comp_table_tev_info and
 * comp_table_tev_entry_count itself, in storage that stays valid after it returns. */
typedef void (*cli_role_tev_struct_fn)(comp_entry_t *table, comp_info_entry_t *info);

/* ---- index tables, zero until built ---- */
extern comp_index_entry_t comp_index_table_core[COMP_CORE_INDEX_SIZE];
extern comp_index_entry_t comp_index_table_eth[COMP_ETH_INDEX_SIZE];
extern comp_index_entry_t comp_index_table_fc[COMP_FC_INDEX_SIZE];
extern comp_index_entry_t comp_index_table_tev[COMP_TEV_INDEX_SIZE];

/* ---- tables and index tables ---- */

/* Name order of features: shorter names first, names of equal length by byte order.
 * Positive when a is greater, negative when smaller, 0 when equal. */
int comp_name_cmp(const char *a, const char *b);

/* Sets the five outputs to the family's component table, info table, entry count, index
 * table and index size. Types 0 to 2: returns the type. Type 3: loads the tev family first
 * (get_tev_component_struct) and returns its result. Any other type: sets nothing and
 * returns the type.
 * The outputs point at the library's tables: not to be freed. */
int set_comp_table_info(int feature_type, comp_entry_t **table, comp_info_entry_t **info,
                        int32_t *entry_count, comp_index_entry_t **index, int32_t *index_size);

/* Loads the tev family (get_tev_component_struct), then, for types 0 to 3, sets the
 * component table and entry count and returns 0; -1 for any other type. */
int get_comp_table_by_type(int feature_type, comp_entry_t **table, int32_t *entry_count);

/* Sorts the family's component table by feature name (stable: the entries of one feature
 * keep their compiled order) and builds its index table; 0, or -1 with a message. */
int build_comp_index_table(int feature_type);

/* Builds the index tables of core, eth and fc, in this order; 0, or -1 at the first
 * failure with "Build component index table <family> failed.". */
int set_component_index_tables(void);

/* Prints "name\t\tindex" and one "%-16s%d" line per index entry on standard output;
 * returns the result of the last output call. */
int print_comp_index_table(const comp_index_entry_t *index, int32_t count);

/* Loads the tev family at most once per process: unless the card is a t2m card or a
 * low-memory mirel card, opens the plug-in library and calls its entry point. The tables
 * it provides are checked; bad tables leave the family empty with a message.
 * Returns 0 when it ran now, 1 when it had already run.
 * The plug-in's tables stay its own: the library never frees them (the plug-in stays mapped). */
int get_tev_component_struct(void);

/* ---- lookup by name (core, eth and fc; the tev family is never searched by name) ---- */

/* Binary search of name in an index table of index_size entries in name order: the
 * position in the index table, or -1. */
int32_t find_comp_index_by_name(const char *name, const comp_index_entry_t *index, int32_t index_size);

/* Finds a feature in core, then eth, then (only when role_platform_info_bitmask has a bit of
 * COMP_FC_PLATFORM_MASK) fc. Returns its position in the family's index table and sets the
 * four outputs, or returns -1 and sets nothing. Hidden features are found.
 * The outputs point at the library's tables: not to be freed. */
int32_t get_comp_table_info_by_name(const char *name, comp_entry_t **table, comp_info_entry_t **info,
                                    int32_t *entry_count, int32_t *first_entry);

/* 1 when name is a feature of core, eth or fc (whatever the platform mask), else 0. */
int cli_role_is_valid_component(const char *name);

/* Looks up entry->name among the listed features of core, eth and fc. When found, sets
 * entry->first_entry and the table and count outputs. When not found, no_default is 0 and
 * entry->name is empty, fills the entry with the first core feature in name order, sets the
 * outputs to the core family and *defaulted to 1; otherwise changes nothing. */
void get_best_comp_index_by_name(comp_index_entry_t *entry, int no_default, int *defaulted,
                                 comp_entry_t **table, int32_t *entry_count);

/* Replaces the entry with the listed feature that follows entry->name in name order, with
 * the table and count outputs of its family; when there is none, sets entry->first_entry
 * to (uint32_t)-1 and changes nothing else. */
void get_next_best_comp_index_by_name(comp_index_entry_t *entry, comp_entry_t **table, int32_t *entry_count);

CLI_VISIBILITY_POP
CLI_END_DECLS

#endif
