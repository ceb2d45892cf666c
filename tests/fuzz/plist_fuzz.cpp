// Particle plist parser under arbitrary bytes: it must never crash, hang or exceed its limits.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/render/ParticleConfig.h"

// Parses the bytes as a particle plist and traps when the result breaks a rule: a failed parse
// must leave no particles and no embedded image, and a kept image holds four bytes per pixel.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qe::ParticleConfig config;
    std::string error;
    bool ok = qe::parseParticlePlist(data, size, config, &error);
    if (!ok && (config.maxParticles != 0 || !config.embeddedImage.empty())) __builtin_trap();
    if (config.maxParticles < 0 || config.maxParticles > qe::kMaxParticlesLimit) __builtin_trap();
    if (!config.embeddedImage.empty() &&
        config.embeddedImage.rgba.size() !=
            size_t(config.embeddedImage.width) * size_t(config.embeddedImage.height) * 4)
        __builtin_trap();
    float rate = config.emissionRate();
    // Negating the comparison makes a NaN rate trap too, since NaN compares false with everything.
    if (!(rate >= 0.f)) __builtin_trap();
    return 0;
}
