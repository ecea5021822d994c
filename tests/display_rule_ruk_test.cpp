// Access-scope rules of the ruk format: feature word to command pattern and back, and the
// numbering of permissions and command types in the ruk and pz4 formats.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cli_system.h"

namespace {

// Checks the translation between access-scope rules, given as an entity number and a feature word,
// and command patterns such as "show interface *". rule_with builds the access-scope rules, zeroed
// first and filled to one byte short of the field so the text stays terminated. The pattern tests
// go from keyword to pattern, from pattern to keyword and then through both in turn. The numbering
// tests compare the permission and command type numbers of the ruk and pz4 formats.
rule_entry_t rule_with(const char *text, uint32_t entity = 0, uint32_t perm = 1)
{
    rule_entry_t r{};
    r.perm = perm;
    r.type = ROLE_RULE_TYPE_ACCESS_SCOPE;
    r.entity = entity;
    strncpy(r.rule_str, text, sizeof r.rule_str - 1);
    return r;
}

}  // namespace

TEST(RukPattern, KeywordToPattern)
{
    // A null keyword leaves just the command word and the star. Entity 12 puts "config t ; " in
    // front, and entity 15 has no command word, so "copy" gives "copy *" and null gives "*".
    struct Case {
        uint32_t entity;
        const char *keyword;
        const char *pattern;
    } cases[] = {
        {11, "interface", "show interface *"}, {11, nullptr, "show *"},
        {12, nullptr, "config t ; *"},         {12, "interface", "config t ; interface *"},
        {13, "arp", "clear arp *"},            {14, nullptr, "debug *"},
        {15, "copy", "copy *"},                {15, nullptr, "*"},
    };
    for (const Case &c : cases) {
        char out[ROLE_RULE_PATTERN_SIZE] = "old";
        // The result is the length of the pattern, for example 6 for "show *".
        EXPECT_EQ(role_ruk_keyword_to_regex(c.entity, c.keyword, out), static_cast<int>(strlen(c.pattern)));
        EXPECT_STREQ(out, c.pattern);
    }
}

TEST(RukPattern, OtherEntitiesLeaveTheOutputAlone)
{
    // 10 and 16 lie directly outside the access scopes 11 to 15. The result 0 means that nothing
    // was written.
    for (uint32_t entity : {0u, 5u, 10u, 16u, 21u}) {
        char out[ROLE_RULE_PATTERN_SIZE] = "old";
        EXPECT_EQ(role_ruk_keyword_to_regex(entity, "anything", out), 0);
        EXPECT_STREQ(out, "old");
    }
}

TEST(RukPattern, LongKeywordIsCutTo127Characters)
{
    const std::string keyword(200, 'k');
    char out[ROLE_RULE_PATTERN_SIZE + 8];
    std::memset(out, 'Z', sizeof out);
    role_ruk_keyword_to_regex(11, keyword.c_str(), out);
    // "show " takes 5 characters, which leaves 122 of the 200 letters; the closing " *" is cut off
    // as well.
    EXPECT_EQ(std::string(out), "show " + std::string(122, 'k'));
    // The guard byte right behind the pattern buffer has to keep its fill value.
    EXPECT_EQ(out[ROLE_RULE_PATTERN_SIZE], 'Z');
}

TEST(RukPattern, PatternToEntityAndKeyword)
{
    // Leading blanks are skipped, as is any run of blanks and semicolons after "config t". The
    // keyword is the first word only, so "clear ip arp *" gives "ip". A command word needs no
    // blank behind it: "showx" gives entity 11 and "x". Text without a command word falls to
    // entity 15.
    struct Case {
        const char *text;
        uint32_t entity;
        const char *keyword;  // null: the buffer is not touched
    } cases[] = {
        {"  config t ; interface *", 12, "interface"},
        {"*", 15, nullptr},
        {"debug *", 14, nullptr},
        {"copy", 15, "copy"},
        {"show interface *", 11, "interface"},
        {"clear ip arp *", 13, "ip"},
        {"showx", 11, "x"},
        {"config t ;;  ; ip arp", 12, "ip"},
        {"show", 11, ""},
        {"", 15, ""},
    };
    for (const Case &c : cases) {
        const rule_entry_t r = rule_with(c.text);
        uint32_t entity = 0;
        // The marker tells a keyword that was not written (pattern "*") from one written as empty
        // (pattern "show").
        char keyword[ROLE_RULE_STR_SIZE] = "untouched";
        role_get_ruk_rule_info(&r, &entity, keyword);
        EXPECT_EQ(entity, c.entity) << c.text;
        EXPECT_STREQ(keyword, c.keyword ? c.keyword : "untouched") << c.text;
    }
}

TEST(RukPattern, RoundTripOfEveryAccessScope)
{
    for (uint32_t entity = 11; entity <= 15; ++entity) {
        rule_entry_t r = rule_with("");
        // The pattern goes straight into the rule's own text, where the reverse function reads it.
        // One-word features survive the trip; of several words just the first would come back.
        role_ruk_keyword_to_regex(entity, "arp", r.rule_str);
        uint32_t back = 0;
        char keyword[ROLE_RULE_STR_SIZE] = "";
        role_get_ruk_rule_info(&r, &back, keyword);
        EXPECT_EQ(back, entity) << r.rule_str;
        EXPECT_STREQ(keyword, "arp") << r.rule_str;
    }
}

TEST(RukNumbering, PermissionsPassThrough)
{
    for (uint32_t perm : {1u, 2u, 7u}) {
        const rule_entry_t r = rule_with("*", 11, perm);
        // The ruk rule type is the rule's perm field, not its type field. Values without a
        // meaning, such as 7, pass unchanged.
        EXPECT_EQ(role_get_ruk_rule_type(&r), perm);
        EXPECT_EQ(role_get_pz4_rule_perm(perm), perm);
    }
}

TEST(RukNumbering, CommandTypesAndAccessScopesBothWays)
{
    struct Case {
        uint32_t entity;
        uint32_t cmd_type;
    } cases[] = {{13, 1}, {12, 2}, {14, 3}, {11, 4}, {15, 5}};
    for (const Case &c : cases) {
        const rule_entry_t r = rule_with("*", c.entity);
        EXPECT_EQ(role_get_ruk_command_type(&r), c.cmd_type);
        EXPECT_EQ(role_get_pz4_access_scope(c.cmd_type), c.entity);
    }
    // Numbers outside the five pairs come back unchanged in both directions.
    const rule_entry_t other = rule_with("*", 21);
    EXPECT_EQ(role_get_ruk_command_type(&other), 21u);
    EXPECT_EQ(role_get_pz4_access_scope(9), 9u);
    EXPECT_EQ(role_get_pz4_access_scope(0), 0u);
}
