/*
 * Turns the text of a role configuration into roles, feature groups and users, recording each
 * problem as a positioned diagnostic and reading on rather than stopping at the first one. Each
 * line is split into words, and its first word together with the block currently open decides
 * which handler reads it. Roles, groups and users live in vectors and are found again by name
 * through index maps, so a repeated name adds to the earlier entry. References to groups and roles
 * are resolved only after the last line, which lets a definition follow its use. The formatting
 * helpers at the top fold repeated diagnostics into one entry with a note.
 */
#include "config_parser.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <optional>

#include "command_model.hpp"
#include "interface_names.hpp"
#include "text.hpp"

namespace policy {

std::string Diagnostic::format() const
{
    std::string where = file;
    if (pos.line > 0) {
        where += ":" + std::to_string(pos.line);
        if (pos.column > 0)
            where += ":" + std::to_string(pos.column);
    }
    return where + (warning ? ": warning: " : ": error: ") + message;
}

// Groups diagnostics that share file, severity and message. The first of a group is printed in
// full at its own place in the order, and the others shrink to one note listing their lines. The
// grouping needs a pass of its own because the note must know every repeat when the first one is
// printed.
std::string format_diagnostics(const std::vector<Diagnostic> &diagnostics)
{
    constexpr size_t kLinesNamed = 8;
    std::map<std::pair<std::string, std::string>, std::vector<size_t>> same; // (file, message) -> indexes
    // The "w" or "e" put before the message keeps a warning and an error with the same wording in
    // separate groups. Indexes are added in ascending order, so the front of each list is the
    // first occurrence.
    for (size_t i = 0; i < diagnostics.size(); ++i)
        same[{diagnostics[i].file, (diagnostics[i].warning ? "w" : "e") + diagnostics[i].message}].push_back(i);
    std::string out;
    for (size_t i = 0; i < diagnostics.size(); ++i) {
        const Diagnostic &d = diagnostics[i];
        const std::vector<size_t> &all = same[{d.file, (d.warning ? "w" : "e") + d.message}];
        // A later member of a group is already counted in the note of the first, so it prints
        // nothing.
        if (all.front() != i)
            continue;
        out += d.format() + "\n";
        if (all.size() == 1)
            continue;
        std::string lines;
        // Starts at 1 because entry 0 was printed in full. With 11 equal diagnostics, k runs from
        // 1 to 8, then ", ..." is added, and the note still gives the full count of 10 more times.
        for (size_t k = 1; k < all.size() && k <= kLinesNamed; ++k)
            lines += (k > 1 ? ", " : "") + std::to_string(diagnostics[all[k]].pos.line);
        if (all.size() - 1 > kLinesNamed)
            lines += ", ...";
        out += d.file + ": note: the same " + (d.warning ? "warning" : "error") + " " +
               std::to_string(all.size() - 1) + " more time" + (all.size() > 2 ? "s" : "") + " (line" +
               (all.size() > 2 ? "s " : " ") + lines + ")\n";
    }
    return out;
}

// An exact, case-sensitive match. The parser refuses to define a role with one of these names but
// accepts it as a role given to a user.
bool is_builtin_system_role(std::string_view name) noexcept
{
    return name == "server-admin" || name == "dev-ops" || name == "yrdb-admin" || name == "yrdb-operator";
}

namespace {

// These limits follow the library's sizes, but the error messages further down spell the numbers
// out (31, 127, 128, 32, 64), so a changed size needs its message changed too.
constexpr size_t kMaxRoleName = ROLE_NAME_SIZE - 2;     // 31: what the messages keep
constexpr size_t kMaxDescription = ROLE_DESCR_SIZE - 2; // 127
constexpr size_t kMaxRuleText = ROLE_RULE_STR_SIZE - 1; // 128
constexpr size_t kMaxGroupName = COMP_GROUP_NAME_SIZE - 1;
constexpr size_t kMaxUserName = sizeof effective_user - 1;
constexpr size_t kMaxUserRoleName = USH_ROLE_NAME_SIZE - 1;
constexpr uint32_t kMaxRuleId = 2147483647u; // rule ids are shown as signed numbers
constexpr uint32_t kMinVlan = 1, kMaxVlan = 4094;
constexpr uint32_t kMinVsan = 1, kMaxVsan = 4094;
// One count byte plus 32 sub-identifiers of 4 bytes make 129 bytes, which is the whole of a rule's
// text array. A larger limit would let encode_oid write past its end.
constexpr size_t kMaxOidSubids = 32;
// Access-scope words that the library matches as the whole feature of that name rather than
// as a command word.
constexpr std::string_view kScopeFeatureNames[] = {"sme", "sme-stg-admin", "sme-kmc-admin", "sme-recovery-officer",
                                                   "vsan-assign-intf"};

// Explicit ranges keep the answer independent of the locale, and a byte above 0x7F fails every
// test whether char is signed or not.
bool is_name_char(char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '@' || c == '+';
}

// An empty name and one starting with '-' or '.' are refused; a leading digit or underscore is
// accepted.
bool is_name(std::string_view s) noexcept
{
    if (s.empty() || s[0] == '-' || s[0] == '.')
        return false;
    for (char c : s)
        if (!is_name_char(c))
            return false;
    return true;
}

// Scans the library's own table by exact name. A match both forbids redefining the group and
// satisfies a rule that refers to it.
bool is_system_group(std::string_view name) noexcept
{
    for (const sys_comp_group_row_t &row : sys_comp_group_table)
        if (name == row.group_name)
            return true;
    return false;
}

// A role that the session set-up takes as a static role (mask only, never from the store) or
// that the predefined catalogue holds.
bool is_predefined_role(const std::string &name) noexcept
{
    return role_get_static_role_bitmask(name.c_str()) != 0 || role_is_static_role(name.c_str()) != 0;
}

std::string quoted(std::string_view s)
{
    return quoted_bounded(s);
}

// Comments take a whole line: a word that begins like a comment after a statement gets a hint.
std::string comment_hint(std::string_view word)
{
    if (!word.empty() && (word[0] == '!' || word[0] == '#'))
        return " (a comment takes a whole line: begin the line with ! or #)";
    return {};
}

// The text in after is inserted as it stands, so a caller quotes literal words itself ("'exit'")
// and leaves descriptions bare ("the role name").
std::string unexpected(std::string_view word, std::string_view after)
{
    return "unexpected " + quoted(word) + " after " + std::string(after) + comment_hint(word);
}

std::string line_ref(const SourcePos &pos)
{
    return "line " + std::to_string(pos.line);
}

// Sub-identifiers of an object identifier: "1.3.6.1.*".
bool encode_oid(std::string_view text, std::array<char, ROLE_RULE_STR_SIZE> &out, TextError &error)
{
    // The result is built in a zeroed local array and copied to out at the end, so a failure
    // leaves out unchanged. "1.3.6.1.*" becomes the count 5 followed by five 4-byte slots, 21
    // bytes in all. On failure the error's offset is where the offending part starts within the
    // text.
    std::array<char, ROLE_RULE_STR_SIZE> bin{};
    size_t n = 0;
    size_t start = 0;
    for (;;) {
        size_t dot = text.find('.', start);
        std::string_view part = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // Tested before the slot is computed, so a 33rd part is refused instead of being written
        // behind the array.
        if (n == kMaxOidSubids) {
            error = {start, "an object identifier holds at most 32 sub-identifiers"};
            return false;
        }
        // Skips the count byte and the slots already filled: the third part (n = 2) starts at byte
        // 9.
        char *slot = bin.data() + 1 + 4 * n;
        // The wildcard takes one byte of its slot and the other three stay zero. It may stand at
        // any position, not just the last.
        if (part == "*") {
            slot[0] = '*';
        } else {
            auto value = parse_number(part, 0xFFFFFFFFu);
            if (!value) {
                error = {start, "expected a number or '*' in the object identifier, found " + quoted(part)};
                return false;
            }
            // The bytes are copied in host order, so which numbers clash with the wildcard depends
            // on the machine. On a little-endian one both 42 (0x2A) and 298 (0x12A) start with the
            // byte of '*' and are refused below.
            std::memcpy(slot, &*value, 4);
            // A stored sub-identifier whose first byte is '*' reads back as the wildcard.
            if (slot[0] == '*') {
                error = {start, "sub-identifier " + std::to_string(*value) +
                                    " cannot be stored: its first byte reads back as the wildcard '*'"};
                return false;
            }
        }
        ++n;
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    // The count is at most 32, so it fits a char. The slots can hold zero bytes (1 is stored with
    // three of them), so this form must not be read as a C string.
    bin[0] = static_cast<char>(n);
    out = bin;
    return true;
}

// Holds the state of one parse. The text is kept as a view and must outlive the object, while the
// file name is copied. run() moves the result out, so an object serves for a single run.
class Parser {
public:
    Parser(std::string_view text, const std::string &file) : text_(text), file_(file) {}

    ParseResult run()
    {
        size_t pos = 0;
        int line_no = 0;
        // The comparison includes the end so that an empty text, or the empty piece behind a final
        // newline, still counts as a line: "a\n" is read as "a" and then "". The loop ends at the
        // piece that has no newline after it.
        while (pos <= text_.size()) {
            size_t end = text_.find('\n', pos);
            std::string_view line = text_.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
            ++line_no;
            // Must be set before the statement is read, because error() and warning() take the
            // line from it and the handlers store it as the position of what they define.
            line_ = line_no;
            // Accepts files with CRLF line ends. Left in place, the carriage return would be
            // reported as a control character on every line.
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            statement(line);
            if (end == std::string_view::npos)
                break;
            pos = end + 1;
        }
        // Runs once all lines are read, since a rule may name a group, and a user a role, that is
        // defined further down.
        cross_check();
        // The result is a member, so without the explicit move it would be copied.
        return std::move(result_);
    }

private:
    // Skip: the block's opening statement was in error; its lines are passed over so that
    // one mistake gives one diagnostic.
    enum class Block { None, Role, Group, Skip };

    // Records a problem on the current line and returns normally, so the caller has to leave its
    // statement itself. Columns are 1-based.
    void error(int column, std::string message)
    {
        result_.errors.push_back({file_, {line_, column}, std::move(message)});
    }
    // Warnings go to a list of their own, so a configuration with nothing but warnings has an
    // empty error list.
    void warning(int column, std::string message)
    {
        Diagnostic d{file_, {line_, column}, std::move(message)};
        d.warning = true;
        result_.warnings.push_back(std::move(d));
    }
    // For problems found after the last line, when line_ no longer tells where the offending word
    // was; the caller passes the position stored with the definition.
    void error_at(const SourcePos &pos, std::string message)
    {
        result_.errors.push_back({file_, pos, std::move(message)});
    }
    Config &config() { return result_.config; }

    // Routes one line. The words role, username and exit are tested before the open block, so they
    // work anywhere and a new role statement ends the previous block without an exit. Other words
    // go to the block that is open.
    void statement(std::string_view line)
    {
        // Comes before the comment test, so comment lines are checked as well. The unsigned value
        // lets bytes from 0x80 up, such as UTF-8 text, pass instead of comparing as negative. Only
        // the first control character of a line is reported, and the rest of the line is not read.
        for (size_t i = 0; i < line.size(); ++i) {
            unsigned char u = static_cast<unsigned char>(line[i]);
            if ((u < 0x20 && line[i] != '\t') || u == 0x7F) {
                error(static_cast<int>(i) + 1, "control character in the line");
                return;
            }
        }
        const std::vector<Word> words = split_words(line);
        // The comment mark is looked for in the first word, so a comment may be indented. Reading
        // text[0] relies on split_words giving no empty word.
        if (words.empty() || words[0].text[0] == '!' || words[0].text[0] == '#')
            return;
        const std::string_view keyword = words[0].text;
        if (keyword == "role") {
            role_statement(words);
        } else if (keyword == "username") {
            // Closes the block even when the username statement turns out to be in error, so the
            // lines after it are not added to the role above.
            block_ = Block::None;
            username_statement(words);
        } else if (keyword == "exit") {
            if (words.size() > 1)
                error(words[1].column, unexpected(words[1].text, "'exit'"));
            // The block is closed even when extra words were reported, and an exit with no block
            // open is accepted.
            block_ = Block::None;
        } else if (block_ == Block::Role) {
            role_body(line, words);
        } else if (block_ == Block::Group) {
            group_body(words);
        } else if (block_ == Block::Skip) {
            // These lines belong to a block whose opening was already reported; they are passed
            // over until the next role, username or exit.
            return;
        } else if (keyword == "description" || keyword == "rule" || keyword == "permit" || keyword == "vlan" ||
                   keyword == "interface" || keyword == "vrf" || keyword == "vsan") {
            // Reached only with no block open. Words known from role blocks get a message naming
            // the block they need, instead of the general one at the end.
            error(words[0].column, quoted(keyword) + " is only valid inside a 'role name' block");
        } else if (keyword == "feature") {
            error(words[0].column, "'feature' is only valid inside a 'role feature-group name' block");
        } else {
            error(words[0].column, "expected 'role name', 'role feature-group name' or 'username', found " +
                                       quoted(keyword));
        }
    }

    // ---- role name NAME / role feature-group name NAME ----

    void role_statement(const std::vector<Word> &w)
    {
        // Setting this first makes every early return below leave the block in Skip; only
        // open_role and open_group change it. A misspelt "role nam ops" therefore gives one error,
        // not another for each rule under it.
        block_ = Block::Skip; // until the statement proves good
        if (w.size() >= 2 && w[1].text == "feature-group") {
            if (w.size() < 3 || w[2].text != "name") {
                error(w.size() < 3 ? end_column(w) : w[2].column, "expected 'name' after 'role feature-group'");
                return;
            }
            if (w.size() < 4) {
                error(end_column(w), "expected a feature-group name");
                return;
            }
            if (w.size() > 4) {
                error(w[4].column, unexpected(w[4].text, "the feature-group name"));
                return;
            }
            open_group(w[3]);
            return;
        }
        if (w.size() < 2 || w[1].text != "name") {
            error(w.size() < 2 ? end_column(w) : w[1].column, "expected 'name' or 'feature-group' after 'role'");
            return;
        }
        if (w.size() < 3) {
            error(end_column(w), "expected a role name");
            return;
        }
        if (w.size() > 3) {
            error(w[3].column, unexpected(w[3].text, "the role name"));
            return;
        }
        open_role(w[2]);
    }

    // Checks the name, then finds or creates the role and makes it current. Repeating a role is
    // allowed: the block goes on with the earlier entry and keeps its id, position, rules and
    // policies. A refused name returns before block_ changes, so its body is skipped.
    void open_role(const Word &name_word)
    {
        const std::string name(name_word.text);
        if (!is_name(name)) {
            error(name_word.column, "a role name is made of letters, digits and - _ . @ +, found " + quoted(name));
            return;
        }
        if (name.size() > kMaxRoleName) {
            error(name_word.column, "role name " + quoted(name) + " is longer than 31 characters");
            return;
        }
        if (is_predefined_role(name)) {
            error(name_word.column, quoted(name) + " is a predefined role and cannot be defined here");
            return;
        }
        if (is_builtin_system_role(name)) {
            error(name_word.column, quoted(name) + " is a built-in system role and cannot be defined here");
            return;
        }
        auto it = role_index_.find(name);
        if (it == role_index_.end()) {
            // Roles are only appended, so the count gives the next free id: the first role gets
            // 10001, the third 10003. The test comes before the role is stored and leaves room for
            // 10000 roles.
            const uint32_t id = kFirstRoleId + static_cast<uint32_t>(config().roles.size());
            if (id > kLastRoleId) {
                error(name_word.column, "too many roles: at most " + std::to_string(kLastRoleId - kFirstRoleId + 1));
                return;
            }
            RoleDef role;
            role.name = name;
            role.id = id;
            role.pos = {line_, name_word.column};
            config().roles.push_back(std::move(role));
            // Taken after the push, so size() - 1 is the new role. An index is kept rather than a
            // pointer because the vector may move its elements when it grows.
            it = role_index_.emplace(name, config().roles.size() - 1).first;
        }
        current_ = it->second;
        block_ = Block::Role;
    }

    // Works like open_role, finding or creating the entry by name, so the features of a group may
    // be spread over several blocks. Groups get no id.
    void open_group(const Word &name_word)
    {
        const std::string name(name_word.text);
        if (!is_name(name)) {
            error(name_word.column,
                  "a feature-group name is made of letters, digits and - _ . @ +, found " + quoted(name));
            return;
        }
        if (name.size() > kMaxGroupName) {
            error(name_word.column, "feature-group name " + quoted(name) + " is longer than 32 characters");
            return;
        }
        if (is_system_group(name)) {
            error(name_word.column, quoted(name) + " is a system feature group and cannot be defined here");
            return;
        }
        auto it = group_index_.find(name);
        if (it == group_index_.end()) {
            GroupDef group;
            group.name = name;
            group.pos = {line_, name_word.column};
            config().groups.push_back(std::move(group));
            it = group_index_.emplace(name, config().groups.size() - 1).first;
        }
        current_ = it->second;
        block_ = Block::Group;
    }

    // ---- inside role feature-group name ----

    void group_body(const std::vector<Word> &w)
    {
        if (w[0].text != "feature") {
            error(w[0].column, "expected 'feature NAME' in a feature group, found " + quoted(w[0].text));
            return;
        }
        if (w.size() < 2) {
            error(end_column(w), "expected a feature name");
            return;
        }
        if (w.size() > 2) {
            error(w[2].column, unexpected(w[2].text, "the feature name"));
            return;
        }
        const std::string name(w[1].text);
        if (!valid_feature(name, w[1].column))
            return;
        // While block_ is Group, current_ is an index into the groups. The reference is good for
        // this call only, because opening another group can move the vector's elements.
        GroupDef &group = config().groups[current_];
        // A repeat is also caught when the feature was added in an earlier block of the same
        // group, since both blocks share one entry.
        for (const std::string &f : group.features) {
            if (f == name) {
                error(w[1].column, "feature " + quoted(name) + " is already in group " + quoted(group.name));
                return;
            }
        }
        group.features.push_back(name);
    }

    // Checks a name against the library's feature catalogue and reports a failure itself, so
    // callers just return. Group members and feature rules both come through here and thus accept
    // the same names.
    bool valid_feature(const std::string &name, int column)
    {
        // Feature lookups run over the catalogue's index tables; building them again
        // changes nothing.
        static const bool catalogue_ready = (set_component_index_tables(), true);
        (void)catalogue_ready;
        // The length is tested first, so an overlong name is refused without being passed to the
        // lookup.
        if (name.size() > COMP_NAME_MAX_LEN || cli_role_is_valid_component(name.c_str()) == 0) {
            error(column, "unknown feature " + quoted(name) + " (cli-policy show features lists them)");
            return false;
        }
        return true;
    }

    // ---- inside role name ----

    void role_body(std::string_view line, const std::vector<Word> &w)
    {
        // While block_ is Role, current_ is an index into the roles. Nothing called from here adds
        // a role, so the reference holds for the whole statement.
        RoleDef &role = config().roles[current_];
        const std::string_view kw = w[0].text;
        if (kw == "description") {
            if (w.size() < 2) {
                error(end_column(w), "expected a description text");
                return;
            }
            // Taken from the line rather than joined from the words, because splitting loses the
            // spacing between them.
            std::string_view text = rest_of_line(line, w[1]);
            if (text.size() > kMaxDescription) {
                error(w[1].column, "the description is longer than 127 characters");
                return;
            }
            // A later description replaces an earlier one; a refused one returns above and leaves
            // the earlier text in place.
            role.description = std::string(text);
        } else if (kw == "rule") {
            rule_statement(line, w, role);
        } else if (kw == "vlan" || kw == "interface" || kw == "vrf" || kw == "vsan") {
            policy_statement(w, role);
        } else if (kw == "permit") {
            permit_statement(line, w, role);
        } else if (kw == "feature") {
            error(w[0].column, "'feature' is only valid inside a 'role feature-group name' block");
        } else {
            error(w[0].column, "expected 'description', 'rule', a policy ('vlan|interface|vrf|vsan policy deny') or "
                               "'permit' in role " +
                                   quoted(role.name) + ", found " + quoted(kw));
        }
    }

    // ATTR_NONE stands for any other word, which is how permit_statement recognises a wrong kind.
    // policy_statement is called with the four known words only.
    static uint32_t kind_of(std::string_view word) noexcept
    {
        if (word == "vlan")
            return ATTR_VLAN;
        if (word == "interface")
            return ATTR_INTF;
        if (word == "vrf")
            return ATTR_VRF;
        if (word == "vsan")
            return ATTR_VSAN;
        return ATTR_NONE;
    }

    void policy_statement(const std::vector<Word> &w, RoleDef &role)
    {
        if (w.size() < 2 || w[1].text != "policy") {
            error(w.size() < 2 ? end_column(w) : w[1].column, "expected 'policy' after " + quoted(w[0].text));
            return;
        }
        if (w.size() < 3 || w[2].text != "deny") {
            error(w.size() < 3 ? end_column(w) : w[2].column,
                  "expected 'deny' (a role without a " + std::string(w[0].text) + " policy permits every " +
                      std::string(w[0].text) + ")");
            return;
        }
        if (w.size() > 3) {
            error(w[3].column, unexpected(w[3].text, "'policy deny'"));
            return;
        }
        // The bits add up, so a role may restrict several kinds, and repeating a policy changes
        // nothing. A kind restricted here without a permit line permits nothing of that kind.
        role.restricted |= kind_of(w[0].text);
    }

    void permit_statement(std::string_view line, const std::vector<Word> &w, RoleDef &role)
    {
        const uint32_t kind = w.size() >= 2 ? kind_of(w[1].text) : ATTR_NONE;
        if (kind == ATTR_NONE) {
            error(w.size() < 2 ? end_column(w) : w[1].column, "expected 'vlan', 'interface', 'vrf' or 'vsan' after 'permit'");
            return;
        }
        const std::string what(w[1].text);
        // The policy line must come before the permit line, though it may stand in an earlier
        // block of the same role, because the bits stay with the role.
        if ((role.restricted & kind) == 0) {
            error(w[0].column, "'permit " + what + "' needs '" + what + " policy deny' first in role " + quoted(role.name));
            return;
        }
        if (w.size() < 3) {
            error(end_column(w), "expected the " + what + "s to permit");
            return;
        }
        const std::string_view list = rest_of_line(line, w[2]);
        TextError err;
        bool ok = true;
        switch (kind) {
        case ATTR_VLAN:
            ok = parse_number_list(list, kMinVlan, kMaxVlan, "VLAN", role.permitted.vlans, err);
            break;
        case ATTR_VSAN:
            ok = parse_number_list(list, kMinVsan, kMaxVsan, "VSAN", role.permitted.vsans, err);
            break;
        case ATTR_INTF:
            ok = parse_interface_list(list, role.permitted.interfaces, err);
            break;
        case ATTR_VRF:
            ok = parse_vrf_list(list, role.permitted.vrfs, err);
            break;
        }
        // The offset counts from the start of the list, so adding it to the list's column gives
        // the column in the line. In "permit vrf a,b!c" the list starts at column 12 and the bad
        // name at offset 2, so the error points at column 14.
        if (!ok)
            error(w[2].column + static_cast<int>(err.offset), err.message);
    }

    // Splits at blanks and commas in any mixture, so "a, b,,c" gives three names. They are
    // collected first and added to out only once all are valid, so a line with one bad name adds
    // none.
    static bool parse_vrf_list(std::string_view list, std::vector<std::string> &out, TextError &err)
    {
        std::vector<std::string> names;
        size_t i = 0;
        while (i < list.size()) {
            while (i < list.size() && (is_blank(list[i]) || list[i] == ','))
                ++i;
            size_t start = i;
            while (i < list.size() && !is_blank(list[i]) && list[i] != ',')
                ++i;
            // No name follows the last separators, so the list ends here.
            if (i == start)
                break;
            std::string_view name = list.substr(start, i - start);
            if (!is_vrf_name(name)) {
                err = {start, "expected a VRF name of at most 31 letters, digits and - _ . :, found " + quoted(name)};
                return false;
            }
            names.emplace_back(name);
        }
        // Names already permitted are skipped. As out grows during the loop, this also drops
        // repeats within the list: "red,red" adds one entry.
        for (std::string &n : names)
            if (std::find(out.begin(), out.end(), n) == out.end())
                out.push_back(std::move(n));
        return true;
    }

    // rule ID permit|deny ...
    void rule_statement(std::string_view line, const std::vector<Word> &w, RoleDef &role)
    {
        // Reads the parts common to all rules, then leaves the rest to the handler for the rule's
        // kind. The handlers report their own errors and return false.
        if (w.size() < 2) {
            error(end_column(w), "expected a rule number");
            return;
        }
        auto id = parse_number(w[1].text, kMaxRuleId);
        if (!id || *id == 0) {
            error(w[1].column, "expected a rule number from 1 to 2147483647, found " + quoted(w[1].text));
            return;
        }
        // Numbers need to be unique within a role only; two roles may each have a rule 1. Rules
        // are stored in the order written, not sorted by number.
        for (const RuleDef &r : role.rules) {
            if (r.id == *id) {
                error(w[1].column, "rule " + std::to_string(*id) + " is already defined in role " + quoted(role.name) +
                                       " at " + line_ref(r.pos));
                return;
            }
        }
        // Filled in as a local and added to the role only when its handler succeeds, so a faulty
        // line leaves no partial rule and its number stays free for a later line.
        RuleDef rule;
        rule.id = *id;
        rule.pos = {line_, w[0].column};
        if (w.size() < 3 || (w[2].text != "permit" && w[2].text != "deny")) {
            error(w.size() < 3 ? end_column(w) : w[2].column, "expected 'permit' or 'deny'" + found(w, 2));
            return;
        }
        rule.perm = w[2].text == "permit" ? ROLE_RULE_PERMIT : ROLE_RULE_DENY;
        if (w.size() < 4) {
            error(end_column(w), "expected 'read', 'read-write', 'command' or an access scope (show, config, clear, "
                                 "debug, exec)");
            return;
        }
        const std::string_view kind = w[3].text;
        bool ok = false;
        if (kind == "read" || kind == "read-write")
            ok = read_rule(w, rule, kind == "read" ? ROLE_RULE_TYPE_READ : ROLE_RULE_TYPE_READ_WRITE);
        else if (kind == "command")
            ok = command_rule(line, w, rule);
        else if (uint32_t entity = scope_entity(kind); entity != 0)
            ok = scope_rule(w, rule, entity);
        else
            error(w[3].column, "expected 'read', 'read-write', 'command' or an access scope (show, config, clear, "
                               "debug, exec), found " +
                                   quoted(kind));
        if (ok)
            role.rules.push_back(rule);
    }

    // Gives an empty string when the word is missing, so one message serves both cases: "rule 5
    // allow" ends in ", found" and the quoted word, while "rule 5" ends after the expectation.
    static std::string found(const std::vector<Word> &w, size_t i)
    {
        return i < w.size() ? ", found " + quoted(w[i].text) : std::string();
    }

    // The result 0 means that the word is not an access scope, and rule_statement then reports it.
    // This works as long as none of the entity values is 0.
    static uint32_t scope_entity(std::string_view word) noexcept
    {
        if (word == "show")
            return ROLE_RULE_ENTITY_SCOPE_SHOW;
        if (word == "config")
            return ROLE_RULE_ENTITY_SCOPE_CONFIG;
        if (word == "clear")
            return ROLE_RULE_ENTITY_SCOPE_CLEAR;
        if (word == "debug")
            return ROLE_RULE_ENTITY_SCOPE_DEBUG;
        if (word == "exec")
            return ROLE_RULE_ENTITY_SCOPE_EXEC;
        return 0;
    }

    // Clears the array and copies at most 128 bytes, so the last byte stays NUL and the text can
    // be read as a C string, as cross_check does. Command patterns and scope words are refused for
    // length beforehand, so they are not cut here.
    static void set_text(RuleDef &rule, std::string_view text)
    {
        rule.text.fill('\0');
        std::memcpy(rule.text.data(), text.data(), std::min(text.size(), kMaxRuleText));
    }

    // The index i is also the number of words allowed; only the first surplus word is reported.
    bool no_more(const std::vector<Word> &w, size_t i, std::string_view after)
    {
        if (w.size() > i) {
            error(w[i].column, unexpected(w[i].text, after));
            return false;
        }
        return true;
    }

    // rule ID permit|deny read|read-write [feature NAME | feature-group NAME | oid OID]
    bool read_rule(const std::vector<Word> &w, RuleDef &rule, uint32_t type)
    {
        // Four words mean a rule for every command, which has an empty text. Otherwise a selector
        // and its argument follow, making exactly six words.
        rule.type = type;
        if (w.size() == 4) {
            rule.entity = ROLE_RULE_ENTITY_ALL;
            return true;
        }
        const std::string_view what = w[4].text;
        // The selector is checked before the word count, so a misspelt one is reported as such and
        // not as a missing name.
        if (what != "feature" && what != "feature-group" && what != "oid") {
            error(w[4].column, "expected 'feature', 'feature-group' or 'oid' after " + quoted(w[3].text) +
                                   ", or nothing for every command, found " + quoted(what));
            return false;
        }
        if (w.size() < 6) {
            error(end_column(w), what == "oid" ? "expected an object identifier such as 1.3.6.1.*"
                                               : "expected a " + std::string(what) + " name");
            return false;
        }
        if (!no_more(w, 6, "the " + std::string(what)))
            return false;
        const Word &arg = w[5];
        // Kept for later: cross_check points at this word when the group turns out not to exist.
        rule.text_pos = {line_, arg.column};
        if (what == "oid") {
            rule.entity = ROLE_RULE_ENTITY_OID;
            TextError err;
            // Writes the binary form straight into the rule and returns without set_text, which is
            // meant for plain text. In "rule 1 permit read oid 1.3.x" the argument starts at
            // column 24 and the bad part at offset 4, so the error is at column 28.
            if (!encode_oid(arg.text, rule.text, err)) {
                error(arg.column + static_cast<int>(err.offset), err.message);
                return false;
            }
            return true;
        }
        const std::string name(arg.text);
        if (what == "feature") {
            if (!valid_feature(name, arg.column))
                return false;
            rule.entity = ROLE_RULE_ENTITY_FEATURE;
        } else {
            if (name.size() > kMaxGroupName) {
                error(arg.column, "feature-group name " + quoted(name) + " is longer than 32 characters");
                return false;
            }
            rule.entity = ROLE_RULE_ENTITY_FEATURE_GROUP; // checked once every group is known
        }
        set_text(rule, name);
        return true;
    }

    // rule ID permit|deny command PATTERN
    bool command_rule(std::string_view line, const std::vector<Word> &w, RuleDef &rule)
    {
        // The pattern is everything from the fifth word to the end of the line, stored as written;
        // its steps between semicolons are not checked here.
        rule.type = ROLE_RULE_TYPE_COMMAND;
        rule.entity = ROLE_RULE_ENTITY_COMMAND;
        if (w.size() < 5) {
            error(end_column(w), "expected a command pattern such as: config t ; interface * ; shutdown");
            return false;
        }
        const std::string_view pattern = rest_of_line(line, w[4]);
        rule.text_pos = {line_, w[4].column};
        // Since the pattern takes the rest of the line, a comment added behind it would become
        // part of the pattern and change what the rule matches. Only the start of each word is
        // tested, so a mark inside a word passes.
        for (size_t i = 4; i < w.size(); ++i) {
            if (w[i].text[0] == '!' || w[i].text[0] == '#') {
                error(w[i].column, "a command pattern cannot hold a word beginning with '" +
                                       std::string(1, w[i].text[0]) +
                                       "': a comment takes a whole line (begin the line with ! or #)");
                return false;
            }
        }
        if (pattern.size() > kMaxRuleText) {
            error(w[4].column, "the command pattern is longer than 128 characters");
            return false;
        }
        set_text(rule, pattern);
        return true;
    }

    // rule ID permit|deny show|config|clear|debug|exec [feature WORD]
    bool scope_rule(const std::vector<Word> &w, RuleDef &rule, uint32_t entity)
    {
        // Without a feature word the rule stores "*", and its text position stays unset because
        // there is no word to point at.
        rule.type = ROLE_RULE_TYPE_ACCESS_SCOPE;
        rule.entity = entity;
        if (w.size() == 4) {
            set_text(rule, "*");
            return true;
        }
        if (w[4].text != "feature") {
            error(w[4].column, "expected 'feature WORD' after " + quoted(w[3].text) +
                                   ", or nothing for every command of that scope, found " + quoted(w[4].text));
            return false;
        }
        if (w.size() < 6) {
            error(end_column(w), "expected a feature word (a command word such as interface, or a feature name)");
            return false;
        }
        if (!no_more(w, 6, "the feature word"))
            return false;
        rule.text_pos = {line_, w[5].column};
        if (w[5].text.size() > kMaxRuleText) {
            error(w[5].column, "the feature word is longer than 128 characters");
            return false;
        }
        set_text(rule, w[5].text);
        // Only warnings can come from this call; the rule is kept whatever it finds.
        warn_about_scope_word(w[3].text, w[5], rule);
        return true;
    }

    // An access-scope rule names a command word, not a feature: warn when the word is not
    // one that the command model knows where the scope puts it (the rule then matches only
    // commands whose word begins with it), and when it is also a catalogue feature's name.
    void warn_about_scope_word(std::string_view scope, const Word &word, const RuleDef &rule)
    {
        const std::string name(word.text);
        for (std::string_view whole : kScopeFeatureNames)
            if (name == whole)
                return; // the library matches these as the whole feature
        // Left empty, this path stands for the exec level. The one below stands for configuration
        // mode, because the words the model offers depend on the mode.
        ModePath exec;
        ModePath config;
        config.kind = ConfigKind::Terminal;
        config.configure = "config t";
        const bool in_config = scope == "config";
        // For show, clear and debug the word follows the scope word, so the candidates after "show
        // " are wanted. For exec and config it is the first word of the command, so the line is
        // empty.
        const std::string before = scope == "exec" || in_config ? "" : std::string(scope) + " ";
        const std::vector<std::string> known = help_candidates(in_config ? config : exec, before);
        bool fits = false;
        std::string near;
        for (const std::string &k : known) {
            // The word fits when some known word begins with it, so an abbreviation such as
            // "interf" fits "interface". In the other direction, a known word that begins the
            // given one is kept as a suggestion, the longest winning: with "ping" and "ping6"
            // known, "ping6x" suggests "ping6".
            fits = fits || k.compare(0, name.size(), name) == 0;
            if (name.compare(0, k.size(), k) == 0 && k.size() > near.size())
                near = k;
        }
        const std::string where = in_config ? "a configuration command" : before.empty() ? "an exec command"
                                                                          : "'" + before + "...'";
        if (!fits)
            warning(word.column, quoted(name) + " is not a word the command model knows as the first word of " +
                                     where + ": the rule matches only commands whose word begins with " + quoted(name) +
                                     (near.empty() ? std::string() : " (did you mean " + quoted(near) + "?)"));
        static const bool catalogue_ready = (set_component_index_tables(), true);
        (void)catalogue_ready;
        // Independent of the warning above, so one word can get both. The suggested rule keeps the
        // permit or deny of this one and uses read for the show scope and read-write for the
        // others.
        if (name.size() <= COMP_NAME_MAX_LEN && cli_role_is_valid_component(name.c_str()) != 0)
            warning(word.column, quoted(name) + " is also the name of a catalogue feature, but an access-scope rule "
                                                "names the command word: it matches commands beginning with " +
                                     quoted(name) + ", not the feature's commands; for the feature write a rule '" +
                                     (rule.perm == ROLE_RULE_PERMIT ? "permit " : "deny ") +
                                     (scope == "show" ? "read" : "read-write") + " feature " + name + "'");
    }

    // ---- username NAME [role ROLE] ----

    void username_statement(const std::vector<Word> &w)
    {
        // Each line names a user and at most one role. Further lines for the same user add roles,
        // and a line without a role just makes the user known.
        if (w.size() < 2) {
            error(end_column(w), "expected a user name");
            return;
        }
        const std::string name(w[1].text);
        if (!is_name(name) || name[0] == '#') {
            error(w[1].column, "a user name is made of letters, digits and - _ . @ +, found " + quoted(name));
            return;
        }
        if (name.size() > kMaxUserName) {
            error(w[1].column, "user name is longer than 127 characters");
            return;
        }
        if (w.size() > 2 && w[2].text != "role") {
            error(w[2].column, "expected 'role' after the user name, found " + quoted(w[2].text));
            return;
        }
        if (w.size() == 3) {
            error(end_column(w), "expected a role name after 'role'");
            return;
        }
        if (w.size() > 4) {
            error(w[4].column, unexpected(w[4].text, "the role name (one role a line)"));
            return;
        }
        // The user is stored before the role is looked at, so a line whose role is refused still
        // defines the user, and later lines add to that entry.
        auto it = user_index_.find(name);
        if (it == user_index_.end()) {
            UserDef user;
            user.name = name;
            user.pos = {line_, w[1].column};
            config().users.push_back(std::move(user));
            it = user_index_.emplace(name, config().users.size() - 1).first;
        }
        UserDef &user = config().users[it->second];
        if (w.size() < 4)
            return;
        const std::string role(w[3].text);
        if (role.size() > kMaxUserRoleName || has_control_char(role)) {
            error(w[3].column, "role name " + quoted(role) + " is longer than 64 characters");
            return;
        }
        for (size_t i = 0; i < user.roles.size(); ++i) {
            if (user.roles[i] == role) {
                error(w[3].column, "role " + quoted(role) + " is already given to user " + quoted(name) + " at " +
                                       line_ref(user.role_pos[i]));
                return;
            }
        }
        // Tested before the role is added, so the 64th role is accepted and the 65th refused.
        if (user.roles.size() == USH_MAX_ROLES) {
            error(w[3].column, "user " + quoted(name) + " has more than 64 roles");
            return;
        }
        // The two vectors run in parallel: entry i of role_pos tells where role i was given. The
        // repeat test above and cross_check both rely on it. Whether the role exists is left to
        // cross_check.
        user.roles.push_back(role);
        user.role_pos.push_back({line_, w[3].column});
    }

    // ---- references that need the whole file ----

    void cross_check()
    {
        // Resolves the two kinds of reference that could not be checked line by line. Errors use
        // the stored positions, so they point at the referring word although the whole file has
        // been read.
        for (const RoleDef &role : config().roles) {
            for (const RuleDef &rule : role.rules) {
                // Also keeps the binary text of oid rules from being read as a string below.
                if (rule.entity != ROLE_RULE_ENTITY_FEATURE_GROUP)
                    continue;
                const std::string name(rule.text.data());
                if (!is_system_group(name) && group_index_.count(name) == 0)
                    error_at(rule.text_pos, "unknown feature group " + quoted(name) +
                                                " (define it with 'role feature-group name " + name + "')");
            }
        }
        for (const UserDef &user : config().users) {
            for (size_t i = 0; i < user.roles.size(); ++i) {
                const std::string &role = user.roles[i];
                // A role is known if this file defines it or if it is predefined or built in. A
                // role whose own statement was refused never reached the index, so users given
                // that role are reported as well.
                if (role_index_.count(role) == 0 && !is_predefined_role(role) && !is_builtin_system_role(role))
                    error_at(user.role_pos[i], "unknown role " + quoted(role) + " for user " + quoted(user.name) +
                                                   " (define it with 'role name " + role + "')");
            }
        }
    }

    // The column where the next word would start after one blank, used to point at something
    // missing: for "role" alone it is 1 + 4 + 1 = 6. There must be at least one word, which
    // statement() makes sure of.
    static int end_column(const std::vector<Word> &w) noexcept
    {
        const Word &last = w.back();
        return last.column + static_cast<int>(last.text.size()) + 1;
    }

    std::string_view text_;
    std::string file_;
    ParseResult result_;
    int line_ = 0;
    Block block_ = Block::None;
    // An index into the roles or the groups, depending on block_; it has no meaning while block_
    // is None or Skip.
    size_t current_ = 0;
    // Name to position in the matching vector of the result. Positions stay right because entries
    // are only appended, never removed or reordered.
    std::map<std::string, size_t> role_index_;
    std::map<std::string, size_t> group_index_;
    std::map<std::string, size_t> user_index_;
};

} // namespace

// The text is needed only during the call: names, rule texts and messages are copied into the
// result.
ParseResult parse_config(std::string_view text, const std::string &file_name)
{
    return Parser(text, file_name).run();
}

// Hands parse_config to the shared file helper, so text from a file and text from memory go
// through the same parser.
ParseResult parse_config_file(const std::string &path)
{
    return parse_file<ParseResult>(path, parse_config);
}

} // namespace policy
