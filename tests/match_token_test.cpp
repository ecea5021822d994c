// The token reader, the configure keyword forms and the recognition of a configure command.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "match/config_keyword.hpp"
#include "match_fixture.hpp"

namespace {

using match_test::MatchTest;
using match_test::TraceCapture;

// Pairs a token's type with its own copy of the text, so comparing two vectors checks kind and
// spelling at once. Googletest prints a mismatch through the stream operator below.
struct Tok {
    uint32_t type;
    std::string text;
    bool operator==(const Tok &o) const { return type == o.type && text == o.text; }
};
std::ostream &operator<<(std::ostream &os, const Tok &t)
{
    return os << "{" << t.type << ", '" << t.text << "'}";
}

// Reads n tokens of text.
std::vector<Tok> read(const char *text, int n)
{
    // The reader keeps its position in t: the start call hands over the text, and the later calls
    // pass nullptr and go on from there.
    token_info_t t{};
    EXPECT_EQ(get_token(&t, TOKEN_OP_START, text), 0);
    std::vector<Tok> out;
    for (int i = 0; i < n; ++i) {
        // The type comes back twice, as the return value and in t.type, and the two must agree on
        // each read.
        const int type = get_token(&t, TOKEN_OP_NEXT, nullptr);
        EXPECT_EQ(static_cast<uint32_t>(type), t.type);
        // The text is copied into a std::string here because the next read reuses t.
        out.push_back({t.type, t.text});
    }
    return out;
}

constexpr uint32_t W = TOKEN_TYPE_WORD;
constexpr uint32_t E = TOKEN_TYPE_EOL;
constexpr uint32_t S = TOKEN_TYPE_SEPARATOR;
constexpr uint32_t X = TOKEN_TYPE_WILDCARD;
constexpr uint32_t U = TOKEN_TYPE_UNKNOWN;

TEST(GetToken, WordsWildcardsSeparators)
{
    // "ip*" gives two tokens although no blank stands between them, and the ";" after a blank is a
    // separator. The sixth read is the end of line.
    EXPECT_EQ(read("  show\tip* ; x", 6),
              (std::vector<Tok>{{W, "show"}, {W, "ip"}, {X, "*"}, {S, ";"}, {W, "x"}, {E, "<eol>"}}));
    // A ";" without a blank before it belongs to the word; one at the very start has no
    // previous character and is read as a word.
    EXPECT_EQ(read("t; ;a", 3), (std::vector<Tok>{{W, "t;"}, {S, ";"}, {W, "a"}}));
    EXPECT_EQ(read(";x", 2), (std::vector<Tok>{{W, ";x"}, {E, "<eol>"}}));
    // The whole string must come back as one word, so this pins down the punctuation that may
    // stand inside a word.
    EXPECT_EQ(read("a<b>/c.d-e_f+g,h:i$j^k~l!m#n%o&p[q]r{s}t|u?v(w)x@y`z", 1),
              (std::vector<Tok>{{W, "a<b>/c.d-e_f+g,h:i$j^k~l!m#n%o&p[q]r{s}t|u?v(w)x@y`z"}}));
}

TEST(GetToken, EndOfLine)
{
    // Each text is read twice to show that the end of line repeats. "\nx" ends at the newline
    // although a character follows it, and "|" and ">" end the line like an empty text.
    for (const char *text : {"", "   ", "| include x", "> file", "\r\n", "\nx", "<CR>", "  <CR>"})
        EXPECT_EQ(read(text, 2), (std::vector<Tok>{{E, "<eol>"}, {E, "<eol>"}})) << '"' << text << '"';
    // "<CR>" ends the line only as the whole rest of the text.
    EXPECT_EQ(read("<CR>x", 1), (std::vector<Tok>{{W, "<CR>x"}}));
}

TEST(GetToken, EndOfLineKeepsTheCursor)
{
    token_info_t t{};
    const char *text = "a | b";
    get_token(&t, TOKEN_OP_START, text);
    get_token(&t, TOKEN_OP_NEXT, nullptr);
    EXPECT_EQ(get_token(&t, TOKEN_OP_NEXT, nullptr), static_cast<int>(E));
    // The word "a" ends at offset 1, the blank is stepped over, and the cursor stops on the "|" at
    // offset 2. A caller can therefore look at the cursor to see what ended the line, and reading
    // again does not move it.
    EXPECT_EQ(t.cursor, text + 2);
    EXPECT_EQ(t.start, text + 2);
    EXPECT_EQ(get_token(&t, TOKEN_OP_NEXT, nullptr), static_cast<int>(E));
    EXPECT_EQ(t.cursor, text + 2);

    // ">>" steps over its first ">" once.
    const char *append = ">> f";
    get_token(&t, TOKEN_OP_START, append);
    get_token(&t, TOKEN_OP_NEXT, nullptr);
    // After the first read the cursor stands on the second ">", which the next read takes as a
    // single ">" and leaves in place, so the offset stays 1.
    EXPECT_EQ(t.cursor, append + 1);
    get_token(&t, TOKEN_OP_NEXT, nullptr);
    EXPECT_EQ(t.type, E);
    EXPECT_EQ(t.cursor, append + 1);
}

TEST(GetToken, UnreadableCharacterDoesNotMove)
{
    token_info_t t{};
    const char *text = "=x";
    get_token(&t, TOKEN_OP_START, text);
    // The cursor stays on the "=", so further reads give the same unknown token. A loop over
    // tokens has to stop on this type as well as on the end of line, or it would not finish.
    EXPECT_EQ(get_token(&t, TOKEN_OP_NEXT, nullptr), static_cast<int>(U));
    EXPECT_STREQ(t.text, "");
    EXPECT_EQ(t.cursor, text);
    // The literal is split in two because a hex escape takes in as many hex digits as follow, and
    // "a" is one of them.
    EXPECT_EQ(read("\x19" "a", 2), (std::vector<Tok>{{U, ""}, {U, ""}}));
    EXPECT_EQ(read("\"q\"", 1), (std::vector<Tok>{{U, ""}}));
}

TEST(GetToken, SkipAndUnknownOperation)
{
    token_info_t t{};
    const char *text = "show ip route";
    get_token(&t, TOKEN_OP_START, text);
    get_token(&t, TOKEN_OP_NEXT, nullptr);
    // Skipping drops " ip route" unread and leaves the cursor on the terminating NUL, so the next
    // read also reports the end of line.
    EXPECT_EQ(get_token(&t, TOKEN_OP_SKIP, nullptr), static_cast<int>(E));
    EXPECT_STREQ(t.text, "<eol>");
    EXPECT_EQ(t.cursor, text + std::strlen(text));
    EXPECT_EQ(get_token(&t, TOKEN_OP_NEXT, nullptr), static_cast<int>(E));

    get_token(&t, TOKEN_OP_START, text);
    get_token(&t, TOKEN_OP_NEXT, nullptr);
    TraceCapture trace;
    EXPECT_EQ(get_token(&t, 9, nullptr), static_cast<int>(U));
    EXPECT_STREQ(t.text, "<unknown>");
    // The message quotes the text from its start, although "show" has already been read.
    EXPECT_EQ(trace.text(), "Unknown token type: show ip route\n");
}

TEST(GetToken, NullArguments)
{
    EXPECT_EQ(get_token(nullptr, TOKEN_OP_START, "x"), -1);
    token_info_t t{};
    // The type is preset to a value that the start call on a null text would have to change for
    // the check below to fail.
    t.type = W;
    // Starting on a null text changes nothing; reading an unstarted reader ends the line.
    get_token(&t, TOKEN_OP_START, nullptr);
    EXPECT_EQ(t.type, W);
    EXPECT_EQ(get_token(&t, TOKEN_OP_NEXT, nullptr), static_cast<int>(E));
    EXPECT_EQ(get_token(&t, TOKEN_OP_SKIP, nullptr), static_cast<int>(E));
}

TEST(GetToken, LongWordIsReadWholeAndItsTextCut)
{
    const std::string word(300, 'w');
    const std::string text = word + " next";
    token_info_t t{};
    // Filling the struct with non-zero bytes means a missing terminator in the cut text cannot be
    // hidden by zeros that were there before.
    std::memset(&t, 0x55, sizeof t);
    get_token(&t, TOKEN_OP_START, text.c_str());
    EXPECT_EQ(get_token(&t, TOKEN_OP_NEXT, nullptr), static_cast<int>(W));
    EXPECT_EQ(std::string(t.text), word.substr(0, TOKEN_TEXT_SIZE - 1));
    // Only the stored copy is cut, to TOKEN_TEXT_SIZE - 1 characters and a NUL. The cursor moves
    // past the full 300 characters, so the next read gives "next" and not the tail of the long
    // word.
    EXPECT_EQ(t.cursor, text.c_str() + word.size());
    get_token(&t, TOKEN_OP_NEXT, nullptr);
    EXPECT_STREQ(t.text, "next");
}

// ---- keyword forms ----

TEST(KeywordExpansion, Table)
{
    // This is an assertion that stops the test, because the checks below index rows up to 3.
    ASSERT_EQ(keyword_expansion_table_size, 4u);
    EXPECT_STREQ(keyword_expansion_table[0].keyword, "configure");
    EXPECT_STREQ(keyword_expansion_table[3].abbreviation, "s");
    EXPECT_EQ(read_access_cmd_count, 5u);
    EXPECT_STREQ(read_access_cmd_list[2], "terminal");
    EXPECT_STREQ(read_access_cmd_list[4], "telnet");
}

TEST(KeywordExpansion, Forms)
{
    const keyword_expansion_entry_t *configure = &keyword_expansion_table[0];
    // Any prefix from "con" up to the full word is accepted. The rejected words are too short, too
    // long, different in the last letter, empty, or different in case.
    for (const char *w : {"con", "conf", "config", "configure"})
        EXPECT_EQ(keyword_expansion_match(configure, w), 1) << w;
    for (const char *w : {"co", "configures", "conx", "", "Configure"})
        EXPECT_EQ(keyword_expansion_match(configure, w), 0) << w;
    EXPECT_EQ(keyword_expansion_match(&keyword_expansion_table[1], "t"), 1);
    // A lone "s" fits row 3 but not row 2, so it has one meaning between them; the cases below
    // show "config s" giving session mode and "config sy" sync mode.
    EXPECT_EQ(keyword_expansion_match(&keyword_expansion_table[2], "s"), 0);
    EXPECT_EQ(keyword_expansion_match(&keyword_expansion_table[3], "s"), 1);
    EXPECT_EQ(keyword_expansion_match(nullptr, "con"), 0);
    EXPECT_EQ(keyword_expansion_match(configure, nullptr), 0);
}

// One input with its expected outcome. The rest is compared only when a position is returned and
// expected, while the mode is compared in both outcomes.
struct ExpandCase {
    const char *text;
    bool recognised;
    const char *rest;  // what follows the returned position
    uint32_t mode;     // mode set, 0 for none
};

class ExpandConfig : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandConfig, Recognises)
{
    const ExpandCase &c = GetParam();
    // Zero lets the test tell a mode that was never set from one that was.
    uint32_t mode = 0;
    const char *pos = expand_config_keyword(c.text, &mode);
    EXPECT_EQ(pos != nullptr, c.recognised);
    if (pos != nullptr && c.recognised) {
        EXPECT_STREQ(pos, c.rest);
    }
    EXPECT_EQ(mode, c.mode);
}

// The returned position lies just after the ";", so "config t ; interface *" leaves " interface *"
// with its blank, while a "|" is not consumed. "config t; ip arp *" fails because "t;" is read as
// one word. Since a failed call may still have set the mode, callers must decide by the returned
// pointer.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpandConfig,
    ::testing::Values(ExpandCase{"configure terminal", true, "", CLI_CONFIG_MODE_TERMINAL},
                      ExpandCase{"config t ; interface *", true, " interface *", CLI_CONFIG_MODE_TERMINAL},
                      ExpandCase{"conf", true, "", CLI_CONFIG_MODE_TERMINAL},
                      ExpandCase{"conf ; x", true, " x", CLI_CONFIG_MODE_TERMINAL},
                      ExpandCase{"config sync ; x", true, " x", CLI_CONFIG_MODE_SYNC},
                      ExpandCase{"config sy", true, "", CLI_CONFIG_MODE_SYNC},
                      ExpandCase{"config s", true, "", CLI_CONFIG_MODE_SESSION},
                      ExpandCase{"configure session s1 ; x", true, " x", CLI_CONFIG_MODE_SESSION},
                      ExpandCase{"conf s | include", true, "| include", CLI_CONFIG_MODE_SESSION},
                      // Not recognised, though the mode may already be known.
                      ExpandCase{"config t extra", false, "", CLI_CONFIG_MODE_TERMINAL},
                      ExpandCase{"config session s1 extra", false, "", CLI_CONFIG_MODE_SESSION},
                      ExpandCase{"config foo", false, "", CLI_CONFIG_MODE_TERMINAL},
                      ExpandCase{"config t; ip arp *", false, "", CLI_CONFIG_MODE_TERMINAL},
                      ExpandCase{"co t", false, "", 0},
                      ExpandCase{"show config", false, "", 0},
                      ExpandCase{"", false, "", 0}));

// The rows and common configure forms the matcher knows when the library is compiled are
// the exported table's rows, byte for byte, and what the configure reader makes of the two
// common forms.
TEST(KeywordExpansion, CompiledRowsAndCommonFormsAreTheReadersOwn)
{
    for (uint32_t i = 0; i < KEYWORD_EXPANSION_TABLE_SIZE; ++i)
        EXPECT_EQ(std::memcmp(&cli::kKeywordRows[i], &keyword_expansion_table[i], sizeof keyword_expansion_table[i]), 0)
            << "row " << i;
    const char *const texts[2] = {"config t ;", "config s ;"};
    // The index serves both as the position in texts and as the number common_config_form must
    // return: 0 for "config t ;" and 1 for "config s ;".
    for (int form = 0; form < 2; ++form) {
        SCOPED_TRACE(texts[form]);
        EXPECT_EQ(cli::common_config_form(texts[form]), form);
        const std::optional<cli::KnownConfigure> read = cli::known_configure(texts[form]);
        const std::optional<cli::KnownConfigure> &compiled = cli::common_config_known(form);
        ASSERT_TRUE(read.has_value());
        ASSERT_TRUE(compiled.has_value());
        EXPECT_EQ(compiled->length, read->length);
        EXPECT_EQ(compiled->mode, read->mode);
        const std::string pattern = std::string(texts[form]) + " interface *";
        uint32_t mode = 0;
        const char *after = expand_config_keyword(pattern.c_str(), &mode);
        ASSERT_NE(after, nullptr);
        // The length runs from the start of the pattern through the ";", which is 10 characters
        // for both forms, and must not depend on the command that follows.
        EXPECT_EQ(static_cast<size_t>(after - pattern.c_str()), compiled->length);
        EXPECT_EQ(mode, compiled->mode);
    }
}

TEST(ExpandConfigNull, NullArguments)
{
    // The seed 7 would be overwritten if a null text still set a mode.
    uint32_t mode = 7;
    EXPECT_EQ(expand_config_keyword(nullptr, &mode), nullptr);
    EXPECT_EQ(mode, 7u);
    const char *text = "conf t";
    // The mode pointer is optional; the returned position is the end of the six-character text.
    EXPECT_EQ(expand_config_keyword(text, nullptr), text + 6);
}

}  // namespace
