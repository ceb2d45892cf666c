#include "toolkit/Particles.h"

#include "engine/render/ParticleSystem.h"

std::shared_ptr<qe::Node> makeParticles(const std::string& file) {
    auto system = qe::ParticleSystem::create(file);
    system->setName(file);
    // The scenes leave their bursts in place once they are over.
    system->setAutoRemoveOnFinish(false);
    return system;
}
