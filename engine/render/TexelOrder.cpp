/*
 * Chooses RGBA or BGRA order from the wanted value, the driver's extension list and whether BGRA
 * can be drawn into, and converts pixels between the two.
 */
#include "engine/render/TexelOrder.h"

#include <cstring>

namespace qe {

bool hasBgraExtension(const char* extensions) {
    static const char kName[] = "GL_EXT_texture_format_BGRA8888";
    const size_t length = sizeof kName - 1;
    if (!extensions) return false;
    for (const char* at = extensions; (at = std::strstr(at, kName)) != nullptr; at += length) {
        // The start test comes first, so at[-1] is never read before the list. A longer name fails
        // endsWord and the search goes on.
        const bool startsWord = at == extensions || at[-1] == ' ';
        const bool endsWord = at[length] == '\0' || at[length] == ' ';
        if (startsWord && endsWord) return true;
    }
    return false;
}

bool wantsBgra(const char* wanted) {
    return wanted && std::strcmp(wanted, "bgra") == 0;
}

TexelOrder chooseTexelOrder(const char* extensions, bool bgraDrawable, const char* wanted) {
    return wantsBgra(wanted) && hasBgraExtension(extensions) && bgraDrawable ? TexelOrder::Bgra
                                                                             : TexelOrder::Rgba;
}

void swapRedBlue(const uint8_t* in, uint8_t* out, size_t pixels) {
    for (size_t i = 0; i < pixels * 4; i += 4) {
        // All four bytes are read before any is written, which is what lets in and out be the same
        // buffer.
        const uint8_t r = in[i], g = in[i + 1], b = in[i + 2], a = in[i + 3];
        out[i] = b;
        out[i + 1] = g;
        out[i + 2] = r;
        out[i + 3] = a;
    }
}

}  // namespace qe
