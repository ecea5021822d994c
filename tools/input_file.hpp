// Reading a configuration or policy file given on the command line: only a regular file of
// at most kMaxInputBytes is read, so that a directory, a FIFO or a device is a clear error
// instead of an empty input or a read without end.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace policy {

constexpr size_t kMaxInputBytes = 64u << 20;

// The whole content of the file at path; nullopt with the reason in error ("is a
// directory", "is a FIFO, not a regular file", "is larger than 64 MiB", "cannot read the
// file: ...") when it is not a regular file of at most max bytes or cannot be read.
std::optional<std::string> read_input_file(const std::string &path, std::string &error,
                                           size_t max = kMaxInputBytes);

} // namespace policy
