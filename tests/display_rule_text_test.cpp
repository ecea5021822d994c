// Rule rendering: the words of a rule, its one-line text and the dotted object identifier.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cli_system.h"
#include "display/rule_words.hpp"

namespace {

// Checks how a rule is turned into words, into one text line and, for object identifiers, into
// dotted form. The helpers rule and oid_rule build rules in memory, and render and oid_text call
// the functions under test on a buffer filled with 'Z', so stale bytes would show in the result.
// Both also compare the returned length with the stored text. Cases that cut a whole line call the
// function directly, since it then returns the uncut length.
rule_entry_t rule(uint32_t id, uint32_t perm, uint32_t type, uint32_t entity, const char *text)
{
    rule_entry_t r{};
    r.id = id;
    r.perm = perm;
    r.type = type;
    r.entity = entity;
    strncpy(r.rule_str, text, sizeof r.rule_str - 1);
    return r;
}

// Binary object identifier: count byte, then 4-byte host-order sub-identifiers; a negative
// value stands for a wildcard.
rule_entry_t oid_rule(uint32_t id, std::initializer_list<int64_t> subids, int count_byte = -1)
{
    rule_entry_t r = rule(id, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_READ, ROLE_RULE_ENTITY_OID, "");
    // A count of -1 means the size of the list; another value lets the count byte disagree with
    // the identifiers stored.
    r.rule_str[0] = static_cast<char>(count_byte >= 0 ? count_byte : static_cast<int>(subids.size()));
    // Identifiers start behind the count byte, so number k, from 0, sits at 1 + 4 * k.
    size_t at = 1;
    for (int64_t v : subids) {
        if (v < 0) {
            // A wildcard is a star and three zero bytes, as wide as a number, so the identifiers
            // behind it keep their places.
            std::memcpy(r.rule_str + at, "*\0\0\0", 4);
        } else {
            const uint32_t u = static_cast<uint32_t>(v);
            // Copied bytewise because the odd offset is not aligned for a 32-bit value.
            std::memcpy(r.rule_str + at, &u, 4);
        }
        at += 4;
    }
    return r;
}

std::string render(const rule_entry_t &r)
{
    char out[ROLE_RULE_LINE_SIZE];
    std::memset(out, 'Z', sizeof out);
    const int len = role_rule_entry_snprintf(out, &r);
    // Holds for lines that fit; a cut line returns more than is stored.
    EXPECT_EQ(static_cast<size_t>(len), strlen(out));
    return out;
}

std::string oid_text(const rule_entry_t &r, size_t size = ROLE_OID_TEXT_SIZE)
{
    char out[ROLE_OID_TEXT_SIZE];
    std::memset(out, 'Z', sizeof out);
    // size may be smaller than the real buffer, to test cutting. The result is the length actually
    // stored, also after a cut, unlike the result of role_rule_entry_snprintf.
    const int len = cli::role_oid_snprintf(out, r.rule_str, size);
    EXPECT_EQ(static_cast<size_t>(len), strlen(out));
    return out;
}

}  // namespace

TEST(RuleLine, EveryKindOfRule)
{
    // An access-scope rule with text "*" ends after its scope word; other text adds "feature" and
    // the text. Entity 5 has an empty word and empty text, which leaves the two blanks before the
    // newline. Ids print as signed, so 4294967295 appears as -1.
    struct Case {
        rule_entry_t r;
        const char *line;
    } cases[] = {
        {rule(10, 2, 3, 4, "show running-config *"), "rule 10 deny command show running-config *\n"},
        {rule(5, 1, 4, 11, "*"), "rule 5 permit show\n"},
        {rule(5, 1, 4, 11, "interface"), "rule 5 permit show feature interface\n"},
        {rule(6, 2, 4, 12, "*"), "rule 6 deny config\n"},
        {rule(7, 1, 4, 13, "*"), "rule 7 permit clear\n"},
        {rule(8, 1, 4, 14, "arp"), "rule 8 permit debug feature arp\n"},
        {rule(9, 1, 4, 15, "copy"), "rule 9 permit exec feature copy\n"},
        {rule(3, 1, 2, 2, "aaa"), "rule 3 permit read-write feature aaa\n"},
        {rule(4, 2, 1, 3, "L3"), "rule 4 deny read feature-group L3\n"},
        {rule(1, 1, 1, 5, ""), "rule 1 permit read  \n"},
        {rule(2, 1, 2, 5, ""), "rule 2 permit read-write  \n"},
        {rule(11, 7, 2, 6, "x"), "rule 11 unknown read-write unknown x\n"},
        {rule(12, 1, 9, 2, "aaa"), "rule 12 permit unknown feature aaa\n"},
        {rule(13, 1, 4, 16, "*"), "rule 13 permit invalid\n"},
        {rule(4294967295u, 1, 3, 4, "copy *"), "rule -1 permit command copy *\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(render(c.r), c.line);
}

TEST(RuleLine, EmptyAccessScopeRuleRendersAsNothing)
{
    // Empty text differs from "*": it gives no line at all, and the old content is replaced by an
    // empty string.
    char out[ROLE_RULE_LINE_SIZE] = "previous";
    const rule_entry_t r = rule(5, 1, 4, 11, "");
    EXPECT_EQ(role_rule_entry_snprintf(out, &r), 0);
    EXPECT_STREQ(out, "");
}

TEST(RuleLine, NullArgumentsWriteNothing)
{
    // With a null rule the buffer keeps its content, unlike the empty rule above, which clears it.
    char out[ROLE_RULE_LINE_SIZE] = "kept";
    const rule_entry_t r = rule(1, 1, 3, 4, "x");
    EXPECT_EQ(role_rule_entry_snprintf(out, nullptr), 0);
    EXPECT_STREQ(out, "kept");
    EXPECT_EQ(role_rule_entry_snprintf(nullptr, &r), 0);
}

TEST(RuleLine, LongLinesAreCutAt255Characters)
{
    // The longest object identifier renders to more than a line holds.
    rule_entry_t r = oid_rule(1, {});
    r.rule_str[0] = 32;
    // 128 bytes of 0xFF are 32 identifiers of 4294967295, the most the field holds.
    std::memset(r.rule_str + 1, 0xFF, 128);
    std::string oid = "4294967295";
    for (int i = 1; i < 32; ++i)
        oid += ".4294967295";
    EXPECT_EQ(oid_text(r), oid);
    const std::string expected = "rule 1 permit read oid " + oid + "\n";
    char out[ROLE_RULE_LINE_SIZE + 16];
    std::memset(out, 'Z', sizeof out);
    // As with snprintf, the result is the full length: 23 characters of prefix, 351 of identifier
    // (32 * 10 digits and 31 dots) and the newline make 375, though 255 are stored.
    EXPECT_EQ(role_rule_entry_snprintf(out, &r), static_cast<int>(expected.size()));
    EXPECT_EQ(out[ROLE_RULE_LINE_SIZE - 1], '\0');
    // The byte behind the line buffer has to keep its fill value.
    EXPECT_EQ(out[ROLE_RULE_LINE_SIZE], 'Z');
    EXPECT_EQ(std::string(out), expected.substr(0, ROLE_RULE_LINE_SIZE - 1));
}

TEST(RuleLine, FullRuleTextWithoutTerminatorIsReadWithinItsField)
{
    rule_entry_t r = rule(1, 1, 3, 4, "");
    // Fills the field to its last byte, so the reader has to stop at the field size and not at a
    // NUL.
    std::memset(r.rule_str, 'q', sizeof r.rule_str);
    const std::string line = render(r);
    EXPECT_EQ(line, "rule 1 permit command " + std::string(sizeof r.rule_str, 'q') + "\n");
}

TEST(RuleOid, DottedForm)
{
    EXPECT_EQ(oid_text(oid_rule(1, {1, 3, 6, -1})), "1.3.6.*");
    EXPECT_EQ(oid_text(oid_rule(1, {})), "");
    // Identifiers are unsigned: the largest value prints as 4294967295 and not as -1.
    EXPECT_EQ(oid_text(oid_rule(1, {4294967295u, 0})), "4294967295.0");
    EXPECT_EQ(render(oid_rule(21, {1, 3, 6, 1})), "rule 21 permit read oid 1.3.6.1\n");
    // oid_rule makes a permit read rule, so the lambda changes both fields to 2, which reads as
    // deny and read-write.
    const rule_entry_t deny_oid = [] {
        rule_entry_t r = oid_rule(22, {-1});
        r.perm = 2;
        r.type = 2;
        return r;
    }();
    EXPECT_EQ(render(deny_oid), "rule 22 deny read-write oid *\n");
}

TEST(RuleOid, CountByteBeyondTheFieldIsLimited)
{
    // 200 sub-identifiers claimed: only the 32 that the field holds are read.
    rule_entry_t r = oid_rule(1, {}, 200);
    std::memset(r.rule_str + 1, 0, sizeof r.rule_str - 1);
    // 32 identifiers of 4 bytes fill the 128 bytes behind the count, so 32 zeros joined by dots
    // are expected.
    std::string expected = "0";
    for (int i = 1; i < 32; ++i)
        expected += ".0";
    EXPECT_EQ(oid_text(r), expected);
}

TEST(RuleOid, SmallBufferIsCutAndTerminated)
{
    // The full text is "123456.7.8". A size counts the terminator, so 5 leaves 4 characters, and
    // the cut may fall inside a number or right after a dot; size 1 leaves room for the terminator
    // alone.
    const rule_entry_t r = oid_rule(1, {123456, 7, 8});
    EXPECT_EQ(oid_text(r, 5), "1234");
    EXPECT_EQ(oid_text(r, 8), "123456.");
    EXPECT_EQ(oid_text(r, 9), "123456.7");
    EXPECT_EQ(oid_text(r, 1), "");
}

TEST(RuleWords, TablesOfTheThreeFields)
{
    // One buffer serves all cases, so an empty word has to overwrite the word before it.
    char out[ROLE_RULE_WORD_SIZE];
    struct Case {
        // Since C++17 noexcept is part of the pointer type, so only functions declared noexcept
        // fit in this table.
        int (*fn)(uint32_t, char *) noexcept;
        uint32_t value;
        const char *word;
    } cases[] = {
        {cli::role_get_rule_perm_str, 1, "permit"},        {cli::role_get_rule_perm_str, 2, "deny"},
        {cli::role_get_rule_perm_str, 3, "unknown"},       {cli::role_get_rule_perm_str, 0, "unknown"},
        {cli::role_get_rule_type_str, 1, "read"},          {cli::role_get_rule_type_str, 2, "read-write"},
        {cli::role_get_rule_type_str, 3, "command"},       {cli::role_get_rule_type_str, 4, "unknown"},
        {cli::role_get_rule_entity_str, 1, "unknown"},     {cli::role_get_rule_entity_str, 2, "feature"},
        {cli::role_get_rule_entity_str, 3, "feature-group"}, {cli::role_get_rule_entity_str, 4, ""},
        {cli::role_get_rule_entity_str, 5, ""},            {cli::role_get_rule_entity_str, 11, ""},
        {cli::role_get_rule_entity_str, 15, ""},           {cli::role_get_rule_entity_str, 21, "oid"},
        {cli::role_get_rule_entity_str, 6, "unknown"},     {cli::role_get_rule_entity_str, 16, "unknown"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.fn(c.value, out), static_cast<int>(strlen(c.word)));
        EXPECT_STREQ(out, c.word) << c.value;
    }
}

TEST(RuleWords, AccessScopeWords)
{
    // Only 11 to 15 have a scope word. Others give "invalid", the word that a rule line or ruk
    // listing then shows.
    struct Case {
        uint32_t entity;
        const char *word;
    } cases[] = {{11, "show"}, {12, "config"}, {13, "clear"},  {14, "debug"},  {15, "exec"},
                 {1, "invalid"}, {5, "invalid"}, {16, "invalid"}, {21, "invalid"}, {0, "invalid"}};
    for (const Case &c : cases) {
        // The buffer has to hold the longest word, "invalid", and its terminator.
        char out[ROLE_RULE_SCOPE_WORD_MAX];
        EXPECT_EQ(role_get_ruk_access_scope_str(c.entity, out), static_cast<int>(strlen(c.word)));
        EXPECT_STREQ(out, c.word);
    }
}
