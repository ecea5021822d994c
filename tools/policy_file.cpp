/*
 * Turns policy test text into cases and positioned errors. parse_policy splits the text and skips
 * blank and comment lines, parse_case takes one line apart from left to right, and
 * parse_policy_file adds the check for a file without cases. A faulty line gives one error and no
 * case, and reading goes on with the next line, so the faulty lines of a file are reported
 * together.
 */
#include "policy_file.hpp"


#include "explain.hpp"
#include "text.hpp"

namespace policy {
namespace {

// The line must hold at least one word, which parse_policy ensures by skipping blank lines:
// words[0] is read before the count is checked. out is written only on success.
bool parse_case(std::string_view line, int line_no, const std::string &file, PolicyCase &out,
                std::vector<Diagnostic> &errors)
{
    // Offsets count from 0 and reported columns from 1, while Word::column already counts from 1,
    // hence the subtraction at the calls. A word in column 10 is passed as offset 9 and reported
    // as 10.
    auto fail = [&](size_t offset, std::string message) {
        errors.push_back({file, {line_no, static_cast<int>(offset) + 1}, std::move(message)});
        return false;
    };
    for (size_t i = 0; i < line.size(); ++i) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and be
        // refused as control characters.
        unsigned char u = static_cast<unsigned char>(line[i]);
        if ((u < 0x20 && line[i] != '\t') || u == 0x7F)
            return fail(i, "control character in the line");
    }
    const std::vector<Word> words = split_words(line);
    PolicyCase c;
    c.line = line_no;
    c.user = std::string(words[0].text);
    if (words.size() < 2)
        return fail(line.size(), "expected the expected decision after the user name");
    c.expected = decision_code(words[1].text);
    if (c.expected == 0)
        return fail(static_cast<size_t>(words[1].column - 1),
                    "expected a decision (permit, invalid, deny, vsan, vlan, interface, vrf), found " +
                        quoted_bounded(words[1].text));
    // Options end at the first word that is not one, so a command cannot start with such a word
    // unless a mode path precedes it. A repeated option overrides the earlier one, and an option
    // not given stays unset.
    size_t i = 2;
    for (; i < words.size(); ++i) {
        const std::string_view w = words[i].text;
        if (w.substr(0, 5) == "mask=") {
            auto mask = parse_mask(w.substr(5));
            if (!mask)
                return fail(static_cast<size_t>(words[i].column - 1), "expected a mask such as mask=0x0100c026");
            c.mask = *mask;
        } else if (w == "chmode") {
            c.chmode = true;
        } else if (w == "no-chmode") {
            c.chmode = false;
        } else {
            break;
        }
    }
    if (i >= words.size())
        return fail(line.size(), "expected a command");
    // The rest is cut from the line itself and not joined from the words, which keeps the spacing
    // inside the command.
    size_t at = static_cast<size_t>(words[i].column - 1);
    if (line[at] == '[') {
        size_t close = line.find(']', at);
        if (close == std::string_view::npos)
            return fail(at, "expected ']' to end the mode path");
        TextError err;
        auto mode = parse_mode_path(line.substr(at + 1, close - at - 1), err);
        // The parser's offset counts from just after the bracket. With '[' at offset 12 and an
        // error at 3, the offset in the line is 16, reported as column 17.
        if (!mode)
            return fail(at + 1 + err.offset, err.message);
        c.mode = std::move(*mode);
        at = close + 1;
    }
    const std::string_view command = trim(line.substr(at));
    if (command.empty())
        return fail(line.size(), "expected a command");
    c.command = std::string(command);
    out = std::move(c);
    return true;
}

} // namespace

PolicyFile parse_policy(std::string_view text, const std::string &file)
{
    PolicyFile result;
    size_t pos = 0;
    int line_no = 0;
    // The comparison includes the end of the text, so a final line end is followed by one empty
    // line, which is skipped as blank.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        ++line_no;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::string_view content = trim(line);
        if (!content.empty() && content[0] != '#' && content[0] != '!') {
            PolicyCase c;
            // The untrimmed line is passed so that columns count its leading blanks too.
            if (parse_case(line, line_no, file, c, result.errors))
                result.cases.push_back(std::move(c));
        }
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
    }
    return result;
}

PolicyFile parse_policy_file(const std::string &path, bool allow_empty)
{
    PolicyFile file = parse_file<PolicyFile>(path, parse_policy);
    // The complaint about an empty file is made only when there are no other errors; a file whose
    // lines are all faulty already has its reasons.
    if (!allow_empty && file.errors.empty() && file.cases.empty())
        file.errors.push_back({path, {}, "no test cases in the file (give --allow-empty if that is meant)"});
    return file;
}

} // namespace policy
