// Parts of a string_view that cannot throw: where std::string_view::substr throws
// std::out_of_range for a position past the end, these give the empty view at the end. No
// exception may leave the library, and inside noexcept code one would end the process.
#pragma once

#include <cstddef>
#include <string_view>

namespace cli {

// The characters of s from pos on (none when pos lies past the end).
inline constexpr std::string_view view_from(std::string_view s, size_t pos) noexcept
{
    return pos < s.size() ? std::string_view(s.data() + pos, s.size() - pos) : std::string_view(s.data() + s.size(), 0);
}

// At most n characters of s from pos on.
inline constexpr std::string_view view_part(std::string_view s, size_t pos, size_t n) noexcept
{
    const std::string_view tail = view_from(s, pos);
    return {tail.data(), n < tail.size() ? n : tail.size()};
}

}  // namespace cli
