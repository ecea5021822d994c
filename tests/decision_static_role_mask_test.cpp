// Maintenance of the user's static-role mask and the CLI type description.
#include <cstring>
#include <string>

#include "decision_static_role_fixture.hpp"

namespace {

using static_role_test::messages;
using static_role_test::StaticRoleTest;
using static_role_test::StdoutCapture;

using StaticRoleMask = StaticRoleTest;

// Drives the functions that edit the process-wide word cli_user_static_role and checks the exact
// word after each call. Tests set a starting word, call an edit function and compare, while the
// fixture behind StaticRoleMask puts the shared words back afterwards. Trace checks make their
// calls between building a StdoutCapture and calling text(), because text() ends the capture. The
// remaining tests cover the admin mask, the shared role list pointer and the CLI type text.
TEST_F(StaticRoleMask, InitAddsCliTypeWhenMissing)
{
    init_cli_user_static_role(0x000002FFu);
    EXPECT_EQ(cli_user_static_role, 0x030002FFu);
    // A value that carries one of the bits 0x03000000 is stored as given. It also replaces the old
    // word: the 0x02000000 left by the call before is gone.
    init_cli_user_static_role(0x010002FFu);
    EXPECT_EQ(cli_user_static_role, 0x010002FFu);
    // Having all 24 lower bits set still counts as missing the CLI type, so 0x03000000 is added.
    init_cli_user_static_role(0x00FFFFFFu);
    EXPECT_EQ(cli_user_static_role, 0x03FFFFFFu);
    init_cli_user_static_role(0);
    EXPECT_EQ(cli_user_static_role, 0x03000000u);
}

TEST_F(StaticRoleMask, AddRemoveWithTraces)
{
    cli_user_static_role = 0x030002FFu;
    StdoutCapture out;
    init_cli_user_static_role(0x2FFu);
    cli_user_static_role_add(0x00001000u);
    cli_user_static_role_rem(0x000002FFu);
    EXPECT_EQ(cli_user_static_role, 0x03001000u);
    // The init trace shows the argument as passed (2ff), without the added 0x03000000, while each
    // "New role" line shows the whole word after the edit: 30002ff + 1000 = 30012ff, then less 2ff
    // = 3001000.
    EXPECT_EQ(messages(out.text()),
              "init_cli_user_static_role: cli_user_static_role = 2ff\n"
              "Adding new role 1000\n"
              "New role 30012ff\n"
              "Removing role 2ff\n"
              "New role 3001000\n");
}

TEST_F(StaticRoleMask, TraceOnStdoutCarriesTrailer)
{
    StdoutCapture out;
    cli_user_static_role_add(0x1u);
    const std::string text = out.text();
    // The raw text is searched here because messages() would drop the " @ " trailer line.
    EXPECT_NE(text.find("Adding new role 1\n @ "), std::string::npos) << text;
    EXPECT_NE(text.find("static_role_mask.cpp:"), std::string::npos) << text;
}

TEST_F(StaticRoleMask, Redundancy)
{
    // Both redundancy bits start set, so state 2 has to clear 0x4000 as well as keep 0x8000.
    cli_user_static_role = 0x030002FFu | 0x0000C000u;
    cli_user_static_role_redundancy(2);
    EXPECT_EQ(cli_user_static_role, 0x030002FFu | 0x00008000u);
    cli_user_static_role_redundancy(1);
    EXPECT_EQ(cli_user_static_role, 0x030002FFu | 0x00004000u);
    // State 0 clears nothing: the 0x4000 left by state 1 stays.
    cli_user_static_role_redundancy(0);
    EXPECT_EQ(cli_user_static_role, 0x030002FFu | 0x00004000u);
}

TEST_F(StaticRoleMask, QuibWithTraces)
{
    // The start word is 0x034002FF. State 5 swaps 0x00400000 for 0x00200000, and state 0 then
    // clears that bit too.
    cli_user_static_role = 0x030002FFu | 0x00400000u;
    StdoutCapture out;
    cli_user_static_role_quib(5);
    EXPECT_EQ(cli_user_static_role, 0x032002FFu);
    cli_user_static_role_quib(0);
    EXPECT_EQ(cli_user_static_role, 0x030002FFu);
    const std::string text = messages(out.text());
    // Function name and source line, state and old word; then the new word.
    EXPECT_NE(text.find("cli_user_static_role_quib:"), std::string::npos) << text;
    EXPECT_NE(text.find(": state=0x5, role=0x34002ff\n"), std::string::npos) << text;
    EXPECT_NE(text.find(": new role=0x32002ff\n"), std::string::npos) << text;
    EXPECT_NE(text.find(": state=0x0, role=0x32002ff\n"), std::string::npos) << text;
    EXPECT_NE(text.find(": new role=0x30002ff\n"), std::string::npos) << text;
}

TEST_F(StaticRoleMask, ModeQueries)
{
    cli_user_static_role = 0x030002FFu;
    EXPECT_EQ(cli_permission_config_session(), 0);
    EXPECT_EQ(cli_permission_config_ppm(), 0);
    cli_user_static_role |= 0x00002000u | 0x00010000u;
    // The queries return 1 for a set bit, not the masked value such as 0x2000.
    EXPECT_EQ(cli_permission_config_session(), 1);
    EXPECT_EQ(cli_permission_config_ppm(), 1);
}

TEST_F(StaticRoleMask, AdminUserKeepsCliTypeOfGatheredMask)
{
    cli_user_static_role = 0x01000026u;
    user_static_role_bitmask = 0x01000026u;
    set_cli_admin_user();
    // The lower bits are replaced by 0x2FF and the 0x01000000 is kept; the session word
    // cli_user_static_role is not touched.
    EXPECT_EQ(user_static_role_bitmask, 0x010002FFu);
    EXPECT_EQ(cli_user_static_role, 0x01000026u);
    user_static_role_bitmask = 0x00001026u;
    set_cli_admin_user();
    // With no CLI type bits in the old mask none are added, unlike init_cli_user_static_role, and
    // the 0x1000 is dropped.
    EXPECT_EQ(user_static_role_bitmask, 0x000002FFu);
}

TEST_F(StaticRoleMask, RoleList)
{
    role_list_t list;
    init_role_list(&list);
    role_entry_t *role = get_new_role_entry(3, "r", "d", nullptr);
    ASSERT_NE(role, nullptr);
    ASSERT_EQ(insert_role_entry(role, &list), 0);
    init_cli_role_list(&list);
    // The pointer itself is stored, not a copy, so the list has to outlive its use and cleanup
    // empties the caller's own list.
    EXPECT_EQ(cli_role_list, &list);
    cleanup_cli_role_list();
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.head, nullptr);
    init_cli_role_list(nullptr);
    cleanup_cli_role_list();  // nothing to empty
}

TEST_F(StaticRoleMask, CliTypeDescription)
{
    EXPECT_STREQ(get_cli_quela_cli_type_descr(), "yr-os");
    // The getter hands out the shared array, so a later set call changes the text its callers see.
    EXPECT_EQ(get_cli_quela_cli_type_descr(), cli_type_descr);
    set_cli_quela_cli_type_descr("abcdefghijklmnopqrstuvwxyz0123");
    // Of the 30 characters given, 19 are kept.
    EXPECT_STREQ(cli_type_descr, "abcdefghijklmnopqrs");
    set_cli_quela_cli_type_descr("other");
    EXPECT_STREQ(cli_type_descr, "other");
    set_cli_quela_cli_type_descr(nullptr);
    EXPECT_STREQ(cli_type_descr, "");
}

}  // namespace
