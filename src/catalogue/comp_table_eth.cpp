// The compiled eth family (feature type 1): info table, component table and size words.
// The rows are in comp_table_eth_info.inc and comp_table_eth_entries.inc.
#include <iterator>

#include "catalogue/comp_table_builders.hpp"
#include "cli_system/catalogue.h"

namespace {

using namespace cli::catalogue;

// Feature ids: positions in the info table.
enum : uint32_t {
    router_bgp,
    dot1x,
    router_eigrp,
    eth_port_sec,
    glbp,
    hsrp,
    igmp,
    ipfib,
    router_isis,
    eou,
    vando,
    msdp,
    qosmgr,
    router_ospf,
    router_rip,
    eth_span,
    spanning_tree,
    svi,
    vlan,
    wccp,
    ethanalyzer,
    vtpmib_auth,
    bridge,
    qbridge,
    vtp,
    interface,
    zts,
    ptp,
    pong,
    feature_count
};

// The same rows as constants, checked by the compiler.
constexpr comp_info_entry_t compiled_info[] = {
#include "catalogue/comp_table_eth_info.inc"
};
constexpr comp_entry_t compiled_entries[] = {
#include "catalogue/comp_table_eth_entries.inc"
};

static_assert(feature_count == COMP_ETH_FEATURE_COUNT);
static_assert(std::size(compiled_info) == COMP_ETH_FEATURE_COUNT);
static_assert(std::size(compiled_entries) == COMP_ETH_ENTRY_COUNT);
static_assert(info_well_formed(compiled_info));
static_assert(entries_follow_info(compiled_info, compiled_entries));
static_assert(entries_have_regular_shapes(compiled_entries));

}  // namespace

// Writable: building the index table sorts the component table in place.
constinit comp_info_entry_t comp_table_eth_info[COMP_ETH_FEATURE_COUNT] = {
#include "catalogue/comp_table_eth_info.inc"
};
constinit comp_entry_t comp_table_eth[COMP_ETH_ENTRY_COUNT] = {
#include "catalogue/comp_table_eth_entries.inc"
};
int32_t comp_table_eth_entry_count = COMP_ETH_ENTRY_COUNT;
int32_t role_comp_eth_count = COMP_ETH_FEATURE_COUNT;
