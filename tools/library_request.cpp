/*
 * Builds the requests put to the role library and asks them. A request starts with the expanded
 * mode path; the command or help line is then expanded within that mode, and the mask and the
 * other answers are derived from the expanded text, not the typed one. The strict builders stop at
 * the first error, while command_request and help_request fall back to the text as typed. Asking
 * fills a scope table and a parse-info structure and calls the check for the request's kind. The
 * session's mode bits are separate state: ask does not set them, so enter_mode has to be called
 * for the mode beforehand.
 */
#include "library_request.hpp"

#include <cli_system.h>

#include <string_view>

#include "text.hpp"

namespace policy {

namespace {

// A request of the kind as typed, its mode path expanded; nullopt when the path is in error.
std::optional<Request> begin_request(RequestKind kind, const ModePath &mode, const std::string &typed, bool explain,
                                     std::string &error)
{
    Request req;
    req.kind = kind;
    req.typed_mode = mode;
    req.typed = typed;
    req.explain = explain;
    // The words replaced in the mode path are noted first, so expansions lists them ahead of the
    // command's own.
    std::optional<ModePath> full_mode = expand_mode_path(mode, error, &req.expansions);
    if (!full_mode)
        return std::nullopt;
    req.mode = std::move(*full_mode);
    return req;
}

} // namespace

std::optional<Request> make_command_request(const ModePath &mode, const std::string &command,
                                            std::optional<uint32_t> mask, std::optional<bool> chmode, bool explain,
                                            std::string &error)
{
    std::optional<Request> req = begin_request(RequestKind::Command, mode, command, explain, error);
    if (!req)
        return std::nullopt;
    std::optional<std::string> full = expand_command(req->mode, command, error, &req->expansions);
    if (!full)
        return std::nullopt;
    // The scope is read from the expanded command, and before that string is moved into the
    // request.
    std::optional<ScopeSet> scope = read_command_scope(req->mode, *full, error);
    if (!scope)
        return std::nullopt;
    req->command = std::move(*full);
    req->scope = std::move(*scope);
    // The model is asked even when both overrides are given; value_or then prefers the caller's
    // mask and sub-mode answer, so an explicit 0 or false also counts as an override.
    const CommandModel model = model_command(req->mode, req->command);
    req->mask = mask.value_or(model.mask);
    req->chmode = chmode.value_or(model.enters_submode);
    return req;
}

std::optional<Request> make_help_request(const ModePath &mode, const std::string &line, const std::string &entry,
                                         std::optional<uint32_t> mask, bool explain, std::string &error)
{
    std::optional<Request> req = begin_request(RequestKind::Help, mode, line, explain, error);
    if (!req)
        return std::nullopt;
    req->entry = entry;
    // The words typed in full are expanded; the partial last word is the entry's to complete.
    const std::vector<Word> words = split_words(line);
    const bool partial = !line.empty() && !is_blank(line.back()) && !words.empty();
    // Columns count from 1. For "show int" the last word is at column 6, so cut is 5: "show " is
    // expanded and "int" is put back as typed. For a line ending in a blank, cut is the line's
    // length and every word is expanded.
    const size_t cut = partial ? static_cast<size_t>(words.back().column - 1) : line.size();
    std::optional<std::string> head = expand_command(req->mode, std::string_view(line).substr(0, cut), error,
                                                     &req->expansions);
    if (!head)
        return std::nullopt;
    req->command = *head + line.substr(cut);
    // A line too long to merge is judged as the library judges it: on an empty line.
    char merged[CLI_MERGED_CMD_LINE_SIZE] = "";
    // The lengths are compared first, so merge_cmd_line is called only when both parts and the
    // ending null fit the buffer.
    if (req->command.size() + entry.size() >= CLI_MERGED_CMD_LINE_SIZE ||
        merge_cmd_line(merged, req->command.c_str(), entry.c_str()) != 0)
        merged[0] = '\0';
    req->merged = merged;
    req->mask = mask.value_or(model_command(req->mode, req->merged).mask);
    return req;
}

Request command_request(const ModePath &mode, const std::string &command, std::optional<uint32_t> mask,
                        std::optional<bool> chmode, bool explain)
{
    std::string error;
    if (std::optional<Request> req = make_command_request(mode, command, mask, chmode, explain, error))
        return std::move(*req);
    // The fallback starts from a fresh request, so nothing of the failed attempt, such as
    // expansions already noted, is carried over.
    Request req;
    req.mode = req.typed_mode = mode;
    req.command = req.typed = command;
    const CommandModel model = model_command(mode, command);
    req.mask = mask.value_or(model.mask);
    req.chmode = chmode.value_or(model.enters_submode);
    req.explain = explain;
    return req;
}

Request help_request(const ModePath &mode, const std::string &line, const std::string &entry,
                     std::optional<uint32_t> mask, bool explain)
{
    std::string error;
    if (std::optional<Request> req = make_help_request(mode, line, entry, mask, explain, error))
        return std::move(*req);
    Request req;
    req.kind = RequestKind::Help;
    req.mode = req.typed_mode = mode;
    req.command = req.typed = line;
    req.entry = entry;
    // No merged line exists in the fallback, so the mask comes from the line typed so far.
    req.mask = mask.value_or(model_command(mode, line).mask);
    req.explain = explain;
    return req;
}

void enter_mode(const ModePath &mode)
{
    // Both configuration bits are cleared before the mode's own are added; otherwise a bit from
    // the previous mode would stay when the session moves to another one.
    cli_user_static_role_rem(CLI_SR_CONFIG_TERMINAL | CLI_SR_CONFIG_SESSION);
    if (const uint32_t bits = user_mode_bits(mode); bits != 0)
        cli_user_static_role_add(bits);
    cli_platform_set_config_session(CLI_PLATFORM_SESSION_CONFIG_SYNC, mode.kind == ConfigKind::Sync);
}

int ask(const Request &req, std::string &reason)
{
    AttrTable table;
    if (!fill_command_table(*table.get(), req.scope)) {
        reason = "out of memory while building the command's scope table";
        return 0;
    }
    char err[CLI_PERM_REASON_SIZE] = "";
    cli_role_parse_info_t info;
    init_cli_role_parse_info(&info);
    if (req.kind == RequestKind::Help) {
        // The qualified text is kept in a named local so that the pointer given to info stays
        // valid until the check returns. Help passes the mode part alone, with the entry as a
        // separate argument; a command passes mode and command together.
        const std::string fq = fq_mode_part(req.mode);
        set_cli_role_parse_info(&info, CLI_CMD_TYPE_HELP, req.command.c_str(), fq.c_str(), req.entry.c_str(),
                                table.get(), req.mask, err);
        set_cli_role_chmode_info(&info, nullptr);
        return check_help_entry_permission(&info);
    }
    const std::string fq = fq_command(req.mode, req.command);
    set_cli_role_parse_info(&info, CLI_CMD_TYPE_EXEC, req.command.c_str(), fq.c_str(), nullptr, table.get(), req.mask,
                            err);
    set_cli_role_chmode_info(&info, req.chmode ? "sub-mode" : nullptr);
    const int code = check_user_permission(&info);
    // The reason is set only on a refused command. The help branch above returns its answer
    // without touching reason.
    if (code != CLI_PERM_PERMIT)
        reason = err;
    return code;
}

} // namespace policy
