// Clearing fixed fields: every byte of the field becomes zero and no byte next to it is
// touched, for the sizes where the store widths and the closing store change.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

#include "common/clear.hpp"

namespace {

constexpr unsigned char kFill = 0xA5;
constexpr size_t kGuard = 64;

// Bytes [kGuard, kGuard + n) are the field; the guards before and after must stay as filled.
void expect_only_field_cleared(const std::vector<unsigned char> &buf, size_t n)
{
    for (size_t i = 0; i < buf.size(); ++i) {
        const bool inside = i >= kGuard && i < kGuard + n;
        ASSERT_EQ(buf[i], inside ? 0 : kFill) << "byte " << i << " of a field of " << n;
    }
}

TEST(ClearBytes, ClearsTheFieldAndNothingNextToIt)
{
    for (size_t n : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 255u, 256u, 257u, 272u, 2068u}) {
        for (size_t shift : {0u, 1u, 7u}) {  // fields at any alignment
            std::vector<unsigned char> buf(2 * kGuard + n + shift, kFill);
            cli::clear_bytes(buf.data() + kGuard + shift, n);
            std::vector<unsigned char> expected(buf.size(), kFill);
            std::memset(expected.data() + kGuard + shift, 0, n);
            EXPECT_EQ(buf, expected) << "size " << n << " shift " << shift;
        }
    }
}

// A record of N bytes between two guards, as a field of a bigger record lies.
template <size_t N>
struct Guarded {
    std::array<unsigned char, kGuard> before;
    std::array<unsigned char, N> field;
    std::array<unsigned char, kGuard> after;
};

template <size_t N>
void check_clear_record()
{
    static_assert(sizeof(Guarded<N>) == 2 * kGuard + N);
    Guarded<N> g;
    std::memset(&g, kFill, sizeof g);
    cli::clear_record(g.field);
    std::vector<unsigned char> buf(sizeof g);
    std::memcpy(buf.data(), &g, sizeof g);
    expect_only_field_cleared(buf, N);
}

TEST(ClearRecord, ClearsEveryByteOfRecordsOfEverySize)
{
    // Below the wide stores, at them, past them with a partial closing store, and the sizes
    // of the command-line record's keyword and element list.
    check_clear_record<1>();
    check_clear_record<16>();
    check_clear_record<31>();
    check_clear_record<32>();
    check_clear_record<33>();
    check_clear_record<100>();
    check_clear_record<128>();
    check_clear_record<2068>();
}

}  // namespace
