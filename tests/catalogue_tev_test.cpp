// The tev family, end to end with the test plug-in (tests/plugin/tev_plugin.cpp) and without
// it. The family loads at most once per process, so every case runs in a process of its own:
// a death-test child re-executed with the case's LD_LIBRARY_PATH and plug-in mode (the
// dynamic loader reads LD_LIBRARY_PATH only when a process starts).
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalogue_fixture.hpp"
#include "emulator.hpp"
#include "cli_system.h"

#ifndef CLI_TEST_TEV_PLUGIN_DIR
#error "CLI_TEST_TEV_PLUGIN_DIR: directory of the test plug-in, set by tests/cmake/catalogue.cmake"
#endif

namespace {

using namespace catalogue_test;

constexpr const char *kNoPluginDir = "/nonexistent/cli_test_no_plugin";

int counter(const char *name)
{
    const char *v = std::getenv(name);
    return v ? std::atoi(v) : 0;
}
int plugin_loads() { return counter("CLI_TEST_TEV_PLUGIN_LOADS"); }
int plugin_calls() { return counter("CLI_TEST_TEV_PLUGIN_CALLS"); }

// Ends the child: exit code 0 when no expectation failed in it.
[[noreturn]] void finish_child()
{
    std::fflush(stdout);
    std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
}

class TevFamily : public ::testing::Test {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // In a cross build the re-executed child starts through the emulator as well.
        if (!cli_test::emulator_words().empty()) {
            const std::vector<std::string> self = ::testing::internal::GetArgvs();
            ::testing::internal::SetInjectableArgvs(
                cli_test::program_command(self.front(), {self.begin() + 1, self.end()}));
        }
        for (const char *name : kVars) {
            const char *v = std::getenv(name);
            saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        original_ld_path_ = saved_.front().second;
        unsetenv("CLI_TEST_TEV_PLUGIN_LOADS");
        unsetenv("CLI_TEST_TEV_PLUGIN_CALLS");
    }
    void TearDown() override
    {
        ::testing::internal::ClearInjectableArgvs();
        for (const auto &[name, value] : saved_) {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
    }
    // The environment the case's child process starts with: the plug-in directory first on
    // the loader's path, followed by the path the test program itself was given.
    void start_with(const char *plugin_dir, const char *mode) const
    {
        std::string path = plugin_dir;
        if (original_ld_path_ && !original_ld_path_->empty())
            path += ":" + *original_ld_path_;
        setenv("LD_LIBRARY_PATH", path.c_str(), 1);
        setenv("CLI_TEST_TEV_PLUGIN_MODE", mode, 1);
    }

private:
    static constexpr const char *kVars[] = {"LD_LIBRARY_PATH", "CLI_TEST_TEV_PLUGIN_MODE",
                                            "CLI_TEST_TEV_PLUGIN_LOADS", "CLI_TEST_TEV_PLUGIN_CALLS"};
    std::vector<std::pair<const char *, std::optional<std::string>>> saved_;
    std::optional<std::string> original_ld_path_;
};

// Runs body in a child process of its own; the child passes when no expectation failed.
template <typename Body>
void in_own_process(Body body)
{
    EXPECT_EXIT(
        {
            body();
            finish_child();
        },
        ::testing::ExitedWithCode(0), "");
}

// The family is empty: every way of reaching it agrees.
void expect_empty_family()
{
    EXPECT_EQ(comp_table_tev, nullptr);
    EXPECT_EQ(comp_table_tev_info, nullptr);
    EXPECT_EQ(comp_table_tev_entry_count, 0);
    comp_entry_t sentinel{};
    comp_entry_t *table = &sentinel;
    int32_t count = -1;
    EXPECT_EQ(get_comp_table_by_type(COMP_TYPE_TEV, &table, &count), 0);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(count, 0);
    StdoutCapture out;
    EXPECT_EQ(build_comp_index_table(COMP_TYPE_TEV), -1);
    EXPECT_EQ(out.take(), "feature table or feature index table not set properly\n");
}

// The good plug-in's 36 features, indexed in name order: tev0 .. tev9, then tev10 .. tev35.
void expect_loaded_and_indexed()
{
    ASSERT_NE(comp_table_tev, nullptr);
    ASSERT_NE(comp_table_tev_info, nullptr);
    ASSERT_EQ(comp_table_tev_entry_count, 72);
    EXPECT_EQ(build_comp_index_table(COMP_TYPE_TEV), 0);
    for (int k = 0; k < COMP_TEV_INDEX_SIZE; ++k) {
        const comp_index_entry_t &ix = comp_index_table_tev[k];
        EXPECT_EQ(text(ix.name), "tev" + std::to_string(k));
        ASSERT_LT(ix.first_entry, 72u);
        const comp_entry_t &first = comp_table_tev[ix.first_entry];
        EXPECT_EQ(text(comp_table_tev_info[first.comp_id].name), text(ix.name));
        EXPECT_EQ(text(first.text), text(ix.name));  // the keyword stays first
        EXPECT_EQ(text(comp_table_tev[ix.first_entry + 1].text), "show " + text(ix.name) + " *");
    }
}

TEST_F(TevFamily, PluginLoadsOnceAndIsIndexedInNameOrder)
{
    start_with(CLI_TEST_TEV_PLUGIN_DIR, "good");
    in_own_process([&] {
        comp_entry_t *table = nullptr;
        comp_info_entry_t *info = nullptr;
        comp_index_entry_t *index = nullptr;
        int32_t count = 0, size = 0;
        StdoutCapture out;
        EXPECT_EQ(set_comp_table_info(COMP_TYPE_TEV, &table, &info, &count, &index, &size), 0);  // ran now
        EXPECT_EQ(out.take(), "");
        EXPECT_EQ(table, comp_table_tev);
        EXPECT_EQ(info, comp_table_tev_info);
        EXPECT_EQ(count, 72);
        EXPECT_EQ(index, comp_index_table_tev);
        EXPECT_EQ(size, 36);
        EXPECT_EQ(get_tev_component_struct(), 1);
        EXPECT_EQ(set_comp_table_info(COMP_TYPE_TEV, &table, &info, &count, &index, &size), 1);
        EXPECT_EQ(plugin_loads(), 1);
        EXPECT_EQ(plugin_calls(), 1);
        expect_loaded_and_indexed();

        comp_entry_t *by_type = nullptr;
        int32_t by_type_count = 0;
        EXPECT_EQ(get_comp_table_by_type(COMP_TYPE_TEV, &by_type, &by_type_count), 0);
        EXPECT_EQ(by_type, comp_table_tev);
        EXPECT_EQ(by_type_count, 72);
        // Never searched by name.
        comp_info_entry_t *found_info = nullptr;
        int32_t first = -1;
        EXPECT_EQ(get_comp_table_info_by_name("tev1", &table, &found_info, &count, &first), -1);
        EXPECT_EQ(cli_role_is_valid_component("tev1"), 0);
        EXPECT_EQ(plugin_calls(), 1);
    });
}

// Tables in the plug-in's own storage stay readable after the library has closed it.
TEST_F(TevFamily, TablesInPluginStorageStayReadable)
{
    start_with(CLI_TEST_TEV_PLUGIN_DIR, "static");
    in_own_process([&] {
        EXPECT_EQ(get_tev_component_struct(), 0);
        expect_loaded_and_indexed();
    });
}

TEST_F(TevFamily, FewerFeaturesFailTheCountCheck)
{
    start_with(CLI_TEST_TEV_PLUGIN_DIR, "short");
    in_own_process([&] {
        StdoutCapture out;
        EXPECT_EQ(build_comp_index_table(COMP_TYPE_TEV), -1);
        EXPECT_EQ(out.take(),
                  "feature type 3 feature table: 70 70 feature index table: 36 35\n"
                  "Incompatible number of elements between feature and index table\n");
        EXPECT_EQ(text(comp_index_table_tev[0].name), "tev0");  // what was built stays
        EXPECT_EQ(text(comp_index_table_tev[34].name), "tev34");
        EXPECT_EQ(text(comp_index_table_tev[35].name), "");
    });
}

// More features than the index holds: the tables load, the index build sorts them all,
// indexes the first 36 in name order and fails only its count check.
TEST_F(TevFamily, MoreFeaturesThanTheIndexHoldsFailOnlyTheCountCheck)
{
    start_with(CLI_TEST_TEV_PLUGIN_DIR, "forty");
    in_own_process([&] {
        {
            StdoutCapture out;
            EXPECT_EQ(get_tev_component_struct(), 0);
            EXPECT_EQ(out.take(), "");
        }
        ASSERT_NE(comp_table_tev, nullptr);
        ASSERT_EQ(comp_table_tev_entry_count, 80);
        StdoutCapture out;
        EXPECT_EQ(build_comp_index_table(COMP_TYPE_TEV), -1);
        EXPECT_EQ(out.take(),
                  "feature type 3 feature table: 80 80 feature index table: 36 40\n"
                  "Incompatible number of elements between feature and index table\n");
        for (int k = 0; k < COMP_TEV_INDEX_SIZE; ++k)
            EXPECT_EQ(text(comp_index_table_tev[k].name), "tev" + std::to_string(k));
        // Every feature was sorted in by its name, the last ones too.
        EXPECT_EQ(text(comp_table_tev[78].text), "tev39");
        EXPECT_EQ(text(comp_table_tev[79].text), "show tev39 *");
    });
}

// A negative entry count names no entry: the family keeps it, the index build reports the
// count and the matcher refuses the table with its own message.
TEST_F(TevFamily, NegativeCountGivesTheCountMessages)
{
    start_with(CLI_TEST_TEV_PLUGIN_DIR, "negative");
    in_own_process([&] {
        {
            StdoutCapture out;
            EXPECT_EQ(get_tev_component_struct(), 0);
            EXPECT_EQ(out.take(), "");
        }
        EXPECT_EQ(comp_table_tev_entry_count, -1);
        {
            StdoutCapture out;
            EXPECT_EQ(build_comp_index_table(COMP_TYPE_TEV), -1);
            EXPECT_EQ(out.take(),
                      "feature type 3 feature table: -1 0 feature index table: 36 0\n"
                      "Incompatible number of elements between feature and index table\n");
        }
        comp_entry_t *table = nullptr;
        int32_t count = 0;
        EXPECT_EQ(get_comp_table_by_type(COMP_TYPE_TEV, &table, &count), 0);
        EXPECT_EQ(table, comp_table_tev);
        EXPECT_EQ(count, -1);
        StdoutCapture out;
        EXPECT_EQ(match_comp_entries(table, count, 0), 0);
        EXPECT_EQ(out.take(), "Either feature table or its size is not valid.");
    });
}

// Tables that would make the library read outside them are refused as a whole.
TEST_F(TevFamily, BadTablesLeaveTheFamilyEmpty)
{
    const struct {
        const char *mode;
        const char *reason;
    } cases[] = {
        {"bad_id", "entry 5: feature id 40 beyond the 37 features the table names"},
        {"unterminated", "entry 7: text not terminated"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        start_with(CLI_TEST_TEV_PLUGIN_DIR, c.mode);
        const std::string message = std::string("Feature tables of libcli_role_struct.so not valid (") + c.reason +
                                    "): feature type 3 left empty.\n";
        in_own_process([&] {
            StdoutCapture out;
            EXPECT_EQ(get_tev_component_struct(), 0);
            EXPECT_EQ(out.take(), message);
            EXPECT_EQ(plugin_calls(), 1);
            expect_empty_family();
            EXPECT_EQ(get_tev_component_struct(), 1);
        });
    }
}

// A missing library, a library without the entry point, or an entry point that sets
// nothing: the family stays empty, silently.
TEST_F(TevFamily, AbsentPluginLeavesTheFamilyEmptySilently)
{
    const struct {
        const char *dir;
        const char *mode;
        int loads;
        int calls;
    } cases[] = {
        {kNoPluginDir, "good", 0, 0},
        {CLI_TEST_TEV_PLUGIN_NOENTRY_DIR, "good", 1, 0},
        {CLI_TEST_TEV_PLUGIN_DIR, "nothing", 1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dir);
        start_with(c.dir, c.mode);
        in_own_process([&] {
            StdoutCapture out;
            EXPECT_EQ(get_tev_component_struct(), 0);
            EXPECT_EQ(get_tev_component_struct(), 1);
            EXPECT_EQ(out.take(), "");
            EXPECT_EQ(plugin_loads(), c.loads);
            EXPECT_EQ(plugin_calls(), c.calls);
            expect_empty_family();
        });
    }
}

// A t2m card or a low-memory mirel card never gets the family: the plug-in is not even opened.
TEST_F(TevFamily, ProbesKeepThePluginOut)
{
    for (cli_platform_probe_t probe : {CLI_PLATFORM_PROBE_CARD_T2M, CLI_PLATFORM_PROBE_LOW_MEM_MIREL}) {
        SCOPED_TRACE(probe);
        start_with(CLI_TEST_TEV_PLUGIN_DIR, "good");
        in_own_process([&] {
            ASSERT_EQ(cli_platform_set_probe(probe, 1), 0);
            EXPECT_EQ(get_tev_component_struct(), 0);
            EXPECT_EQ(plugin_loads(), 0);
            expect_empty_family();
            // The answer is settled for the process.
            cli_platform_set_probe(probe, 0);
            EXPECT_EQ(get_tev_component_struct(), 1);
            EXPECT_EQ(comp_table_tev, nullptr);
        });
    }
}

// The lookups that load the family first do so once, whichever runs first.
TEST_F(TevFamily, EveryEntryPointLoadsTheFamilyFirst)
{
    start_with(CLI_TEST_TEV_PLUGIN_DIR, "good");
    in_own_process([&] {
        comp_entry_t *table = nullptr;
        comp_info_entry_t *info = nullptr;
        int32_t count = 0, first = 0;
        get_comp_table_info_by_name("nosuch", &table, &info, &count, &first);
        EXPECT_EQ(plugin_calls(), 1);
        EXPECT_EQ(comp_table_tev_entry_count, 72);
        EXPECT_EQ(get_comp_table_by_type(COMP_TYPE_CORE, &table, &count), 0);
        EXPECT_EQ(get_tev_component_struct(), 1);
        EXPECT_EQ(plugin_calls(), 1);
    });
    in_own_process([&] {
        comp_entry_t *table = nullptr;
        int32_t count = 0;
        EXPECT_EQ(get_comp_table_by_type(COMP_TYPE_FC, &table, &count), 0);
        EXPECT_EQ(plugin_calls(), 1);
        EXPECT_EQ(comp_table_tev_entry_count, 72);
    });
}

}  // namespace
