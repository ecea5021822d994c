// Role predicates over the compiled role tables.
#include <string_view>

#include "cli_system/predefined.h"
#include "common/util.hpp"

namespace {

// The first row among rows[0, size) named name, or null.
const static_role_row_t *find_row(const static_role_row_t *rows, int32_t size, const char *name) noexcept
{
    if (name == nullptr)
        return nullptr;
    const std::string_view wanted(name);
    for (int32_t i = 0; i < size; ++i) {
        if (cli::bounded_view(rows[i].name) == wanted)
            return &rows[i];
    }
    return nullptr;
}

const static_role_row_t *find_static_row(const char *name) noexcept
{
    return find_row(static_role_table, static_role_table_size, name);
}

const static_role_row_t *find_priv_row(const char *name) noexcept
{
    return find_row(priv_static_role_table, priv_static_role_table_size, name);
}

}  // namespace

int32_t role_get_static_role_bitmask(const char *name)
{
    const static_role_row_t *row = find_static_row(name);
    if (row != nullptr && row->static_role_mask != 0)
        return static_cast<int32_t>(row->static_role_mask);
    row = find_priv_row(name);
    return row != nullptr ? static_cast<int32_t>(row->static_role_mask) : 0;
}

int32_t role_is_static_role(const char *name) { return find_static_row(name) != nullptr ? 1 : 0; }

int32_t role_is_priv_role(const char *name) { return find_priv_row(name) != nullptr ? 1 : 0; }

int32_t role_is_priv_static_role(const char *name)
{
    // priv-0, the last row, is not a privilege static role.
    return find_row(priv_static_role_table, priv_static_role_table_size - 1, name) != nullptr ? 1 : 0;
}

int32_t role_is_priv_admin_role(const char *name)
{
    // The administering privilege roles (priv-15 and priv-14) are those whose rows carry a
    // static-role mask.
    const static_role_row_t *row = find_priv_row(name);
    return row != nullptr && row->static_role_mask != 0 ? 1 : 0;
}

int32_t get_privilege_level(const char *name)
{
    const static_role_row_t *row = find_priv_row(name);
    return row != nullptr ? static_cast<int32_t>(row - priv_static_role_table) : -1;
}
