// Bytes of messages: big-endian and host-order words, and a byte cursor and a byte writer
// that check every read and write against the buffer's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace cli {

inline uint32_t load_be32(const uint8_t *p) noexcept
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
inline void store_be32(uint8_t *p, uint32_t v) noexcept
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}
inline uint32_t load_host32(const uint8_t *p) noexcept
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store_host32(uint8_t *p, uint32_t v) noexcept { std::memcpy(p, &v, sizeof v); }

// A reader over [data, data + length): every read checks what is left before it happens,
// and a failed read leaves the cursor where it was.
class ByteCursor {
public:
    ByteCursor(const void *data, size_t length) noexcept
        : begin_(static_cast<const uint8_t *>(data)), pos_(begin_), end_(begin_ ? begin_ + length : begin_)
    {
    }
    size_t left() const noexcept { return static_cast<size_t>(end_ - pos_); }
    size_t offset() const noexcept { return static_cast<size_t>(pos_ - begin_); }
    bool has(size_t n) const noexcept { return left() >= n; }
    const uint8_t *here() const noexcept { return pos_; }

    bool skip(size_t n) noexcept
    {
        if (!has(n))
            return false;
        pos_ += n;
        return true;
    }
    // Points out at the next n bytes and moves past them.
    bool take(size_t n, const uint8_t *&out) noexcept
    {
        if (!has(n))
            return false;
        out = pos_;
        pos_ += n;
        return true;
    }
    bool copy(void *dst, size_t n) noexcept
    {
        const uint8_t *p;
        if (!take(n, p))
            return false;
        if (n != 0)
            std::memcpy(dst, p, n);
        return true;
    }

private:
    const uint8_t *begin_;
    const uint8_t *pos_;
    const uint8_t *end_;
};

// A writer into [data, data + capacity) with the same discipline: a write that does not fit
// writes nothing and marks the writer failed.
class ByteWriter {
public:
    ByteWriter(void *data, size_t capacity) noexcept
        : begin_(static_cast<uint8_t *>(data)), pos_(begin_), end_(begin_ ? begin_ + capacity : begin_)
    {
    }
    size_t offset() const noexcept { return static_cast<size_t>(pos_ - begin_); }
    size_t left() const noexcept { return static_cast<size_t>(end_ - pos_); }

    uint8_t *reserve(size_t n) noexcept
    {
        if (!ok_ || left() < n) {
            ok_ = false;
            return nullptr;
        }
        uint8_t *p = pos_;
        pos_ += n;
        return p;
    }
    bool be32(uint32_t v) noexcept
    {
        uint8_t *p = reserve(4);
        if (p)
            store_be32(p, v);
        return p != nullptr;
    }
    bool bytes(const void *src, size_t n) noexcept
    {
        uint8_t *p = reserve(n);
        if (p && n)
            std::memcpy(p, src, n);
        return p != nullptr;
    }

private:
    uint8_t *begin_;
    uint8_t *pos_;
    uint8_t *end_;
    bool ok_ = true;
};

}  // namespace cli
