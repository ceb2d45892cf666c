#include "toolkit/Particles.h"

#include "engine/core/Node.h"

// Stand-in until the engine's particle system node is available: an empty node carrying the
// file's name, placed and scaled exactly as the real system will be.
std::shared_ptr<qe::Node> makeParticles(const std::string& file) {
    auto node = qe::Node::create();
    node->setName(file);
    return node;
}
