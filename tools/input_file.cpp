/*
 * Reads one regular file into memory under a size limit. The path is opened first and then
 * examined through the descriptor, so the checks and the reads concern the same file even if the
 * path is replaced meanwhile. The size from fstat refuses a large file early and sets the first
 * buffer; the read loop applies the limit again to what arrives.
 */
#include "input_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace policy {
namespace {

// What a file that is not a regular one is, for the message.
const char *kind_of(mode_t mode) noexcept
{
    if (S_ISDIR(mode))
        return "is a directory";
    if (S_ISFIFO(mode))
        return "is a FIFO, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "is a device, not a regular file";
    if (S_ISSOCK(mode))
        return "is a socket, not a regular file";
    return "is not a regular file";
}

// Closes the descriptor at the end of the scope.
struct ClosedAtEnd {
    int fd;
    ~ClosedAtEnd() { ::close(fd); }
};

} // namespace

std::optional<std::string> read_input_file(const std::string &path, std::string &error, size_t max)
{
    // Without blocking: opening a FIFO must not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot read the file: ") + std::strerror(errno);
        return std::nullopt;
    }
    // From here on every return closes the descriptor; the errno text is built before that, so
    // close cannot disturb it.
    const ClosedAtEnd closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        error = std::string("cannot read the file: ") + std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        error = kind_of(st.st_mode);
        return std::nullopt;
    }
    const std::string too_large = "is larger than " + std::to_string(max >> 20) + " MiB";
    if (static_cast<uint64_t>(st.st_size) > max) {
        error = too_large;
        return std::nullopt;
    }
    std::string text(static_cast<size_t>(st.st_size) + 1, '\0'); // one more shows growth
    size_t have = 0;
    for (;;) {
        // A 10-byte file gets an 11-byte buffer, so one byte stays free and the next read returns
        // 0. A full buffer means that the file grew: it doubles, up to max + 1 bytes, and filling
        // that last byte shows the file too large.
        if (have == text.size()) {
            if (text.size() > max) {
                error = too_large;
                return std::nullopt;
            }
            text.resize(std::min(max + 1, text.size() * 2));
        }
        const ssize_t n = ::read(fd, text.data() + have, text.size() - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = std::string("cannot read the file: ") + std::strerror(errno);
            return std::nullopt;
        }
        if (n == 0)
            break;
        have += static_cast<size_t>(n);
    }
    text.resize(have);
    return text;
}

} // namespace policy
