// A role store for tests, written through the tool's own store writer so that the platform
// reader sees what a compile would leave.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "cli_system/platform.h"
#include "store_files.hpp"
#include "store_manifest.hpp"

// The generation that the manifest of the store in dir names now.
inline std::string store_generation(const std::string &dir)
{
    std::ifstream in(dir + "/manifest", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    cli::store::layout::Manifest m;
    cli::store::layout::Reason why;
    EXPECT_TRUE(cli::store::layout::parse_manifest(text, m, why)) << why.view();
    return std::string(m.generation.view());
}

// A role store directory of a test, removed at the end of the scope. Every change writes
// the whole store again, the way cli-policy compile does (a new generation and manifest),
// holding the files set so far.
class StoreDir {
public:
    StoreDir()
    {
        char tmpl[] = "/tmp/cli_test_store_XXXXXX";
        const char *d = mkdtemp(tmpl);
        EXPECT_NE(d, nullptr);
        dir_ = d ? d : "";
    }
    ~StoreDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    StoreDir(const StoreDir &) = delete;
    StoreDir &operator=(const StoreDir &) = delete;

    const std::string &dir() const { return dir_; }
    // A scratch file beside the store (not part of it).
    std::string path(const std::string &file) const { return dir_ + "/" + file; }

    void write(const std::string &file, const std::string &bytes)
    {
        files_[file] = bytes;
        commit();
    }
    // A directory in the place of a file the manifest names: the client cannot read it.
    void unreadable(const std::string &file)
    {
        files_.emplace(file, std::string());
        commit();
        const std::string path = in_generation(file);
        std::filesystem::remove_all(path);
        EXPECT_EQ(::mkdir(path.c_str(), 0755), 0);
    }
    // The store no longer holds the file.
    void remove(const std::string &file)
    {
        files_.erase(file);
        commit();
    }
    // Lets every user read the store (for a session that changes to another user id).
    void open_to_all() const
    {
        ::chmod(dir_.c_str(), 0755);
        for (const auto &e : std::filesystem::recursive_directory_iterator(dir_))
            ::chmod(e.path().c_str(), e.is_directory() ? 0755 : 0644);
    }
    // Path of a file of the store's current generation.
    std::string in_generation(const std::string &file) const { return dir_ + "/" + generation() + "/" + file; }
    // The generation the manifest names now.
    std::string generation() const { return store_generation(dir_); }

private:
    void commit() const
    {
        std::vector<policy::StoreFile> files;
        for (const auto &[name, bytes] : files_)
            files.push_back({name, bytes});
        std::string error;
        EXPECT_TRUE(policy::write_store_files(dir_, files, {}, error)) << error;
    }

    std::string dir_;
    std::map<std::string, std::string> files_;
};


// The daemon client's answer to a request: its result, and the bytes it handed out.
inline int fetch_message(uint32_t request, std::string &bytes)
{
    void *data = nullptr;
    uint32_t size = 0;
    const int rc = ushd_role_info_get(0, 1, request, 0, &data, &size);
    bytes.assign(static_cast<const char *>(data ? data : ""), data ? size : 0);
    std::free(data);
    return rc;
}
