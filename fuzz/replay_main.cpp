// A small standalone driver for a fuzz harness: runs LLVMFuzzerTestOneInput on every file
// named, or on every file of every directory named (in name order), as libFuzzer replays a
// corpus, so that the normal build and ctest replay fuzz/corpus/ without libFuzzer. A
// finding aborts as it does under the fuzzer; a path that cannot be read, or a directory
// without files, fails the run.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

// Inputs are bounded as the fuzz runs bound them (-max_len).
constexpr size_t kMaxInput = 65536;

bool read_file(const std::string &path, std::vector<uint8_t> &out)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    out.resize(kMaxInput);
    const size_t n = std::fread(out.data(), 1, out.size(), f);
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    out.resize(n);
    return ok;
}

bool list_files(const std::string &dir, std::vector<std::string> &out)
{
    DIR *d = opendir(dir.c_str());
    if (d == nullptr)
        return false;
    while (const dirent *e = readdir(d)) {
        const std::string path = dir + "/" + e->d_name;
        struct stat st{};
        if (e->d_name[0] != '.' && lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            out.push_back(path);
    }
    closedir(d);
    std::sort(out.begin(), out.end());
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        struct stat st{};
        if (lstat(argv[i], &st) != 0) {
            std::fprintf(stderr, "replay: cannot read %s\n", argv[i]);
            return 2;
        }
        if (!S_ISDIR(st.st_mode)) {
            files.push_back(argv[i]);
            continue;
        }
        const size_t before = files.size();
        if (!list_files(argv[i], files) || files.size() == before) {
            std::fprintf(stderr, "replay: no input files in %s\n", argv[i]);
            return 2;
        }
    }
    std::vector<uint8_t> data;
    for (const std::string &path : files) {
        if (!read_file(path, data)) {
            std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
            return 2;
        }
        LLVMFuzzerTestOneInput(data.data(), data.size());
    }
    std::fprintf(stderr, "replay: %zu inputs\n", files.size());
    return 0;
}
