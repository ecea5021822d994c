// The forced-mode prompt with a pipe on standard input: a key ready, another key, the end
// of input, a wait that fails, and (once, honestly) no answer within the wait.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include "session_fixture.hpp"

namespace {

using namespace sessiontest;

// Runs the prompt in a child whose standard input holds `in`; reports the result, both
// flags and what was left unread.
ChildResult prompt(const Stdin &in, const std::function<void()> &before = {})
{
    return run_in_child(in, [&] {
        if (before)
            before();
        int rc = ush_forced_mode_check();
        return "rc=" + std::to_string(rc) + "\nforced=" + std::to_string(g_cli_forced_mode) +
               "\nbash=" + std::to_string(g_cli_forced_mode_bash) + "\nrest=" + escaped(rest_of_stdin()) + "\n";
    });
}

struct KeyCase {
    const char *input;
    int rc;
    int bash;
    const char *after_prompt;
    const char *rest;
};

class SessionForcedModeKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SessionForcedModeKey, TakesOneKeyAndLeavesTheRest)
{
    const KeyCase &c = GetParam();
    ChildResult r = prompt({c.input});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.out, kPrompt + c.after_prompt);
    EXPECT_EQ(r["rc"], std::to_string(c.rc));
    EXPECT_EQ(r["forced"], std::to_string(c.rc));
    EXPECT_EQ(r["bash"], std::to_string(c.bash));
    EXPECT_EQ(r["rest"], c.rest);
}

INSTANTIATE_TEST_SUITE_P(SessionKeys, SessionForcedModeKey,
                         ::testing::Values(KeyCase{"f\nmore", 1, 0, "Entering Forced mode\n", "\\nmore"},
                                           KeyCase{"F\n", 1, 0, "Entering Forced mode\n", "\\n"},
                                           KeyCase{"s\n", 1, 1, "Entering bash\n", "\\n"},
                                           KeyCase{"S", 1, 1, "Entering bash\n", ""},
                                           KeyCase{"x\n", 0, 0, "", "\\n"},
                                           KeyCase{" F\n", 0, 0, "", "F\\n"},    // only the first byte counts
                                           KeyCase{"\xc6\n", 0, 0, "", "\\n"},   // 'F' | 0x80 is no F
                                           KeyCase{"", 0, 0, "", ""}));          // end of input: no answer

TEST(SessionForcedMode, EarlierChoiceStaysWhateverTheKey)
{
    ChildResult r = prompt({"x"}, [] { g_cli_forced_mode = 1; });
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.out, kPrompt);
    EXPECT_EQ(r["rc"], "1");
}

TEST(SessionForcedMode, FailedWaitIsNoAnswerAndReadsNothing)
{
    // With no descriptor allowed the wait itself fails (EINVAL); the key that is ready must
    // not be read, as it would be after a wait taken for readiness.
    ChildResult r = prompt({"F\n"}, [] {
        struct rlimit none = {0, 0};
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    });
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.out, kPrompt);
    EXPECT_EQ(r["rc"], "0");
    EXPECT_EQ(r["rest"], "F\\n");
}

TEST(SessionForcedMode, NoKeyWithinTheWaitIsNoAnswer)
{
    // The writing end stays open and nothing comes: the full wait runs out.
    ChildResult r = prompt({"", true});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.out, kPrompt);
    EXPECT_EQ(r["rc"], "0");
    EXPECT_EQ(r["forced"], "0");
    EXPECT_EQ(r["bash"], "0");
}

}  // namespace
