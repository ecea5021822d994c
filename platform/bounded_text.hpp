// Text in a fixed array, and cuts of a string_view, for the platform code that must neither
// allocate through operator new nor throw: what does not fit is cut, never written past the
// end, and the text says that it was cut.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace cli {

// The first n characters of s (all of s when it is shorter). Unlike substr, never throws.
constexpr std::string_view head(std::string_view s, size_t n) noexcept
{
    return std::string_view(s.data(), std::min(n, s.size()));
}

// What follows the first n characters of s (nothing when s is not longer). Never throws.
constexpr std::string_view tail_from(std::string_view s, size_t n) noexcept
{
    return n >= s.size() ? std::string_view() : std::string_view(s.data() + n, s.size() - n);
}

// At most N bytes of text, always NUL-terminated.
template <size_t N>
class BoundedText {
public:
    static constexpr size_t kCapacity = N;

    BoundedText() noexcept = default;
    BoundedText(std::initializer_list<std::string_view> parts) noexcept { assign(parts); }

    void clear() noexcept
    {
        size_ = 0;
        cut_ = false;
        text_[0] = '\0';
    }
    void assign(std::string_view s) noexcept
    {
        clear();
        append(s);
    }
    void assign(std::initializer_list<std::string_view> parts) noexcept
    {
        clear();
        for (std::string_view p : parts)
            append(p);
    }
    // Appends what fits of s; false when some of it did not.
    bool append(std::string_view s) noexcept
    {
        const size_t n = std::min(s.size(), N - size_);
        if (n != 0)
            std::memcpy(text_ + size_, s.data(), n);
        size_ += n;
        text_[size_] = '\0';
        if (n < s.size())
            cut_ = true;
        return n == s.size();
    }
    bool append_decimal(uint64_t v) noexcept
    {
        char digits[20];  // the most a uint64_t takes
        const auto r = std::to_chars(digits, digits + sizeof digits, v);
        const size_t n = std::min(static_cast<size_t>(r.ptr - digits), sizeof digits);
        return append(std::string_view(digits, n));
    }

    std::string_view view() const noexcept { return std::string_view(text_, size_); }
    const char *c_str() const noexcept { return text_; }
    size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    // Whether something appended did not fit.
    bool cut() const noexcept { return cut_; }

private:
    char text_[N + 1] = {};
    size_t size_ = 0;
    bool cut_ = false;
};

}  // namespace cli
