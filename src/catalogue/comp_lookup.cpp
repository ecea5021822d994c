// Feature lookup by name over the index tables of core, eth and fc (searched in this order;
// the tev family is never searched by name), and the walk over all listed features in
// name order.
#include "catalogue/catalogue.hpp"
#include "catalogue/name_search.hpp"
#include "cli_system/catalogue.h"
#include "cli_system/predefined.h"
#include "common/trace.hpp"
#include "common/util.hpp"

namespace cli::catalogue {
namespace {

// Listed: the feature behind the index entry exists and is not hidden.
bool listed(const Family &f, const comp_index_entry_t &ix) noexcept
{
    // feature_of yields null when first_entry lies outside the component table or the comp_id
    // found there lies outside the info table, so neither is read out of range.
    const comp_info_entry_t *info = feature_of(f, ix);
    return info != nullptr && info->enabled != 0;
}

// The first listed index entry whose name satisfies keep(name order against ref), in index
// order; null when none.
template <typename Keep>
const comp_index_entry_t *first_listed(const Family &f, std::string_view ref, Keep keep) noexcept
{
    // Relies on the ascending name order that build_comp_index_table leaves: the first hit is then
    // the nearest name. With bgp, hsrp and ospf listed and ref bgp, a test for c > 0 passes over
    // bgp (0) and returns hsrp, which is longer and so greater.
    for (int32_t i = 0; i < f.index_size; ++i) {
        const comp_index_entry_t &ix = f.index[i];
        if (listed(f, ix) && keep(name_order(name_of(ix), ref)))
            return &ix;
    }
    return nullptr;
}

void set_outputs(const Family &f, comp_entry_t **table, int32_t *entry_count) noexcept
{
    if (table)
        *table = f.table;
    if (entry_count)
        *entry_count = f.entry_count;
}

void fill_entry(comp_index_entry_t &entry, const comp_index_entry_t &from) noexcept
{
    const std::string_view name = name_of(from);
    copy_field(entry.name, sizeof entry.name, name, COMP_NAME_MAX_LEN);
    entry.first_entry = from.first_entry;
}

bool index_tables_built = false;  // by get_best_comp_index_by_name

}  // namespace

namespace {

// get_comp_table_info_by_name past its checks: name is the probe's text, terminated.
int32_t table_info_by_name(const NameProbe &probe, const char *name, comp_entry_t **table, comp_info_entry_t **info,
                           int32_t *entry_count, int32_t *first_entry) noexcept
{
    const FeatureIndex hit = search_families(probe);
    // On a miss the outputs keep what the caller had in them.
    if (!hit.found())
        return -1;
    trace_found(hit, name);
    const Family f = compiled_family(hit.type);
    set_outputs(f, table, entry_count);
    if (info)
        *info = f.info;
    if (first_entry)
        *first_entry = static_cast<int32_t>(f.index[hit.position].first_entry);
    // This is the position in the index table, whereas first_entry is the row of the component
    // table where the feature's run starts.
    return hit.position;
}

}  // namespace

FeatureIndex find_feature(std::string_view name) noexcept
{
    return search_families(NameProbe(name));
}

}  // namespace cli::catalogue

using cli::catalogue::Family;

int32_t find_comp_index_by_name(const char *name, const comp_index_entry_t *index, int32_t index_size)
{
    if (name == nullptr || index == nullptr || index_size <= 0)
        return -1;
    return cli::catalogue::find_in(index, index_size, cli::catalogue::NameProbe(name));
}

int32_t get_comp_table_info_by_name(const char *name, comp_entry_t **table, comp_info_entry_t **info,
                                    int32_t *entry_count, int32_t *first_entry)
{
    using namespace cli::catalogue;
    // Comes before the null check, so even a null name loads the tev family on a first call,
    // although the search covers compiled families.
    ensure_tev_loaded();
    if (name == nullptr)
        return -1;
    return table_info_by_name(NameProbe(name), name, table, info, entry_count, first_entry);
}

int cli_role_is_valid_component(const char *name)
{
    using namespace cli::catalogue;
    if (name == nullptr)
        return 0;
    // One probe serves each family searched. find_in is given the index without the info table, so
    // the enabled flag is not consulted here.
    const NameProbe probe(name);
    for (int type : kSearchOrder)
        if (const Family f = compiled_family(type); find_in(f.index, f.index_size, probe) >= 0)
            return 1;
    return 0;
}

// An exact match sets first_entry and the outputs; a miss leaves them alone unless the default
// applies. defaulted is only ever set to 1, so the caller must clear it first.
void get_best_comp_index_by_name(comp_index_entry_t *entry, int no_default, int *defaulted, comp_entry_t **table,
                                 int32_t *entry_count)
{
    using namespace cli::catalogue;
    if (!index_tables_built) {
        // Set before the build, whose result is not used, so the build is attempted once per
        // process.
        index_tables_built = true;
        set_component_index_tables();
    }
    if (entry == nullptr)
        return;
    const std::string_view name = name_of(*entry);
    for (int type : kSearchOrder) {
        const Family f = compiled_family(type);
        // In name order an exact match is the first entry not below name, so one equality test
        // settles the family. For vrf against bgp and ospf, the scan stops at the longer ospf,
        // which differs, and the next family is tried.
        const comp_index_entry_t *ix = first_listed(f, name, [](int c) { return c >= 0; });
        if (ix != nullptr && name_order(name_of(*ix), name) == 0) {
            entry->first_entry = ix->first_entry;
            set_outputs(f, table, entry_count);
            return;
        }
    }
    if (no_default == 0 && name.empty()) {
        const Family core = compiled_family(COMP_TYPE_CORE);
        fill_entry(*entry, core.index[0]);
        set_outputs(core, table, entry_count);
        if (defaulted)
            *defaulted = 1;
    }
}

// One step of a walk: the caller passes the same entry back, and its name is the cursor. The index
// tables must already be built, since this function does not build them.
void get_next_best_comp_index_by_name(comp_index_entry_t *entry, comp_entry_t **table, int32_t *entry_count)
{
    using namespace cli::catalogue;
    if (entry == nullptr)
        return;
    const std::string_view ref = name_of(*entry);
    const comp_index_entry_t *best = nullptr;
    Family best_family;
    for (int type : kSearchOrder) {
        const Family f = compiled_family(type);
        const comp_index_entry_t *cand = first_listed(f, ref, [](int c) { return c > 0; });
        // On equal names the later family wins.
        if (cand != nullptr && (best == nullptr || name_order(name_of(*best), name_of(*cand)) >= 0)) {
            // Of equal names in two families just one is visited, as the next call asks for a
            // strictly greater name.
            best = cand;
            best_family = f;
        }
    }
    if (best == nullptr) {
        // Marks the end of the walk; the name and the outputs stay unchanged.
        entry->first_entry = static_cast<uint32_t>(-1);
        return;
    }
    // ref views entry's own name field, so the name is overwritten only after the last comparison.
    fill_entry(*entry, *best);
    set_outputs(best_family, table, entry_count);
}
