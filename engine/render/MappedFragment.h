// Fragment shaders that put a quad's colour through its colour map (engine/core/RenderQueue.h)
// before it is blended: the renderer's plain shaders, changed where they write their colour.
#pragma once

#include <string>

namespace qe {

// `plain` with every "gl_FragColor = X;" made "gl_FragColor = qe_map(X);", and the map and its
// uniforms declared before main: u_map (rgb: the colour added, a: the scale) and u_mapByAlpha
// (1: the colour added is weighed by the fragment's alpha, 0: not). Empty when `plain` has no
// main or writes no colour.
std::string mappedFragment(const std::string& plain);

}  // namespace qe
