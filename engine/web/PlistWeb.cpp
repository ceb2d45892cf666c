// The browser build has no tinyxml2: property lists are read with our own small reader.
#include "engine/render/PlistDict.h"

namespace qe {

bool readPlistDict(const uint8_t* data, size_t size, PlistDict& out, std::string* error) {
    return readPlistDictSmall(data, size, out, error);
}

}  // namespace qe
