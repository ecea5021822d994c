// The tev family: loaded once per process from the plug-in library, unless the card is a
// t2m card or a low-memory mirel card. The tables the plug-in sets are checked before any
// lookup reads them; bad tables leave the family empty.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "catalogue/catalogue.hpp"
#include "cli_system/catalogue.h"
#include "cli_system/platform.h"
#include "common/util.hpp"

comp_entry_t *comp_table_tev = nullptr;
comp_info_entry_t *comp_table_tev_info = nullptr;
int32_t comp_table_tev_entry_count = 0;

namespace cli::catalogue {

namespace {

bool terminated(const char *field, size_t size) noexcept { return std::memchr(field, '\0', size) != nullptr; }

void call_plugin() noexcept
{
    // RTLD_NODELETE keeps the plug-in mapped after dlclose, so tables it placed in its own
    // static storage stay readable.
    void *lib = dlopen(CLI_TEV_PLUGIN_LIBRARY, RTLD_LAZY | RTLD_NODELETE);
    if (lib == nullptr)
        return;
    if (void *sym = dlsym(lib, CLI_TEV_PLUGIN_ENTRY)) {
        auto entry = reinterpret_cast<cli_role_tev_struct_fn>(sym);
        entry(comp_table_tev, comp_table_tev_info);
    }
    dlclose(lib);
}

int32_t tev_features = 0;  // info entries of the plug-in's tables that may be read

void check_plugin_tables() noexcept
{
    char reason[128];
    tev_features = 0;
    if (plugin_tables_valid(comp_table_tev, comp_table_tev_info, comp_table_tev_entry_count, tev_features, reason,
                            sizeof reason))
        return;
    printf("Feature tables of %s not valid (%s): feature type %d left empty.\n", CLI_TEV_PLUGIN_LIBRARY, reason,
           COMP_TYPE_TEV);
    comp_table_tev = nullptr;
    comp_table_tev_info = nullptr;
    comp_table_tev_entry_count = 0;
    tev_features = 0;
}

}  // namespace

int tev_runs = 0;

Family tev_family() noexcept
{
    (void)get_tev_component_struct();
    return {comp_table_tev,      comp_table_tev_info,  comp_table_tev_entry_count,
            comp_index_table_tev, COMP_TEV_INDEX_SIZE, tev_features};
}

bool plugin_tables_valid(const comp_entry_t *table, const comp_info_entry_t *info, int32_t entry_count,
                         int32_t &features, char *reason, size_t reason_size) noexcept
{
    features = 0;
    if (entry_count <= 0)
        return true;
    if (table == nullptr || info == nullptr) {
        snprintf(reason, reason_size, "%s table missing", table == nullptr ? "component" : "info");
        return false;
    }
    // Every feature has an info entry, and a feature's entries follow each other: the runs
    // of equal comp_id count the features the table names, so no id may reach that number.
    int32_t runs = 0;
    for (int32_t i = 0; i < entry_count; ++i)
        runs += i == 0 || table[i].comp_id != table[i - 1].comp_id;
    for (int32_t i = 0; i < entry_count; ++i) {
        const comp_entry_t &e = table[i];
        if (e.comp_id >= static_cast<uint32_t>(runs)) {
            snprintf(reason, reason_size, "entry %d: feature id %u beyond the %d features the table names",
                     static_cast<int>(i), static_cast<unsigned>(e.comp_id), static_cast<int>(runs));
            return false;
        }
        if (!terminated(e.text, sizeof e.text)) {
            snprintf(reason, reason_size, "entry %d: text not terminated", static_cast<int>(i));
            return false;
        }
        const comp_info_entry_t &f = info[e.comp_id];
        if (!terminated(f.name, sizeof f.name) || !terminated(f.description, sizeof f.description)) {
            snprintf(reason, reason_size, "feature %u: name or description not terminated",
                     static_cast<unsigned>(e.comp_id));
            return false;
        }
    }
    features = runs;
    return true;
}

}  // namespace cli::catalogue

int get_tev_component_struct(void)
{
    using namespace cli::catalogue;
    if (tev_runs != 0)
        return 1;
    if (libutils_is_card_t2m() == 0 && libutils_is_low_mem_card_mirel() == 0) {
        call_plugin();
        check_plugin_tables();
    }
    ++tev_runs;
    return 0;
}
