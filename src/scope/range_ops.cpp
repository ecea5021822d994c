// Set operations on two interface range entries: subtraction, intersection, union and the
// subset test. Each walks both entries once, side by side, and writes into one new entry.
#include "common/alloc.hpp"
#include "scope/range_entry.hpp"

namespace {

// Two cursors over the pairs in use of a and b, with local copies A and B of the current
// pairs that an operation may trim or widen.
class Walk {
public:
    Walk(const role_intf_range_entry_t *a, const role_intf_range_entry_t *b) noexcept
        : a_(a), b_(b), na_(cli::pairs_in_use(a)), nb_(cli::pairs_in_use(b))
    {
        if (na_ != 0)
            A = a->pairs[0];
        if (nb_ != 0)
            B = b->pairs[0];
    }
    bool both_left() const noexcept { return i_ < na_ && j_ < nb_; }
    bool a_left() const noexcept { return i_ < na_; }
    bool b_left() const noexcept { return j_ < nb_; }
    uint32_t position() const noexcept { return role_intf_range_compare(&A, &B); }
    void next_a() noexcept { cli::role_intf_range_entry_next(A, a_, i_); }
    void next_b() noexcept { cli::role_intf_range_entry_next(B, b_, j_); }

    role_intf_range_t A{};
    role_intf_range_t B{};

private:
    const role_intf_range_entry_t *a_;
    const role_intf_range_entry_t *b_;
    uint32_t na_;
    uint32_t nb_;
    uint32_t i_ = 0;
    uint32_t j_ = 0;
};

// The result entry of one operation. The room allocated up front covers every pair the
// walks can emit, so appending never has to grow it; should it still fail, the pair is lost.
class Result {
public:
    Result(uint32_t a, uint32_t b) noexcept : entry_(cli::role_intf_range_entry_alloc(a, b)) {}
    ~Result() { cli::mem_free(entry_); }
    Result(const Result &) = delete;
    Result &operator=(const Result &) = delete;

    bool ok() const noexcept { return entry_ != nullptr; }
    void emit(uint32_t first, uint32_t last) noexcept
    {
        (void)cli::role_intf_range_entry_append(&entry_, first, last);
    }
    void emit(const role_intf_range_t &pair) noexcept { emit(pair.first, pair.last); }
    // Puts the result in the place of *target and frees what was there.
    void install(role_intf_range_entry_t **target) noexcept
    {
        cli::mem_free(*target);
        *target = entry_;
        entry_ = nullptr;
    }

private:
    role_intf_range_entry_t *entry_;
};

void walk_subtract(Walk &w, Result &out) noexcept
{
    while (w.both_left()) {
        switch (w.position()) {
        case ROLE_INTF_RANGE_BEFORE:
            out.emit(w.A);
            w.next_a();
            break;
        case ROLE_INTF_RANGE_OVERLAP_START:
            w.A.last = cli::trim_below(w.A.first, w.B.first);
            out.emit(w.A);
            w.next_a();
            break;
        case ROLE_INTF_RANGE_AFTER:
            w.next_b();
            break;
        case ROLE_INTF_RANGE_OVERLAP_END:
            w.A.first = cli::trim_above(w.B.last, w.A.last);
            w.next_b();
            break;
        case ROLE_INTF_RANGE_WITHIN:
            w.next_a();
            break;
        default:  // ROLE_INTF_RANGE_CONTAINS
            out.emit(w.A.first, cli::trim_below(w.A.first, w.B.first));
            w.A.first = cli::trim_above(w.B.last, w.A.last);
            w.next_b();
            break;
        }
    }
    for (; w.a_left(); w.next_a())
        out.emit(w.A);
}

void walk_intersect(Walk &w, Result &out) noexcept
{
    while (w.both_left()) {
        switch (w.position()) {
        case ROLE_INTF_RANGE_BEFORE:
            w.next_a();
            break;
        case ROLE_INTF_RANGE_OVERLAP_START:
            out.emit(w.B.first, w.A.last);
            w.next_a();
            break;
        case ROLE_INTF_RANGE_AFTER:
            w.next_b();
            break;
        case ROLE_INTF_RANGE_OVERLAP_END:
            out.emit(w.A.first, w.B.last);
            w.next_b();
            break;
        case ROLE_INTF_RANGE_WITHIN:
            out.emit(w.A);
            w.next_a();
            break;
        default:  // ROLE_INTF_RANGE_CONTAINS
            out.emit(w.B);
            w.next_b();
            break;
        }
    }
}

void walk_union(Walk &w, Result &out) noexcept
{
    while (w.both_left()) {
        switch (w.position()) {
        case ROLE_INTF_RANGE_BEFORE:
            if (cli::next_index(w.A.last) == w.B.first)
                w.B.first = w.A.first;
            else
                out.emit(w.A);
            w.next_a();
            break;
        case ROLE_INTF_RANGE_OVERLAP_START:
            w.B.first = w.A.first;
            w.next_a();
            break;
        case ROLE_INTF_RANGE_AFTER:
            if (cli::prev_index(w.A.first) == w.B.last)
                w.A.first = w.B.first;
            else
                out.emit(w.B);
            w.next_b();
            break;
        case ROLE_INTF_RANGE_OVERLAP_END:
            w.A.first = w.B.first;
            w.next_b();
            break;
        case ROLE_INTF_RANGE_WITHIN:
            w.next_a();
            break;
        default:  // ROLE_INTF_RANGE_CONTAINS
            w.next_b();
            break;
        }
    }
    for (; w.a_left(); w.next_a())
        out.emit(w.A);
    for (; w.b_left(); w.next_b())
        out.emit(w.B);
}

// Compacts b, walks a against b into one new entry with room for every pair the walk can
// emit, and puts it in the place of *a. -1 when that entry cannot be allocated.
template <typename WalkFn>
int combine(role_intf_range_entry_t **a, role_intf_range_entry_t *b, WalkFn walk) noexcept
{
    role_intf_range_entry_compact(b);
    Result out(cli::pairs_in_use(*a), cli::pairs_in_use(b));
    if (!out.ok())
        return -1;
    Walk w(*a, b);
    walk(w, out);
    out.install(a);
    return 0;
}

}  // namespace

int role_intf_range_entry_subtract(role_intf_range_entry_t **a, role_intf_range_entry_t *b)
{
    if (a == nullptr)
        return -1;
    if (*a == nullptr)
        return 0;  // nothing to take from
    if (b == nullptr)
        return -1;
    return combine(a, b, walk_subtract);
}

int role_intf_range_entry_intersect(role_intf_range_entry_t **a, role_intf_range_entry_t *b)
{
    if (a == nullptr)
        return -1;
    if (*a == nullptr)
        return 0;
    if (b == nullptr)
        return -1;
    // An intersection emits at most count(a) + count(b) - 1 pairs, so it is sized like the
    // other two operations and never grows in the walk.
    return combine(a, b, walk_intersect);
}

int role_intf_range_entry_union(role_intf_range_entry_t **a, role_intf_range_entry_t *b)
{
    if (a == nullptr || b == nullptr)
        return -1;
    if (*a == nullptr) {
        // Nothing to join with: a becomes a copy of the compacted b, of b's capacity (or
        // room for its pairs in use, should b count more than its capacity word says).
        role_intf_range_entry_compact(b);
        role_intf_range_entry_t *copy = cli::clone_intf_entry(*b, cli::copy_capacity(*b));
        if (copy == nullptr)
            return -1;
        *a = copy;
        return 0;
    }
    return combine(a, b, walk_union);
}

int role_is_intf_range_entry_subset(const role_intf_range_entry_t *a, const role_intf_range_entry_t *b)
{
    if (b == nullptr)
        return 0;
    Walk w(a, b);
    while (w.both_left()) {
        switch (w.position()) {
        case ROLE_INTF_RANGE_WITHIN:
            w.next_a();
            break;
        case ROLE_INTF_RANGE_AFTER:
            w.next_b();
            break;
        default:  // a pair of a reaches outside every pair of b
            return 0;
        }
    }
    return w.a_left() ? 0 : 1;
}
