#include "report.hpp"

#include <cstdio>

#include "text.hpp"

namespace policy {
namespace {

std::string hex(uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08x", v);
    return buf;
}

std::string pad(std::string s, size_t width)
{
    if (s.size() < width)
        s.append(width - s.size(), ' ');
    return s;
}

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
    if (o.has_rule)
        s += ",\"rule_id\":" + std::to_string(o.rule_id) + ",\"rule\":" + json_string(o.rule) +
             ",\"match\":" + std::to_string(o.match);
    s += ",\"scope_refused\":" + std::string(o.scope_refused ? "true" : "false") + "}";
    return s;
}

} // namespace

std::string describe_command(const ModePath &mode, const std::string &command)
{
    if (!mode.in_config())
        return command;
    return "[" + mode.text() + "] " + command;
}

std::string decision_line(int code, const std::string &user, const Request &req, const Reply &reply)
{
    std::string line = pad(decision_name(code), 10) + user + ": ";
    if (req.kind == RequestKind::Help)
        line += "help " + describe_command(req.mode, "'" + req.command + "'") + " " + req.entry +
                (code == CLI_PERM_PERMIT ? " (shown)" : " (hidden)");
    else
        line += describe_command(req.mode, req.command);
    if (!reply.reason.empty())
        line += " -- " + reply.reason;
    return line;
}

std::string detail_lines(const Reply &reply, bool explain)
{
    std::string out;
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

std::string json_reply(const std::string &user, const Request &req, const Reply &reply, bool explain)
{
    std::string s = "{\"user\":" + json_string(user) + ",\"mode\":" + json_string(req.mode.text());
    if (req.kind == RequestKind::Help) {
        s += ",\"line\":" + json_string(req.command) + ",\"entry\":" + json_string(req.entry) +
             ",\"shown\":" + std::string(reply.code == CLI_PERM_PERMIT ? "true" : "false");
    } else {
        s += ",\"command\":" + json_string(req.command) +
             ",\"fq_cmd\":" + json_string(printable_fq(fq_command(req.mode, req.command))) +
             ",\"chmode\":" + std::string(req.chmode ? "true" : "false");
    }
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
