/*
 * Turns a particle plist into a ParticleConfig. The plist is read into a dictionary, small helpers
 * fetch numbers, text and colours with fallbacks, and an embedded picture goes through base64,
 * inflation if needed, and PNG decoding. An unreadable plist fails the parse, whereas a bad
 * picture only leaves a message.
 */
#include "engine/render/ParticleConfig.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "engine/render/PlistDict.h"

namespace qe {

// Gathers 6 bits per character and emits a byte whenever 8 are available. For "TWFu", T (19) and W
// (22) make 1238 in 12 bits; shifting right by 4 gives 77, 'M', and 4 bits wait for the next
// character. Whitespace is skipped, and false may leave part of the data in `out`.
bool decodeBase64(const std::string& text, std::string& out) {
    out.clear();
    out.reserve(text.size() * 3 / 4);
    unsigned buffer = 0;
    int bits = 0;
    bool padding = false;
    for (char ch : text) {
        int v;
        if (ch >= 'A' && ch <= 'Z')
            v = ch - 'A';
        else if (ch >= 'a' && ch <= 'z')
            v = ch - 'a' + 26;
        else if (ch >= '0' && ch <= '9')
            v = ch - '0' + 52;
        else if (ch == '+')
            v = 62;
        else if (ch == '/')
            v = 63;
        else if (ch == '=') {
            padding = true;
            continue;
        } else if (ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t')
            continue;
        else
            return false;
        if (padding) return false;  // data after padding
        // Bits already emitted are never masked off. They shift out of the top of the unsigned
        // value harmlessly, as only the low bits are read.
        buffer = (buffer << 6) | unsigned(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(char((buffer >> bits) & 0xFF));
        }
    }
    // Leftover bits are dropped and the amount of padding is not checked, so "TQ==" and "TQ" both
    // give "M".
    return true;
}

namespace {

using Dict = PlistDict;

// A key that is missing and one whose value is not a number are treated alike: both give the
// fallback.
float num(const Dict& d, const char* key, float fallback) {
    auto it = d.find(key);
    if (it == d.end() || !it->second.isNumber) return fallback;
    double v = it->second.number;
    // Keep floats finite: a huge value would overflow to infinity in float.
    if (v > 1e9) v = 1e9;
    if (v < -1e9) v = -1e9;
    return float(v);
}

std::string str(const Dict& d, const char* key) {
    auto it = d.find(key);
    return it == d.end() ? std::string() : it->second.text;
}

bool knownBlendFactor(uint32_t f) {
    switch (f) {
        case blend::Zero:
        case blend::One:
        case blend::SrcColor:
        case blend::OneMinusSrcColor:
        case blend::SrcAlpha:
        case blend::OneMinusSrcAlpha:
        case blend::DstAlpha:
        case blend::OneMinusDstAlpha:
        case blend::DstColor:
        case blend::OneMinusDstColor:
            return true;
        default:
            return false;
    }
}

// Each channel falls back separately, so a plist with only finishColorRed still gets the other
// three from `fallback`.
Color4F color(const Dict& d, const std::string& prefix, Color4F fallback) {
    return {num(d, (prefix + "Red").c_str(), fallback.r),
            num(d, (prefix + "Green").c_str(), fallback.g),
            num(d, (prefix + "Blue").c_str(), fallback.b),
            num(d, (prefix + "Alpha").c_str(), fallback.a)};
}

}  // namespace

bool parseParticlePlist(const uint8_t* data, size_t size, ParticleConfig& out, std::string* error) {
    // Reset first, so a failed parse leaves defaults. The values are gathered in `c` and moved
    // over only at the end.
    out = ParticleConfig();
    if (!data || size == 0) {
        if (error) *error = "empty file";
        return false;
    }
    Dict d;
    if (!readPlistDict(data, size, d, error)) return false;

    ParticleConfig c;
    float maxParticles = num(d, "maxParticles", 0.f);
    // Clamped to 0 and kMaxParticlesLimit, and fractions are cut off: 12.7 becomes 12 and 0.5
    // becomes 0.
    c.maxParticles = maxParticles <= 0.f                         ? 0
                     : maxParticles >= float(kMaxParticlesLimit) ? kMaxParticlesLimit
                                                                 : int(maxParticles);
    c.duration = num(d, "duration", -1.f);
    // A negative lifespan is raised to 0; the variance below is taken as it is.
    c.life = std::max(0.f, num(d, "particleLifespan", 0.f));
    c.lifeVar = num(d, "particleLifespanVariance", 0.f);
    c.angle = num(d, "angle", 0.f);
    c.angleVar = num(d, "angleVariance", 0.f);
    // Exactly 1 selects Radius; a missing key or any other number means Gravity.
    c.mode = num(d, "emitterType", 0.f) == 1.f ? EmitterMode::Radius : EmitterMode::Gravity;
    float pt = num(d, "positionType", 0.f);
    c.positionType = pt == 1.f   ? ParticlePositionType::Relative
                     : pt == 2.f ? ParticlePositionType::Grouped
                                 : ParticlePositionType::Free;
    c.gravity = {num(d, "gravityx", 0.f), num(d, "gravityy", 0.f)};
    c.speed = num(d, "speed", 0.f);
    c.speedVar = num(d, "speedVariance", 0.f);
    c.radialAccel = num(d, "radialAcceleration", 0.f);
    c.radialAccelVar = num(d, "radialAccelVariance", 0.f);
    c.tangentialAccel = num(d, "tangentialAcceleration", 0.f);
    c.tangentialAccelVar = num(d, "tangentialAccelVariance", 0.f);
    c.startRadius = num(d, "maxRadius", 0.f);
    c.startRadiusVar = num(d, "maxRadiusVariance", 0.f);
    c.endRadius = num(d, "minRadius", 0.f);
    c.endRadiusVar = num(d, "minRadiusVariance", 0.f);
    c.rotatePerSecond = num(d, "rotatePerSecond", 0.f);
    c.rotatePerSecondVar = num(d, "rotatePerSecondVariance", 0.f);
    c.startSize = num(d, "startParticleSize", 0.f);
    c.startSizeVar = num(d, "startParticleSizeVariance", 0.f);
    c.endSize = num(d, "finishParticleSize", -1.f);
    c.endSizeVar = num(d, "finishParticleSizeVariance", 0.f);
    c.startSpin = num(d, "rotationStart", 0.f);
    c.startSpinVar = num(d, "rotationStartVariance", 0.f);
    c.endSpin = num(d, "rotationEnd", 0.f);
    c.endSpinVar = num(d, "rotationEndVariance", 0.f);
    c.startColor = color(d, "startColor", {1, 1, 1, 1});
    c.startColorVar = color(d, "startColorVariance", {0, 0, 0, 0});
    c.endColor = color(d, "finishColor", {1, 1, 1, 0});
    c.endColorVar = color(d, "finishColorVariance", {0, 0, 0, 0});
    c.sourcePositionVar = {num(d, "sourcePositionVariancex", 0.f),
                           num(d, "sourcePositionVariancey", 0.f)};
    float src = num(d, "blendFuncSource", float(blend::SrcAlpha));
    float dst = num(d, "blendFuncDestination", float(blend::OneMinusSrcAlpha));
    // Converting a negative or too large float to an unsigned integer is undefined, so the range
    // is tested first and anything outside becomes 0xFFFFFFFF, which stands for no factor.
    uint32_t s = src >= 0.f && src < 65536.f ? uint32_t(src) : 0xFFFFFFFFu;
    uint32_t t = dst >= 0.f && dst < 65536.f ? uint32_t(dst) : 0xFFFFFFFFu;
    // The two factors are replaced together or not at all; one unknown factor leaves the pair
    // ParticleConfig starts with.
    if (knownBlendFactor(s) && knownBlendFactor(t)) c.blend = {s, t};
    c.textureFileName = str(d, "textureFileName");

    std::string imageData = str(d, "textureImageData");
    if (!imageData.empty()) {
        std::string raw, png;
        std::string why;
        if (!decodeBase64(imageData, raw)) {
            why = "embedded picture is not base64";
        } else {
            static const char kPngSignature[] = "\x89PNG";
            // Compares the first four bytes only. Data shorter than that does not match and goes
            // to the inflater, whose output is limited to kMaxEmbeddedImageBytes.
            if (raw.compare(0, 4, kPngSignature) == 0)
                png = std::move(raw);  // stored uncompressed
            else if (!inflateGzipOrZlib(raw, png, kMaxEmbeddedImageBytes))
                why = "embedded picture cannot be inflated";
        }
        // Embedded pictures are limited to 2048 pixels on a side, tighter than the decoder's
        // default of 8192.
        if (why.empty() && !decodePng(reinterpret_cast<const uint8_t*>(png.data()), png.size(),
                                      c.embeddedImage, &why, 2048))
            why = "embedded picture: " + why;
        // The parse still returns true here, so a caller that wants to know about a lost picture
        // must look at `error` even on success.
        if (!why.empty() && error) *error = why;
    }
    out = std::move(c);
    return true;
}

}  // namespace qe
