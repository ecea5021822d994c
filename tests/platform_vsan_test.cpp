// VSAN bitset: set algebra and the compact text form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cli_system/platform.h"

namespace {

// Each pair is an inclusive range and an empty list gives the empty set. The check is EXPECT
// because gtest's ASSERT macros need a function returning void, so after a refused range the test
// goes on with the set as it stands.
vsan_bitset_t make_set(std::initializer_list<std::pair<uint32_t, uint32_t>> ranges)
{
    vsan_bitset_t set;
    vsan_bitset_init(&set);
    for (auto [first, last] : ranges)
        EXPECT_EQ(vsan_bitset_add_range(&set, first, last), 0);
    return set;
}

std::string text_of(const vsan_bitset_t &set)
{
    char buf[VSAN_BITSET_TEXT_SIZE];
    // With no zero byte left in the buffer, strlen can match the returned length only if the call
    // wrote its own terminating NUL, for the empty text too.
    std::memset(buf, 'x', sizeof buf);
    int n = vsan_bitset_sprintf(buf, &set);
    EXPECT_EQ(n, static_cast<int>(std::strlen(buf)));
    return buf;
}

TEST(PlatformVsanBitset, InitIsEmptyFillIsFull)
{
    vsan_bitset_t set;
    // Garbage first, so that an init that skipped some bytes would leave stray members.
    std::memset(&set, 0xA5, sizeof set);
    vsan_bitset_init(&set);
    EXPECT_TRUE(vsan_bitset_is_empty(&set));
    EXPECT_FALSE(vsan_bitset_test(&set, 0));
    EXPECT_EQ(text_of(set), "");

    vsan_bitset_fill(&set);
    EXPECT_TRUE(vsan_bitset_is_full(&set));
    EXPECT_TRUE(vsan_bitset_test(&set, 0));
    EXPECT_TRUE(vsan_bitset_test(&set, 4095));
    EXPECT_FALSE(vsan_bitset_test(&set, 4096));
    EXPECT_EQ(text_of(set), "0-4095");
}

TEST(PlatformVsanBitset, SubsetAndUnion)
{
    vsan_bitset_t a = make_set({{1, 10}});
    vsan_bitset_t b = make_set({{5, 20}});
    vsan_bitset_t empty = make_set({});
    vsan_bitset_t full;
    vsan_bitset_init(&full);
    vsan_bitset_fill(&full);

    // VSANs 1 to 4 are in a but not in b; one missing member is enough for a refusal.
    EXPECT_FALSE(vsan_bitset_subset(&a, &b));
    EXPECT_TRUE(vsan_bitset_subset(&empty, &a));
    EXPECT_TRUE(vsan_bitset_subset(&a, &a));
    EXPECT_TRUE(vsan_bitset_subset(&a, &full));
    EXPECT_FALSE(vsan_bitset_subset(&full, &a));

    // The first argument receives the result: 5-20 joined with 1-10 prints as the single run 1-20.
    vsan_bitset_union(&b, &a);
    EXPECT_EQ(text_of(b), "1-20");
    EXPECT_TRUE(vsan_bitset_subset(&a, &b));

    vsan_bitset_t c;
    vsan_bitset_init(&c);
    vsan_bitset_copy(&c, &b);
    EXPECT_EQ(0, std::memcmp(&c, &b, sizeof c));
}

TEST(PlatformVsanBitset, SubsetSeesTheLastVsan)
{
    vsan_bitset_t a = make_set({{4095, 4095}});
    vsan_bitset_t b = make_set({{0, 4094}});
    EXPECT_FALSE(vsan_bitset_subset(&a, &b));
    vsan_bitset_add(&b, 4095);
    EXPECT_TRUE(vsan_bitset_subset(&a, &b));
    EXPECT_TRUE(vsan_bitset_is_full(&b));
}

TEST(PlatformVsanBitset, TextForms)
{
    struct Case {
        std::initializer_list<std::pair<uint32_t, uint32_t>> ranges;
        const char *text;
    };
    const Case cases[] = {
        {{{1, 10}, {20, 20}}, "1-10,20"},
        {{{0, 0}}, "0"},
        {{{4095, 4095}}, "4095"},
        {{{31, 32}}, "31-32"},       // across a word
        {{{0, 31}, {64, 95}}, "0-31,64-95"},
        {{{1, 1}, {3, 3}, {5, 5}}, "1,3,5"},
        {{{100, 4095}}, "100-4095"},
    };
    for (const Case &c : cases) {
        vsan_bitset_t set = make_set(c.ranges);
        EXPECT_EQ(text_of(set), c.text);
        // The way back starts from an empty set, since parsing adds to what is there, and must
        // reproduce the set byte for byte.
        vsan_bitset_t back;
        vsan_bitset_init(&back);
        ASSERT_EQ(vsan_bitset_parse(&back, c.text), 0) << c.text;
        EXPECT_EQ(0, std::memcmp(&back, &set, sizeof set)) << c.text;
    }
}

TEST(PlatformVsanBitset, LongestTextFits)
{
    vsan_bitset_t set;
    vsan_bitset_init(&set);
    // Even numbers never adjoin, so each of the 2048 members is printed alone: 7637 digits and
    // 2047 commas make 9684 characters.
    for (uint32_t v = 0; v <= 4095; v += 2)
        vsan_bitset_add(&set, v);
    std::string text = text_of(set);
    EXPECT_LT(text.size(), size_t{VSAN_BITSET_TEXT_SIZE});
    EXPECT_EQ(text.substr(0, 6), "0,2,4,");
    EXPECT_EQ(text.substr(text.size() - 5), ",4094");
}

TEST(PlatformVsanBitset, RefusesOutOfRangeAndMalformedInput)
{
    vsan_bitset_t set = make_set({{7, 7}});
    EXPECT_EQ(vsan_bitset_add(&set, 4096), -1);
    EXPECT_EQ(vsan_bitset_add_range(&set, 10, 5), -1);
    EXPECT_EQ(vsan_bitset_add_range(&set, 10, 4096), -1);
    // Some texts begin well, such as "1-10,", so nothing may be stored before the whole text has
    // been accepted.
    for (const char *bad : {"1-", "-5", "1,,2", "4096", "5-3", "1 2", "abc", "1-10,", "99999999999"}) {
        EXPECT_EQ(vsan_bitset_parse(&set, bad), -1) << bad;
    }
    EXPECT_EQ(text_of(set), "7");  // unchanged by the refused texts
    // Parsing adds to the set, which is why 7 survives next to 1-3 and 9; blanks around numbers,
    // dashes and commas are skipped.
    EXPECT_EQ(vsan_bitset_parse(&set, " 1 - 3 , 9 "), 0);
    EXPECT_EQ(text_of(set), "1-3,7,9");
    EXPECT_EQ(vsan_bitset_remove(&set, 7), 0);
    EXPECT_EQ(text_of(set), "1-3,9");
    EXPECT_EQ(vsan_bitset_sprintf(nullptr, &set), -1);
}

}  // namespace
