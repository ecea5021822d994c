// Small helpers that every area of the library uses: bounded text copies, big-endian words,
// byte cursors for message readers and writers, and walkers over singly linked records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cli {

// ---- texts -----------------------------------------------------------------------------

// The text held in a fixed field that may lack its terminating NUL: never reads past size.
inline std::string_view bounded_view(const char *field, size_t size) noexcept
{
    if (field == nullptr)
        return {};
    const void *nul = std::memchr(field, '\0', size);
    return {field, nul ? static_cast<size_t>(static_cast<const char *>(nul) - field) : size};
}
template <size_t N>
inline std::string_view bounded_view(const char (&field)[N]) noexcept
{
#if defined(__SSE2__)
    // Fields hold short texts: the NUL is mostly in the first 16 bytes, found without a call.
    if constexpr (N >= 16) {
        const __m128i zero = _mm_setzero_si128();
        size_t off = 0;
        for (; off + 16 <= N; off += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(field + off));
            if (const auto nul = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, zero))); nul != 0)
                return {field, off + static_cast<size_t>(__builtin_ctz(nul))};
        }
        return {field, off + bounded_view(field + off, N - off).size()};
    }
#endif
    return bounded_view(field, N);
}

// A NUL-terminated text that may be null (read as empty).
inline std::string_view text_view(const char *s) noexcept
{
    return s ? std::string_view(s) : std::string_view();
}

// Copies at most size - 1 characters of src into dst and terminates it. Returns the number
// of characters copied. A zero size writes nothing.
inline size_t copy_bounded(char *dst, size_t size, std::string_view src) noexcept
{
    if (dst == nullptr || size == 0)
        return 0;
    size_t n = src.size() < size - 1 ? src.size() : size - 1;
    if (n != 0)
        std::memmove(dst, src.data(), n);
    dst[n] = '\0';
    return n;
}
template <size_t N>
inline size_t copy_bounded(char (&dst)[N], std::string_view src) noexcept
{
    return copy_bounded(dst, N, src);
}

// As copy_bounded, keeping at most max_chars characters, and zeroing the rest of the field.
inline size_t copy_field(char *dst, size_t size, std::string_view src, size_t max_chars) noexcept
{
    if (dst == nullptr || size == 0)
        return 0;
    std::memset(dst, 0, size);
    if (max_chars > size - 1)
        max_chars = size - 1;
    if (src.size() > max_chars)
        src = src.substr(0, max_chars);
    return copy_bounded(dst, size, src);
}

// ---- 32-bit words ----------------------------------------------------------------------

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

// Bounds-checked reads and writes of a word at an offset of a buffer of len bytes.
inline bool read_be32_at(const uint8_t *buf, size_t len, size_t off, uint32_t &out) noexcept
{
    if (buf == nullptr || off > len || len - off < 4)
        return false;
    out = load_be32(buf + off);
    return true;
}
inline bool write_be32_at(uint8_t *buf, size_t len, size_t off, uint32_t v) noexcept
{
    if (buf == nullptr || off > len || len - off < 4)
        return false;
    store_be32(buf + off, v);
    return true;
}

// ---- byte cursors ----------------------------------------------------------------------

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
    bool be32(uint32_t &out) noexcept
    {
        const uint8_t *p;
        if (!take(4, p))
            return false;
        out = load_be32(p);
        return true;
    }
    bool host32(uint32_t &out) noexcept
    {
        const uint8_t *p;
        if (!take(4, p))
            return false;
        out = load_host32(p);
        return true;
    }
    // Reads a fixed text field of size bytes into dst (dst_size bytes), cut and terminated.
    bool text(char *dst, size_t dst_size, size_t size) noexcept
    {
        const uint8_t *p;
        if (!take(size, p))
            return false;
        copy_bounded(dst, dst_size, bounded_view(reinterpret_cast<const char *>(p), size));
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
    bool ok() const noexcept { return ok_; }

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
    bool host32(uint32_t v) noexcept
    {
        uint8_t *p = reserve(4);
        if (p)
            store_host32(p, v);
        return p != nullptr;
    }
    bool bytes(const void *src, size_t n) noexcept
    {
        uint8_t *p = reserve(n);
        if (p && n)
            std::memcpy(p, src, n);
        return p != nullptr;
    }
    bool zeros(size_t n) noexcept
    {
        uint8_t *p = reserve(n);
        if (p && n)
            std::memset(p, 0, n);
        return p != nullptr;
    }
    // Writes a fixed text field of size bytes: the text cut at size - 1, zero padded.
    bool text(std::string_view s, size_t size) noexcept
    {
        uint8_t *p = reserve(size);
        if (p)
            copy_field(reinterpret_cast<char *>(p), size, s, size - 1);
        return p != nullptr;
    }

private:
    uint8_t *begin_;
    uint8_t *pos_;
    uint8_t *end_;
    bool ok_ = true;
};

// ---- singly linked records ---------------------------------------------------------------

// Iterates records linked through their `next` member: for (auto *r : nodes(list.head)).
// The successor is read before the body runs, so the body may free the current record.
template <typename Node>
class NodeRange {
public:
    explicit NodeRange(Node *head) noexcept : head_(head) {}
    class iterator {
    public:
        explicit iterator(Node *n) noexcept : cur_(n), next_(n ? n->next : nullptr) {}
        Node *operator*() const noexcept { return cur_; }
        iterator &operator++() noexcept
        {
            cur_ = next_;
            next_ = cur_ ? cur_->next : nullptr;
            return *this;
        }
        bool operator!=(const iterator &o) const noexcept { return cur_ != o.cur_; }

    private:
        Node *cur_;
        Node *next_;
    };
    iterator begin() const noexcept { return iterator(head_); }
    iterator end() const noexcept { return iterator(nullptr); }

private:
    Node *head_;
};
template <typename Node>
inline NodeRange<Node> nodes(Node *head) noexcept
{
    return NodeRange<Node>(head);
}

// Number of records reachable from head.
template <typename Node>
inline uint32_t count_nodes(const Node *head) noexcept
{
    uint32_t n = 0;
    for (; head != nullptr; head = head->next)
        ++n;
    return n;
}

// The first record from head on for which pred(record) holds, or null. A const head gives a
// const record.
template <typename Node, typename Pred>
inline Node *find_node(Node *head, Pred pred) noexcept
{
    for (; head != nullptr; head = head->next)
        if (pred(*head))
            return head;
    return nullptr;
}

// Unlinks the first record for which pred(record) holds and returns it, or null when there
// is none. The record keeps its own next; counts are the caller's.
template <typename Node, typename Pred>
inline Node *unlink_first(Node *&head, Pred pred) noexcept
{
    for (Node **link = &head; *link != nullptr; link = &(*link)->next) {
        Node *found = *link;
        if (pred(*found)) {
            *link = found->next;
            return found;
        }
    }
    return nullptr;
}

// Predicates for the walks below: the record's `id` is id; the record's fixed `name` field,
// read bounded, is exactly name.
inline auto id_is(uint32_t id) noexcept
{
    return [id](const auto &record) { return record.id == id; };
}
inline auto name_is(std::string_view name) noexcept
{
    return [name](const auto &record) { return bounded_view(record.name) == name; };
}

// Stores the first record for which pred(record) holds in *out; out (which may be null) is
// left as it was when there is none.
template <typename Node, typename Pred>
inline void find_node_into(Node *head, Node **out, Pred pred) noexcept
{
    Node *found = find_node(head, pred);
    if (found != nullptr && out != nullptr)
        *out = found;
}

// Unlinks the first record for which pred(record) holds, releases it with free_fn and lowers
// count, never below 0. False when there is none.
template <typename Node, typename Count, typename Pred, typename Free>
inline bool remove_first(Node *&head, Count &count, Pred pred, Free free_fn) noexcept
{
    Node *found = unlink_first(head, pred);
    if (found == nullptr)
        return false;
    free_fn(found);
    if (count != 0)
        --count;
    return true;
}

// Links node into the list that precedes(a, b) keeps in order: the walk moves on from the
// head while node does not precede the following record, so node goes after the records
// equal to it, and before the head only when it precedes the head. Counts are the caller's.
template <typename Node, typename Precedes>
inline void insert_ordered(Node *&head, Node *node, Precedes precedes) noexcept
{
    if (head == nullptr) {
        node->next = nullptr;
        head = node;
        return;
    }
    Node *at = head;
    while (at->next != nullptr && !precedes(*node, *at->next))
        at = at->next;
    if (at == head && precedes(*node, *head)) {
        node->next = head;
        head = node;
    } else {
        node->next = at->next;
        at->next = node;
    }
}

// Frees every record reachable from head with free_fn and returns null for the head.
template <typename Node, typename Free>
inline Node *free_nodes(Node *head, Free free_fn) noexcept
{
    while (head != nullptr) {
        Node *next = head->next;
        free_fn(head);
        head = next;
    }
    return nullptr;
}

// Marks an internal function that the project's own tests reach; never in a public header.
// The tests link the static testing library, where every internal function is reachable;
// the shared library exports only the public headers' names, so the mark adds nothing.
#define CLI_INTERNAL_EXPORT

}  // namespace cli
