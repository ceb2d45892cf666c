#include "engine/render/MappedFragment.h"

namespace qe {

// The map reaches the fragment shader through varyings set from the vertex shader's uniforms:
// llvmpipe leaks memory at context teardown once a fragment shader with its own uniforms (other
// than samplers) has drawn.
std::string mappedFragment(const std::string& plain) {
    static const char* kMap = R"(varying vec4 v_map;
varying float v_mapByAlpha;
vec4 qe_map(vec4 c) {
    return vec4(c.rgb * v_map.a + v_map.rgb * mix(1.0, c.a, v_mapByAlpha), c.a);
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

std::string mappedVertex(const std::string& plain) {
    const std::string main = "void main() {";
    const size_t at = plain.find(main);
    if (at == std::string::npos) return {};
    return plain.substr(0, at) +
           "uniform vec4 u_map;\nuniform float u_mapByAlpha;\nvarying vec4 v_map;\n"
           "varying float v_mapByAlpha;\n" +
           main + "\n    v_map = u_map;\n    v_mapByAlpha = u_mapByAlpha;" +
           plain.substr(at + main.size());
}

}  // namespace qe
