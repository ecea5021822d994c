/* Platform interfaces that the library calls. Our own stand-ins live in libcli_platform.so;
 * an embedding shell or a test program may interpose its own definitions. */
#ifndef CLI_SYSTEM_PLATFORM_H
#define CLI_SYSTEM_PLATFORM_H

#include "cli_system/common.h"

CLI_BEGIN_DECLS
CLI_VISIBILITY_PUSH

/* ---- VSAN bitset: a set of VSANs 0..4095 held in 516 bytes, opaque to the library ---- */
typedef struct vsan_bitset {
    uint32_t words[129];
} vsan_bitset_t;
CLI_STATIC_ASSERT(sizeof(vsan_bitset_t) == 516, "a VSAN set occupies 516 bytes");

#define VSAN_BITSET_TEXT_SIZE 16384

void vsan_bitset_init(vsan_bitset_t *set);
void vsan_bitset_fill(vsan_bitset_t *set);
void vsan_bitset_copy(vsan_bitset_t *dst, const vsan_bitset_t *src);
void vsan_bitset_union(vsan_bitset_t *dst, const vsan_bitset_t *src);
/* Non-zero when every VSAN of a is in b. */
int vsan_bitset_subset(const vsan_bitset_t *a, const vsan_bitset_t *b);
/* Writes the members as compact ranges ("1-10,20") into a 16384-byte buffer. */
int vsan_bitset_sprintf(char *buf, const vsan_bitset_t *set);

/* ---- Interface index codec ---- */
/* A closed range of interface indexes. */
typedef struct role_intf_range {
    uint32_t first;
    uint32_t last;
} role_intf_range_t;

extern int32_t g_if_index_sub_intf_max;

int if_index_get_type(uint32_t index, uint8_t *type);

CLI_VISIBILITY_POP
CLI_END_DECLS

#endif
