/*
 * Renders decisions, explanations, roles, feature grades and test results as text for a reader or
 * as JSON. The render functions for requests walk the requests and the session's replies in
 * parallel and build each entry from the shared line and object helpers, so check, help and test
 * output agree in form. Role scopes are printed by the library through a callback, whose output is
 * gathered in a file-wide sink. Nothing is written to a stream here: each renderer returns its
 * text to the caller.
 */
#include "report.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "text.hpp"

namespace policy {
namespace {

// Eight digits with leading zeros: 0x100c026 gives '0x0100c026', ten characters that fit the
// buffer with their terminator.
std::string hex(uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08x", v);
    return buf;
}

// Widens but never cuts: a longer text is returned whole and pushes the rest of its line to the
// right.
std::string pad(std::string s, size_t width)
{
    if (s.size() < width)
        s.append(width - s.size(), ' ');
    return s;
}

// Splits notes into trimmed lines and drops blank ones: 'a', an empty line and ' b ' give 'a' and
// 'b'. The views point into the argument's text, which must outlive them.
std::vector<std::string_view> note_lines(std::string_view notes)
{
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start < notes.size()) {
        size_t end = notes.find('\n', start);
        std::string_view line = notes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!trim(line).empty())
            out.push_back(trim(line));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return out;
}

std::string json_outcome(const RoleOutcome &o)
{
    std::string s = "{\"role\":" + json_string(o.role) + ",\"role_id\":" + std::to_string(o.role_id) +
                    ",\"verdict\":" + json_string(o.verdict);
    // The rule fields are left out when no rule is involved, so a reader tests for their presence
    // and not for a zero id.
    if (o.has_rule)
        s += ",\"rule_id\":" + std::to_string(o.rule_id) + ",\"rule\":" + json_string(o.rule) +
             ",\"match\":" + std::to_string(o.match);
    s += ",\"scope_refused\":" + std::string(o.scope_refused ? "true" : "false") + "}";
    return s;
}

} // namespace

// A command outside configuration mode stands alone; otherwise its mode path precedes it in
// brackets, the form that policy test files use.
std::string describe_command(const ModePath &mode, const std::string &command)
{
    if (!mode.in_config())
        return command;
    return "[" + mode.text() + "] " + command;
}

// Shows the command and mode as they were typed; detail_lines gives the expanded form. The name is
// padded to ten characters, so 'interface', with nine, still has a space before the user.
std::string decision_line(int code, const std::string &user, const Request &req, const Reply &reply)
{
    std::string line = pad(decision_name(code), 10) + user + ": ";
    if (req.kind == RequestKind::Help)
        line += "help " + describe_command(req.typed_mode, "'" + req.typed + "'") + " " + req.entry +
                (code == CLI_PERM_PERMIT ? " (shown)" : " (hidden)");
    else
        line += describe_command(req.typed_mode, req.typed);
    if (!reply.reason.empty())
        line += " -- " + reply.reason;
    return line;
}

std::string expansion_text(const Request &req)
{
    std::string out;
    for (const auto &[typed, full] : req.expansions)
        out += (out.empty() ? "" : ", ") + typed + " -> " + full;
    return out;
}

// The expanded command and the explanation appear only with explain, but the notes of a reply are
// printed either way.
std::string detail_lines(const Request &req, const Reply &reply, bool explain)
{
    std::string out;
    if (explain && !req.expansions.empty())
        out += "    as: " + describe_command(req.mode, req.kind == RequestKind::Help ? "'" + req.command + "'" : req.command) +
               " (" + expansion_text(req) + ")\n";
    if (explain)
        out += "    why: " + (reply.explanation.summary.empty() ? std::string("no explanation") : reply.explanation.summary) +
               "\n";
    for (std::string_view note : note_lines(reply.notes))
        out += "    note: " + std::string(note) + "\n";
    return out;
}

std::string json_explanation(const Explanation &ex)
{
    std::string s = "{\"available\":" + std::string(ex.available ? "true" : "false") +
                    ",\"stage\":" + json_string(ex.stage) + ",\"summary\":" + json_string(ex.summary) +
                    ",\"decided_by\":";
    // An index outside the roles, negative included, means that no role decided and gives null.
    // Otherwise the whole outcome is repeated here, so a reader need not look it up in the list.
    if (ex.decided >= 0 && static_cast<size_t>(ex.decided) < ex.roles.size())
        s += json_outcome(ex.roles[static_cast<size_t>(ex.decided)]);
    else
        s += "null";
    s += ",\"roles\":[";
    for (size_t i = 0; i < ex.roles.size(); ++i)
        s += (i ? "," : "") + json_outcome(ex.roles[i]);
    s += "]}";
    return s;
}

// Help requests and commands share the outer fields but differ in the middle: help gives the line,
// the entry and the merged command judged, a command its full form. The object must end in its
// closing brace, because render_test removes that brace to append fields.
std::string json_reply(const std::string &user, const Request &req, const Reply &reply, bool explain)
{
    std::string s = "{\"user\":" + json_string(user) + ",\"mode\":" + json_string(req.mode.text());
    if (req.kind == RequestKind::Help) {
        s += ",\"line\":" + json_string(req.typed) + ",\"entry\":" + json_string(req.entry) +
             ",\"merged\":" + json_string(req.merged) +
             ",\"shown\":" + std::string(reply.code == CLI_PERM_PERMIT ? "true" : "false");
    } else {
        s += ",\"command\":" + json_string(req.command) +
             ",\"fq_cmd\":" + json_string(printable_fq(fq_command(req.mode, req.command))) +
             ",\"chmode\":" + std::string(req.chmode ? "true" : "false");
        // The typed form is added only when it differs from the command or mode that was decided;
        // its absence means they are the same.
        if (req.typed != req.command || req.typed_mode.text() != req.mode.text())
            s += ",\"typed\":" + json_string(describe_command(req.typed_mode, req.typed));
    }
    if (!req.expansions.empty()) {
        s += ",\"expansions\":[";
        for (size_t i = 0; i < req.expansions.size(); ++i)
            s += std::string(i ? "," : "") + "{\"typed\":" + json_string(req.expansions[i].first) +
                 ",\"full\":" + json_string(req.expansions[i].second) + "}";
        s += "]";
    }
    // The mask is a string because JSON has no hexadecimal numbers. The decision is given both as
    // a code and as a name.
    s += ",\"mask\":" + json_string(hex(req.mask)) + ",\"code\":" + std::to_string(reply.code) +
         ",\"decision\":" + json_string(decision_name(reply.code)) + ",\"reason\":" + json_string(reply.reason) +
         ",\"notes\":[";
    bool first = true;
    for (std::string_view note : note_lines(reply.notes)) {
        s += (first ? "" : ",") + json_string(note);
        first = false;
    }
    s += "]";
    if (explain)
        s += ",\"explain\":" + json_explanation(reply.explanation);
    s += "}";
    return s;
}

// Reply i answers request i, so s must come from a session that ran these requests in this order;
// the replies are indexed without a check. No requests give '[]' in JSON and an empty text
// otherwise.
std::string render_check(const std::string &user, const std::vector<Request> &requests, const SessionResult &s,
                         bool explain, bool json)
{
    std::string out = json ? "[" : "";
    for (size_t i = 0; i < requests.size(); ++i) {
        const Reply &r = s.replies[i];
        if (json)
            out += (i ? ",\n " : "") + json_reply(user, requests[i], r, explain);
        else
            out += decision_line(r.code, user, requests[i], r) + "\n" + detail_lines(requests[i], r, explain);
    }
    return json ? out + "]\n" : out;
}

// Needs one reply for each request in the same order, as render_check does. The JSON form wraps
// the entries in one object holding the line they complete.
std::string render_help(const std::string &user, const ModePath &mode, const std::string &line,
                        const std::vector<Request> &requests, const SessionResult &s, bool explain, bool json)
{
    std::string out;
    if (json) {
        out = "{\"user\":" + json_string(user) + ",\"mode\":" + json_string(mode.text()) +
              ",\"line\":" + json_string(line) + ",\"entries\":[";
        for (size_t i = 0; i < requests.size(); ++i)
            out += (i ? ",\n " : "") + json_reply(user, requests[i], s.replies[i], explain);
        return out + "]}\n";
    }
    out = "help for " + user + ": " + describe_command(mode, "'" + line + "'") + "\n";
    for (size_t i = 0; i < requests.size(); ++i) {
        const Reply &r = s.replies[i];
        const bool shown = r.code == CLI_PERM_PERMIT;
        // A shown entry leaves the decision column blank but still pads it, so that the 'judged'
        // column lines up with that of hidden entries.
        out += "  " + pad(shown ? "shown" : "hidden", 7) + " " + pad(requests[i].entry, 24) + " " +
               pad(shown ? "" : decision_name(r.code), 9) + " judged '" + requests[i].merged + "'\n";
        out += detail_lines(requests[i], r, explain);
    }
    return out;
}

// A value outside the three grades gives 'unknown', so the result is never null and can be used as
// a string directly.
const char *grade_name(int grade) noexcept
{
    switch (grade) {
    case ROLE_FEATURE_PERM_READ:
        return "read";
    case ROLE_FEATURE_PERM_READ_WRITE:
        return "read-write";
    case ROLE_FEATURE_PERM_NONE:
        return "none";
    }
    return "unknown";
}

} // namespace policy

namespace policy {
namespace {

// The text that the library's print functions write, gathered through role_print_fn.
std::string *g_print_sink = nullptr;

// The callback receives only a format and its arguments, so the text has to reach its collector
// through the global pointer. Only one gathering can therefore be active at a time.
int print_to_sink(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    // Measuring the text uses up the argument list, so the second formatting pass needs a copy
    // made beforehand.
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0 && g_print_sink != nullptr) {
        // vsnprintf also writes a terminator, which n does not count: a text of 8 characters needs
        // a buffer of 9, and the extra one is removed before appending. An empty text or a
        // formatting error appends nothing.
        std::string text(static_cast<size_t>(n) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        text.pop_back();
        g_print_sink->append(text);
    }
    va_end(again);
    return n;
}

// Runs print with the library's printing gathered into a text, each line indented.
template <typename Print>
std::string gathered(Print print, const std::string &indent)
{
    std::string text;
    // The sink points at a local string, so it is cleared straight after printing; a later call of
    // the callback then finds null and drops its text.
    g_print_sink = &text;
    print(print_to_sink);
    g_print_sink = nullptr;
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line(text.data() + start, (end == std::string::npos ? text.size() : end) - start);
        // Only trailing spaces go. Leading ones are kept, so indentation made by the library
        // remains visible under the added indent.
        while (!line.empty() && line.back() == ' ')
            line.remove_suffix(1);
        if (!trim(line).empty())
            out += indent + std::string(line) + "\n";
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

} // namespace

std::string render_rule(const rule_entry_t *rule)
{
    // The buffer starts empty and its last byte is set to zero after the call, so building the
    // string from it stays within the array.
    char line[ROLE_RULE_LINE_SIZE] = "";
    role_rule_entry_snprintf(line, rule);
    line[sizeof line - 1] = '\0';
    std::string text(line);
    // Trailing line ends and spaces are removed, which lets callers place the rule in a line of
    // their own.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::string render_role(const role_entry_t *role)
{
    std::string out = "role " + std::string(role->name) + " (id " + std::to_string(role->id) + ")\n";
    if (role->description[0] != '\0')
        out += "  description: " + std::string(role->description) + "\n";
    out += "  rules, in evaluation order (highest number first):\n";
    if (role->rules == nullptr)
        out += "    none\n";
    // Rules are printed in the order of the linked list and not sorted here, so the heading above
    // them depends on the list being ordered by descending number.
    for (const rule_entry_t *r = role->rules; r != nullptr; r = r->next)
        out += "    " + render_rule(r) + "\n";
    out += "  scopes:\n";
    const role_attr_table_t *attr = &role->attr;
    // Each kind of scope is printed by its own library function and gathered separately, in the
    // order vsan, vlan, interface, vrf.
    out += gathered([&](role_print_fn p) { role_print_vsan_mask(&attr->vsan_set, p); }, "  ");
    out += gathered([&](role_print_fn p) { role_print_vlan_mask(&attr->vlan_mask_len, p); }, "  ");
    out += gathered([&](role_print_fn p) { role_print_intf_list(&attr->intf_list, p); }, "  ");
    out += gathered([&](role_print_fn p) { role_print_vrf_list(&attr->vrf_list, p); }, "  ");
    return out;
}

} // namespace policy

namespace policy {

std::string render_system_groups()
{
    std::string out;
    for (size_t i = 0; i < SYS_COMP_GROUP_TABLE_SIZE; ++i) {
        const sys_comp_group_row_t &row = sys_comp_group_table[i];
        // A heading is written when the group id differs from the row before, so the rows of a
        // group must be adjacent in the table. Ids 1, 1, 2 give headings at rows 0 and 2. The test
        // for the first row keeps the index from going below zero.
        if (i == 0 || row.group_id != sys_comp_group_table[i - 1].group_id)
            out += "component group: " + std::string(row.group_name) + " (system group, built into the library)\n";
        out += "  " + std::string(row.feature_name) + "\n";
    }
    return out;
}

namespace {

// Printed above the text listing only; the JSON form names the query in its grade_source field
// instead.
const char kGradeMeaning[] =
    "grades are the library's feature query (role_has_feature_perm): what the static roles and the\n"
    "permit rules naming a feature, a feature group holding it or an access scope on its name grant;\n"
    "it does not look at deny rules, command patterns or rules on every command, so a command of a\n"
    "feature may still be refused (or permitted) -- decide commands with 'cli-policy check'\n";

std::string role_names(const SessionResult &s)
{
    std::string out;
    for (const SessionRole &r : s.roles)
        out += (out.empty() ? "" : ", ") + r.name;
    return out.empty() ? "none" : out;
}

std::string name_list(const std::vector<std::string> &names)
{
    std::string out;
    for (const std::string &n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out.empty() ? "none" : out;
}

} // namespace

// In JSON each grade is given as its number and its name. The feature descriptions appear only in
// the text form, which spares the columns for name and grade a fixed width.
std::string render_features(const std::string &user, const SessionResult &s, bool json)
{
    if (json) {
        std::string out = "{\"user\":" + json_string(user) + ",\"static_role\":" + json_string(hex(s.static_role)) +
                          ",\"grade_source\":\"role_has_feature_perm\",\"roles\":[";
        for (size_t i = 0; i < s.roles.size(); ++i)
            out += (i ? "," : "") + json_string(s.roles[i].name);
        out += "],\"features\":[";
        for (size_t i = 0; i < s.features.size(); ++i)
            out += std::string(i ? ",\n " : "") + "{\"feature\":" + json_string(s.features[i].name) +
                   ",\"grade\":" + std::to_string(s.features[i].grade) +
                   ",\"access\":" + json_string(grade_name(s.features[i].grade)) + "}";
        return out + "]}\n";
    }
    std::string out = "features of " + user + " (static role " + hex(s.static_role) + "; roles: " + role_names(s) +
                      ")\n" + kGradeMeaning;
    for (const FeatureGrade &g : s.features)
        out += "  " + pad(g.name, 24) + " " + pad(grade_name(g.grade), 11) + " " + g.description + "\n";
    return out;
}

// Static roles get a line of their own, apart from the roles with rules, because they are decided
// first and have no rules to list.
std::string render_user_rules(const std::string &user, const SessionResult &s)
{
    std::string out = "rules of " + user + " in evaluation order\n";
    out += "static roles: " + name_list(s.static_roles) + " (user mask " + hex(s.static_role) +
           "; decided before any rule, from the command's mask; they hold no rules)\n";
    out += "roles evaluated, lowest id first; within a role the highest rule number first; the first\n"
           "role whose rules permit the command and whose scopes cover it permits it:\n";
    if (s.roles.empty())
        out += "  none\n";
    for (const SessionRole &r : s.roles) {
        // The listing is finished text taken from the session as it is, in the order in which the
        // session holds its roles.
        out += "\n" + r.listing;
        if (r.id == 1)
            out += "  (the default role, which the session adds for every user)\n";
    }
    return out;
}

} // namespace policy

namespace policy {

// A case whose session did not run counts as failed whatever its reply holds, so passed and failed
// always add up to the number of results.
TestSummary summarise_test(const std::vector<CaseResult> &results)
{
    TestSummary s;
    for (const CaseResult &r : results)
        (r.ran && r.reply.code == r.c->expected) ? ++s.passed : ++s.failed;
    return s;
}

// The counts come from the caller and should be those of summarise_test for the same results.
// failures_only shortens the text form alone; JSON carries every case, and the totals cover all
// cases in both forms.
std::string render_test(const std::vector<CaseResult> &results, const TestSummary &summary, bool explain, bool json,
                        bool failures_only)
{
    std::string out;
    std::string json_results;
    size_t where_width = 0;
    // A first pass finds the widest position so that the decisions line up: 'a.txt:7' takes 7
    // characters and 'a.txt:120' takes 9, so both are padded to 9. Hidden passes count too.
    for (const CaseResult &r : results)
        where_width = std::max(where_width, r.file.size() + 1 + std::to_string(r.c->line).size());
    for (const CaseResult &r : results) {
        // The same test as in summarise_test; the two must change together or the lines would
        // contradict the totals.
        const bool ok = r.ran && r.reply.code == r.c->expected;
        if (json) {
            // Without a run there is no reply to render, so the object holds just the user and an
            // error before the common fields are added.
            std::string obj = r.ran ? json_reply(r.c->user, r.request, r.reply, explain)
                                    : "{\"user\":" + json_string(r.c->user) + ",\"error\":\"session set-up failed\"}";
            obj.pop_back(); // the closing brace: the line's own fields follow
            obj += ",\"file\":" + json_string(r.file) + ",\"line\":" + std::to_string(r.c->line) +
                   ",\"expected\":" + json_string(decision_name(r.c->expected)) +
                   ",\"ok\":" + (ok ? "true" : "false") + "}";
            json_results += (json_results.empty() ? "" : ",\n ") + obj;
            continue;
        }
        if (ok && failures_only)
            continue;
        const std::string where = pad(r.file + ":" + std::to_string(r.c->line), where_width);
        if (!r.ran) {
            // The description is taken from the case in the policy file, not from the request,
            // since this result has no decision to show.
            out += "FAIL  " + where + "  " + r.c->user + ": " + describe_command(r.c->mode, r.c->command) +
                   " -- no decision: the session could not be set up\n";
            continue;
        }
        std::string line = decision_line(r.reply.code, r.c->user, r.request, r.reply);
        if (!ok)
            line += " (expected " + std::string(decision_name(r.c->expected)) + ")";
        out += std::string(ok ? "ok  " : "FAIL") + "  " + where + "  " + line + "\n" +
               detail_lines(r.request, r.reply, explain);
    }
    // In JSON mode the loop never adds to out, so the document starts with the results object.
    if (json)
        return out + "{\"results\":[" + json_results + "],\n \"passed\":" + std::to_string(summary.passed) +
               ",\"failed\":" + std::to_string(summary.failed) + "}\n";
    return out + "policy: " + std::to_string(summary.passed) + " passed, " + std::to_string(summary.failed) +
           " failed\n";
}

} // namespace policy
