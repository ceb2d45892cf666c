// The looping animation of the loading screen, behind one function so the screen does not care
// what plays it.
#pragma once

#include <memory>

namespace qe {
class Node;
}

// The loading skeleton ("skeleton.json", "skeleton.atlas", scale 1) playing "animation" on
// track 0, looping; positioned by its caller at design (0, 0).
// Named "LoadingAnimation".
std::shared_ptr<qe::Node> makeLoadingAnimation();
