// Shared fixture of the matcher tests: fully qualified commands as the shell builds them and
// the process-wide state that matching reads, reset around every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "cli_system.h"
#include "command_fixture.hpp"

namespace match_test {

inline constexpr uint32_t kConfigTerminal = 0x00001000u;
inline constexpr uint32_t kConfigSession = 0x00002000u;
inline constexpr uint32_t kActiveSup = 0x00004000u;
// A network-admin in config-terminal mode on the active supervisor.
inline constexpr uint32_t kUserConfigT = 0x030002FFu | kConfigTerminal | kActiveSup;

using command_fixture::config_fq;
using command_fixture::exec_fq;

// Collects traces written onto g_cli_lib_debug_fp.
class TraceCapture {
public:
    TraceCapture()
    {
        fp_ = open_memstream(&buf_, &len_);
        g_cli_lib_debug_fp = fp_;
        g_cli_lib_debug_filter = CLI_TRACE_BIT_ROLE;
    }
    ~TraceCapture() { stop(); std::free(buf_); }
    std::string text()
    {
        stop();
        return std::string(buf_ ? buf_ : "", len_);
    }

private:
    void stop()
    {
        if (fp_ != nullptr) {
            g_cli_lib_debug_filter = 0;
            g_cli_lib_debug_fp = nullptr;
            std::fclose(fp_);
            fp_ = nullptr;
        }
    }
    FILE *fp_ = nullptr;
    char *buf_ = nullptr;
    size_t len_ = 0;
};

class MatchTest : public ::testing::Test {
protected:
    void SetUp() override { restore(); }
    void TearDown() override { restore(); }

    static void restore()
    {
        cli_platform_reset();
        cli_user_static_role = kUserConfigT;
        g_cli_ignore_ssn = 0;
        g_cli_lib_debug_filter = 0;
        g_cli_lib_debug_fp = nullptr;
        reset_cmd_line_info();
        cmd_line_info.cmd_type = 0;
        cmd_line_info.is_chmode = 0;
        cmd_line_info.static_role = 0;
    }

    // Prepares cmd_line_info the way a permission check does.
    void prepare(const std::string &cmd, const std::string &fq, uint32_t cmd_type, uint32_t is_chmode)
    {
        cmd_ = cmd;
        fq_ = fq;
        reset_cmd_line_info();
        set_cmd_line_info(cmd_.c_str(), fq_.c_str(), cmd_type, is_chmode, 0);
    }

    std::string cmd_;
    std::string fq_;
};

}  // namespace match_test
