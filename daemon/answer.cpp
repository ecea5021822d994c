// Answers and the authorization rule (see answer.hpp).
#include "answer.hpp"

#include <pwd.h>

#include <cstring>
#include <vector>

#include "log.hpp"

namespace cli::roled {
namespace {

// Builds the answer frame for one request that has already been read. answer_request sends a
// user-roles request through the authorization rule, the user-table check and the lookup, in that
// order; the first that fails ends it with a frame holding only a status. A user's roles are
// copied into the frame's head, while the two store messages stay in the store and are only
// viewed.
std::string header(Status status, size_t payload)
{
    std::string h(kHeaderBytes, '\0');
    put_header(reinterpret_cast<uint8_t *>(h.data()), payload, static_cast<uint16_t>(status));
    return h;
}

// The role names as the answer carries them: a count, then each name with its length.
std::string roles_payload(const ush_role_names_t &roles)
{
    // Two roles "ops" and "dev" give 9 bytes: 2, 3, "ops", 3, "dev". The count and each length
    // take one byte.
    std::string out(1, static_cast<char>(roles.count));
    for (int32_t i = 0; i < roles.count; ++i) {
        const size_t n = strnlen(roles.names[i], USH_ROLE_NAME_SIZE - 1);
        out += static_cast<char>(n);
        out.append(roles.names[i], n);
    }
    return out;
}

Answer user_roles_answer(const Request &request, const Peer &peer, const ServedStore &store)
{
    if (!may_ask_for_user(peer, request.user)) {
        log(Level::kWarning, "refused the roles of user '%s' to uid %u (pid %d): not its own user",
            printable(request.user).c_str(), static_cast<unsigned>(peer.uid), static_cast<int>(peer.pid));
        return status_answer(Status::kRefused, false);
    }
    // Checked after the authorization, so a refused peer gets the same answer whether or not a
    // table exists.
    if (!store.has_user_table())
        return status_answer(Status::kNoUserTable, false);
    ush_role_names_t roles;
    // A user without a line in the table is no failure: the lookup returns 0 and the answer is kOk
    // with a count of 0.
    if (store.user_roles(request.user, roles) != 0)
        return status_answer(Status::kFailed, false);
    Answer a;
    const std::string payload = roles_payload(roles);
    a.head = header(Status::kOk, payload.size()) + payload;
    if (log_enabled(Level::kDebug))
        log(Level::kDebug, "roles of user '%s' to uid %u: %d", printable(request.user).c_str(),
            static_cast<unsigned>(peer.uid), roles.count);
    return a;
}

}  // namespace

bool may_ask_for_user(const Peer &peer, std::string_view user)
{
    if (peer.uid == 0)
        return true;
    // getpwnam_r needs a terminated string, which a view doesn't promise.
    const std::string name(user);
    struct passwd entry;
    struct passwd *found = nullptr;
    std::vector<char> buf(16384);
    // An unknown name returns 0 with found left null, hence both tests. A failed lookup refuses
    // too.
    return ::getpwnam_r(name.c_str(), &entry, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
           found->pw_uid == peer.uid;
}

Answer status_answer(Status status, bool close_after)
{
    Answer a;
    a.head = header(status, 0);
    a.close_after = close_after;
    return a;
}

Answer answer_request(const Request &request, const Peer &peer, const std::shared_ptr<const ServedStore> &store)
{
    if (request.kind == Kind::kUserRoles)
        return user_roles_answer(request, peer, *store);
    Answer a;
    // body points into the store's memory, so without this reference a reload could free it before
    // the answer is written.
    a.pinned = store;
    a.body = request.kind == Kind::kRoleList ? store->role_list() : store->feature_groups();
    a.head = header(Status::kOk, a.body.size());
    return a;
}

}  // namespace cli::roled
