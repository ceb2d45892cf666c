// Arbitrary bytes as the settings file: parsing must not crash, and whatever parses must write
// back to exactly the same bytes and parse to the same entries.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/storage/KeyValueStore.h"

namespace {

void checkRoundTrip(std::string_view bytes) {
    auto entries = qe::KeyValueStore::parse(bytes);
    if (!entries) return;
    std::string written = qe::KeyValueStore::serialize(*entries);
    if (written != bytes) std::abort();
    auto again = qe::KeyValueStore::parse(written);
    if (!again || *again != *entries) std::abort();
}

// Random bytes almost never carry a valid checksum; sealing them as an entry list lets the
// fuzzer reach the line and escape parser.
std::string sealed(std::string_view body) {
    std::string out = "quillamon-store 1\n";
    out.append(body);
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : out) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "checksum %016llx\n", static_cast<unsigned long long>(h));
    return out + buf;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkRoundTrip(bytes);
    checkRoundTrip(sealed(bytes));

    // The input as a set of keys (split at 0xff), so the writer's escaping is fuzzed too.
    qe::KeyValueStore::Entries made;
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == 0xff) {
            made[std::string(bytes.substr(start, i - start))] = (i & 1) != 0;
            start = i + 1;
        }
    }
    auto back = qe::KeyValueStore::parse(qe::KeyValueStore::serialize(made));
    if (!back || *back != made) std::abort();
    return 0;
}
