// The top-level dictionary of a property list, as the particle reader sees it: each key with its
// text and, for numbers, booleans and numeric strings, its value. Arrays and nested dictionaries
// are skipped. readPlistDict has two implementations with the same behaviour: tinyxml2 on the
// desktop (PlistXml.cpp) and a small reader of our own where tinyxml2 is not available
// (PlistReader.cpp, readPlistDictSmall).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

namespace qe {

struct PlistValue {
    std::string text;
    bool isNumber = false;
    double number = 0.0;
};

using PlistDict = std::map<std::string, PlistValue>;

// False (with `error` set) when the data is not XML with a <plist><dict> or a top-level <dict>.
bool readPlistDict(const uint8_t* data, size_t size, PlistDict& out, std::string* error);
// Our own small XML reader behind the same contract (no library needed); readPlistDict is this
// one in the browser build. Built everywhere, so the desktop tests hold the two to one behaviour.
bool readPlistDictSmall(const uint8_t* data, size_t size, PlistDict& out, std::string* error);

// The plist's number reading: a leading number in `text` (strtod), non-finite values as 0.
inline double plistNumber(const char* text, bool& ok) {
    ok = false;
    if (!text) return 0.0;
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text) return 0.0;
    ok = true;
    return std::isfinite(v) ? v : 0.0;
}

// One <key>'s value element by its name and text (null when empty); false for kinds that are
// skipped (arrays, dictionaries, data, dates).
inline bool plistValue(const char* kind, const char* text, PlistValue& value) {
    std::string k = kind;
    if (k == "real" || k == "integer") {
        value.number = plistNumber(text, value.isNumber);
    } else if (k == "true") {
        value.isNumber = true;
        value.number = 1.0;
    } else if (k == "false") {
        value.isNumber = true;
        value.number = 0.0;
    } else if (k == "string") {
        value.text = text ? text : "";
        value.number = plistNumber(text, value.isNumber);
    } else {
        return false;
    }
    return true;
}

}  // namespace qe
