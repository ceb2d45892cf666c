// Particle effects by file name. The node is named after its file, so a scene (or a test) can
// find the effect it added with getChildByName("Level_Comp.plist").
#pragma once

#include <memory>
#include <string>

namespace qe {
class Node;
}

// A particle system from a particle-designer plist; it stays in its parent when it finishes.
// Never null, also for a missing or broken file.
std::shared_ptr<qe::Node> makeParticles(const std::string& file);
