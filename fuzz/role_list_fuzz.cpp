// Fuzzes the role-list message reader. The first byte chooses the reader flags; the rest is
// the message. Whatever the reader accepts, it must release cleanly, and what it decoded must
// encode, decode back to the same roles, and encode again to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cli_system.h"
#include "fuzz_check.hpp"

using fuzzcheck::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size - 1 > UINT32_MAX)
        return 0;
    const uint32_t flags = data[0] & (ROLE_MSG_READ_RULES_ASCENDING | ROLE_MSG_READ_ID_RANGE);
    role_list_t first;
    init_role_list(&first);
    // On -1 the roles decoded before the bad record stay in the list: check those too.
    build_role_list_from_msg2(data + 1, static_cast<uint32_t>(size - 1), &first, flags);

    uint8_t *enc1 = nullptr;
    uint32_t len1 = 0;
    check(convert_role_list_to_msg(&first, &enc1, &len1) == 0, "encoding the decoded list");
    check(len1 == get_role_list_msg_size(&first), "encoded size", len1, get_role_list_msg_size(&first));

    role_list_t second;
    init_role_list(&second);
    check(build_role_list_from_msg2(enc1, len1, &second, flags) == 0, "decoding our own message");
    fuzzcheck::same_roles(&first, &second);

    uint8_t *enc2 = nullptr;
    uint32_t len2 = 0;
    check(convert_role_list_to_msg(&second, &enc2, &len2) == 0, "encoding again");
    check(len1 == len2 && std::memcmp(enc1, enc2, len1) == 0, "second encoding", len1, len2);

    std::free(enc1);
    std::free(enc2);
    cleanup_role_list(&first);
    cleanup_role_list(&second);
    return 0;
}
