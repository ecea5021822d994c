// The store as the daemon serves it: loaded whole through the store reader, which checks the
// store as the client does (manifest, sizes, SHA-256, owners and modes, no links), then
// verified further (both messages decoded by the library's own readers, every line of the
// user table read as the client reads it), and the user table indexed by name. A ServedStore never changes once
// loaded; a reload builds a new one and swaps it in, and answers being written keep the
// one they began with alive.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "store_reader.hpp"

namespace cli::roled {

class ServedStore {
public:
    // Loads and verifies the store in dir; null with a one-line reason in error when any
    // part of it fails.
    static std::shared_ptr<const ServedStore> load(const std::string &dir, uint64_t generation, std::string &error);

    std::string_view role_list() const noexcept { return files_.roles.view(); }
    std::string_view feature_groups() const noexcept { return files_.groups.view(); }
    bool has_user_table() const noexcept { return files_.has_users; }
    // Fills roles with the user's role names (none when the table has no line for the
    // user). -1 when the table's line cannot be read (never for a verified store).
    int user_roles(std::string_view user, ush_role_names_t &roles) const noexcept;

    uint64_t generation() const noexcept { return generation_; }
    size_t user_count() const noexcept { return lines_.size(); }

private:
    ServedStore() = default;
    bool verify(std::string &error);

    store::Files files_;
    // Each user's line of the table (the first one, which counts), views into files_.users.
    std::unordered_map<std::string_view, std::string_view> lines_;
    uint64_t generation_ = 0;
};

}  // namespace cli::roled
