// What the daemon answers to one request from one peer: the authorization rule and the
// answer frame. No sockets here.
//
// Who may ask what:
//   - the role list and the feature groups: any local peer. Every session needs both after
//     it has taken its user's identity, and they tell what each role may do, not who holds
//     which role;
//   - a user's role names: root (uid 0) for any user; any other peer only for a name that
//     the password database gives its own uid.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

#include "request_reader.hpp"
#include "served_store.hpp"

namespace cli::roled {

struct Peer {
    uid_t uid = 0;
    gid_t gid = 0;
    pid_t pid = 0;
};

// An answer frame: the header and small payloads in `head`, then `body`, a view into the
// store that `pinned` keeps alive until the answer is written.
struct Answer {
    std::string head;
    std::string_view body;
    std::shared_ptr<const ServedStore> pinned;
    bool close_after = false;  // the connection ends once the answer is written
    size_t size() const noexcept { return head.size() + body.size(); }
};

// May this peer learn that user's role names?
bool may_ask_for_user(const Peer &peer, std::string_view user);

// The answer to a complete request.
Answer answer_request(const Request &request, const Peer &peer, const std::shared_ptr<const ServedStore> &store);

// An answer that carries only a status.
Answer status_answer(Status status, bool close_after);

}  // namespace cli::roled
