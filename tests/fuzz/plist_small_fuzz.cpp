// Our own plist reader (the browser build's) under arbitrary bytes: no crash, no hang, no deep
// recursion, and what it reads is finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/render/PlistDict.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qe::PlistDict dict;
    std::string error;
    bool ok = qe::readPlistDictSmall(data, size, dict, &error);
    if (!ok && (!dict.empty() || error.empty())) __builtin_trap();
    for (const auto& entry : dict)
        if (!std::isfinite(entry.second.number)) __builtin_trap();
    return 0;
}
