// The compiled fc family (feature type 2): info table, component table and size words.
// The rows are in comp_table_fc_info.inc and comp_table_fc_entries.inc.
#include <iterator>

#include "catalogue/comp_table_builders.hpp"
#include "cli_system/catalogue.h"

namespace {

using namespace cli::catalogue;

// Feature ids: positions in the info table.
enum : uint32_t {
    acl,
    cloud,
    fcanalyzer,
    fcns,
    fcsp,
    fdmi,
    ficon,
    fspf,
    iscsi,
    isns,
    ivr,
    mpls_tunnel,
    fc_qos,
    rlir,
    rscn,
    san_ext_tuner,
    sfm,
    span,
    vsan,
    wwnm,
    zone,
    sme,
    sme_stg_admin,
    sme_kmc_admin,
    sme_recovery_officer,
    vsan_assign_intf,
    port_security,
    fcoe,
    sdv,
    port_track,
    fcmgmt,
    fcfe,
    trunk,
    fabric_binding,
    rdl,
    fcdomain,
    feature_count
};

// The same rows as constants, checked by the compiler.
constexpr comp_info_entry_t compiled_info[] = {
#include "catalogue/comp_table_fc_info.inc"
};
constexpr comp_entry_t compiled_entries[] = {
#include "catalogue/comp_table_fc_entries.inc"
};

static_assert(feature_count == COMP_FC_FEATURE_COUNT);
static_assert(std::size(compiled_info) == COMP_FC_FEATURE_COUNT);
static_assert(std::size(compiled_entries) == COMP_FC_ENTRY_COUNT);
static_assert(info_well_formed(compiled_info));
static_assert(entries_follow_info(compiled_info, compiled_entries));
static_assert(entries_have_regular_shapes(compiled_entries));

}  // namespace

// Writable: building the index table sorts the component table in place.
constinit comp_info_entry_t comp_table_fc_info[COMP_FC_FEATURE_COUNT] = {
#include "catalogue/comp_table_fc_info.inc"
};
constinit comp_entry_t comp_table_fc[COMP_FC_ENTRY_COUNT] = {
#include "catalogue/comp_table_fc_entries.inc"
};
int32_t comp_table_fc_entry_count = COMP_FC_ENTRY_COUNT;
int32_t role_comp_fc_count = COMP_FC_FEATURE_COUNT;
