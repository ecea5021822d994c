// The exact feature search by name against a plain reference: a binary search whose probes
// compare the bounded text of each index name field in name order (shorter names first,
// then unsigned bytes). Index tables hold whatever a caller wrote: unsorted names, fields
// without a terminator, bytes after the terminator, NULs inside; the search must answer as
// the reference does for every one of them, and the lookups over the live index tables too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "catalogue/name_search.hpp"
#include "catalogue_fixture.hpp"
#include "cli_system.h"
#include "random_seeds_fixture.hpp"

namespace {

using namespace catalogue_test;

std::string field_text(const comp_index_entry_t &e) { return text(e.name); }

// Shorter first, then std::string's order, which compares bytes as unsigned char.
int reference_order(const std::string &a, const std::string &b)
{
    return a.size() != b.size() ? (a.size() < b.size() ? -1 : 1) : a.compare(b);
}

// The probes at size / 2 of the range left, narrowed by the order of each.
int32_t reference_find(const std::string &name, const comp_index_entry_t *index, int32_t size)
{
    for (int32_t lo = 0, hi = size; lo < hi;) {
        const int32_t mid = lo + (hi - lo) / 2;
        const int c = reference_order(name, field_text(index[mid]));
        if (c == 0)
            return mid;
        (c < 0 ? hi : lo) = c < 0 ? mid : mid + 1;
    }
    return -1;
}

// Writes names of every kind into index tables and draws the names searched for.
class HostileTables {
public:
    explicit HostileTables(uint32_t seed) : rng_(seed) {}

    // A field of one of the kinds a caller may leave: a terminated name of 0 to 35
    // characters with garbage or zeros after it, a full field without terminator, or a
    // name with a NUL inside.
    void fill(comp_index_entry_t &e)
    {
        for (char &c : e.name)
            c = static_cast<char>(byte());
        e.first_entry = static_cast<uint32_t>(rng_());
        const size_t len = rng_() % COMP_INDEX_NAME_SIZE;
        switch (rng_() % 4) {
        case 0:  // unterminated: every byte is text
            for (char &c : e.name)
                if (c == '\0')
                    c = 'x';
            break;
        case 1:  // zero-filled after the name, as the library writes it
            std::memset(e.name + len, 0, sizeof e.name - len);
            break;
        default:  // terminated, garbage after the terminator (possibly more NULs)
            e.name[len] = '\0';
            break;
        }
    }

    // A table of size entries, sorted in name order or not.
    std::vector<comp_index_entry_t> table(size_t size)
    {
        std::vector<comp_index_entry_t> t(size);
        for (comp_index_entry_t &e : t)
            fill(e);
        if (rng_() % 2 == 0)
            std::stable_sort(t.begin(), t.end(), [](const comp_index_entry_t &a, const comp_index_entry_t &b) {
                return reference_order(field_text(a), field_text(b)) < 0;
            });
        return t;
    }

    // A name to search for: the text of an entry (a hit unless an earlier probe leads
    // elsewhere), that text changed in one byte, cut or extended, or a fresh name of 0 to
    // 40 characters.
    std::string name(const std::vector<comp_index_entry_t> &t)
    {
        std::string s;
        if (!t.empty() && rng_() % 3 != 0)
            s = field_text(t[rng_() % t.size()]);
        else
            s.resize(rng_() % 41);
        for (char &c : s)
            if (rng_() % 8 == 0 || c == '\0')
                c = static_cast<char>(1 + rng_() % 255);
        switch (rng_() % 5) {
        case 0:
            if (!s.empty())
                s[rng_() % s.size()] ^= static_cast<char>(1u << (rng_() % 8));
            break;
        case 1:
            if (!s.empty())
                s.pop_back();
            break;
        case 2:
            s.push_back(static_cast<char>(1 + rng_() % 255));
            break;
        default:
            break;
        }
        return s;
    }

private:
    // Mostly letters, so that equal lengths and equal prefixes are common.
    unsigned char byte()
    {
        const uint32_t r = rng_() % 16;
        return r < 10 ? static_cast<unsigned char>('a' + r % 3) : static_cast<unsigned char>(rng_() % 256);
    }
    std::mt19937 rng_;
};

TEST(CatalogueNameSearch, AnswersAsTheReferenceForAnyIndexContent)
{
    for (uint32_t seed : test_seeds::seeds(4711)) {
        SCOPED_TRACE(test_seeds::replay(seed));
        HostileTables gen(seed);
        for (int round = 0; round < 400; ++round) {
            const std::vector<comp_index_entry_t> t = gen.table(round % 41);
            for (int k = 0; k < 30; ++k) {
                const std::string name = gen.name(t);
                // A name with a NUL inside is seen by the C interface up to that NUL.
                const std::string as_c(name.c_str());
                ASSERT_EQ(find_comp_index_by_name(as_c.c_str(), t.data(), static_cast<int32_t>(t.size())),
                          reference_find(as_c, t.data(), static_cast<int32_t>(t.size())))
                    << "name '" << as_c << "' (" << as_c.size() << ") in a table of " << t.size();
            }
        }
    }
}

// A probe that reads a rule's name from its text field answers as one made from the name
// alone, whatever the field holds past the name.
TEST(CatalogueNameSearch, ProbeReadInPlaceIgnoresTheFieldPastTheName)
{
    for (uint32_t seed : test_seeds::seeds(2207)) {
        SCOPED_TRACE(test_seeds::replay(seed));
        HostileTables gen(seed);
        std::mt19937 junk(seed);
        for (int round = 0; round < 200; ++round) {
            const std::vector<comp_index_entry_t> t = gen.table(round % 41);
            for (int k = 0; k < 20; ++k) {
                const std::string name(gen.name(t).c_str());
                char field[ROLE_RULE_STR_SIZE];
                for (char &c : field)
                    c = static_cast<char>(junk() % 4 == 0 ? 0 : 'a' + junk() % 3);
                std::memcpy(field, name.data(), name.size());
                if (name.size() < sizeof field)
                    field[name.size()] = '\0';
                const std::string_view view(field, name.size());
                const auto size = static_cast<int32_t>(t.size());
                ASSERT_EQ(cli::catalogue::find_in(t.data(), size, cli::catalogue::NameProbe(view, field)),
                          reference_find(name, t.data(), size))
                    << "name '" << name << "' (" << name.size() << ") in a table of " << t.size();
            }
        }
    }
}

TEST(CatalogueNameSearch, ShortAndLongNamesAgainstEdgeFields)
{
    // Every name length up to past the field, against fields that hold the same letters
    // with their terminator at, before and after that length, and without one.
    for (size_t len = 0; len <= COMP_INDEX_NAME_SIZE + 2; ++len) {
        const std::string name(len, 'q');
        std::vector<comp_index_entry_t> t(COMP_INDEX_NAME_SIZE + 1);
        for (size_t k = 0; k < t.size(); ++k) {
            std::memset(t[k].name, 'q', sizeof t[k].name);
            if (k < sizeof t[k].name)
                t[k].name[k] = '\0';  // k characters; the last entry is unterminated
        }
        for (int32_t size = 0; size <= static_cast<int32_t>(t.size()); ++size)
            EXPECT_EQ(find_comp_index_by_name(name.c_str(), t.data(), size), reference_find(name, t.data(), size))
                << "length " << len << ", table size " << size;
    }
    // Bytes above 0x7f order after the letters, and a difference in the last byte counts.
    comp_index_entry_t t[3] = {};
    std::strcpy(t[0].name, "abcy");
    std::strcpy(t[1].name, "abcz");
    std::strcpy(t[2].name, "abc\xe9");
    for (const char *name : {"abcy", "abcz", "abc\xe9", "abc\x7f", "abcx", "abc\xff"})
        EXPECT_EQ(find_comp_index_by_name(name, t, 3), reference_find(name, t, 3)) << name;
}

class CatalogueLiveSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_mask_ = role_platform_info_bitmask;
        ASSERT_EQ(set_component_index_tables(), 0);
    }
    void TearDown() override { role_platform_info_bitmask = saved_mask_; }
    TableSnapshot snapshot;

private:
    uint32_t saved_mask_ = 0;
};

TEST_F(CatalogueLiveSearch, LookupsOverRewrittenIndexTablesFollowTheReference)
{
    const std::vector<Family> families = compiled_families();
    for (uint32_t seed : test_seeds::seeds(815)) {
        SCOPED_TRACE(test_seeds::replay(seed));
        HostileTables gen(seed);
        std::mt19937 pick(seed);
        for (int round = 0; round < 60; ++round) {
            // Some entries of the live tables rewritten as a caller may, the rest as built.
            for (const Family &f : families)
                for (int32_t k = 0; k < f.features; ++k)
                    if (pick() % 3 == 0)
                        gen.fill(f.index[k]);
            role_platform_info_bitmask = pick() % 2 ? 12u : 0u;
            for (int k = 0; k < 40; ++k) {
                const Family &from = families[pick() % families.size()];
                const std::string name(gen.name({from.index, from.index + from.features}).c_str());
                int type = -1;
                int32_t expected = -1;
                for (const Family &f : families) {
                    if (f.type == COMP_TYPE_FC && (role_platform_info_bitmask & 12u) == 0)
                        break;
                    if ((expected = reference_find(name, f.index, f.features)) >= 0) {
                        type = f.type;
                        break;
                    }
                }
                comp_entry_t *table = nullptr;
                int32_t first = -7;
                ASSERT_EQ(get_comp_table_info_by_name(name.c_str(), &table, nullptr, nullptr, &first), expected)
                    << name;
                if (expected >= 0) {
                    EXPECT_EQ(table, families[type].table);
                    EXPECT_EQ(first, static_cast<int32_t>(families[type].index[expected].first_entry));
                }
                bool anywhere = false;
                for (const Family &f : families)
                    anywhere = anywhere || reference_find(name, f.index, f.features) >= 0;
                EXPECT_EQ(cli_role_is_valid_component(name.c_str()), anywhere ? 1 : 0) << name;
            }
        }
    }
}

}  // namespace
