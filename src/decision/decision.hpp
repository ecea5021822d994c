// Internal operations of the permission decision, shared by its source files and reached by
// the project's own tests.
#pragma once

#include <cstdint>
#include <string_view>

#include "cli_system/decision.h"
#include "common/util.hpp"

namespace cli {

// ---- rule evaluation over the user's roles ----

// True when the text is exactly "exit" or exactly "end".
CLI_INTERNAL_EXPORT bool is_exit_cmd(std::string_view text) noexcept;
// True for the command of cmd_line_info that every user may run: "exit", "end" and, in a
// configuration session, "commit" or "verify" as the first word.
CLI_INTERNAL_EXPORT bool is_always_permitted_cmd() noexcept;
// One role's verdict from its rules, visited in list order (descending id): 1 permit, 2 deny.
CLI_INTERNAL_EXPORT int check_rule_list_permission(const rule_entry_t *first_rule) noexcept;
// The whole user's verdict for the command prepared in cmd_line_info and cmd_attr_info:
// 1, 4, or the scope code of the last role that permitted by its rules but failed its scopes.
CLI_INTERNAL_EXPORT int check_role_list_permission() noexcept;

// ---- scope permissions ----

// On the Fibre Channel platforms a VSAN-restricted user may configure only Fibre Channel ports
// and VSAN interfaces: 1 or 32.
CLI_INTERNAL_EXPORT int check_interface_type_permission() noexcept;
// 0 when the list names a Fibre Channel port or a VSAN interface, 1 otherwise.
CLI_INTERNAL_EXPORT int check_intf_restriction_index_type(const role_intf_list_t *list) noexcept;
// Pre-verification over every role's scopes, accumulated: 1 or a scope code (stops at 32).
CLI_INTERNAL_EXPORT int check_role_list_attr_permission() noexcept;

// Copies the command's scopes as set_cmd_attr_info does and returns the kinds whose list
// could not be copied for want of memory (0 when everything was copied).
CLI_INTERNAL_EXPORT uint32_t copy_cmd_scopes(role_attr_table_t &dst, const role_attr_table_t &src) noexcept;

// Returns a scratch table to the empty, initialised state of init_role_attribute_table,
// releasing its lists. Only the parts named by its kind bits are reset (every part of a
// scratch table is filled together with its bit), so resetting an empty table costs nothing.
CLI_INTERNAL_EXPORT void reset_scope_table(role_attr_table_t &table) noexcept;

// Initialises cmd_attr_info and user_attr_perm on the first check of the process (they start
// zero-filled); from then on every check leaves them empty and initialised.
void ensure_scratch_tables() noexcept;

}  // namespace cli
