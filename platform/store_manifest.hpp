// The role store's manifest (layout in store_format.hpp): written by cli-policy compile,
// parsed by the store reader. Parsing is strict: only the spelling that format_manifest
// writes is accepted (file lines in the order of kFiles), so that no changed byte reads as
// the same manifest.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "bounded_text.hpp"
#include "store_format.hpp"

namespace cli::store::layout {

struct ManifestEntry {
    bool listed = false;
    uint64_t size = 0;
    Digest digest;
};

struct Manifest {
    GenerationName generation;
    std::array<ManifestEntry, kFiles.size()> files;  // in the order of kFiles
};

// Why a manifest was refused; room for any word of a manifest and the words around it.
using Reason = BoundedText<kMaxManifestBytes + 64>;

// Index of a store file name in kFiles, or kFiles.size().
inline size_t file_index(std::string_view name) noexcept
{
    size_t i = 0;
    while (i < kFiles.size() && kFiles[i] != name)
        ++i;
    return i;
}

// The manifest as the writer writes it (the reader never needs this).
inline std::string format_manifest(const Manifest &m)
{
    std::string out;
    out.append(kMagicLine).append("\n");
    out.append("generation ").append(m.generation.view()).append("\n");
    for (size_t i = 0; i < kFiles.size(); ++i) {
        const ManifestEntry &e = m.files[i];
        if (e.listed)
            out.append("file ").append(kFiles[i]).append(" ").append(std::to_string(e.size)).append(" ").append(e.digest.view()).append("\n");
    }
    const Digest sum = sha256_digest(out.data(), out.size());
    out.append("end ").append(sum.view()).append("\n");
    return out;
}

namespace detail {

// Splits off the first word of s (up to a space or the end).
inline std::string_view take_word(std::string_view &s) noexcept
{
    const size_t sp = s.find(' ');
    const std::string_view w = head(s, sp);
    s.remove_prefix(sp == std::string_view::npos ? s.size() : sp + 1);
    return w;
}

// A decimal size without sign or leading zeros, at most max.
inline bool parse_size(std::string_view s, uint64_t max, uint64_t &out) noexcept
{
    if (s.empty() || s.size() > 20 || (s.size() > 1 && s[0] == '0'))
        return false;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
        if (v > max)
            return false;
    }
    out = v;
    return true;
}

// A file line; next is the least index the file may have (files come in the order of
// kFiles, each at most once).
inline bool parse_file_line(std::string_view rest, Manifest &m, size_t &next, Reason &why) noexcept
{
    const std::string_view name = take_word(rest);
    const size_t index = file_index(name);
    if (index == kFiles.size()) {
        why.assign({"unknown file '", name, "'"});
        return false;
    }
    if (index < next) {
        why.assign({name, " out of order"});
        return false;
    }
    next = index + 1;
    ManifestEntry &e = m.files[index];
    const std::string_view size = take_word(rest);
    if (!parse_size(size, max_file_bytes(name), e.size)) {
        why.assign({"bad size of ", name});
        return false;
    }
    if (rest.size() != kDigestHexDigits || !is_lower_hex(rest)) {
        why.assign({"bad SHA-256 of ", name});
        return false;
    }
    e.digest.assign(rest);
    e.listed = true;
    return true;
}

}  // namespace detail

// Reads a manifest; on failure returns false with the reason in why.
inline bool parse_manifest(std::string_view text, Manifest &out, Reason &why) noexcept
{
    if (text.empty() || text.back() != '\n') {
        why.assign("not ended by a line break");
        return false;
    }
    const size_t last = text.size() < 2 ? std::string_view::npos : text.rfind('\n', text.size() - 2);
    const size_t end_at = last == std::string_view::npos ? 0 : last + 1;
    const std::string_view body = head(text, end_at);
    const std::string_view end_line = head(tail_from(text, end_at), text.size() - end_at - 1);
    if (!end_line.starts_with("end ") || tail_from(end_line, 4) != sha256_digest(body.data(), body.size()).view()) {
        why.assign("its checksum does not match");
        return false;
    }
    Manifest m;
    size_t next_file = 0;
    std::string_view rest = body;
    Reason problem;
    for (uint64_t line = 1; !rest.empty(); ++line) {
        const size_t nl = rest.find('\n');
        std::string_view l = head(rest, nl);
        rest.remove_prefix(nl + 1);
        bool ok = true;
        if (line == 1) {
            ok = l == kMagicLine;
            problem.assign("not a role store manifest");
        } else if (line == 2) {
            ok = detail::take_word(l) == "generation" && is_generation_name(l);
            m.generation.assign(l);
            problem.assign("bad generation line");
        } else if (detail::take_word(l) == "file") {
            ok = detail::parse_file_line(l, m, next_file, problem);
        } else {
            ok = false;
            problem.assign("unknown line");
        }
        if (!ok) {
            why.assign("line ");
            why.append_decimal(line);
            why.append(": ");
            why.append(problem.view());
            return false;
        }
    }
    if (m.generation.empty()) {
        why.assign("no generation line");
        return false;
    }
    out = m;
    return true;
}

}  // namespace cli::store::layout
