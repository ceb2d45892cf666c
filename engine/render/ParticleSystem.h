// A particle emitter node built from a particle-designer plist (see ParticleConfig).
//
// It updates itself every frame (scheduleUpdate) while running and draws every live particle as
// one textured quad, so a system costs one draw call. Randomness comes from the engine's shared
// random engine (qe::Random), so a seeded run is repeatable. The emitter sits at the node's
// origin; the node's scale and rotation apply to the particles' motion and size.
//
// Position types: Free particles stay where they were born in the world when the system (or
// anything above it) moves; Relative particles follow the parent but not the system's own moves;
// Grouped particles move with the system.
//
// Alpha: the engine's textures are premultiplied, so a file's SRC_ALPHA source factor is turned
// into ONE with premultiplied particle colours, which gives the same picture.
//
// A missing or malformed file logs one warning and gives a system with no particles that is
// finished at once (and removes itself when auto-remove is on).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Texture.h"
#include "engine/render/ParticleConfig.h"

namespace qe {

struct Particle {
    Vec2 pos;     // relative to the emitter, in the system's own coordinates
    Vec2 origin;  // where the emitter was at birth (world for Free, parent space for Relative)
    Color4F color, deltaColor;
    float size = 0.f, deltaSize = 0.f;
    float rotation = 0.f, deltaRotation = 0.f;  // degrees, clockwise
    float timeToLive = 0.f;
    // Gravity mode
    Vec2 dir;
    float radialAccel = 0.f, tangentialAccel = 0.f;
    // Radius mode
    float angle = 0.f, degreesPerSecond = 0.f, radius = 0.f, deltaRadius = 0.f;
};

class ParticleSystem : public Node {
  public:
    ParticleSystem();
    // Reads the file through the file reader, parses it and takes its texture (embedded, or by
    // name from the Director's texture source). Never null.
    static std::shared_ptr<ParticleSystem> create(const std::string& plistFile);
    static std::shared_ptr<ParticleSystem> create(const ParticleConfig& config, TexturePtr texture);

    // How plist files are read by name (the files module's readAsset). The default reads the
    // name as a path.
    using FileReader = std::function<bool(const std::string& name, std::vector<uint8_t>& out)>;
    static void setFileReader(FileReader reader);

    const ParticleConfig& config() const { return config_; }
    ParticleConfig& mutableConfig() { return config_; }
    const TexturePtr& texture() const { return texture_; }
    void setTexture(TexturePtr texture) { texture_ = std::move(texture); }
    // The blend used to draw (the file's, adapted to premultiplied textures).
    BlendFunc blendFunc() const;
    void setBlendFunc(BlendFunc b) {
        blendOverride_ = true;
        blend_ = b;
    }

    void setPositionType(ParticlePositionType t) { config_.positionType = t; }
    ParticlePositionType positionType() const { return config_.positionType; }
    void setAutoRemoveOnFinish(bool on) { autoRemove_ = on; }
    bool autoRemoveOnFinish() const { return autoRemove_; }
    void setDuration(float seconds) { config_.duration = seconds; }

    // Stops emitting; live particles run out their lives.
    void stopSystem();
    // Starts again from nothing.
    void resetSystem();
    bool isActive() const { return active_; }
    // Not emitting and no particle left.
    bool isFinished() const { return !active_ && particles_.empty(); }
    size_t particleCount() const { return particles_.size(); }
    const std::vector<Particle>& particles() const { return particles_; }
    float elapsed() const { return elapsed_; }

    void onEnter() override;
    void update(float dt) override;
    using Node::visit;
    void draw(RenderQueue& queue, const Affine& nodeToWorld) override;

  private:
    void emit();
    Vec2 currentOrigin() const;

    ParticleConfig config_;
    TexturePtr texture_;
    std::vector<Particle> particles_;
    std::vector<Quad> quads_;
    bool active_ = true;
    bool autoRemove_ = false;
    bool removing_ = false;
    bool blendOverride_ = false;
    BlendFunc blend_;
    float elapsed_ = 0.f;
    float emitCounter_ = 0.f;
};

}  // namespace qe
