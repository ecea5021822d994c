// A tev feature plug-in for the catalogue tests. The library loads it as
// "libcli_role_struct.so" and calls its entry point, which sets the exported tev tables.
//
// The environment variable CLI_TEST_TEV_PLUGIN_MODE selects what the entry point provides:
//   unset, "good"  36 features (tev35 .. tev0 in id order, so the index build reorders
//                  them), two entries each: keyword "tevN" (K) and "show tevN *" (R);
//                  tables from calloc, as the library expects
//   "static"       the same tables in the plug-in's own static storage
//   "short"        35 features
//   "forty"        40 features, more than the family's index holds
//   "negative"     an entry count of -1
//   "bad_id"       one entry whose comp_id lies beyond every feature the tables hold
//   "unterminated" one entry text without its terminating NUL
//   "nothing"      the entry point sets nothing
// Every load bumps CLI_TEST_TEV_PLUGIN_LOADS and every entry call CLI_TEST_TEV_PLUGIN_CALLS
// (decimal counters in the environment), so a test sees what the library did.
// Built with TEV_PLUGIN_WITHOUT_ENTRY the library has no entry point at all.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "cli_system/catalogue.h"

namespace {

void bump(const char *counter)
{
    const char *old = std::getenv(counter);
    char text[16];
    std::snprintf(text, sizeof text, "%d", (old ? std::atoi(old) : 0) + 1);
    setenv(counter, text, 1);
}

__attribute__((constructor)) void on_load() { bump("CLI_TEST_TEV_PLUGIN_LOADS"); }

}  // namespace

#ifndef TEV_PLUGIN_WITHOUT_ENTRY
namespace {

constexpr int kFeatures = COMP_TEV_INDEX_SIZE;
constexpr int kMostFeatures = 40;
constexpr int kEntriesPerFeature = 2;

comp_info_entry_t static_info[kMostFeatures];
comp_entry_t static_table[kMostFeatures * kEntriesPerFeature];

std::string_view mode()
{
    const char *m = std::getenv("CLI_TEST_TEV_PLUGIN_MODE");
    return m ? m : "good";
}

// Feature id i is named tev<features - 1 - i>.
void fill(comp_info_entry_t *info, comp_entry_t *table, int features)
{
    for (int id = 0; id < features; ++id) {
        comp_info_entry_t &f = info[id];
        f.id = static_cast<uint32_t>(id);
        std::snprintf(f.name, sizeof f.name, "tev%d", features - 1 - id);
        std::snprintf(f.description, sizeof f.description, "Test feature %s", f.name);
        f.enabled = 1;
        comp_entry_t &k = table[id * kEntriesPerFeature];
        k.comp_id = f.id;
        k.access = COMP_ACCESS_BOTH;
        k.match_kind = COMP_MATCH_KEYWORD;
        std::snprintf(k.text, sizeof k.text, "%s", f.name);
        comp_entry_t &r = table[id * kEntriesPerFeature + 1];
        r.comp_id = f.id;
        r.access = COMP_ACCESS_READ;
        r.match_kind = COMP_MATCH_PATTERN;
        std::snprintf(r.text, sizeof r.text, "show %s *", f.name);
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void get_cli_role_tev_struct(comp_entry_t *, comp_info_entry_t *)
{
    bump("CLI_TEST_TEV_PLUGIN_CALLS");
    const std::string_view m = mode();
    if (m == "nothing")
        return;
    const int features = m == "short" ? kFeatures - 1 : m == "forty" ? kMostFeatures : kFeatures;
    comp_info_entry_t *info = static_info;
    comp_entry_t *table = static_table;
    if (m != "static") {
        // Exactly as large as the features need, so that a read past them is caught.
        info = static_cast<comp_info_entry_t *>(std::calloc(features, sizeof *info));
        table = static_cast<comp_entry_t *>(std::calloc(features * kEntriesPerFeature, sizeof *table));
        if (info == nullptr || table == nullptr) {
            std::free(info);
            std::free(table);
            return;
        }
    }
    fill(info, table, features);
    int32_t count = features * kEntriesPerFeature;
    if (m == "negative")
        count = -1;
    else if (m == "bad_id")
        table[5].comp_id = static_cast<uint32_t>(features + 4);
    else if (m == "unterminated")
        std::memset(table[7].text, 'x', sizeof table[7].text);
    comp_table_tev = table;
    comp_table_tev_info = info;
    comp_table_tev_entry_count = count;
}
#endif
