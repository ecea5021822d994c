// Walks over singly linked records (linked through their `next` member): iteration, search,
// unlinking, ordered insertion and release.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/text.hpp"

namespace cli {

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

}  // namespace cli
