// Locale lists: newest-first insertion, removal and search by name, printing and release.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cli_system.h"
#include "common/alloc_testing.hpp"

namespace {

// The list owns what add() inserts, and TearDown frees it. Tests may empty the list themselves
// beforehand, because cleanup leaves it in a state that can be cleaned again.
class LocaleListTest : public ::testing::Test {
protected:
    void SetUp() override { init_locale_list(&list); }
    void TearDown() override { cleanup_locale_list(&list); }

    locale_entry_t *add(const char *name)
    {
        locale_entry_t *e = get_new_locale_entry(name);
        EXPECT_NE(e, nullptr);
        EXPECT_EQ(insert_locale_entry(e, &list), 0);
        return e;
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const locale_entry_t *e = list.head; e != nullptr; e = e->next)
            out.emplace_back(e->name);
        return out;
    }
    // Gtest allows one stdout capture at a time, so this must not be called while a test has its
    // own capture open.
    std::string printed() const
    {
        testing::internal::CaptureStdout();
        EXPECT_EQ(print_locale_list(&list), 0);
        return testing::internal::GetCapturedStdout();
    }

    locale_list_t list{};
};

TEST_F(LocaleListTest, NewestFirstAndPrintedInThatOrder)
{
    // Each insertion becomes the new head, so adding a, b, c gives c, b, a without any sorting.
    add("a");
    add("b");
    add("c");
    EXPECT_EQ(names(), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(list.count, 3u);
    EXPECT_EQ(printed(), "Locale: c\nLocale: b\nLocale: a\n");
}

TEST_F(LocaleListTest, LongNameIsCutTo63)
{
    const std::string name(70, 'l');
    locale_entry_t *e = add(name.c_str());
    EXPECT_EQ(std::string(e->name), std::string(63, 'l'));
    // Checks the rest of the field and not just the first terminator, so no leftover bytes may
    // follow the cut name.
    for (size_t i = 63; i < sizeof e->name; ++i)
        ASSERT_EQ(e->name[i], '\0');
}

TEST_F(LocaleListTest, RemoveTakesOnlyTheEntryNearestHead)
{
    EXPECT_EQ(remove_locale_entry(&list, "a"), -1);  // empty list
    add("en_US");
    // The list becomes newer fr_FR, older fr_FR, en_US. Removal takes the newer one, and the
    // pointer check on the head proves it, as the two names are alike.
    locale_entry_t *older_fr = add("fr_FR");
    add("fr_FR");
    // A null name or an empty list gives -1, but a name that is merely absent gives 0. Callers
    // need the count to tell whether an entry went.
    EXPECT_EQ(remove_locale_entry(&list, nullptr), -1);
    EXPECT_EQ(remove_locale_entry(&list, "de_DE"), 0);
    EXPECT_EQ(list.count, 3u);
    EXPECT_EQ(remove_locale_entry(&list, "fr_FR"), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"fr_FR", "en_US"}));
    EXPECT_EQ(list.head, older_fr);
    EXPECT_EQ(list.count, 2u);
    EXPECT_EQ(remove_locale_entry(&list, "en_US"), 0);  // the last entry
    EXPECT_EQ(names(), (std::vector<std::string>{"fr_FR"}));
    EXPECT_EQ(remove_locale_entry(&list, "FR_fr"), 0);  // case matters
    EXPECT_EQ(list.count, 1u);
}

TEST_F(LocaleListTest, FindIsExactAndLeavesOutArgumentWhenAbsent)
{
    locale_entry_t *out = reinterpret_cast<locale_entry_t *>(0x1);
    EXPECT_EQ(find_locale_entry_by_name(&list, "en", &out), 0);
    EXPECT_EQ(out, reinterpret_cast<locale_entry_t *>(0x1));
    locale_entry_t *en = add("en");
    // Puts en_GB ahead of en, so the search for "en" has to pass over a longer name with the same
    // start, while "e" must match neither.
    add("en_GB");
    out = nullptr;
    EXPECT_EQ(find_locale_entry_by_name(&list, "e", &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(find_locale_entry_by_name(&list, "en", &out), 0);
    EXPECT_EQ(out, en);
}

TEST_F(LocaleListTest, NamesFillingTheFieldAreNeverReadPast)
{
    // The name is the last field of a separately allocated entry: ASan sees any overread.
    locale_entry_t *e = add("x");
    // Leaves the field without a terminator, so find, print and remove all have to stop at the
    // field's size.
    std::memset(e->name, 'q', sizeof e->name);
    const std::string full(sizeof e->name, 'q');
    locale_entry_t *out = nullptr;
    find_locale_entry_by_name(&list, (full + "q").c_str(), &out);
    EXPECT_EQ(out, nullptr);
    find_locale_entry_by_name(&list, full.c_str(), &out);
    EXPECT_EQ(out, e);
    EXPECT_EQ(printed(), "Locale: " + full + "\n");
    // Removal compares no more than the field can hold, so this longer name still matches. The
    // search above differs: it rejects a name that goes on past the field.
    EXPECT_EQ(remove_locale_entry(&list, (full + "zz").c_str()), 0);  // same first 65
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.head, nullptr);
}

TEST_F(LocaleListTest, ReleasedListCanBeFilledAgain)
{
    add("a");
    add("b");
    EXPECT_EQ(cleanup_locale_list(&list), 0);
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(printed(), "");
    // No new init_locale_list call is needed, because cleanup has already reset head and count.
    add("c");
    EXPECT_EQ(names(), (std::vector<std::string>{"c"}));
    EXPECT_EQ(list.count, 1u);
    EXPECT_EQ(cleanup_locale_list(nullptr), 0);
    EXPECT_EQ(cleanup_locale_entry(nullptr), 0);
}

TEST_F(LocaleListTest, OutOfMemoryGivesNullThatInsertRefuses)
{
    add("a");
    testing::internal::CaptureStdout();
    locale_entry_t *e;
    {
        cli::testing::AllocFailure fail(1);
        e = get_new_locale_entry("b");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Out of memory. Cannot create new locale entry.\n");
    EXPECT_EQ(e, nullptr);
    // Insertion turns the null from a failed creation into -1 and leaves the list alone, so a
    // caller can pass the result straight on and check once.
    EXPECT_EQ(insert_locale_entry(e, &list), -1);
    EXPECT_EQ(list.count, 1u);
    EXPECT_EQ(names(), (std::vector<std::string>{"a"}));
}

}  // namespace
