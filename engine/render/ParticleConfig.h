// Particle-designer plist files: the emitter settings they carry and a parser for them.
//
// Keys read (all optional; a missing key keeps the default below): maxParticles,
// particleLifespan(+Variance), angle(+Variance), speed(+Variance), gravityx/y,
// radialAcceleration / radialAccelVariance, tangentialAcceleration / tangentialAccelVariance,
// startParticleSize(+Variance), finishParticleSize(+Variance), startColor{Red,Green,Blue,Alpha}
// and their Variance keys, finishColor... likewise, rotationStart/End(+Variance), emitterType
// (0 gravity, 1 radius), maxRadius(+Variance), minRadius(+Variance), rotatePerSecond(+Variance),
// sourcePositionVariancex/y, duration (-1 runs forever), blendFuncSource/Destination,
// positionType (0 free, 1 relative, 2 grouped), textureFileName, textureImageData (base64 of a
// gzip- or zlib-compressed PNG).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Geometry.h"
#include "engine/core/RenderQueue.h"
#include "engine/render/Image.h"

namespace qe {

enum class EmitterMode : uint8_t { Gravity = 0, Radius = 1 };
// Free: particles stay where they were born in the world. Relative: they follow the system's
// parent. Grouped: they move with the system itself.
enum class ParticlePositionType : uint8_t { Free = 0, Relative = 1, Grouped = 2 };

struct ParticleConfig {
    int maxParticles = 0;
    float duration = -1.f;  // seconds; negative: forever
    float life = 1.f, lifeVar = 0.f;
    float angle = 90.f, angleVar = 0.f;  // degrees, counter-clockwise from +x
    EmitterMode mode = EmitterMode::Gravity;
    ParticlePositionType positionType = ParticlePositionType::Free;

    // Gravity mode
    Vec2 gravity;
    float speed = 0.f, speedVar = 0.f;
    float radialAccel = 0.f, radialAccelVar = 0.f;
    float tangentialAccel = 0.f, tangentialAccelVar = 0.f;

    // Radius mode (maxRadius is where particles start, minRadius where they end)
    float startRadius = 0.f, startRadiusVar = 0.f;
    float endRadius = 0.f, endRadiusVar = 0.f;
    float rotatePerSecond = 0.f, rotatePerSecondVar = 0.f;

    float startSize = 0.f, startSizeVar = 0.f;
    float endSize = 0.f, endSizeVar = 0.f;
    float startSpin = 0.f, startSpinVar = 0.f;
    float endSpin = 0.f, endSpinVar = 0.f;
    Color4F startColor{1, 1, 1, 1}, startColorVar{0, 0, 0, 0};
    Color4F endColor{1, 1, 1, 0}, endColorVar{0, 0, 0, 0};
    Vec2 sourcePositionVar;

    BlendFunc blend = BlendFunc::straight();  // as written in the file
    std::string textureFileName;
    Image embeddedImage;  // decoded textureImageData (straight alpha), empty when none

    // Particles per second.
    float emissionRate() const { return life > 0.f ? float(maxParticles) / life : 0.f; }
};

// Hard limits that keep a hostile or mistaken file from exhausting memory.
constexpr int kMaxParticlesLimit = 10000;
constexpr size_t kMaxEmbeddedImageBytes = 16u << 20;

// False (with `error` set) when the data is not a plist dictionary; `out` is then the default
// configuration with no particles. A broken embedded picture only leaves embeddedImage empty
// (error says so, the result is still true). Non-finite numbers read as 0.
bool parseParticlePlist(const uint8_t* data, size_t size, ParticleConfig& out,
                        std::string* error = nullptr);

// Helpers the parser uses, exposed for tests: standard base64 (whitespace skipped; false on any
// other character outside the alphabet), and gzip/zlib inflate capped at `limit` bytes.
bool decodeBase64(const std::string& text, std::string& out);
bool inflateGzipOrZlib(const std::string& compressed, std::string& out, size_t limit);

}  // namespace qe
