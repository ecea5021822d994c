// Library state: initial values of the exported variables, and the trace operation.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include <unistd.h>

#include "cli_system.h"
#include "common/trace.hpp"

namespace {

// Runs first in this program, before any test changes the state.
TEST(LibraryState, InitialValues)
{
    // Expectations rather than assertions are used throughout, so one wrong initial value does not
    // hide the others.
    EXPECT_EQ(g_cli_lib_debug_filter, 0u);
    EXPECT_EQ(g_cli_lib_debug_fp, nullptr);
    EXPECT_STREQ(g_cli_lib_debug_file, "/volatile/cli_dbg.log");
    EXPECT_EQ(g_cli_role_security_mode, 1);
    EXPECT_EQ(g_cli_forced_mode, 0);
    EXPECT_EQ(g_cli_forced_mode_bash, 0);
    EXPECT_EQ(g_cli_feature_privilege, 0);
    EXPECT_EQ(g_cli_max_privilege_level, -1);
    EXPECT_EQ(g_cli_eem_user, 0);
    EXPECT_EQ(g_cli_role_username, nullptr);
    EXPECT_EQ(g_cli_am_i_admin, 0);
    EXPECT_EQ(g_cli_role_bypass_global, 0);
    EXPECT_EQ(g_cli_ignore_ssn, 0);
    EXPECT_EQ(g_cli_role_master_key_mode, 0);
    EXPECT_EQ(g_cli_switch_profile, 0);
    EXPECT_EQ(user_static_role_bitmask, 0u);
    EXPECT_EQ(cli_user_static_role, 0x000002FFu);
    EXPECT_STREQ(effective_user, "");
    EXPECT_EQ(ush_user_roles.count, 0);
    EXPECT_EQ(complete_role_list.count, 0u);
    EXPECT_EQ(complete_role_list.head, nullptr);
    EXPECT_EQ(user_role_list.count, 0u);
    EXPECT_EQ(user_role_list.head, nullptr);
    EXPECT_EQ(cli_role_list, nullptr);
    EXPECT_EQ(cmd_attr_info.attr_type, 0u);
    EXPECT_EQ(user_attr_perm.attr_type, 0u);
    // The scratch tables start zeroed: releasing them is harmless before any check.
    EXPECT_EQ(cleanup_role_attribute_table(&cmd_attr_info), 0);
    EXPECT_EQ(cleanup_role_attribute_table(&user_attr_perm), 0);
    // Both sizes are taken from the arrays themselves, 128 bytes and 64 * 65 = 4160 bytes, so a
    // changed bound in the header fails here.
    EXPECT_EQ(sizeof effective_user, 128u);
    EXPECT_EQ(sizeof ush_user_roles.names, 64u * 65u);
}

// The filter and the stream are process-wide variables. Saving them before and restoring them
// after each test keeps one test's trace settings from reaching the next, even when an ASSERT
// leaves the test early.
class TraceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_filter = g_cli_lib_debug_filter;
        saved_fp = g_cli_lib_debug_fp;
    }
    void TearDown() override
    {
        g_cli_lib_debug_filter = saved_filter;
        g_cli_lib_debug_fp = saved_fp;
    }
    uint32_t saved_filter = 0;
    FILE *saved_fp = nullptr;
};

// The message brings its own newline, so the trailer with file and line number lands on a line of
// its own.
TEST_F(TraceTest, StandardOutputGetsMessageThenSourceTrailer)
{
    g_cli_lib_debug_filter = CLI_TRACE_BIT_ROLE;
    testing::internal::CaptureStdout();
    cli_lib_trace(CLI_TRACE_BIT_ROLE, "src/x.cpp", 42, "role '%s' attr perm\n", "ops");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "role 'ops' attr perm\n @ src/x.cpp:42\n");
}

// With a stream set, the text goes there instead of to standard output, and the source trailer is
// left out.
TEST_F(TraceTest, TraceStreamGetsMessageOnlyAndIsFlushed)
{
    FILE *fp = std::tmpfile();
    ASSERT_NE(fp, nullptr);
    g_cli_lib_debug_fp = fp;
    g_cli_lib_debug_filter = CLI_TRACE_BIT_ROLE;
    testing::internal::CaptureStdout();
    cli_lib_trace(CLI_TRACE_BIT_ROLE, "src/x.cpp", 7, "value %d\n", 5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Read the file under the stream's buffer: only what the trace flushed is there.
    char buf[64] = {};
    // pread takes the bytes from the descriptor at offset 0, past the stdio buffer and without
    // moving the file position. Reading through fp instead could not show whether the trace had
    // flushed.
    ssize_t n = pread(fileno(fp), buf, sizeof buf - 1, 0);
    ASSERT_GE(n, 0);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "value 5\n");
    // The global still holds this stream, so nothing may trace between here and TearDown, which
    // puts the saved one back.
    std::fclose(fp);
}

// filter is the set of bits switched on, bit the one passed with the message, and written tells
// whether the two should meet.
struct FilterCase {
    const char *name;
    uint32_t filter;
    uint32_t bit;
    bool written;
};
// Shown by name in test output.
void PrintTo(const FilterCase &c, std::ostream *os) { *os << c.name; }

class TraceFilter : public TraceTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(TraceFilter, OnlySetBitsTrace)
{
    const FilterCase &c = GetParam();
    g_cli_lib_debug_filter = c.filter;
    testing::internal::CaptureStdout();
    cli_lib_trace(c.bit, "f.cpp", 1, "m\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.written ? "m\n @ f.cpp:1\n" : "");
}

// A message is written only if its bit is in the filter. ~CLI_TRACE_BIT_ROLE has all the other
// bits on and still blocks a role trace, and bit 0 shares nothing with even a full filter of
// 0xFFFFFFFF, so it stays silent.
INSTANTIATE_TEST_SUITE_P(
    Bits, TraceFilter,
    ::testing::Values(FilterCase{"off", 0, CLI_TRACE_BIT_ROLE, false},
                      FilterCase{"role_on", CLI_TRACE_BIT_ROLE, CLI_TRACE_BIT_ROLE, true},
                      FilterCase{"only_pre_verify_role_trace", CLI_TRACE_BIT_PRE_VERIFY, CLI_TRACE_BIT_ROLE, false},
                      FilterCase{"only_pre_verify", CLI_TRACE_BIT_PRE_VERIFY, CLI_TRACE_BIT_PRE_VERIFY, true},
                      FilterCase{"other_bits_role_trace", ~CLI_TRACE_BIT_ROLE, CLI_TRACE_BIT_ROLE, false},
                      FilterCase{"no_bit_given", 0xFFFFFFFFu, 0, false}),
    [](const ::testing::TestParamInfo<FilterCase> &info) { return std::string(info.param.name); });

TEST_F(TraceTest, MacroEvaluatesNothingWhenBitIsClear)
{
    int evaluated = 0;
    // The counter rises each time the argument is evaluated. A plain function call would evaluate
    // it regardless of the filter, so 0 after the first macro shows that the bit is tested before
    // the arguments are touched.
    auto arg = [&evaluated] { return ++evaluated; };
    g_cli_lib_debug_filter = CLI_TRACE_BIT_PRE_VERIFY;
    testing::internal::CaptureStdout();
    CLI_TRACE_ROLE("count %d\n", arg());
    EXPECT_EQ(evaluated, 0);
    CLI_TRACE(CLI_TRACE_BIT_PRE_VERIFY, "count %d\n", arg());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(evaluated, 1);
    // rfind with position 0 matches only at the start of the text. The line number that follows is
    // left unchecked, so moving this test within the file does not break it.
    EXPECT_EQ(out.rfind("count 1\n @ ", 0), 0u) << out;
    EXPECT_NE(out.find("role_state_test.cpp:"), std::string::npos) << out;
    EXPECT_FALSE(cli::trace_on(CLI_TRACE_BIT_ROLE));
    EXPECT_TRUE(cli::trace_on(CLI_TRACE_BIT_PRE_VERIFY));
}

}  // namespace
