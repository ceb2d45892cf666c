// readPlistDict over tinyxml2 (the desktop build).
#include <tinyxml2.h>

#include <cstring>

#include "engine/render/PlistDict.h"

namespace qe {

bool readPlistDict(const uint8_t* data, size_t size, PlistDict& out, std::string* error) {
    out.clear();
    tinyxml2::XMLDocument doc;
    if (doc.Parse(reinterpret_cast<const char*>(data), size) != tinyxml2::XML_SUCCESS) {
        // The message is copied into the string, as ErrorStr() belongs to `doc`, which goes away
        // on return.
        if (error) *error = std::string("XML error: ") + doc.ErrorStr();
        return false;
    }
    const tinyxml2::XMLElement* root = doc.FirstChildElement("plist");
    // With a plist present, its own children alone are searched for the dict.
    const tinyxml2::XMLElement* dict =
        root ? root->FirstChildElement("dict") : doc.FirstChildElement("dict");
    if (!dict) {
        if (error) *error = "no <plist><dict> in the file";
        return false;
    }
    for (const tinyxml2::XMLElement* e = dict->FirstChildElement(); e;
         e = e->NextSiblingElement()) {
        if (std::strcmp(e->Name(), "key") != 0) continue;
        const char* key = e->GetText();
        const tinyxml2::XMLElement* v = e->NextSiblingElement();
        // An empty key has no text, and the last key may have no value after it; both are skipped
        // without failing the read.
        if (!key || !v) continue;
        PlistValue value;
        // `e` is not moved on here, so the refused value is the next element examined.
        if (!plistValue(v->Name(), v->GetText(), value)) continue;
        out[key] = std::move(value);
        e = v;  // the value is consumed
    }
    return true;
}

}  // namespace qe
