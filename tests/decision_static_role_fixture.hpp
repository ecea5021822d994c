// Shared fixture of the static-role tests: the process-wide masks, switches and the VDC
// environment, restored around every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "cli_system.h"

namespace static_role_test {

class StaticRoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_user_ = cli_user_static_role;
        saved_bitmask_ = user_static_role_bitmask;
        saved_platform_ = role_platform_info_bitmask;
        saved_list_ = cli_role_list;
        if (const char *v = std::getenv("SYSMGR_VDC_ID"))
            saved_vdc_ = v;
        unsetenv("SYSMGR_VDC_ID");
        g_cli_role_bypass_global = 0;
        g_cli_role_security_mode = 1;
        g_cli_lib_debug_filter = 0;
        g_cli_lib_debug_fp = nullptr;
    }
    void TearDown() override
    {
        cli_user_static_role = saved_user_;
        user_static_role_bitmask = saved_bitmask_;
        role_platform_info_bitmask = saved_platform_;
        cli_role_list = saved_list_;
        g_cli_role_bypass_global = 0;
        g_cli_role_security_mode = 1;
        g_cli_lib_debug_filter = 0;
        g_cli_lib_debug_fp = nullptr;
        set_cli_quela_cli_type_descr("yr-os");
        if (saved_vdc_)
            setenv("SYSMGR_VDC_ID", saved_vdc_->c_str(), 1);
        else
            unsetenv("SYSMGR_VDC_ID");
    }

private:
    uint32_t saved_user_ = 0;
    uint32_t saved_bitmask_ = 0;
    uint32_t saved_platform_ = 0;
    role_list_t *saved_list_ = nullptr;
    std::optional<std::string> saved_vdc_;
};

// Collects standard output written while it lives (traces without a trace stream).
class StdoutCapture {
public:
    StdoutCapture(uint32_t filter = CLI_TRACE_BIT_ROLE)
    {
        g_cli_lib_debug_filter = filter;
        testing::internal::CaptureStdout();
    }
    std::string text()
    {
        g_cli_lib_debug_filter = 0;
        return testing::internal::GetCapturedStdout();
    }
};

// Keeps only the messages of traces written on standard output (drops the trailer lines).
inline std::string messages(const std::string &out)
{
    std::string kept;
    size_t pos = 0;
    while (pos < out.size()) {
        size_t end = out.find('\n', pos);
        if (end == std::string::npos)
            end = out.size() - 1;
        const std::string line = out.substr(pos, end - pos + 1);
        if (line.rfind(" @ ", 0) != 0)
            kept += line;
        pos = end + 1;
    }
    return kept;
}

}  // namespace static_role_test
