// The step matcher that reads a command step once, as the words it consists of, against the
// one that reads both texts token by token: same status for every pattern step, in full
// matching and in online help.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cli_system.h"
#include "match/eval_scope.hpp"
#include "match/pattern.hpp"
#include "match/refusals.hpp"
#include "match/shortcuts.hpp"
#include "match/token.hpp"
#include "random_seeds_fixture.hpp"

namespace {

const std::vector<std::string> kWords = {"show", "sh", "s", "ip", "ipv6", "i", "interface", "int", "ethernet1/1",
                                         "e", "eth", "access-list", "access", "a", "bgp", "b", "x", "<eol>", "<e",
                                         "brief", "br", "route", "r", "vrf", "v", "1", "10"};
const std::vector<std::string> kMarks = {"*", "*", "**", "* *", ";", " ;", "|", ">", ">>", "<CR>", "\t", "  ", "#"};

std::string random_step(std::mt19937 &rng, bool marks)
{
    std::uniform_int_distribution<size_t> count(0, 7);
    std::uniform_int_distribution<size_t> word(0, kWords.size() - 1);
    std::uniform_int_distribution<size_t> mark(0, kMarks.size() - 1);
    std::uniform_int_distribution<int> pick(0, 9);
    std::string out;
    const size_t n = count(rng);
    for (size_t k = 0; k < n; ++k) {
        if (k > 0)
            out += pick(rng) == 0 ? "  " : " ";
        if (marks && pick(rng) < 3)
            out += kMarks[mark(rng)];
        else if (pick(rng) == 0)
            out += kWords[word(rng)] + kWords[word(rng)];
        else
            out += kWords[word(rng)];
    }
    if (pick(rng) == 0)
        out += " ";
    return out;
}

struct StepCase {
    const char *pattern;
    const char *command;
};

// Hand-picked corners of the states: wildcards before a word (the last fitting command word
// wins), at the end, doubled; online help on a partly typed word; command words longer
// than the pattern word; a pattern word spelled like the end of line.
const StepCase kCases[] = {
    {"show *", "show interface ethernet1/1 brief"},
    {"show * brief", "show interface ethernet1/1 brief"},
    {"show * b", "show brief brief x"},
    {"show * * brief", "show interface brief"},
    {"show *", "show"},
    {"show int*", "show interface"},
    {"sh", "show"},
    {"show", "sh"},
    {"show ip", "show"},
    {"show", "show ip"},
    {"<eol>", ""},
    {"<e", ""},
    {"", ""},
    {"*", ""},
    {"show ; x", "show"},
    {"show | x", "show"},
};

}  // namespace

TEST(StepWords, HandPickedStepsMatchAsTokenByToken)
{
    for (const StepCase &c : kCases) {
        cli::LeadWords lead;
        cli::read_lead_words(c.command, lead);
        ASSERT_TRUE(lead.whole) << c.command;
        for (int type : {CLI_MATCH_TYPE_FULL, CLI_MATCH_TYPE_HELP})
            EXPECT_EQ(cli::match_step_words(c.pattern, lead, type), match_cmd_elem(c.pattern, c.command, type))
                << "pattern '" << c.pattern << "' command '" << c.command << "' match type " << type;
    }
}

TEST(StepWords, RandomStepsMatchAsTokenByToken)
{
    for (const uint32_t seed : test_seeds::seeds(2212)) {
        SCOPED_TRACE(test_seeds::replay(seed));
        std::mt19937 rng(seed);
        int compared = 0;
        for (int round = 0; round < 20000; ++round) {
            const std::string pattern = random_step(rng, true);
            const std::string command = random_step(rng, round % 4 == 0);
            cli::LeadWords lead;
            cli::read_lead_words(command, lead);
            if (!lead.whole)
                continue;
            ++compared;
            for (int type : {CLI_MATCH_TYPE_FULL, CLI_MATCH_TYPE_HELP})
                ASSERT_EQ(cli::match_step_words(pattern, lead, type),
                          match_cmd_elem(pattern.c_str(), command.c_str(), type))
                    << "pattern '" << pattern << "' command '" << command << "' match type " << type;
        }
        EXPECT_GT(compared, 10000);
    }
}

// The one-pass reading of plain steps (words and wildcards) answers for most steps, and its
// answer is the token-by-token one; every other step is left to the token reader.
TEST(StepWords, PlainStepsReadInOnePassMatchAsTokenByToken)
{
    if (!cli::kShortcuts)
        GTEST_SKIP() << "a build without shortcuts reads every step token by token";
    for (const uint32_t seed : test_seeds::seeds(2213)) {
        SCOPED_TRACE(test_seeds::replay(seed));
        std::mt19937 rng(seed);
        int answered = 0;
        int left = 0;
        for (int round = 0; round < 20000; ++round) {
            const std::string pattern = random_step(rng, round % 2 == 0);
            const std::string command = random_step(rng, false);
            cli::LeadWords lead;
            cli::read_lead_words(command, lead);
            ASSERT_TRUE(lead.whole) << command;
            for (int type : {CLI_MATCH_TYPE_FULL, CLI_MATCH_TYPE_HELP}) {
                const int plain = cli::plain_step_status(pattern, lead, type);
                if (plain < 0) {
                    ++left;
                    continue;
                }
                ++answered;
                ASSERT_EQ(plain, match_cmd_elem(pattern.c_str(), command.c_str(), type))
                    << "pattern '" << pattern << "' command '" << command << "' match type " << type;
            }
        }
        EXPECT_GT(answered, 20000);
        EXPECT_GT(left, 2000);
    }
    // Steps that are not plain: a word opening with a character that opens no word, a
    // wildcard before anything but a word or the end, an end of line inside the step.
    cli::LeadWords lead;
    cli::read_lead_words("show ip", lead);
    for (const char *other : {"<eol>", "show * *", "show **", "show | x", "show ;x", "show \"x\""})
        for (int type : {CLI_MATCH_TYPE_FULL, CLI_MATCH_TYPE_HELP})
            EXPECT_EQ(cli::plain_step_status(other, lead, type), -1) << other;
}

// The words a command step opens with are the word tokens the token reader gives, up to
// sixteen, and the step is whole when the reader's next token then ends the line.
TEST(StepWords, LeadWordsAreTheWordTokensOfTheStep)
{
    for (const uint32_t seed : test_seeds::seeds(2214)) {
        SCOPED_TRACE(test_seeds::replay(seed));
        std::mt19937 rng(seed);
        for (int round = 0; round < 20000; ++round) {
            std::string step = random_step(rng, round % 3 == 0);
            for (int more = round % 5 == 0 ? 3 : 0; more > 0; --more) {
                step.push_back(' ');
                step.append(random_step(rng, false));
            }
            cli::LeadWords lead;
            cli::read_lead_words(step, lead);
            cli::TokenReader reader(step);
            size_t n = 0;
            while (n < cli::kLeadWordsMax && reader.next() == cli::TokenType::Word) {
                ASSERT_LT(n, lead.count) << "'" << step << "'";
                ASSERT_EQ(lead.words[n], reader.text()) << "'" << step << "' word " << n;
                ++n;
            }
            ASSERT_EQ(lead.count, n) << "'" << step << "'";
            const bool whole = (n == cli::kLeadWordsMax ? reader.next() : reader.type()) == cli::TokenType::Eol;
            ASSERT_EQ(lead.whole, whole) << "'" << step << "'";
        }
    }
}

// The same for steps of any bytes (controls, bytes from 0x80 on, quotes, '=', '\\', the
// characters that open no word, tabs) and of any length around the 16-byte chunks and the
// 64 bytes the words are read from in one pass, each step read as a view into a longer text.
TEST(StepWords, LeadWordsOfStepsOfAnyBytesAreTheWordTokens)
{
    const std::string odd = std::string("\"'*=\\;|><\t\x7f\x80\xff\x01\x19#", 17);
    for (const uint32_t seed : test_seeds::seeds(2217)) {
        SCOPED_TRACE(test_seeds::replay(seed));
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> pick(0, 99);
        std::uniform_int_distribution<size_t> length(0, 90);
        std::uniform_int_distribution<int> any_byte(0, 255);
        for (int round = 0; round < 20000; ++round) {
            std::string text;
            const size_t n = round % 10 == 0 ? 64 + static_cast<size_t>(pick(rng) % 3) - 1 : length(rng);
            for (size_t i = 0; i < n; ++i) {
                const int p = pick(rng);
                text.push_back(p < 15 ? ' ' : p < 85 ? static_cast<char>('a' + p % 26) : p < 97 ? odd[static_cast<size_t>(p) % odd.size()] : static_cast<char>(any_byte(rng)));
            }
            const std::string padded = text + std::string(32, 'x');
            const std::string_view step(padded.data(), text.size());
            cli::LeadWords lead;
            cli::read_lead_words(step, lead);
            cli::TokenReader reader(step);
            size_t k = 0;
            while (k < cli::kLeadWordsMax && reader.next() == cli::TokenType::Word) {
                ASSERT_LT(k, lead.count) << "'" << text << "'";
                ASSERT_EQ(lead.words[k].data(), reader.text().data()) << "'" << text << "' word " << k;
                ASSERT_EQ(lead.words[k], reader.text()) << "'" << text << "' word " << k;
                ++k;
            }
            ASSERT_EQ(lead.count, k) << "'" << text << "'";
            const bool whole = (k == cli::kLeadWordsMax ? reader.next() : reader.type()) == cli::TokenType::Eol;
            ASSERT_EQ(lead.whole, whole) << "'" << text << "'";
        }
    }
}

// A step the first step's probe refuses fails when matched token by token, in full matching
// and in online help (where a pattern word longer than the command word is read on, and the
// next pair of words compared).
TEST(StepWords, ProbeRefusesOnlyStepsThatFail)
{
    if (!cli::kShortcuts)
        GTEST_SKIP() << "a build without shortcuts refuses nothing early";
    for (const uint32_t seed : test_seeds::seeds(2215)) {
        SCOPED_TRACE(test_seeds::replay(seed));
        std::mt19937 rng(seed);
        int refused = 0;
        for (int round = 0; round < 20000; ++round) {
            const std::string pattern = random_step(rng, round % 2 == 0);
            const std::string command = random_step(rng, false);
            cli::LeadWords lead;
            cli::read_lead_words(command, lead);
            cli::WordProbe probe;
            cli::build_probe(lead, probe);
            char field[ROLE_RULE_STR_SIZE] = {};
            if (probe.len == 0 || pattern.size() >= sizeof field)
                continue;
            std::memcpy(field, pattern.data(), pattern.size());
            for (int type : {CLI_MATCH_TYPE_FULL, CLI_MATCH_TYPE_HELP}) {
                if (!cli::probe_refuses_words(field, probe, type == CLI_MATCH_TYPE_HELP))
                    continue;
                ++refused;
                ASSERT_EQ(match_cmd_elem(field, command.c_str(), type), CLI_MATCH_NONE)
                    << "pattern '" << pattern << "' command '" << command << "' match type " << type;
            }
        }
        EXPECT_GT(refused, 10000);
    }
}

// A probe built from lead words as they stand in the step is the probe built from the same
// words held apart: text, length, completeness and both masks.
TEST(StepWords, ProbeOfWordsInPlaceIsTheProbeOfTheSameWordsApart)
{
    for (const uint32_t seed : test_seeds::seeds(2216)) {
        SCOPED_TRACE(test_seeds::replay(seed));
        std::mt19937 rng(seed);
        for (int round = 0; round < 20000; ++round) {
            std::string step = random_step(rng, round % 4 == 0);
            for (int more = round % 3; more > 0; --more) {
                step.push_back(' ');
                step.append(random_step(rng, false));
            }
            cli::LeadWords in_place;
            cli::read_lead_words(step, in_place);
            std::vector<std::string> copies(in_place.words.begin(), in_place.words.begin() + in_place.count);
            cli::LeadWords apart = in_place;
            for (size_t k = 0; k < copies.size(); ++k)
                apart.words[k] = copies[k];
            cli::WordProbe a;
            cli::WordProbe b;
            cli::build_probe(in_place, a);
            cli::build_probe(apart, b);
            ASSERT_EQ(std::string(a.text, sizeof a.text), std::string(b.text, sizeof b.text)) << "'" << step << "'";
            ASSERT_EQ(a.len, b.len) << "'" << step << "'";
            ASSERT_EQ(a.complete, b.complete) << "'" << step << "'";
            ASSERT_EQ(a.blank_mask, b.blank_mask) << "'" << step << "'";
            ASSERT_EQ(a.start_mask, b.start_mask) << "'" << step << "'";
        }
    }
}

TEST(StepWords, StepWithMoreThanTheKeptWordsIsNotWhole)
{
    std::string command;
    for (size_t k = 0; k <= cli::kLeadWordsMax; ++k)
        command += k == 0 ? "w" : " w";
    cli::LeadWords lead;
    cli::read_lead_words(command, lead);
    EXPECT_EQ(lead.count, cli::kLeadWordsMax);
    EXPECT_FALSE(lead.whole);
    command.resize(command.size() - 2);
    cli::read_lead_words(command, lead);
    EXPECT_EQ(lead.count, cli::kLeadWordsMax);
    EXPECT_TRUE(lead.whole);
    cli::read_lead_words("show *", lead);
    EXPECT_FALSE(lead.whole);
}
