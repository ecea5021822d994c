// Internal view of the feature catalogue: one family's tables, the name order, and the
// checks made on the tables the tev plug-in provides.
#pragma once

#include <cstdint>
#include <string_view>

#include "cli_system/catalogue.h"
#include "common/util.hpp"

namespace cli::catalogue {

// One family's tables as set_comp_table_info gives them.
struct Family {
    comp_entry_t *table = nullptr;
    comp_info_entry_t *info = nullptr;
    int32_t entry_count = 0;
    comp_index_entry_t *index = nullptr;
    int32_t index_size = 0;
    int32_t info_count = 0;  // info entries the tables hold: the feature ids that may be read
};

// The family of a compiled type (core, eth, fc), or an empty family; never loads the tev
// family.
inline Family compiled_family(int feature_type) noexcept
{
    switch (feature_type) {
    case COMP_TYPE_CORE:
        return {comp_table_core, comp_table_core_info, comp_table_core_entry_count, comp_index_table_core,
                COMP_CORE_INDEX_SIZE, COMP_CORE_INDEX_SIZE};
    case COMP_TYPE_ETH:
        return {comp_table_eth, comp_table_eth_info, comp_table_eth_entry_count, comp_index_table_eth,
                COMP_ETH_INDEX_SIZE, COMP_ETH_INDEX_SIZE};
    case COMP_TYPE_FC:
        return {comp_table_fc, comp_table_fc_info, comp_table_fc_entry_count, comp_index_table_fc,
                COMP_FC_INDEX_SIZE, COMP_FC_INDEX_SIZE};
    default:
        return {};
    }
}

// Where a feature is listed by name: its family's type and its position in that family's
// index table.
struct FeatureIndex {
    int type = -1;
    int32_t position = -1;
    bool found() const noexcept { return position >= 0; }
};

// The feature of exactly that name, searched in core, eth and then, on the Fibre Channel
// platforms only, fc; not found when no family lists it. Never loads the tev family.
FeatureIndex find_feature(std::string_view name) noexcept;

inline std::string_view name_of(const comp_index_entry_t &e) noexcept { return bounded_view(e.name); }
inline std::string_view name_of(const comp_info_entry_t &e) noexcept { return bounded_view(e.name); }

// Shorter names first, names of equal length by byte order: <0, 0, >0.
inline int name_order(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    // Names are short and mostly differ early: a byte loop beats a call to memcmp.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
    return 0;
}

// The info entry of a component entry's feature, or null when its comp_id lies outside
// the family.
inline const comp_info_entry_t *feature_of(const Family &f, const comp_entry_t &e) noexcept
{
    if (f.info == nullptr || f.info_count <= 0 || e.comp_id >= static_cast<uint32_t>(f.info_count))
        return nullptr;
    return &f.info[e.comp_id];
}

// The feature an index entry stands for (the info entry of the component entry at its
// first_entry), or null when the index entry points outside the family.
inline const comp_info_entry_t *feature_of(const Family &f, const comp_index_entry_t &ix) noexcept
{
    if (f.table == nullptr || f.entry_count <= 0 || ix.first_entry >= static_cast<uint32_t>(f.entry_count))
        return nullptr;
    return feature_of(f, f.table[ix.first_entry]);
}

// The tev family as the plug-in left it (loading it first when it has not been loaded).
Family tev_family() noexcept;

// How often get_tev_component_struct has run in this process.
extern int tev_runs;

// get_tev_component_struct, answered inline once it has run: the lookups call it on every
// call, and after the first it does nothing.
inline void ensure_tev_loaded() noexcept
{
    if (tev_runs == 0)
        (void)get_tev_component_struct();
}

// Checks the tables that a plug-in provides, so that nothing is read past them: tables
// present when there are entries, every comp_id below the number of features the component
// table names (its runs of one feature's entries, each feature having an info entry), every
// text terminated within its field. A count of 0 or below names no entry and passes: what
// it gives is for the index build and the matcher to report. On success stores in features
// the number of info entries that may be read; on failure writes the reason into reason
// and returns false.
bool plugin_tables_valid(const comp_entry_t *table, const comp_info_entry_t *info, int32_t entry_count,
                         int32_t &features, char *reason, size_t reason_size) noexcept;

}  // namespace cli::catalogue
