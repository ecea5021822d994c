// The umbrella header compiles as C++ and exposes the fixed record layouts.
#include <gtest/gtest.h>

#include "cli_system.h"

TEST(PublicHeader, FixedLayouts)
{
    EXPECT_EQ(sizeof(vsan_bitset_t), 516u);
    EXPECT_EQ(sizeof(role_intf_range_t), 8u);
    EXPECT_EQ(offsetof(role_intf_range_entry_t, pairs), 16u);
}
