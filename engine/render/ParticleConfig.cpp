#include "engine/render/ParticleConfig.h"

#include <tinyxml2.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

namespace qe {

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
        buffer = (buffer << 6) | unsigned(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(char((buffer >> bits) & 0xFF));
        }
    }
    return true;
}

bool inflateGzipOrZlib(const std::string& compressed, std::string& out, size_t limit) {
    out.clear();
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    // 15 + 32: the largest window, with the gzip or zlib header detected automatically.
    if (inflateInit2(&zs, 15 + 32) != Z_OK) return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    zs.avail_in = uInt(compressed.size());
    char chunk[16384];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        size_t produced = sizeof chunk - zs.avail_out;
        if (out.size() + produced > limit) {
            rc = Z_MEM_ERROR;
            break;
        }
        out.append(chunk, produced);
        if (rc == Z_OK && produced == 0 && zs.avail_in == 0) {
            rc = Z_DATA_ERROR;  // truncated stream
            break;
        }
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) {
        out.clear();
        return false;
    }
    return true;
}

namespace {

struct Value {
    std::string text;
    bool isNumber = false;
    double number = 0.0;
};

using Dict = std::map<std::string, Value>;

double toNumber(const char* text, bool& ok) {
    ok = false;
    if (!text) return 0.0;
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text) return 0.0;
    ok = true;
    return std::isfinite(v) ? v : 0.0;
}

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

Color4F color(const Dict& d, const std::string& prefix, Color4F fallback) {
    return {num(d, (prefix + "Red").c_str(), fallback.r),
            num(d, (prefix + "Green").c_str(), fallback.g),
            num(d, (prefix + "Blue").c_str(), fallback.b),
            num(d, (prefix + "Alpha").c_str(), fallback.a)};
}

}  // namespace

bool parseParticlePlist(const uint8_t* data, size_t size, ParticleConfig& out, std::string* error) {
    out = ParticleConfig();
    if (!data || size == 0) {
        if (error) *error = "empty file";
        return false;
    }
    tinyxml2::XMLDocument doc;
    if (doc.Parse(reinterpret_cast<const char*>(data), size) != tinyxml2::XML_SUCCESS) {
        if (error) *error = std::string("XML error: ") + doc.ErrorStr();
        return false;
    }
    const tinyxml2::XMLElement* root = doc.FirstChildElement("plist");
    const tinyxml2::XMLElement* dict =
        root ? root->FirstChildElement("dict") : doc.FirstChildElement("dict");
    if (!dict) {
        if (error) *error = "no <plist><dict> in the file";
        return false;
    }
    Dict d;
    for (const tinyxml2::XMLElement* e = dict->FirstChildElement(); e;
         e = e->NextSiblingElement()) {
        if (std::strcmp(e->Name(), "key") != 0) continue;
        const char* key = e->GetText();
        const tinyxml2::XMLElement* v = e->NextSiblingElement();
        if (!key || !v) continue;
        Value value;
        const char* kind = v->Name();
        const char* text = v->GetText();
        if (std::strcmp(kind, "real") == 0 || std::strcmp(kind, "integer") == 0) {
            value.number = toNumber(text, value.isNumber);
        } else if (std::strcmp(kind, "true") == 0) {
            value.isNumber = true;
            value.number = 1.0;
        } else if (std::strcmp(kind, "false") == 0) {
            value.isNumber = true;
            value.number = 0.0;
        } else if (std::strcmp(kind, "string") == 0) {
            value.text = text ? text : "";
            value.number = toNumber(text, value.isNumber);
        } else {
            continue;  // arrays, nested dictionaries: not used by emitters
        }
        d[key] = std::move(value);
        e = v;  // the value is consumed
    }

    ParticleConfig c;
    float maxParticles = num(d, "maxParticles", 0.f);
    c.maxParticles = maxParticles <= 0.f                         ? 0
                     : maxParticles >= float(kMaxParticlesLimit) ? kMaxParticlesLimit
                                                                 : int(maxParticles);
    c.duration = num(d, "duration", -1.f);
    c.life = std::max(0.f, num(d, "particleLifespan", 0.f));
    c.lifeVar = num(d, "particleLifespanVariance", 0.f);
    c.angle = num(d, "angle", 0.f);
    c.angleVar = num(d, "angleVariance", 0.f);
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
    uint32_t s = src >= 0.f && src < 65536.f ? uint32_t(src) : 0xFFFFFFFFu;
    uint32_t t = dst >= 0.f && dst < 65536.f ? uint32_t(dst) : 0xFFFFFFFFu;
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
            if (raw.compare(0, 4, kPngSignature) == 0)
                png = std::move(raw);  // stored uncompressed
            else if (!inflateGzipOrZlib(raw, png, kMaxEmbeddedImageBytes))
                why = "embedded picture cannot be inflated";
        }
        if (why.empty() && !decodePng(reinterpret_cast<const uint8_t*>(png.data()), png.size(),
                                      c.embeddedImage, &why, 2048))
            why = "embedded picture: " + why;
        if (!why.empty() && error) *error = why;
    }
    out = std::move(c);
    return true;
}

}  // namespace qe
