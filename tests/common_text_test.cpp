// Bounded text: the view of a fixed field ends at its first NUL wherever it stands, or at
// the field's end without one; moving short texts inline puts the bytes where memmove would
// put them, for every size where the width of the two moves changes, at any alignment,
// overlapping either way, and writes no byte outside the destination.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/text.hpp"

namespace {

constexpr size_t kGuard = 32;

std::vector<char> numbered(size_t n)
{
    std::vector<char> buf(n);
    for (size_t i = 0; i < n; ++i)
        buf[i] = static_cast<char>('A' + i % 50);
    return buf;
}

// Every position of the first NUL in a field of N bytes (and none), with bytes after it that
// are not NUL.
template <size_t N>
void expect_views_end_at_the_first_nul()
{
    for (size_t nul = 0; nul <= N; ++nul) {
        char field[N];
        for (size_t i = 0; i < N; ++i)
            field[i] = i == nul || (i > nul && i % 3 == 0) ? '\0' : 'x';
        const std::string_view v = cli::bounded_view(field);
        ASSERT_EQ(v.data(), field) << "field of " << N << ", NUL at " << nul;
        ASSERT_EQ(v.size(), nul < N ? nul : N) << "field of " << N << ", NUL at " << nul;
        ASSERT_EQ(cli::bounded_view(field, N).size(), v.size()) << "field of " << N << ", NUL at " << nul;
    }
}

}  // namespace

TEST(BoundedView, EndsAtTheFirstNulOrAtTheFieldsEnd)
{
    expect_views_end_at_the_first_nul<1>();
    expect_views_end_at_the_first_nul<15>();
    expect_views_end_at_the_first_nul<16>();
    expect_views_end_at_the_first_nul<17>();
    expect_views_end_at_the_first_nul<32>();
    expect_views_end_at_the_first_nul<33>();
    expect_views_end_at_the_first_nul<129>();
    EXPECT_TRUE(cli::bounded_view(nullptr, 8).empty());
}

TEST(CopyBytes, MovesAsMemmoveDoes)
{
    for (size_t n = 0; n <= 40; ++n) {
        // from - to: apart (positive and negative) and overlapping by any amount either way.
        for (long offset : {-64L, -17L, -9L, -8L, -5L, -3L, -1L, 1L, 2L, 3L, 7L, 15L, 64L}) {
            for (size_t shift : {0u, 1u, 3u}) {
                const size_t to = kGuard + 64 + shift;
                const size_t from = static_cast<size_t>(static_cast<long>(to) + offset);
                std::vector<char> buf = numbered(to + 64 + n + kGuard);
                std::vector<char> expected = buf;
                std::memmove(expected.data() + to, expected.data() + from, n);
                cli::copy_bytes(buf.data() + to, buf.data() + from, n);
                ASSERT_EQ(buf, expected) << "size " << n << " offset " << offset << " shift " << shift;
            }
        }
    }
}

TEST(CopyBytes, ShortBoundedCopyIsTheBoundedCopy)
{
    const std::string_view text = "interface ethernet1/1 switchport trunk allowed";
    for (size_t size : {1u, 2u, 5u, 9u, 16u, 17u, 18u, 64u}) {
        for (size_t len = 0; len <= text.size(); len += 3) {
            std::vector<char> a(size + kGuard, '#');
            std::vector<char> b = a;
            const size_t na = cli::copy_bounded(a.data(), size, text.substr(0, len));
            const size_t nb = cli::copy_short_bounded(b.data(), size, text.substr(0, len));
            ASSERT_EQ(na, nb) << "size " << size << " length " << len;
            ASSERT_EQ(a, b) << "size " << size << " length " << len;
        }
    }
    char none[1] = {'#'};
    EXPECT_EQ(cli::copy_short_bounded(none, 0, text), 0u);
    EXPECT_EQ(none[0], '#');
}
