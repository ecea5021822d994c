// The card type id sets that the slot parse functions classify by. Each list is sorted, so
// that membership is a binary search; the checks below keep the lists sorted and disjoint.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace cli::slot {

// Set S, which slot_parse_func judges by the virtual-chassis top-of-rack answer and which
// the line-card functions answer with 2.
inline constexpr std::array<uint16_t, 55> kCardSetS{
    50,  146, 168, 169, 181, 197, 219, 232, 247, 251, 284, 285, 296, 297, 298, 313, 326, 327, 328,
    330, 343, 354, 359, 361, 362, 363, 364, 365, 367, 368, 369, 370, 389, 390, 391, 400, 403, 404,
    409, 411, 412, 413, 414, 415, 417, 423, 424, 432, 433, 435, 436, 438, 443, 444, 446,
};

// Set L, accepted by all three line-card functions.
inline constexpr std::array<uint16_t, 23> kCardSetL{
    291, 294, 295, 299, 321, 322, 323, 324, 325, 331, 332, 342,
    346, 360, 385, 386, 392, 395, 407, 410, 427, 440, 441,
};

// Set F, accepted by flc_slot_parse_func and sflc_slot_parse_func.
inline constexpr std::array<uint16_t, 9> kCardSetF{288, 293, 309, 358, 387, 388, 393, 405, 442};

// Set G, accepted by sflc_slot_parse_func.
inline constexpr std::array<uint16_t, 4> kCardSetG{287, 344, 429, 430};

// The one card type that slot_parse_func refuses.
inline constexpr uint16_t kCardRefusedBySlotParse = 292;

template <size_t N>
constexpr bool contains(const std::array<uint16_t, N> &set, uint16_t id) noexcept
{
    return std::binary_search(set.begin(), set.end(), id);
}

template <size_t N>
constexpr bool strictly_sorted(const std::array<uint16_t, N> &set) noexcept
{
    return std::adjacent_find(set.begin(), set.end(), [](uint16_t a, uint16_t b) { return a >= b; }) == set.end();
}

template <size_t N, size_t M>
constexpr bool disjoint(const std::array<uint16_t, N> &a, const std::array<uint16_t, M> &b) noexcept
{
    return std::none_of(a.begin(), a.end(), [&](uint16_t id) { return contains(b, id); });
}

static_assert(strictly_sorted(kCardSetS) && strictly_sorted(kCardSetL) && strictly_sorted(kCardSetF) &&
              strictly_sorted(kCardSetG));
static_assert(disjoint(kCardSetS, kCardSetL) && disjoint(kCardSetS, kCardSetF) && disjoint(kCardSetS, kCardSetG) &&
              disjoint(kCardSetL, kCardSetF) && disjoint(kCardSetL, kCardSetG) && disjoint(kCardSetF, kCardSetG));
static_assert(!contains(kCardSetS, kCardRefusedBySlotParse));

}  // namespace cli::slot
