// Locale message: records, list order, the standard-error lines of the writer, and the
// reader's whole-record walk.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/alloc_testing.hpp"
#include "messages_fixture.hpp"

using namespace msgtest;

namespace {

// Owns a locale list for the length of a scope and releases it through the library.
struct Locales {
    locale_list_t list{};
    Locales() { init_locale_list(&list); }
    // Delegates first, so the list is initialised before anything is inserted. Each insertion goes
    // to the head: {"a", "bb", "ccc"} gives a list that starts with ccc.
    explicit Locales(std::initializer_list<const char *> names) : Locales()
    {
        for (const char *n : names)
            insert_locale_entry(get_new_locale_entry(n), &list);
    }
    ~Locales() { cleanup_locale_list(&list); }
    locale_list_t *get() { return &list; }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const locale_entry_t *e = list.head; e; e = e->next)
            out.emplace_back(e->name);
        return out;
    }
};

// Builds the expected message independently of the writer: one zero-padded 65-byte record per
// name, so three names take 195 bytes.
std::vector<uint8_t> records(std::initializer_list<const char *> names)
{
    Layout r;
    for (const char *n : names)
        r.text(r.grow(65), n);
    return r.b;
}

// Resets the allocation bookkeeping after each test, so that counts do not carry over into the
// next one.
class LocaleMessage : public ::testing::Test {
protected:
    void TearDown() override { cli_alloc_reset(); }
};

TEST_F(LocaleMessage, EmptyListGivesNoMessageAndNoLines)
{
    Locales empty;
    // Both outputs start with values the call has to replace, so the null and zero below are
    // proven to be written by it.
    uint8_t *msg = reinterpret_cast<uint8_t *>(0x1);
    uint32_t size = 7;
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, convert_locale_list_to_msg(empty.get(), &msg, &size));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(msg, nullptr);
    EXPECT_EQ(size, 0u);
}

// The writer follows the list from its head, giving ccc, bb, a. The reader inserts each record at
// the head in turn, so one round trip reverses the list.
TEST_F(LocaleMessage, ListRecordsInListOrderAndBackInReverse)
{
    Locales list({"a", "bb", "ccc"});  // head: ccc
    Msg m;
    testing::internal::CaptureStderr();
    ASSERT_EQ(0, convert_locale_list_to_msg(list.get(), &m.data, &m.size));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tev-debug: entering convert_locale_list_to_msg\n"
              "tev-debug: exiting convert_locale_list_to_msg\n");
    EXPECT_EQ(m.size, 195u);
    EXPECT_EQ(m.bytes(), records({"ccc", "bb", "a"}));
    EXPECT_EQ(get_locale_list_msg_size(list.get()), 195u);
    EXPECT_EQ(locale_entry_msg_wrapper_size, 65u);

    Locales back;
    ASSERT_EQ(0, build_locale_list_from_msg(m.data, m.size, back.get()));
    EXPECT_EQ(back.names(), (std::vector<std::string>{"a", "bb", "ccc"}));
    EXPECT_EQ(back.list.count, 3u);
}

// A known name yields its single record, an unknown name yields nothing, and a null name converts
// the whole list. The return value is 0 in each case.
TEST_F(LocaleMessage, SingleEntryRequests)
{
    Locales list({"en_US", "de_DE"});
    {
        Msg m;
        testing::internal::CaptureStderr();
        EXPECT_EQ(0, get_msg_from_locale_list("en_US", list.get(), &m.data, &m.size));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "target_locale_name != NULL, retval 0\n");
        EXPECT_EQ(m.bytes(), records({"en_US"}));
    }
    {
        uint8_t *msg = reinterpret_cast<uint8_t *>(0x1);
        uint32_t size = 3;
        testing::internal::CaptureStderr();
        EXPECT_EQ(0, get_msg_from_locale_list("fr_FR", list.get(), &msg, &size));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "target_locale_name != NULL, retval 0\n");
        // An unknown name leaves the outputs untouched, so a caller must preset them to tell "not
        // found" from "found".
        EXPECT_EQ(msg, reinterpret_cast<uint8_t *>(0x1));
        EXPECT_EQ(size, 3u);
    }
    {
        Msg m;
        testing::internal::CaptureStderr();
        EXPECT_EQ(0, get_msg_from_locale_list(nullptr, list.get(), &m.data, &m.size));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "tev-debug: entering convert_locale_list_to_msg\n"
                  "tev-debug: exiting convert_locale_list_to_msg\n"
                  "target_locale_name == NULL, retval 0\n");
        EXPECT_EQ(m.bytes(), records({"de_DE", "en_US"}));
    }
}

// The 70-character name is cut to 63 characters when the entry is made. The 0xEE filling would
// show through if the writer left any of the record's padding unwritten.
TEST_F(LocaleMessage, EntryIntoCallerBufferAllocatesNothing)
{
    Locales list({std::string(70, 'x').c_str()});
    std::vector<uint8_t> buf(65, 0xEE);
    // A non-null pointer selects the caller's buffer, which must have room for the 65 bytes.
    uint8_t *p = buf.data();
    uint32_t size = 0;
    // Reset after the list has been built, so the count covers the conversion alone.
    cli_alloc_reset();
    ASSERT_EQ(0, convert_locale_entry_to_msg(list.list.head, &p, &size));
    EXPECT_EQ(cli_alloc_count(), 0u);
    EXPECT_EQ(p, buf.data());
    EXPECT_EQ(size, 65u);
    EXPECT_EQ(buf, records({std::string(63, 'x').c_str()}));
    EXPECT_EQ(get_locale_entry_msg_size(list.list.head), 65u);
}

// The message is 3 * 65 + 30 = 225 bytes long: three whole records are read and the 30-byte tail
// is ignored without an error. New entries go before "kept", which was in the list already.
TEST_F(LocaleMessage, ReaderTakesWholeRecordsAndTerminatesNames)
{
    std::vector<uint8_t> msg = records({"one", "", "three"});
    std::memset(&msg[65], 'n', 65);  // a record without any NUL
    msg.resize(msg.size() + 30, 'z');
    Locales back({"kept"});
    ASSERT_EQ(0, build_locale_list_from_msg(msg.data(), uint32_t(msg.size()), back.get()));
    EXPECT_EQ(back.names(), (std::vector<std::string>{"three", std::string(63, 'n'), "one", "kept"}));
    // 64 bytes hold no whole record, so the call succeeds and adds nothing; a null message is an
    // error.
    EXPECT_EQ(0, build_locale_list_from_msg(msg.data(), 64, back.get()));
    EXPECT_EQ(back.list.count, 4u);
    EXPECT_EQ(-1, build_locale_list_from_msg(nullptr, 65, back.get()));
}

TEST_F(LocaleMessage, AllocationFailures)
{
    Locales list({"a", "b"});
    uint8_t *msg = nullptr;
    uint32_t size = 0;
    testing::internal::CaptureStderr();
    {
        // The first allocation of the writer is the message buffer. The block ends the failure
        // object's life right after the call it is meant for.
        cli::testing::AllocFailure fail(1);
        EXPECT_EQ(-1, convert_locale_list_to_msg(list.get(), &msg, &size));
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tev-debug: entering convert_locale_list_to_msg\n"
              "tev-debug: error: *list_msg == NULL\n");
    EXPECT_EQ(msg, nullptr);

    const std::vector<uint8_t> two = records({"first", "second"});
    Locales back;
    testing::internal::CaptureStdout();
    {
        // The reader allocates once per record, so the second failure hits "second". The entry
        // read before it stays in the list.
        cli::testing::AllocFailure fail(2);
        EXPECT_EQ(-1, build_locale_list_from_msg(two.data(), uint32_t(two.size()), back.get()));
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Out of memory. Cannot create new locale entry.\n"
              "Failure in insert locale entry, locale : second\n");
    EXPECT_EQ(back.names(), (std::vector<std::string>{"first"}));
}

}  // namespace
