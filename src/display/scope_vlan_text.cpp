// Runs of set VLANs in a VLAN mask. The mask is read as 128 big-endian 32-bit words, so
// VLAN v is bit 31 - (v % 32) of word v / 32 on every host.
#include "display/scope_vlan_text.hpp"

#include <bit>
#include <cstdio>

#include "common/util.hpp"

namespace cli {

namespace {

constexpr uint32_t kVlanCount = 4096;
constexpr uint32_t kWords = kVlanCount / 32;

class VlanWords {
public:
    explicit VlanWords(const uint8_t (&mask)[512]) noexcept
    {
        for (uint32_t k = 0; k < kWords; ++k)
            words_[k] = load_be32(mask + 4 * k);
    }

    // The first VLAN at or above from whose bit equals `set`, or kVlanCount when none.
    uint32_t find(uint32_t from, bool set) const noexcept
    {
        for (uint32_t k = from / 32; k < kWords; ++k) {
            uint32_t word = set ? words_[k] : ~words_[k];
            if (k == from / 32)
                word &= 0xFFFFFFFFu >> (from % 32);  // drop the VLANs below `from`
            if (word != 0)
                return k * 32 + static_cast<uint32_t>(std::countl_zero(word));
        }
        return kVlanCount;
    }

private:
    uint32_t words_[kWords];
};

}  // namespace

size_t vlan_mask_text(const uint8_t (&mask)[512], char *buf, size_t size) noexcept
{
    if (buf == nullptr || size == 0)
        return 0;
    buf[0] = '\0';
    const VlanWords words(mask);
    size_t len = 0;
    for (uint32_t first = words.find(0, true); first < kVlanCount;) {
        const uint32_t end = words.find(first, false);  // first VLAN after the run
        const uint32_t last = end - 1;
        const char *sep = len == 0 ? "" : ",";
        const int n = first == last ? std::snprintf(buf + len, size - len, "%s%u", sep, first)
                                    : std::snprintf(buf + len, size - len, "%s%u-%u", sep, first, last);
        if (n < 0 || static_cast<size_t>(n) >= size - len) {
            // Cut: keep what fits, terminated.
            len = size - 1;
            buf[len] = '\0';
            break;
        }
        len += static_cast<size_t>(n);
        if (end >= kVlanCount)
            break;
        first = words.find(end, true);
    }
    return len;
}

}  // namespace cli
