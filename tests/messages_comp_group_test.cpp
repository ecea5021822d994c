// Feature-group message: record layout, list order, the walk, and the reader's bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/alloc_testing.hpp"
#include "messages_fixture.hpp"

using namespace msgtest;

namespace {

// Ties the list's cleanup to scope, so entries are released even when an assertion leaves a test
// early. Pass get() around and do not copy the object, because both copies would clean up the same
// entries.
struct GroupList {
    comp_group_list_t list{};
    GroupList() { init_comp_group_list(&list); }
    ~GroupList() { cleanup_comp_group_list(&list); }
    comp_group_list_t *get() { return &list; }
    // Groups from head on, each as its name and its feature names.
    std::vector<std::vector<std::string>> contents() const
    {
        // Copies the names out, so the result can be compared as plain strings and stays valid
        // after the list changes.
        std::vector<std::vector<std::string>> out;
        for (const comp_group_entry_t *e = list.head; e; e = e->next) {
            std::vector<std::string> g{e->name};
            for (uint32_t i = 0; i < e->count; ++i)
                g.emplace_back(e->names[i]);
            out.push_back(g);
        }
        return out;
    }
};

// Adds a group at the head with the features in order.
void add_group(comp_group_list_t *list, const char *name, std::initializer_list<const char *> features)
{
    // A failed assertion here returns from this helper only; the calling test carries on. As new
    // groups go to the head, a test adds them in the reverse of the order it wants.
    ASSERT_EQ(0, add_comp_group_entry(list, name));
    for (const char *f : features)
        ASSERT_EQ(0, add_comp_to_comp_group_entry(list, name, f));
}

// Builds the expected bytes by hand, without the encoder under test. The last mark at offset 0 is
// in host order but the count at offset 40 is big-endian. Names start at 44 in slots of 33 bytes,
// 32 characters and a NUL, so two features make 44 + 66 = 110 bytes.
std::vector<uint8_t> group_record(uint32_t last, const char *name, std::initializer_list<const char *> features)
{
    Layout r;
    r.grow(44 + 33 * features.size());
    r.host32(0, last);
    r.text(4, name);
    r.be32(40, uint32_t(features.size()));
    size_t at = 44;
    for (const char *f : features) {
        r.text(at, f);
        at += 33;
    }
    return r.b;
}

// The first argument is taken by value, so appending to it leaves the caller's vector alone.
std::vector<uint8_t> cat(std::vector<uint8_t> a, const std::vector<uint8_t> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class CompGroupMessage : public ::testing::Test {
protected:
    // Resets the allocation bookkeeping, so that what one test did with it does not carry over to
    // the next.
    void TearDown() override { cli_alloc_reset(); }
};

TEST_F(CompGroupMessage, OneGroupRecordLayout)
{
    GroupList groups;
    add_group(groups.get(), "g1", {"aaa", "snmp"});
    Msg m;
    ASSERT_EQ(0, convert_comp_group_entry_to_msg(groups.list.head, &m.data, &m.size));
    EXPECT_EQ(m.size, 110u);
    EXPECT_EQ(m.bytes(), group_record(1, "g1", {"aaa", "snmp"}));
    EXPECT_EQ(get_comp_group_entry_msg_size(groups.list.head), 110u);
    EXPECT_EQ(comp_group_msg_wrapper_size, 44u);
}

TEST_F(CompGroupMessage, ListRecordsMarkTheLastAndDecodeInReverse)
{
    GroupList groups;
    add_group(groups.get(), "second", {"ospf"});
    add_group(groups.get(), "first", {"aaa", "snmp", "vlan"});  // at the head
    Msg m;
    ASSERT_EQ(0, convert_comp_group_list_to_msg(groups.get(), &m.data, &m.size));
    // The list is written from head to tail and only the final record carries the mark. The sizes
    // are 44 + 99 = 143 and 44 + 33 = 77, 220 bytes together.
    EXPECT_EQ(m.bytes(), cat(group_record(0, "first", {"aaa", "snmp", "vlan"}), group_record(1, "second", {"ospf"})));
    EXPECT_EQ(get_comp_group_list_msg_size(groups.get()), m.size);

    GroupList back;
    ASSERT_EQ(0, build_comp_group_list_from_msg(m.data, int32_t(m.size), back.get()));
    // The decoder puts each record it reads at the head, so the groups come back in reverse while
    // the features inside a group keep their order.
    EXPECT_EQ(back.contents(), (std::vector<std::vector<std::string>>{{"second", "ospf"}, {"first", "aaa", "snmp", "vlan"}}));
    EXPECT_EQ(back.list.count, 2u);

    // The first group alone is still the last record of its own message.
    Msg one;
    ASSERT_EQ(0, convert_comp_group_entry_to_msg(groups.list.head, &one.data, &one.size));
    EXPECT_EQ(one.bytes(), group_record(1, "first", {"aaa", "snmp", "vlan"}));
}

TEST_F(CompGroupMessage, EmptyAndNullArguments)
{
    GroupList groups;
    Msg m;
    ASSERT_EQ(0, convert_comp_group_list_to_msg(groups.get(), &m.data, &m.size));
    EXPECT_EQ(m.size, 0u);

    // A marker address that is compared but not dereferenced. It shows that a null list or entry
    // returns 0 without touching the output pointer.
    uint8_t *untouched = reinterpret_cast<uint8_t *>(0x1);
    uint32_t size = 99;
    EXPECT_EQ(0, convert_comp_group_list_to_msg(nullptr, &untouched, &size));
    EXPECT_EQ(untouched, reinterpret_cast<uint8_t *>(0x1));
    EXPECT_EQ(0, convert_comp_group_entry_to_msg(nullptr, &untouched, &size));
    EXPECT_EQ(untouched, reinterpret_cast<uint8_t *>(0x1));

    add_group(groups.get(), "none", {});
    Msg empty;
    ASSERT_EQ(0, convert_comp_group_entry_to_msg(groups.list.head, &empty.data, &empty.size));
    // A group without features is still a full 44-byte record with a count of zero.
    EXPECT_EQ(empty.bytes(), group_record(1, "none", {}));

    const std::vector<uint8_t> rec = group_record(1, "x", {"a"});
    GroupList back;
    // A zero length, a negative length and a null message all count as nothing to read: the result
    // is 0 and the list stays empty.
    EXPECT_EQ(0, build_comp_group_list_from_msg(rec.data(), 0, back.get()));
    EXPECT_EQ(0, build_comp_group_list_from_msg(rec.data(), -5, back.get()));
    EXPECT_EQ(0, build_comp_group_list_from_msg(nullptr, 77, back.get()));
    EXPECT_EQ(back.list.count, 0u);
}

TEST_F(CompGroupMessage, CallerBufferIsWrittenInPlace)
{
    GroupList groups;
    add_group(groups.get(), "g", {"a"});
    // The buffer is exactly one record long, 44 + 33 = 77 bytes. Because p is not null, the
    // encoder writes there and keeps the pointer. The 0xEE filling exposes any byte it leaves
    // unwritten, including those between the name and the count.
    std::vector<uint8_t> buf(77, 0xEE);
    uint8_t *p = buf.data();
    uint32_t size = 0;
    ASSERT_EQ(0, convert_comp_group_list_to_msg(groups.get(), &p, &size));
    EXPECT_EQ(p, buf.data());
    EXPECT_EQ(buf, group_record(1, "g", {"a"}));
}

TEST_F(CompGroupMessage, WalkFollowsTheLastMarks)
{
    const std::vector<uint8_t> msg = cat(group_record(0, "a", {"x", "y"}), group_record(1, "b", {}));
    // Passing the message starts a walk and returns its first record; passing null continues from
    // a position kept inside the library, so two walks cannot be interleaved. The second record
    // lies at 44 + 2 * 33 = 110, and after the record marked last the walk keeps returning null.
    EXPECT_EQ(get_next_comp_group_msg_entry(msg.data()), msg.data());
    EXPECT_EQ(get_next_comp_group_msg_entry(nullptr), msg.data() + 44 + 66);
    EXPECT_EQ(get_next_comp_group_msg_entry(nullptr), nullptr);
    EXPECT_EQ(get_next_comp_group_msg_entry(nullptr), nullptr);

    comp_group_entry_t *e = get_new_comp_group_entry_from_msg(msg.data());
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->name, "a");
    EXPECT_EQ(e->count, 2u);
    EXPECT_STREQ(e->names[1], "y");
    // The decoded entry belongs to the caller and is in no list, so it is wrapped in a list of one
    // to be released by the normal cleanup.
    comp_group_list_t holder{1, e};
    cleanup_comp_group_list(&holder);
    EXPECT_EQ(get_new_comp_group_entry_from_msg(nullptr), nullptr);
}

TEST_F(CompGroupMessage, RecordReachingPastTheLengthIsNotRead)
{
    const std::vector<uint8_t> msg = cat(group_record(0, "a", {"x"}), group_record(1, "b", {"y", "z"}));
    const int32_t first = 44 + 33;
    // The lengths end the input right after the first record, one byte into the second header,
    // after that header but before its features, and one byte short of the end. In each case the
    // first group is kept and the call still returns 0, so a cut message is not reported as an
    // error.
    for (int32_t len : {first, first + 1, first + 44, int32_t(msg.size()) - 1}) {
        SCOPED_TRACE(len);
        GroupList back;
        EXPECT_EQ(0, build_comp_group_list_from_msg(msg.data(), len, back.get()));
        EXPECT_EQ(back.contents(), (std::vector<std::vector<std::string>>{{"a", "x"}}));
    }
    // A count no length could hold: nothing is allocated for it.
    std::vector<uint8_t> huge = group_record(1, "h", {});
    Layout patch{huge};
    // This count times 33 does not fit in 32 bits, so the bound check must not rely on a product
    // that can wrap.
    patch.be32(40, 0x7FFFFFFF);
    GroupList back;
    // Clears the counter just before the call, so that the zero below speaks for this decode
    // alone.
    cli_alloc_reset();
    EXPECT_EQ(0, build_comp_group_list_from_msg(patch.b.data(), int32_t(patch.size()), back.get()));
    EXPECT_EQ(cli_alloc_count(), 0u);
    EXPECT_EQ(back.list.count, 0u);
}

TEST_F(CompGroupMessage, NamesReadAreTerminated)
{
    std::vector<uint8_t> rec = group_record(1, "", {"", ""});
    // All 33 bytes of the slot are filled. The reader must end the name itself, which leaves 32
    // characters and keeps it from running on into the bytes that follow.
    std::memset(&rec[4], 'g', 33);       // group name without its NUL
    std::memset(&rec[44], 'f', 66);      // two feature names without theirs
    GroupList back;
    ASSERT_EQ(0, build_comp_group_list_from_msg(rec.data(), int32_t(rec.size()), back.get()));
    EXPECT_EQ(back.contents(),
              (std::vector<std::vector<std::string>>{{std::string(32, 'g'), std::string(32, 'f'), std::string(32, 'f')}}));
}

TEST_F(CompGroupMessage, DecodedNameOf32CharactersIsFoundWhole)
{
    // A name slot of the message holds 32 characters: adding it again finds it whole, and
    // deleting it removes it, without a 31-character near-duplicate on the way.
    const std::string long_name(32, 'f');
    const std::vector<uint8_t> msg = group_record(1, "g", {long_name.c_str(), "aaa", "snmp"});
    GroupList groups;
    ASSERT_EQ(build_comp_group_list_from_msg(msg.data(), int32_t(msg.size()), groups.get()), 0);
    using Names = std::vector<std::vector<std::string>>;
    ASSERT_EQ(groups.contents(), (Names{{"g", long_name, "aaa", "snmp"}}));

    // Adding a name that is already there succeeds without a second copy, which works only if all
    // 32 characters are compared.
    EXPECT_EQ(add_comp_to_comp_group_entry(groups.get(), "g", long_name.c_str()), 0);
    EXPECT_EQ(groups.contents(), (Names{{"g", long_name, "aaa", "snmp"}}));
    // The first 31 characters alone are a different name, so this one is appended as a fourth
    // feature.
    EXPECT_EQ(add_comp_to_comp_group_entry(groups.get(), "g", long_name.substr(0, 31).c_str()), 0);
    EXPECT_EQ(groups.contents(), (Names{{"g", long_name, "aaa", "snmp", long_name.substr(0, 31)}}));
    EXPECT_EQ(del_comp_from_comp_group_entry(groups.get(), "g", long_name.substr(0, 31).c_str()), 0);
    EXPECT_EQ(del_comp_from_comp_group_entry(groups.get(), "g", long_name.c_str()), 0);
    // Deleting the long name at the front moves the last feature, "snmp", into its place, so the
    // order changes from "aaa", "snmp" to "snmp", "aaa".
    EXPECT_EQ(groups.contents(), (Names{{"g", "snmp", "aaa"}}));
    EXPECT_EQ(del_comp_from_comp_group_entry(groups.get(), "g", long_name.c_str()), -1);
}

TEST_F(CompGroupMessage, DeletionMovesADecodedLongNameWhole)
{
    const std::string long_name(32, 'z');
    const std::vector<uint8_t> msg = group_record(1, "g", {"aaa", "snmp", long_name.c_str()});
    GroupList groups;
    ASSERT_EQ(build_comp_group_list_from_msg(msg.data(), int32_t(msg.size()), groups.get()), 0);
    EXPECT_EQ(del_comp_from_comp_group_entry(groups.get(), "g", "aaa"), 0);
    using Names = std::vector<std::vector<std::string>>;
    // The last name fills the gap left by "aaa", and the move must carry all 32 characters and the
    // terminator.
    EXPECT_EQ(groups.contents(), (Names{{"g", long_name, "snmp"}}));
    EXPECT_EQ(find_component_by_name(groups.list.head, long_name.c_str()), 0);
}

TEST_F(CompGroupMessage, AllocationFailureReleasesTheList)
{
    const std::vector<uint8_t> msg = cat(group_record(0, "a", {"x"}), group_record(1, "b", {"y"}));
    cli_alloc_reset();
    {
        GroupList back;
        ASSERT_EQ(0, build_comp_group_list_from_msg(msg.data(), int32_t(msg.size()), back.get()));
    }
    // A first run without failures counts the allocations a full decode needs; the loop then fails
    // each of them in turn.
    const uint64_t needed = cli_alloc_count();
    for (uint64_t n = 1; n <= needed; ++n) {
        SCOPED_TRACE(n);
        GroupList back;
        // This group is added before the failure is armed, so n counts allocations of the decode
        // alone.
        add_group(back.get(), "held-before", {"q"});
        testing::internal::CaptureStdout();
        {
            cli::testing::AllocFailure fail(n);
            EXPECT_EQ(-1, build_comp_group_list_from_msg(msg.data(), int32_t(msg.size()), back.get()));
        }
        testing::internal::GetCapturedStdout();
        // A failed decode empties the whole list, including the group held before the call, so
        // callers must not expect earlier contents to survive a -1.
        EXPECT_EQ(back.list.count, 0u);
        EXPECT_EQ(back.list.head, nullptr);
    }
}

}  // namespace
