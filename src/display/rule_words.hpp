// Words of a rule (permission, type, entity) and the dotted form of an SNMP object
// identifier, shared by the one-line rule text and the role listings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/util.hpp"
#include "cli_system/display_rule.h"

namespace cli {

// Each writes its word into out (ROLE_RULE_WORD_SIZE bytes) and returns its length.
CLI_INTERNAL_EXPORT int role_get_rule_perm_str(uint32_t perm, char *out) noexcept;
CLI_INTERNAL_EXPORT int role_get_rule_type_str(uint32_t type, char *out) noexcept;
CLI_INTERNAL_EXPORT int role_get_rule_entity_str(uint32_t entity, char *out) noexcept;

// The word itself, for callers that format it directly (never null).
CLI_INTERNAL_EXPORT const char *rule_perm_word(uint32_t perm) noexcept;
CLI_INTERNAL_EXPORT const char *rule_type_word(uint32_t type) noexcept;
CLI_INTERNAL_EXPORT const char *rule_entity_word(uint32_t entity) noexcept;
CLI_INTERNAL_EXPORT const char *rule_access_scope_word(uint32_t entity) noexcept;

// Writes the dotted form of a binary object identifier (byte 0: the number of 4-byte
// sub-identifiers that follow, in host order; a first byte '*' is a wildcard) into out of
// size bytes, truncating, always terminated when size > 0. oid is read within its
// ROLE_RULE_STR_SIZE bytes only. Returns the length written.
CLI_INTERNAL_EXPORT int role_oid_snprintf(char *out, const char *oid, size_t size) noexcept;

}  // namespace cli
