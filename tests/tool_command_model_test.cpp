// The command model of cli-policy: mode paths, fully qualified commands, static-role masks,
// sub-mode entry, the scopes a command names, and help candidates.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "command_model.hpp"
#include "interface_names.hpp"
#include "scope_table.hpp"

namespace policy {
namespace {

// Checks, without running the tool, how the command model reads a mode path and a command line.
// The functions mode() and range() turn texts into the parsed values that the tests hand to the
// model or compare with its results; when a text does not parse they record a failure, and mode()
// returns an empty path so that the test can go on. Most tests walk a table of cases and quote the
// command in each message, since a failure would otherwise not tell which row it came from. The
// subjects build on one another: path, qualified command, class and mask, then the objects a
// command names.
ModePath mode(const char *text)
{
    TextError err;
    auto m = parse_mode_path(text, err);
    EXPECT_TRUE(m.has_value()) << text << ": " << err.message;
    return m.value_or(ModePath());
}

TEST(ToolModePath, ParsesConfigureKindsAndSteps)
{
    // An empty text is a valid path and means the level outside configuration.
    EXPECT_FALSE(mode("").in_config());
    const ModePath t = mode("config t ; interface ethernet1/1");
    EXPECT_EQ(t.kind, ConfigKind::Terminal);
    // The configure command is kept as the kind and not as a step, so one interface gives exactly
    // one step. text() still returns the path with its configure command as typed.
    EXPECT_EQ(t.steps, (std::vector<std::string>{"interface ethernet1/1"}));
    EXPECT_EQ(t.text(), "config t ; interface ethernet1/1");
    EXPECT_EQ(mode("configure terminal").kind, ConfigKind::Terminal);
    EXPECT_EQ(mode("conf").kind, ConfigKind::Terminal);
    EXPECT_EQ(mode("configure session s1 ; vlan 10").kind, ConfigKind::Session);
    EXPECT_EQ(mode("configure sync").kind, ConfigKind::Sync);
}

TEST(ToolModePath, RefusesWhatIsNotAModePath)
{
    struct Case {
        // Each row holds a text, the position where the error is reported, counted from 0, and a
        // part of the message.
        const char *text;
        size_t offset;
        const char *message;
    };
    // In the second row the first semicolon is at offset 9 and the second at 12 with only blanks
    // between them, so the empty step is reported at the semicolon that ends it. In the third row
    // a surplus word spoils the configure command, and the error points to its start.
    const Case cases[] = {
        {"interface ethernet1/1", 0, "begins with a configure command"},
        {"config t ;  ; vlan 10", 12, "empty step"},
        {"config terminal now", 0, "begins with a configure command"},
    };
    for (const Case &c : cases) {
        TextError err;
        EXPECT_FALSE(parse_mode_path(c.text, err).has_value()) << c.text;
        EXPECT_EQ(err.offset, c.offset) << c.text;
        EXPECT_NE(err.message.find(c.message), std::string::npos) << err.message;
    }
}

TEST(ToolFqCommand, StepsAreSeparatedBy0x19)
{
    // The literals are split because a hex escape takes in all hex digits that follow: written in
    // one piece, the e of ex or the c of conf would become part of the character code.
    EXPECT_EQ(fq_command(mode(""), "show version"), std::string("\x19" "ex" "\x19" "show version"));
    // A separator comes before each step, including the first. The configure command always
    // appears here as conf, however it was typed.
    EXPECT_EQ(fq_command(mode("config t ; interface ethernet1/1"), "shutdown"),
              std::string("\x19" "ex" "\x19" "conf" "\x19" "interface ethernet1/1" "\x19" "shutdown"));
    EXPECT_EQ(fq_mode_part(mode("config t")), std::string(CLI_FQ_CONFIG_PREFIX));
    // The printable form puts a bar between steps and drops the leading separator.
    EXPECT_EQ(printable_fq(fq_command(mode("config t ; vlan 10"), "name x")), "ex | conf | vlan 10 | name x");
}

TEST(ToolCommandModel, ClassesAndMasks)
{
    struct Case {
        const char *mode;
        const char *command;
        CommandClass cls;
        uint32_t mask;
        bool submode;
    };
    // Bits that each row's mask must contain; the rows add only what differs from one command to
    // the next.
    const uint32_t base = kSupervisorBits | kCliType;
    // Show commands and plain exec commands carry 0x026, also when show is typed in configuration.
    // Changing commands carry 0x2B6, and reload, write erase and username add 0x40 to that, giving
    // 0x2F6. Commands in configure terminal add 0x3000, in a session only 0x2000. A leading no
    // leaves class and mask alone but never enters a sub-mode: interface does, no interface does
    // not. The place counts as well: vrf context enters one, vrf member under an interface does
    // not.
    const Case cases[] = {
        {"", "show version", CommandClass::Show, base | 0x026, false},
        {"", "showx", CommandClass::Show, base | 0x026, false},
        {"config t", "show running-config", CommandClass::Show, base | 0x026, false},
        {"", "ping 10.0.0.1", CommandClass::Exec, base | 0x026, false},
        {"", "dir bootflash:", CommandClass::Exec, base | 0x026, false},
        {"", "configure terminal", CommandClass::Exec, base | 0x026, true},
        {"", "copy running-config startup-config", CommandClass::Exec, base | 0x2B6, false},
        {"", "reload", CommandClass::Exec, base | 0x2F6, false},
        {"", "write erase", CommandClass::Exec, base | 0x2F6, false},
        {"", "write memory", CommandClass::Exec, base | 0x2B6, false},
        {"", "clear counters", CommandClass::Clear, base | 0x2B6, false},
        {"", "debug-filter ip arp", CommandClass::Debug, base | 0x2B6, false},
        {"config t", "hostname x", CommandClass::Config, base | 0x2B6 | 0x3000, false},
        {"config t", "no hostname", CommandClass::Config, base | 0x2B6 | 0x3000, false},
        {"config t", "username alice role netops", CommandClass::Config, base | 0x2F6 | 0x3000, false},
        {"config t", "no username alice", CommandClass::Config, base | 0x2F6 | 0x3000, false},
        {"config t", "vdc two", CommandClass::Config, base | 0x2B7 | 0x3000, false},
        {"configure session s", "commit", CommandClass::Config, base | 0x2B6 | 0x2000, false},
        {"config t", "interface ethernet1/1", CommandClass::Config, base | 0x2B6 | 0x3000, true},
        {"config t", "no interface loopback0", CommandClass::Config, base | 0x2B6 | 0x3000, false},
        {"config t", "vlan 10", CommandClass::Config, base | 0x2B6 | 0x3000, true},
        {"config t", "vlan access-map m", CommandClass::Config, base | 0x2B6 | 0x3000, false},
        {"config t", "vrf context red", CommandClass::Config, base | 0x2B6 | 0x3000, true},
        {"config t ; interface ethernet1/1", "vrf member red", CommandClass::Config, base | 0x2B6 | 0x3000, false},
        {"config t ; router bgp 1", "neighbor 10.0.0.2", CommandClass::Config, base | 0x2B6 | 0x3000, true},
    };
    for (const Case &c : cases) {
        // One call yields class, mask and sub-mode flag, so they are checked against the same
        // parsed path.
        const CommandModel m = model_command(mode(c.mode), c.command);
        EXPECT_EQ(m.cls, c.cls) << c.command;
        EXPECT_EQ(m.mask, c.mask) << c.command << ": 0x" << std::hex << m.mask;
        EXPECT_EQ(m.enters_submode, c.submode) << c.command;
    }
}

TEST(ToolCommandModel, UserModeBits)
{
    EXPECT_EQ(user_mode_bits(mode("")), 0u);
    EXPECT_EQ(user_mode_bits(mode("config t")), CLI_SR_CONFIG_TERMINAL);
    // A sync session counts as terminal here; only configure session has a bit of its own.
    EXPECT_EQ(user_mode_bits(mode("configure sync")), CLI_SR_CONFIG_TERMINAL);
    EXPECT_EQ(user_mode_bits(mode("configure session s")), CLI_SR_CONFIG_SESSION);
}

// Parses the expected range with the library's own function, so the tests compare first and last
// index and need no knowledge of how an index is built.
role_intf_range_t range(const char *text)
{
    role_intf_range_t r{};
    EXPECT_EQ(if_index_parse_range(text, &r), 0) << text;
    return r;
}

TEST(ToolCommandScope, NamedObjectsAreFoundInTheModePathAndTheCommand)
{
    // Each row names the objects expected from the path and the command together. Interfaces are
    // written in full form, whatever abbreviation the command used.
    struct Case {
        const char *mode;
        const char *command;
        std::vector<const char *> interfaces;
        std::vector<NumberRange> vlans;
        std::vector<NumberRange> vsans;
        std::vector<std::string> vrfs;
    };
    // An object in the path counts even when the command names none, as with shutdown under an
    // interface. interface vlan 10 names a VLAN and no interface, whereas vlan10 in one word names
    // nothing. Text after a bar is only a filter, so vlan 99 there is ignored.
    const Case cases[] = {
        {"config t ; interface ethernet1/1", "shutdown", {"ethernet1/1"}, {}, {}, {}},
        {"config t ; interface ethernet1/1", "switchport access vlan 10", {"ethernet1/1"}, {{10, 10}}, {}, {}},
        {"config t", "interface eth1/1-4, Ethernet2/1", {"ethernet1/1-4", "ethernet2/1"}, {}, {}, {}},
        {"config t", "interface ethernet 1/5", {"ethernet1/5"}, {}, {}, {}},
        {"config t", "interface port-channel 5", {"port-channel5"}, {}, {}, {}},
        {"", "show interface ethernet1/1 brief", {"ethernet1/1"}, {}, {}, {}},
        {"config t", "interface vlan 10", {}, {{10, 10}}, {}, {}},
        {"config t ; interface ethernet1/1", "switchport trunk allowed vlan add 10-20, 30", {"ethernet1/1"},
         {{10, 20}, {30, 30}}, {}, {}},
        {"", "show vlan id 5", {}, {{5, 5}}, {}, {}},
        {"config t ; vsan database", "vsan 10 interface fc1/1", {"fc1/1"}, {}, {{10, 10}}, {}},
        {"config t", "vrf context red", {}, {}, {}, {"red"}},
        {"config t ; interface ethernet1/1", "vrf member blue", {"ethernet1/1"}, {}, {}, {"blue"}},
        {"", "ping 10.0.0.1 vrf red", {}, {}, {}, {"red"}},
        {"", "show vlan | include vlan 99", {}, {}, {}, {}},
        {"config t", "vlan database", {}, {}, {}, {}},
        // Blanks around the dash of a range, and between the names of a list.
        {"config t ; interface ethernet1/5 - 30", "shutdown", {"ethernet1/5-30"}, {}, {}, {}},
        {"config t", "interface ethernet1/30 - 50", {"ethernet1/30-50"}, {}, {}, {}},
        {"config t", "interface eth1/1 - eth1/4 , ethernet2/1", {"ethernet1/1-4", "ethernet2/1"}, {}, {}, {}},
        {"config t", "interface Ethernet 1/5 - 8", {"ethernet1/5-8"}, {}, {}, {}},
        {"", "show interface brief", {}, {}, {}, {}},
        {"config t", "interface vlan10", {}, {}, {}, {}},
        // The trunk forms: all, none and except set every VLAN; add and remove name their list.
        {"config t ; interface ethernet1/1", "switchport trunk allowed vlan all", {"ethernet1/1"}, {{1, 4094}}, {},
         {}},
        {"config t ; interface ethernet1/1", "switchport trunk allowed vlan none", {"ethernet1/1"}, {{1, 4094}}, {},
         {}},
        {"config t ; interface ethernet1/1", "switchport trunk allowed vlan except 150", {"ethernet1/1"},
         {{1, 4094}}, {}, {}},
        {"config t ; interface ethernet1/1", "switchport trunk allowed vlan remove 150-160", {"ethernet1/1"},
         {{150, 160}}, {}, {}},
        {"config t ; interface ethernet1/1", "switchport trunk allowed vlan 100 - 120 , 130", {"ethernet1/1"},
         {{100, 120}, {130, 130}}, {}, {}},
        {"", "spanning-tree vlan 1-10 priority 4096", {}, {{1, 10}}, {}, {}},
    };
    for (const Case &c : cases) {
        const ScopeSet s = command_scope(mode(c.mode), c.command);
        // The sizes have to agree before the loop below indexes both lists; a plain expectation
        // would let it read past the end of the shorter one.
        ASSERT_EQ(s.interfaces.size(), c.interfaces.size()) << c.command;
        for (size_t i = 0; i < c.interfaces.size(); ++i) {
            const role_intf_range_t want = range(c.interfaces[i]);
            EXPECT_EQ(s.interfaces[i].first, want.first) << c.command;
            EXPECT_EQ(s.interfaces[i].last, want.last) << c.command;
        }
        // The lists are compared in order, so 10-20 followed by 30 must stay two ranges in the
        // order of the command.
        EXPECT_EQ(s.vlans, c.vlans) << c.command;
        EXPECT_EQ(s.vsans, c.vsans) << c.command;
        EXPECT_EQ(s.vrfs, c.vrfs) << c.command;
    }
}

TEST(ToolCommandScope, ANameThatCannotBeReadIsAnErrorOfTheCommandLine)
{
    struct Case {
        const char *mode;
        const char *command;
        const char *error; // a part of the message
    };
    // The third row has a correct command and a bad interface in the path, which must be refused
    // just the same. The bounds are tested from both sides: 5000 lies above 4094, and VSAN 0 lies
    // below 1.
    const Case cases[] = {
        {"config t", "interface foo1/1", "interface 'foo1/1': unknown interface type 'foo'"},
        {"config t", "interface foo 1/1", "interface 'foo 1/1'"},
        {"config t ; interface bogus1/1", "shutdown", "unknown interface type 'bogus'"},
        {"config t", "interface ethernet1/1-", "interface 'ethernet1/1-'"},
        {"config t ; interface ethernet1/1", "switchport access vlan 1 50", "VLAN list '1 50': expected ','"},
        {"config t", "vlan 5000", "VLAN 5000 is outside 1-4094"},
        {"config t ; interface ethernet1/1", "switchport trunk allowed vlan except", "expected the VLANs"},
        {"config t ; vsan database", "vsan 0 interface fc1/1", "VSAN 0 is outside 1-4094"},
    };
    for (const Case &c : cases) {
        std::string error;
        // An unreadable name gives no value at all, so a caller cannot mistake it for a command
        // that names nothing and needs no scope check.
        EXPECT_FALSE(read_command_scope(mode(c.mode), c.command, error).has_value()) << c.command;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.command << ": " << error;
    }
}

TEST(ToolExpandCommand, UnambiguousAbbreviationsOfKnownWordsAreExpanded)
{
    struct Case {
        const char *mode;
        const char *typed;
        const char *expanded; // null: refused as ambiguous
        const char *detail;   // the expansions made, or a part of the error
    };
    // Only words known at that place are expanded: after the unknown frobnicate, run stays as it
    // is. Arguments, the text behind a bar and double blanks are kept. ping is complete in itself,
    // so ping6 does not make it ambiguous. A word with several possible endings is refused, and
    // the message lists them in the model's order, not by alphabet.
    const Case cases[] = {
        {"", "show run", "show running-config", "run -> running-config"},
        {"", "show running", "show running-config", "running -> running-config"},
        {"", "show startup", "show startup-config", "startup -> startup-config"},
        {"", "sh ver", "show version", "sh -> show, ver -> version"},
        {"", "conf t", "configure terminal", "conf -> configure, t -> terminal"},
        {"", "ping 10.0.0.1", "ping 10.0.0.1", ""},            // typed in full beside ping6
        {"", "show  run | include x", "show  running-config | include x", "run -> running-config"},
        {"", "show interface e1/1", "show interface e1/1", ""}, // arguments are handed on as typed
        {"", "frobnicate run", "frobnicate run", ""},
        {"config t", "int eth1/1", "interface eth1/1", "int -> interface"},
        {"config t ; interface ethernet1/1", "no shut", "no shutdown", "shut -> shutdown"},
        {"config t ; interface ethernet1/1", "sw tr al vlan add 10", "switchport trunk allowed vlan add 10",
         "sw -> switchport, tr -> trunk, al -> allowed"},
        {"", "show s", nullptr, "ambiguous command word 's': it may be startup-config, spanning-tree"},
        {"", "c", nullptr, "it may be configure, copy, clear, cd"},
        {"config t ; interface ethernet1/1", "sh", nullptr, "it may be shutdown, show"},
    };
    for (const Case &c : cases) {
        std::string error;
        // Receives a pair of typed and full word for each change; words already complete, such as
        // vlan in the trunk row, are left out.
        std::vector<std::pair<std::string, std::string>> made;
        const std::optional<std::string> got = expand_command(mode(c.mode), c.typed, error, &made);
        if (c.expanded == nullptr) {
            EXPECT_FALSE(got.has_value()) << c.typed;
            EXPECT_NE(error.find(c.detail), std::string::npos) << c.typed << ": " << error;
            // A refused row has neither an expanded text nor a list of changes to compare.
            continue;
        }
        ASSERT_TRUE(got.has_value()) << c.typed << ": " << error;
        EXPECT_EQ(*got, c.expanded);
        // Joins the pairs into the form used in the table, for example sh -> show, ver -> version.
        std::string detail;
        for (const auto &[typed, full] : made)
            detail += (detail.empty() ? "" : ", ") + typed + " -> " + full;
        EXPECT_EQ(detail, c.detail) << c.typed;
    }
    std::string error;
    // A path is expanded step by step: int becomes interface, while the configure command keeps
    // its typed form.
    const std::optional<ModePath> path = expand_mode_path(mode("conf t ; int eth1/1"), error);
    ASSERT_TRUE(path.has_value()) << error;
    EXPECT_EQ(path->text(), "conf t ; interface eth1/1");
}

TEST(ToolCommandScope, CommandTableNamesExactlyTheKindsFound)
{
    // One object list of each kind, so that the four flags can be checked together.
    ScopeSet named;
    named.vlans = {{10, 12}};
    named.vsans = {{7, 7}};
    named.vrfs = {"red"};
    named.interfaces = {range("ethernet1/1-4")};
    AttrTable t;
    ASSERT_TRUE(fill_command_table(*t.get(), named));
    const role_attr_table_t &a = *t.get();
    // Equality also shows that no flag other than these four is set.
    EXPECT_EQ(a.attr_type, ATTR_VSAN | ATTR_VLAN | ATTR_INTF | ATTR_VRF);
    // VLAN 10 lies in byte 10 / 8 = 1, and the highest bit of a byte stands for its lowest VLAN,
    // so 10 is 0x80 shifted right by 2, or 0x20. Together 0x20, 0x10 and 0x08 make 0x38.
    EXPECT_EQ(a.vlan_mask[1], 0x38); // VLANs 10, 11, 12: bits 0x20, 0x10, 0x08 of byte 1
    EXPECT_EQ(a.vlan_mask[0], 0);
    // The neighbour 8 has to stay clear, which would catch an offset of one.
    EXPECT_EQ(vsan_bitset_test(&a.vsan_set, 7), 1);
    EXPECT_EQ(vsan_bitset_test(&a.vsan_set, 8), 0);
    EXPECT_EQ(find_vrf_entry(&a.vrf_list, "red"), 0);

    // A command that names nothing leaves the type empty, which keeps it apart from one that names
    // an object.
    AttrTable none;
    ASSERT_TRUE(fill_command_table(*none.get(), ScopeSet()));
    EXPECT_EQ(none.get()->attr_type, ATTR_NONE);
}

TEST(ToolInterfaceNames, AbbreviationsCaseAndBlanks)
{
    struct Case {
        const char *typed;
        const char *canonical; // null: refused
    };
    // Blanks inside a range are dropped and capitals accepted. The second end keeps the form it
    // was typed in: 1/1-8 stays short, while eth1/1-eth1/8 is written in full on both sides. A
    // hexadecimal index passes through unchanged.
    const Case cases[] = {
        {"eth1/1", "ethernet1/1"},   {"E1/1-8", "ethernet1/1-8"}, {"ethernet 1/1", "ethernet1/1"},
        {"po5", "port-channel5"},    {"lo0", "loopback0"},        {"fc1/1-fc2/4", "fc1/1-fc2/4"},
        {"eth1/1-eth1/8", "ethernet1/1-ethernet1/8"},             {"p1", nullptr},
        {"ethernet1/5 - 30", "ethernet1/5-30"},                   {"eth1/1 - eth1/8", "ethernet1/1-ethernet1/8"},
        {"gig1/1", nullptr},         {"0x02000001", "0x02000001"},
    };
    for (const Case &c : cases) {
        auto got = canonical_interface_text(c.typed);
        if (c.canonical == nullptr) {
            EXPECT_FALSE(got.has_value()) << c.typed;
        } else {
            // The value is read on the next line, so a missing one has to end the test first.
            ASSERT_TRUE(got.has_value()) << c.typed;
            EXPECT_EQ(*got, c.canonical);
        }
    }
}

TEST(ToolHelpCandidates, FollowTheLineAndThePartialWord)
{
    // The last word is the partial one that filters the candidates; the words before it choose
    // which list applies.
    const std::vector<std::string> show = help_candidates(mode(""), "show ru");
    EXPECT_EQ(show, (std::vector<std::string>{"running-config"}));
    const std::vector<std::string> top = help_candidates(mode(""), "");
    EXPECT_NE(std::find(top.begin(), top.end(), "configure"), top.end());
    const std::vector<std::string> sub = help_candidates(mode("config t ; interface ethernet1/1"), "sh");
    // The candidates come in the model's order, with shutdown before show, and the path decides
    // that shutdown is offered at all.
    EXPECT_EQ(sub, (std::vector<std::string>{"shutdown", "show"}));
    // The trailing blank makes the unknown word complete. Nothing is known to follow it, so the
    // result is empty and not an error.
    EXPECT_TRUE(help_candidates(mode(""), "frobnicate ").empty());
    // The words typed in full may be abbreviated, as the shell's "?" allows.
    EXPECT_EQ(help_candidates(mode(""), "sh ru"), (std::vector<std::string>{"running-config"}));
    // After the blank the partial word is empty, so all words that may follow configure are
    // offered.
    EXPECT_EQ(help_candidates(mode(""), "conf "), (std::vector<std::string>{"terminal", "session", "sync"}));
    EXPECT_TRUE(help_candidates(mode(""), "show ip ").empty()); // the model knows no words there
    // The steps of the path may be abbreviated too: int has to be understood as interface before
    // description can be found.
    EXPECT_EQ(help_candidates(mode("conf t ; int eth1/1"), "desc"), (std::vector<std::string>{"description"}));
}

} // namespace
} // namespace policy
