// Shared by the catalogue tests: a snapshot of every compiled catalogue table, restored when
// the test ends, and small readers of the tables.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cli_system.h"
#include "common/util.hpp"

namespace catalogue_test {

// Copies of the writable compiled tables (component, info and index tables).
class TableSnapshot {
public:
    // Saving and restoring run through the same list in copy, so a table can't be saved without
    // also being restored.
    TableSnapshot() { copy(true); }
    ~TableSnapshot() { copy(false); }
    // A copied snapshot would write its bytes over the live tables a second time, whenever the
    // copy happened to be destroyed.
    TableSnapshot(const TableSnapshot &) = delete;
    TableSnapshot &operator=(const TableSnapshot &) = delete;

private:
    // Taking both arrays by reference makes the compiler reject a saved array of another length,
    // and makes sizeof live the size of the whole table rather than of a pointer.
    template <typename T, size_t N>
    static void move(T (&live)[N], T (&saved)[N], bool save)
    {
        if (save)
            std::memcpy(saved, live, sizeof live);
        else
            std::memcpy(live, saved, sizeof live);
    }
    void copy(bool save)
    {
        move(comp_table_core, core_, save);
        move(comp_table_eth, eth_, save);
        move(comp_table_fc, fc_, save);
        move(comp_table_core_info, core_info_, save);
        move(comp_table_eth_info, eth_info_, save);
        move(comp_table_fc_info, fc_info_, save);
        move(comp_index_table_core, core_index_, save);
        move(comp_index_table_eth, eth_index_, save);
        move(comp_index_table_fc, fc_index_, save);
        // The tev index has no row in compiled_families but is saved all the same.
        move(comp_index_table_tev, tev_index_, save);
    }
    comp_entry_t core_[COMP_CORE_ENTRY_COUNT];
    comp_entry_t eth_[COMP_ETH_ENTRY_COUNT];
    comp_entry_t fc_[COMP_FC_ENTRY_COUNT];
    comp_info_entry_t core_info_[COMP_CORE_FEATURE_COUNT];
    comp_info_entry_t eth_info_[COMP_ETH_FEATURE_COUNT];
    comp_info_entry_t fc_info_[COMP_FC_FEATURE_COUNT];
    comp_index_entry_t core_index_[COMP_CORE_INDEX_SIZE];
    comp_index_entry_t eth_index_[COMP_ETH_INDEX_SIZE];
    comp_index_entry_t fc_index_[COMP_FC_INDEX_SIZE];
    comp_index_entry_t tev_index_[COMP_TEV_INDEX_SIZE];
};

// One compiled family as the tests see it.
struct Family {
    int type;
    const char *label;
    comp_entry_t *table;
    comp_info_entry_t *info;
    int32_t entries;
    // Rows of info; the tests also use it as the length of index.
    int32_t features;
    comp_index_entry_t *index;
};

inline std::vector<Family> compiled_families()
{
    // The tests pick a family with its COMP_TYPE value as the subscript, so each row must stand at
    // the position equal to its type.
    return {
        {COMP_TYPE_CORE, "core", comp_table_core, comp_table_core_info, COMP_CORE_ENTRY_COUNT,
         COMP_CORE_FEATURE_COUNT, comp_index_table_core},
        {COMP_TYPE_ETH, "eth", comp_table_eth, comp_table_eth_info, COMP_ETH_ENTRY_COUNT, COMP_ETH_FEATURE_COUNT,
         comp_index_table_eth},
        {COMP_TYPE_FC, "fc", comp_table_fc, comp_table_fc_info, COMP_FC_ENTRY_COUNT, COMP_FC_FEATURE_COUNT,
         comp_index_table_fc},
    };
}

// Returns an owned copy, so the text stays good after the field is overwritten, as happens to the
// cursor entry in a listing walk.
inline std::string text(const char *field, size_t size) { return std::string(cli::bounded_view(field, size)); }
template <size_t N>
inline std::string text(const char (&field)[N])
{
    // The size comes from the array type, so the argument must be the field itself and not a
    // pointer to it.
    return text(field, N);
}

// Name of the feature a component entry belongs to.
inline std::string feature_name(const Family &f, const comp_entry_t &e)
{
    // An entry whose comp_id lies beyond the info table yields "?", so a test fails on the
    // comparison instead of reading outside the table.
    return e.comp_id < static_cast<uint32_t>(f.features) ? text(f.info[e.comp_id].name) : std::string("?");
}

// Captures standard output while in scope.
class StdoutCapture {
public:
    StdoutCapture() { ::testing::internal::CaptureStdout(); }
    // Ends a capture that was never taken, for instance when a fatal assertion leaves the test
    // early; otherwise the next capture could not start.
    ~StdoutCapture()
    {
        if (!taken_)
            ::testing::internal::GetCapturedStdout();
    }
    // To be called once at most, as the capture is over afterwards; the flag tells the destructor
    // not to fetch it again.
    std::string take()
    {
        taken_ = true;
        return ::testing::internal::GetCapturedStdout();
    }

private:
    bool taken_ = false;
};

}  // namespace catalogue_test
