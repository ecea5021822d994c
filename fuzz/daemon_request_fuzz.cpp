// Fuzzes the role daemon's request reader the way a connection feeds it: the input is the
// byte stream a client sends, read in chunks whose sizes come from the first byte. Frames
// are taken off the front one by one, as the daemon does; the reader must never read
// outside what it is given, and its verdict on a stream must not depend on how the bytes
// were split: the same stream read whole must give the same frames and the same end.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "request_reader.hpp"
#include "fuzz_check.hpp"

using namespace cli::roled;
using fuzzcheck::check;

namespace {

struct Verdict {
    std::vector<std::string> frames;  // kind, status and name of each frame taken
    std::string end;                  // how the stream ended
};

std::string describe(const ReadResult &r)
{
    return std::to_string(static_cast<int>(r.state)) + "/" + std::to_string(static_cast<int>(r.status)) + "/" +
           std::to_string(static_cast<int>(r.request.kind)) + "/" + std::string(r.request.user);
}

// Feeds stream into a connection buffer of the daemon's size, chunk bytes at a time.
Verdict run(const uint8_t *stream, size_t size, size_t chunk)
{
    Verdict v;
    uint8_t buffer[kMaxRequestFrame];
    size_t held = 0, fed = 0;
    for (;;) {
        const size_t room = sizeof buffer - held;
        const size_t n = std::min({chunk, room, size - fed});
        std::memcpy(buffer + held, stream + fed, n);
        held += n;
        fed += n;
        for (;;) {
            // A copy of exactly the held bytes: the sanitizer sees any read past them.
            std::vector<uint8_t> exact(buffer, buffer + held);
            const ReadResult r = read_request(exact.data(), exact.size());
            if (r.state == ReadState::kNeedMore)
                break;
            if (r.state == ReadState::kFatal) {
                v.end = "fatal " + describe(r);
                return v;
            }
            check(r.consumed >= kHeaderBytes && r.consumed <= held, "frame size", r.consumed, held);
            if (r.state == ReadState::kComplete && r.request.kind == Kind::kUserRoles) {
                check(valid_name(r.request.user.data(), r.request.user.size()), "a name that is not valid");
                uint8_t again[kMaxRequestFrame];
                check(write_request(r.request.kind, r.request.user, again) == r.consumed &&
                          std::memcmp(again, exact.data(), r.consumed) == 0,
                      "a frame that does not write back the same");
            }
            v.frames.push_back(describe(r));
            std::memmove(buffer, buffer + r.consumed, held - r.consumed);
            held -= r.consumed;
        }
        check(held < sizeof buffer, "a full buffer still needing more", held);
        if (fed == size) {
            v.end = "more " + std::to_string(held);
            return v;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t chunk = 1 + data[0] % 16;
    const Verdict split = run(data + 1, size - 1, chunk);
    const Verdict whole = run(data + 1, size - 1, kMaxRequestFrame);
    check(split.frames == whole.frames, "frames differ with the split", split.frames.size(), whole.frames.size());
    check(split.end == whole.end, "the end differs with the split");
    return 0;
}
