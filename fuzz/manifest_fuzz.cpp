// Fuzzes the role store's manifest reader. Each input is read twice: as given, and with the
// end line that makes its checksum right appended, so that the lines before it are reached.
// Whatever the reader accepts must be exactly what the writer writes for what it read.
#include <cstdint>
#include <string>

#include "fuzz_check.hpp"
#include "store_manifest.hpp"

using fuzzcheck::check;
namespace layout = cli::store::layout;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string body(reinterpret_cast<const char *>(data), size);
    const std::string sum(layout::sha256_digest(body.data(), body.size()).view());
    const std::string texts[] = {body, body + "end " + sum + "\n"};
    for (const std::string &text : texts) {
        layout::Manifest m;
        layout::Reason why;
        if (!layout::parse_manifest(text, m, why)) {
            check(!why.empty(), "a refusal without a reason");
            continue;
        }
        check(layout::is_generation_name(m.generation.view()), "generation name");
        for (size_t i = 0; i < layout::kFiles.size(); ++i)
            check(!m.files[i].listed || m.files[i].size <= layout::max_file_bytes(layout::kFiles[i]), "file size",
                  m.files[i].size, layout::max_file_bytes(layout::kFiles[i]));
        check(layout::format_manifest(m) == text, "manifest written back", text.size(), layout::format_manifest(m).size());
    }
    return 0;
}
