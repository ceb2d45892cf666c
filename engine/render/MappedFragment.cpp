#include "engine/render/MappedFragment.h"

namespace qe {

std::string mappedFragment(const std::string& plain) {
    static const char* kMap = R"(uniform vec4 u_map;
uniform float u_mapByAlpha;
vec4 qe_map(vec4 c) {
    return vec4(c.rgb * u_map.a + u_map.rgb * mix(1.0, c.a, u_mapByAlpha), c.a);
}
)";
    const std::string write = "gl_FragColor = ";
    const size_t main = plain.find("void main()");
    if (main == std::string::npos || plain.find(write, main) == std::string::npos) return {};
    std::string out = plain.substr(0, main) + kMap;
    size_t at = main;
    for (size_t w; (w = plain.find(write, at)) != std::string::npos;) {
        const size_t end = plain.find(';', w);
        if (end == std::string::npos) return {};
        const size_t value = w + write.size();
        out += plain.substr(at, value - at) + "qe_map(" + plain.substr(value, end - value) + ")";
        at = end;
    }
    out += plain.substr(at);
    return out;
}

}  // namespace qe
