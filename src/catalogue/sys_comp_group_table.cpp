// The compiled system feature groups: consecutive rows of one group id form one group,
// named by its first row.
#include "cli_system/comp_group.h"

const sys_comp_group_row_t sys_comp_group_table[SYS_COMP_GROUP_TABLE_SIZE] = {
    {0, "L3", "router-bgp"},
    {0, "L3", "router-eigrp"},
    {0, "L3", "router-isis"},
    {0, "L3", "router-ospf"},
    {0, "L3", "router-rip"},
};
