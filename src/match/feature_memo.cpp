// The feature memo: open addressing over a power-of-two table, emptied by one word.
#include "match/feature_memo.hpp"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "match/eval_scope.hpp"
#include "match/shortcuts.hpp"
#include "match/token.hpp"

namespace cli {

namespace {

constexpr size_t kMemoSlots = 64;

struct MemoSlot {
    MemoKind kind;
    uint8_t len;
    bool matched_patterns;
    int status;
    char name[ROLE_RULE_STR_SIZE - 1];
};

struct Memo {
    uint64_t used = 0;  // bit i: slot i holds a status
    MemoSlot slots[kMemoSlots];
};

Memo g_memo;

// Names of features and groups differ mostly in length and in their first and last letters.
size_t memo_hash(MemoKind kind, std::string_view name) noexcept
{
    if (name.empty())
        return static_cast<size_t>(kind);
    const auto first = static_cast<uint32_t>(static_cast<unsigned char>(name.front()));
    const auto last = static_cast<uint32_t>(static_cast<unsigned char>(name.back()));
    // Shifts and xors only: the low bits of the length and both letters, the kind above them.
    const auto len = static_cast<uint32_t>(name.size());
    const uint32_t h = first ^ (last << 1) ^ (len << 2) ^ (static_cast<uint32_t>(kind) << 5);
    return (h ^ (h >> 6)) & (kMemoSlots - 1);
}

// The slot that remembers the name, or null. same(slot) compares the slot's name with it.
template <typename Same>
const MemoSlot *memo_slot(MemoKind kind, std::string_view name, Same same) noexcept
{
    if (!kShortcuts || g_memo.used == 0 || !eval_scope_applies())
        return nullptr;
    for (size_t n = 0, i = memo_hash(kind, name); n < kMemoSlots; ++n, i = (i + 1) & (kMemoSlots - 1)) {
        if ((g_memo.used & (uint64_t{1} << i)) == 0)
            return nullptr;
        const MemoSlot &slot = g_memo.slots[i];
        if (slot.kind == kind && slot.len == name.size() && same(slot))
            return &slot;
    }
    return nullptr;
}

std::optional<int> memo_hit(const MemoSlot *slot) noexcept
{
    if (slot == nullptr)
        return std::nullopt;
    if (slot->matched_patterns)
        note_pattern_matched(true);
    return slot->status;
}

}  // namespace

std::optional<int> memo_find_field(MemoKind kind, const char (&field)[ROLE_RULE_STR_SIZE], std::string_view name) noexcept
{
    return memo_hit(memo_slot(kind, name, [&field, name](const MemoSlot &slot) noexcept {
#if defined(__SSE2__)
        // Names are mostly shorter than 16 characters: one compare of 16 bytes of both (the
        // field and the slot hold that many), of which the name's own decide.
        if (name.size() <= 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(field));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(slot.name));
            const auto equal = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
            const uint32_t wanted = (uint32_t{1} << name.size()) - 1;
            return (equal & wanted) == wanted;
        }
#endif
        return begins_with(std::string_view(slot.name, name.size()), name);
    }));
}

namespace {

// The free slot for the name, or null: without a scope, without room, or for a name the
// slot cannot hold.
[[gnu::always_inline]] inline MemoSlot *free_slot(MemoKind kind, std::string_view name) noexcept
{
    if (!kShortcuts || !eval_scope_applies() || name.size() > sizeof(MemoSlot::name))
        return nullptr;
    for (size_t n = 0, i = memo_hash(kind, name); n < kMemoSlots; ++n, i = (i + 1) & (kMemoSlots - 1)) {
        if ((g_memo.used & (uint64_t{1} << i)) != 0)
            continue;
        g_memo.used |= uint64_t{1} << i;
        return &g_memo.slots[i];
    }
    return nullptr;
}

void fill_slot(MemoSlot &slot, MemoKind kind, size_t len, int status, bool matched_patterns) noexcept
{
    slot.kind = kind;
    slot.len = static_cast<uint8_t>(len);
    slot.matched_patterns = matched_patterns;
    slot.status = status;
}

}  // namespace

void memo_store(MemoKind kind, std::string_view name, int status, bool matched_patterns) noexcept
{
    if (MemoSlot *slot = free_slot(kind, name)) {
        fill_slot(*slot, kind, name.size(), status, matched_patterns);
        std::memcpy(slot->name, name.data(), name.size());
    }
}

void memo_store_field(MemoKind kind, const char (&field)[ROLE_RULE_STR_SIZE], std::string_view name, int status,
                      bool matched_patterns) noexcept
{
    MemoSlot *slot = free_slot(kind, name);
    if (slot == nullptr)
        return;
    fill_slot(*slot, kind, name.size(), status, matched_patterns);
    // A short name is copied as the field's first 16 bytes in one move (a slot's bytes past
    // its length are never compared).
    static_assert(sizeof field >= 16 && sizeof(MemoSlot::name) >= 16);
    if (name.size() <= 16)
        std::memcpy(slot->name, field, 16);
    else
        std::memcpy(slot->name, field, name.size());
}

void memo_forget() noexcept
{
    g_memo.used = 0;
}

}  // namespace cli
