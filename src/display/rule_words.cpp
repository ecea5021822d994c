// The words of a rule's permission, type, entity and access scope, and the dotted form of
// an SNMP object identifier.
#include <cstdio>
#include <cstring>

#include "display/rule_words.hpp"

namespace cli {

namespace {

// Maps the numbers of a rule to words by searching small constant tables, and renders binary SNMP
// object identifiers as dotted text. The word functions return pointers to string constants, so
// nothing has to be freed; the functions with an out buffer copy those same words and return 0 for
// a null buffer. The listings and the one-line rule text share both, which keeps their wording the
// same.
struct Word {
    uint32_t value;
    const char *word;
};

constexpr Word kPermWords[] = {{1, "permit"}, {2, "deny"}};
constexpr Word kTypeWords[] = {{1, "read"}, {2, "read-write"}, {3, "command"}};
// Entities 4, 5 and 11 to 15 have no entity word: their rules say what they cover otherwise.
constexpr Word kEntityWords[] = {{1, "unknown"}, {2, "feature"}, {3, "feature-group"}, {4, ""},  {5, ""},
                                 {11, ""},       {12, ""},       {13, ""},              {14, ""}, {15, ""},
                                 {21, "oid"}};
// These numbers have empty words in kEntityWords, so a scope's name comes only from this table. A
// number without a row here reads "invalid", not "unknown".
constexpr Word kScopeWords[] = {{11, "show"}, {12, "config"}, {13, "clear"}, {14, "debug"}, {15, "exec"}};

// A row with an empty word is still a match: entity 4 gives "", while entity 6 has no row and
// gives the fallback.
template <size_t N>
constexpr const char *lookup(const Word (&table)[N], uint32_t value, const char *otherwise) noexcept
{
    for (const Word &w : table)
        if (w.value == value)
            return w.word;
    return otherwise;
}

// out must hold size bytes. snprintf returns the length of the whole word, even when it had to cut
// it.
int write_word(char *out, const char *word, size_t size) noexcept
{
    if (out == nullptr)
        return 0;
    return std::snprintf(out, size, "%s", word);
}

}  // namespace

const char *rule_perm_word(uint32_t perm) noexcept { return lookup(kPermWords, perm, "unknown"); }
const char *rule_type_word(uint32_t type) noexcept { return lookup(kTypeWords, type, "unknown"); }
const char *rule_entity_word(uint32_t entity) noexcept { return lookup(kEntityWords, entity, "unknown"); }
const char *rule_access_scope_word(uint32_t entity) noexcept { return lookup(kScopeWords, entity, "invalid"); }

int role_get_rule_perm_str(uint32_t perm, char *out) noexcept
{
    return write_word(out, rule_perm_word(perm), ROLE_RULE_WORD_SIZE);
}
int role_get_rule_type_str(uint32_t type, char *out) noexcept
{
    return write_word(out, rule_type_word(type), ROLE_RULE_WORD_SIZE);
}
int role_get_rule_entity_str(uint32_t entity, char *out) noexcept
{
    return write_word(out, rule_entity_word(entity), ROLE_RULE_WORD_SIZE);
}

int role_oid_snprintf(char *out, const char *oid, size_t size) noexcept
{
    if (out == nullptr || size == 0)
        return 0;
    out[0] = '\0';
    if (oid == nullptr)
        return 0;
    // The count byte is the rule's own data: never take more sub-identifiers than the
    // 128 bytes after it can hold.
    uint32_t n = static_cast<uint8_t>(oid[0]);
    if (n > ROLE_OID_MAX_SUBIDS)
        n = ROLE_OID_MAX_SUBIDS;
    // pos is the index of the terminator and stays below size, so size - pos is at least 1
    // throughout the loop.
    size_t pos = 0;
    for (uint32_t k = 0; k < n; ++k) {
        // Skips the count byte: sub-identifiers start at offsets 1, 5, 9 and so on.
        const char *sub = oid + 1 + 4 * size_t{k};
        const size_t left = size - pos;
        if (k != 0) {
            // The last byte is kept for the terminator. With size 4, the identifier 1.3.6 stops
            // here at the third number and gives "1.3", length 3.
            if (left <= 1)
                break;
            out[pos++] = '.';
            out[pos] = '\0';
        }
        int len;
        if (sub[0] == '*') {
            len = std::snprintf(out + pos, size - pos, "*");
        } else {
            uint32_t value;
            // These offsets are not aligned for a 32-bit read, so the bytes are copied; that also
            // keeps them in host order.
            std::memcpy(&value, sub, sizeof value);
            len = std::snprintf(out + pos, size - pos, "%u", value);
        }
        // On a conversion error the text gathered so far is kept and terminated below.
        if (len < 0)
            break;
        if (static_cast<size_t>(len) >= size - pos) {  // truncated: the buffer is full
            pos = size - 1;
            break;
        }
        pos += static_cast<size_t>(len);
    }
    out[pos] = '\0';
    return static_cast<int>(pos);
}

}  // namespace cli

// out must hold ROLE_RULE_SCOPE_WORD_MAX bytes; an entity that is no access scope writes
// "invalid".
int role_get_ruk_access_scope_str(uint32_t entity, char *out)
{
    if (out == nullptr)
        return 0;
    return std::snprintf(out, ROLE_RULE_SCOPE_WORD_MAX, "%s", cli::rule_access_scope_word(entity));
}
