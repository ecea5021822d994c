// Family access, the name order, and the index tables: the stable in-place sort of a
// component table by feature name and the index built over the sorted table.
#include <cstdio>
#include <cstring>

#include "catalogue/catalogue.hpp"
#include "cli_system/catalogue.h"
#include "common/util.hpp"

const uint32_t component_entry_size = sizeof(comp_entry_t);

comp_index_entry_t comp_index_table_core[COMP_CORE_INDEX_SIZE] = {};
comp_index_entry_t comp_index_table_eth[COMP_ETH_INDEX_SIZE] = {};
comp_index_entry_t comp_index_table_fc[COMP_FC_INDEX_SIZE] = {};
comp_index_entry_t comp_index_table_tev[COMP_TEV_INDEX_SIZE] = {};

namespace cli::catalogue {

namespace {

// The family of any type, the tev family loaded first; an empty family for other types.
Family family_of(int feature_type) noexcept
{
    return feature_type == COMP_TYPE_TEV ? tev_family() : compiled_family(feature_type);
}

std::string_view feature_name(const Family &f, const comp_entry_t &e) noexcept
{
    const comp_info_entry_t *info = feature_of(f, e);
    return info ? name_of(*info) : std::string_view();
}

// Stable insertion sort by feature name: each entry moves back past every earlier entry
// whose feature name is greater, so the entries of one feature keep their order and a
// sorted table stays as it is.
void sort_by_feature_name(const Family &f) noexcept
{
    for (int32_t i = 1; i < f.entry_count; ++i) {
        const comp_entry_t moving = f.table[i];
        const std::string_view name = feature_name(f, moving);
        int32_t j = i;
        while (j > 0 && name_order(feature_name(f, f.table[j - 1]), name) > 0) {
            f.table[j] = f.table[j - 1];
            --j;
        }
        if (j != i)
            f.table[j] = moving;
    }
}

// One index entry per run of entries of the same feature. Entries beyond the index size
// are counted, not written; index entries left unfilled are cleared.
int32_t fill_index(const Family &f) noexcept
{
    int32_t built = 0;
    for (int32_t i = 0; i < f.entry_count; ++i) {
        if (i != 0 && f.table[i].comp_id == f.table[i - 1].comp_id)
            continue;
        if (built < f.index_size) {
            comp_index_entry_t &ix = f.index[built];
            copy_field(ix.name, sizeof ix.name, feature_name(f, f.table[i]), COMP_NAME_MAX_LEN);
            ix.first_entry = static_cast<uint32_t>(i);
        }
        ++built;
    }
    for (int32_t k = built; k < f.index_size; ++k)
        std::memset(&f.index[k], 0, sizeof f.index[k]);
    return built;
}

}  // namespace
}  // namespace cli::catalogue

using cli::catalogue::Family;

int comp_name_cmp(const char *a, const char *b)
{
    return cli::catalogue::name_order(cli::text_view(a), cli::text_view(b));
}

int set_comp_table_info(int feature_type, comp_entry_t **table, comp_info_entry_t **info, int32_t *entry_count,
                        comp_index_entry_t **index, int32_t *index_size)
{
    int result = feature_type;
    Family f;
    if (feature_type == COMP_TYPE_TEV) {
        result = get_tev_component_struct();
        f = cli::catalogue::tev_family();
    } else if (feature_type >= COMP_TYPE_CORE && feature_type <= COMP_TYPE_FC) {
        f = cli::catalogue::compiled_family(feature_type);
    } else {
        return feature_type;
    }
    if (table)
        *table = f.table;
    if (info)
        *info = f.info;
    if (entry_count)
        *entry_count = f.entry_count;
    if (index)
        *index = f.index;
    if (index_size)
        *index_size = f.index_size;
    return result;
}

int get_comp_table_by_type(int feature_type, comp_entry_t **table, int32_t *entry_count)
{
    cli::catalogue::ensure_tev_loaded();
    Family f;
    if (feature_type == COMP_TYPE_TEV)
        f = cli::catalogue::tev_family();
    else if (feature_type >= COMP_TYPE_CORE && feature_type <= COMP_TYPE_FC)
        f = cli::catalogue::compiled_family(feature_type);
    else
        return -1;
    if (table)
        *table = f.table;
    if (entry_count)
        *entry_count = f.entry_count;
    return 0;
}

int build_comp_index_table(int feature_type)
{
    const Family f = cli::catalogue::family_of(feature_type);
    if (f.table == nullptr || f.index == nullptr) {
        printf("feature table or feature index table not set properly\n");
        return -1;
    }
    // A negative count walks no entry: nothing is sorted, nothing indexed.
    cli::catalogue::sort_by_feature_name(f);
    const int32_t built = cli::catalogue::fill_index(f);
    if (built != f.index_size) {
        printf("feature type %d feature table: %d %d feature index table: %d %d\n", feature_type,
               static_cast<int>(f.entry_count), static_cast<int>(f.entry_count < 0 ? 0 : f.entry_count),
               static_cast<int>(f.index_size), static_cast<int>(built));
        printf("Incompatible number of elements between feature and index table\n");
        return -1;
    }
    return 0;
}

int set_component_index_tables(void)
{
    static constexpr struct {
        int type;
        const char *failure;
    } families[] = {
        {COMP_TYPE_CORE, "Build component index table core failed.\n"},
        {COMP_TYPE_ETH, "Build component index table eth failed.\n"},
        {COMP_TYPE_FC, "Build component index table fc failed.\n"},
    };
    for (const auto &fam : families) {
        if (build_comp_index_table(fam.type) != 0) {
            fputs(fam.failure, stdout);
            return -1;
        }
    }
    return 0;
}

int print_comp_index_table(const comp_index_entry_t *index, int32_t count)
{
    int result = printf("name\t\tindex\n");
    for (int32_t i = 0; index != nullptr && i < count; ++i) {
        const std::string_view name = cli::catalogue::name_of(index[i]);
        result = printf("%-16.*s%d\n", static_cast<int>(name.size()), name.data(),
                        static_cast<int>(index[i].first_entry));
    }
    return result;
}
