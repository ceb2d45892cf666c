// Arbitrary bytes as the settings file: parsing must not crash, and whatever parses must write
// back to exactly the same bytes and parse to the same entries.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/storage/KeyValueStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto entries = qe::KeyValueStore::parse(bytes);
    if (!entries) {
        // Most inputs fail the checksum; also treat the input as a set of keys so the writer
        // and the escaping get fuzzed as well.
        qe::KeyValueStore::Entries made;
        size_t start = 0;
        for (size_t i = 0; i <= size; ++i) {
            if (i == size || data[i] == 0xff) {
                made[std::string(bytes.substr(start, i - start))] = (i & 1) != 0;
                start = i + 1;
            }
        }
        std::string written = qe::KeyValueStore::serialize(made);
        auto back = qe::KeyValueStore::parse(written);
        if (!back || *back != made) std::abort();
        return 0;
    }
    std::string written = qe::KeyValueStore::serialize(*entries);
    if (written != bytes) std::abort();
    auto again = qe::KeyValueStore::parse(written);
    if (!again || *again != *entries) std::abort();
    return 0;
}
