// Order of sequences of numbers, element by element. The C++20 operator< of a std::vector
// of unsigned integers wider than a byte is wrong in g++ 12's library on big-endian
// machines (it compares through memcmp and gets the result wrong: {1, 1} < {1, 2} is
// false on s390x), so ordered containers keyed by such vectors compare with this instead.
#pragma once

#include <algorithm>
#include <vector>

namespace policy {

struct SequenceLess {
    template <class T>
    bool operator()(const std::vector<T> &a, const std::vector<T> &b) const
    {
        // A comparison function of our own takes the element-wise path of the algorithm.
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](const T &x, const T &y) { return x < y; });
    }
};

} // namespace policy
