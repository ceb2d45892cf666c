// Fragment shaders that put a quad's colour through its colour map (engine/core/RenderQueue.h)
// before it is blended: the renderer's plain shaders, changed where they write their colour.
#pragma once

#include <string>

namespace qe {

// `plain` with every "gl_FragColor = X;" made "gl_FragColor = qe_map(X);", the map declared
// before main. Empty when `plain` has no main or writes no colour.
std::string mappedFragment(const std::string& plain);
// The vertex shader to go with it: `plain` with the map's uniforms, u_map (rgb: the colour
// added, a: the scale) and u_mapByAlpha (1: the colour added is weighed by the fragment's
// alpha, 0: not), handed on to the fragment shader. Empty when `plain` has no main.
std::string mappedVertex(const std::string& plain);

}  // namespace qe
