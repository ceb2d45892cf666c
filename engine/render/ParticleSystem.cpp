/*
 * Turns parsed emitter settings into a node that emits, moves and draws particles. Loading a file
 * parses it into a ParticleConfig, picks a texture and hands both to the other create(). After
 * that update() emits first, then ages and moves the particles, and checks for the finish last,
 * while draw() turns the resulting list into quads. Every particle records currentOrigin() at
 * birth, and draw() compares that with the present origin to decide whether a moved emitter
 * carries its particles along. The file reader and the table of embedded pictures are looked up
 * through the current Engine.
 */
#include "engine/render/ParticleSystem.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "engine/base/Log.h"
#include "engine/core/Actions.h"
#include "engine/core/Random.h"
#include "engine/core/Sprite.h"
#include "engine/render/GLRenderBackend.h"
#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"
#include "engine/services/Engine.h"

namespace qe {

namespace {

constexpr float kPi = 3.14159265358979f;

struct ParticleFiles {
    ParticleSystem::FileReader reader;
};
// An empty reader is the default state, and create() then falls back to readPath().
ParticleSystem::FileReader& fileReader() {
    return Engine::current().get<ParticleFiles>(ServiceStage::Files, "particle files").reader;
}

// Embedded pictures decoded once per file name while some system still shows them.
struct EmbeddedPictures {
    // Weak pointers, so the table keeps no texture alive: once the last system showing a picture
    // goes, its entry expires and the next request makes the texture again.
    std::map<std::string, std::weak_ptr<Texture>> byName;
};

bool readPath(const std::string& path, std::vector<uint8_t>& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out.clear();
    uint8_t buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    // fread returns 0 both at the end of the file and on an error, so ferror tells them apart. On
    // an error `out` may hold the part already read.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// -1 .. 1 from the shared engine.
float randomMinus1To1() {
    return float(random01() * 2.0 - 1.0);
}

float clamp01(float v) {
    return v < 0.f ? 0.f : v > 1.f ? 1.f : v;
}

// The key alone decides a hit; the image is not compared. Two callers with the same key share the
// first one's texture while it lives, so a key must stand for one picture.
TexturePtr embeddedTexture(const std::string& key, const Image& image) {
    std::map<std::string, std::weak_ptr<Texture>>& cache =
        Engine::current().get<EmbeddedPictures>(ServiceStage::Textures, "particle pictures").byName;
    if (TexturePtr t = cache[key].lock()) return t;
    TexturePtr t;
    if (GLRenderBackend::active()) {
        // Uploaded when first drawn: a run that never draws its scenes never needs it.
        t = TextureCache::createTextureWhenUsed(key, image);
    } else {
        // No renderer (tests without a GPU): a size-only texture.
        t = std::make_shared<Texture>();
        t->name = key;
        t->pixelWidth = image.width;
        t->pixelHeight = image.height;
    }
    cache[key] = t;
    return t;
}

}  // namespace

void ParticleSystem::setFileReader(FileReader reader) {
    fileReader() = std::move(reader);
}

ParticleSystem::ParticleSystem() = default;

std::shared_ptr<ParticleSystem> ParticleSystem::create(const ParticleConfig& config,
                                                       TexturePtr texture) {
    auto system = std::make_shared<ParticleSystem>();
    system->config_ = config;
    // The picture can be large, so the system's own copy of the settings drops its pixels.
    system->config_.embeddedImage = Image();  // the texture carries it now
    system->texture_ = std::move(texture);
    system->particles_.reserve(size_t(config.maxParticles));
    // Nothing could ever be emitted (no particles allowed, or a life of 0 giving a rate of 0), so
    // the system starts inactive and isFinished() is true at once.
    if (config.maxParticles <= 0 || config.emissionRate() <= 0.f) system->active_ = false;
    return system;
}

std::shared_ptr<ParticleSystem> ParticleSystem::create(const std::string& plistFile) {
    std::vector<uint8_t> bytes;
    // A failed read or parse is not fatal: config then has maxParticles 0, no texture is chosen
    // below and the result is an empty, finished system.
    bool read = fileReader() ? fileReader()(plistFile, bytes) : readPath(plistFile, bytes);
    ParticleConfig config;
    std::string error;
    if (!read) {
        warnOnce("particles:" + plistFile, "particle file %s is missing", plistFile.c_str());
    } else if (!parseParticlePlist(bytes.data(), bytes.size(), config, &error)) {
        warnOnce("particles:" + plistFile, "particle file %s is malformed (%s)", plistFile.c_str(),
                 error.c_str());
    } else if (!error.empty()) {
        warnOnce("particles:" + plistFile, "particle file %s: %s", plistFile.c_str(),
                 error.c_str());
    }
    TexturePtr texture;
    if (!config.embeddedImage.empty())
        texture = embeddedTexture(plistFile + "#embedded", config.embeddedImage);
    else if (!config.textureFileName.empty() && config.maxParticles > 0)
        texture = Sprite::create(config.textureFileName)->texture();
    else if (config.maxParticles > 0) {
        // A file that allows particles but has neither an embedded nor a named picture still
        // draws, with a placeholder that all such systems share.
        warnOnce("particles-picture:" + plistFile, "particle file %s names no picture",
                 plistFile.c_str());
        texture = embeddedTexture("#placeholder", TextureCache::placeholderImage());
        texture->placeholder = true;
    }
    return create(config, std::move(texture));
}

BlendFunc ParticleSystem::blendFunc() const {
    // A blend set by hand is returned as it is; only the file's own blend is adapted to a
    // premultiplied texture.
    if (blendOverride_) return blend_;
    BlendFunc b = config_.blend;
    if (texture_ && texture_->premultiplied && b.src == blend::SrcAlpha) b.src = blend::One;
    return b;
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void ParticleSystem::stopSystem() {
    active_ = false;
    // A system with a finite duration counts as having run it out: with duration 3, stopping at
    // 1.2 sets elapsed_ to 3. An endless one keeps its real time.
    elapsed_ = config_.duration >= 0.f ? std::max(elapsed_, config_.duration) : elapsed_;
    emitCounter_ = 0.f;
}

void ParticleSystem::resetSystem() {
    active_ = config_.maxParticles > 0 && config_.emissionRate() > 0.f;
    elapsed_ = 0.f;
    emitCounter_ = 0.f;
    particles_.clear();
    // Lets auto-remove trigger again at the end of the new run.
    removing_ = false;
}

// The emitter's position in the space the position type is anchored to: world for Free, the
// parent's for Relative. Grouped needs none, as its particles always go through the node's present
// transform.
Vec2 ParticleSystem::currentOrigin() const {
    switch (config_.positionType) {
        case ParticlePositionType::Free:
            return nodeToWorldTransform().apply({0.f, 0.f});
        case ParticlePositionType::Relative:
            return position();
        case ParticlePositionType::Grouped:
            break;
    }
    return {};
}

// Every variance draws from the shared random engine, so adding, dropping or reordering a draw
// changes what a seeded run produces. The delta fields are rates per second, reached by dividing
// the whole change by the particle's life.
void ParticleSystem::emit() {
    const ParticleConfig& c = config_;
    Particle p;
    p.timeToLive = std::max(0.f, c.life + c.lifeVar * randomMinus1To1());
    p.pos = {c.sourcePositionVar.x * randomMinus1To1(), c.sourcePositionVar.y * randomMinus1To1()};
    p.origin = currentOrigin();

    Color4F start{clamp01(c.startColor.r + c.startColorVar.r * randomMinus1To1()),
                  clamp01(c.startColor.g + c.startColorVar.g * randomMinus1To1()),
                  clamp01(c.startColor.b + c.startColorVar.b * randomMinus1To1()),
                  clamp01(c.startColor.a + c.startColorVar.a * randomMinus1To1())};
    Color4F end{clamp01(c.endColor.r + c.endColorVar.r * randomMinus1To1()),
                clamp01(c.endColor.g + c.endColorVar.g * randomMinus1To1()),
                clamp01(c.endColor.b + c.endColorVar.b * randomMinus1To1()),
                clamp01(c.endColor.a + c.endColorVar.a * randomMinus1To1())};
    // Avoids a division by zero. A particle born with no life is dropped in the same update() that
    // emitted it.
    float life = p.timeToLive > 0.f ? p.timeToLive : 1.f;
    p.color = start;
    p.deltaColor = {(end.r - start.r) / life, (end.g - start.g) / life, (end.b - start.b) / life,
                    (end.a - start.a) / life};

    float startSize = std::max(0.f, c.startSize + c.startSizeVar * randomMinus1To1());
    p.size = startSize;
    // A negative finish size (-1 in designer files) keeps the start size.
    if (c.endSize < 0.f) {
        p.deltaSize = 0.f;
    } else {
        float endSize = std::max(0.f, c.endSize + c.endSizeVar * randomMinus1To1());
        p.deltaSize = (endSize - startSize) / life;
    }
    float startSpin = c.startSpin + c.startSpinVar * randomMinus1To1();
    float endSpin = c.endSpin + c.endSpinVar * randomMinus1To1();
    p.rotation = startSpin;
    p.deltaRotation = (endSpin - startSpin) / life;

    float angle = (c.angle + c.angleVar * randomMinus1To1()) * kPi / 180.f;
    if (c.mode == EmitterMode::Gravity) {
        float speed = c.speed + c.speedVar * randomMinus1To1();
        p.dir = {std::cos(angle) * speed, std::sin(angle) * speed};
        p.radialAccel = c.radialAccel + c.radialAccelVar * randomMinus1To1();
        p.tangentialAccel = c.tangentialAccel + c.tangentialAccelVar * randomMinus1To1();
    } else {
        float startRadius = c.startRadius + c.startRadiusVar * randomMinus1To1();
        float endRadius = c.endRadius + c.endRadiusVar * randomMinus1To1();
        p.radius = startRadius;
        p.deltaRadius = (endRadius - startRadius) / life;
        p.angle = angle;
        // Holds radians per second in spite of its name; update() adds it straight to the angle,
        // which is in radians too.
        p.degreesPerSecond =
            (c.rotatePerSecond + c.rotatePerSecondVar * randomMinus1To1()) * kPi / 180.f;
        // Radius mode replaces the random source position drawn above with the point on the
        // circle.
        p.pos = {std::cos(p.angle) * p.radius, std::sin(p.angle) * p.radius};
    }
    particles_.push_back(p);
}

void ParticleSystem::update(float dt) {
    // Written this way round so that NaN is turned away along with zero and negative steps.
    if (!(dt > 0.f)) return;
    const ParticleConfig& c = config_;
    if (active_) {
        float rate = c.emissionRate();
        if (rate > 0.f) {
            float interval = 1.f / rate;
            if (particles_.size() < size_t(c.maxParticles)) emitCounter_ += dt;
            // Emits one particle per interval of saved-up time. With 100 particles and a life of 2
            // the rate is 50 and the interval 0.02; a step of 0.05 emits three and leaves about
            // -0.01, which delays the next one so the average rate holds.
            while (particles_.size() < size_t(c.maxParticles) && emitCounter_ > 0.f) {
                emit();
                emitCounter_ -= interval;
            }
            if (particles_.size() >= size_t(c.maxParticles) && emitCounter_ > interval)
                emitCounter_ = interval;  // no burst of saved-up particles when room frees
        }
        elapsed_ += dt;
        if (c.duration >= 0.f && elapsed_ >= c.duration) stopSystem();
    }

    // Survivors are moved down over the dead in the same pass, which keeps their order and so
    // their drawing order. Particles emitted just above are aged by this step as well.
    size_t live = 0;
    for (size_t i = 0; i < particles_.size(); ++i) {
        Particle& p = particles_[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0.f) continue;
        if (c.mode == EmitterMode::Gravity) {
            float len = p.pos.length();
            // A particle exactly at the emitter has no direction, so it gets no radial or
            // tangential pull, only gravity.
            Vec2 radial = len > 0.f ? p.pos * (1.f / len) : Vec2();
            // The radial direction turned a quarter counter-clockwise: for radial (1, 0) this is
            // (0, tangentialAccel).
            Vec2 tangential{-radial.y * p.tangentialAccel, radial.x * p.tangentialAccel};
            Vec2 accel = radial * p.radialAccel + tangential + c.gravity;
            // Velocity changes first and the position then uses the new velocity; swapping the two
            // lines alters every path.
            p.dir = p.dir + accel * dt;
            p.pos = p.pos + p.dir * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            p.pos = {std::cos(p.angle) * p.radius, std::sin(p.angle) * p.radius};
        }
        p.color = {p.color.r + p.deltaColor.r * dt, p.color.g + p.deltaColor.g * dt,
                   p.color.b + p.deltaColor.b * dt, p.color.a + p.deltaColor.a * dt};
        p.size = std::max(0.f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        if (live != i) particles_[live] = p;
        ++live;
    }
    particles_.resize(live);

    // Removal goes through an action instead of happening inside this update, and removing_ keeps
    // later frames from starting a second one.
    if (autoRemove_ && isFinished() && !removing_ && parent()) {
        removing_ = true;
        runAction(removeSelf());
    }
}

void ParticleSystem::draw(RenderQueue& queue, const Affine& nodeToWorld) {
    if (particles_.empty() || !texture_) return;
    bool premultiplied = texture_->premultiplied;
    float u0 = 0.f, u1 = 1.f, vTop = texture_->flippedY ? 1.f : 0.f;
    float vBottom = texture_->flippedY ? 0.f : 1.f;
    float nodeAlpha = float(opacity()) / 255.f;
    Color3B tint = color();

    // Free and Relative particles keep the offset from where the emitter was at their birth.
    Vec2 now = currentOrigin();
    // Relative origins are in the parent's space, so their difference needs the parent's rotation
    // and scale but not its translation.
    Affine parentLinear = parent() ? parent()->nodeToWorldTransform() : Affine::identity();
    parentLinear.tx = parentLinear.ty = 0.f;

    quads_.clear();
    quads_.reserve(particles_.size());
    for (const Particle& p : particles_) {
        // Moves a quad back to where it was born. A Free particle born with the emitter at x 100
        // gets -30 once the emitter is at 130, so it stays around 100. Grouped particles keep a
        // zero offset.
        Vec2 offset;
        if (config_.positionType == ParticlePositionType::Free)
            offset = p.origin - now;
        else if (config_.positionType == ParticlePositionType::Relative)
            offset = parentLinear.apply(p.origin - now);
        float a = clamp01(p.color.a) * nodeAlpha;
        // Premultiplied textures need vertex colours multiplied by alpha as well, node opacity
        // included. Full red at alpha 0.5, with no tint or fading, gives red 128 and alpha 128;
        // with a straight texture red stays 255.
        float k = premultiplied ? a : 1.f;
        Color4B col{uint8_t(clamp01(p.color.r) * k * float(tint.r) + 0.5f),
                    uint8_t(clamp01(p.color.g) * k * float(tint.g) + 0.5f),
                    uint8_t(clamp01(p.color.b) * k * float(tint.b) + 0.5f),
                    uint8_t(a * 255.f + 0.5f)};
        float half = p.size * 0.5f;
        // Clockwise rotation on screen, as for nodes.
        float r = -p.rotation * kPi / 180.f;
        // The half size is folded into the sine and cosine, so corner() takes plain -1 and 1 for
        // its sides.
        float cr = std::cos(r) * half, sr = std::sin(r) * half;
        auto corner = [&](float sx, float sy, float u, float v) {
            Vec2 local{p.pos.x + sx * cr - sy * sr, p.pos.y + sx * sr + sy * cr};
            Vec2 w = nodeToWorld.apply(local);
            return Vertex{w.x + offset.x, w.y + offset.y, col, u, v};
        };
        Quad q;
        q.bl = corner(-1, -1, u0, vBottom);
        q.br = corner(1, -1, u1, vBottom);
        q.tl = corner(-1, 1, u0, vTop);
        q.tr = corner(1, 1, u1, vTop);
        quads_.push_back(q);
    }
    queue.addQuads(texture_.get(), ShaderKind::Textured, blendFunc(), quads_.data(), quads_.size());
}

}  // namespace qe
