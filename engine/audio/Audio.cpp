/*
 * Holds the game's sound settings and forwards each play, stop and pause call to one replaceable
 * backend. Opening a device, closing it and injecting a backend all pass through setBackend, which
 * installs a silent backend when given none, so backend_ is never null and the forwarding methods
 * need no checks. The volumes live here rather than in the backend, which is why a new one can be
 * brought up to the same levels.
 */
#include "engine/audio/Audio.h"

#include <cmath>

#include "engine/base/Log.h"
#include "engine/services/Engine.h"
#include "engine/storage/FileSystem.h"

namespace qe {

namespace {
float clampVolume(float v) {
    if (!(v > 0.0f)) return 0.0f;  // negative and NaN
    return v < 1.0f ? v : 1.0f;
}
}  // namespace

Audio& Audio::instance() {
    return Engine::current().get<Audio>(ServiceStage::Audio, "audio");
}

Audio::Audio() : backend_(std::make_unique<SilentBackend>()) {}

Audio::~Audio() = default;

bool Audio::open(bool mute) {
    return open(mute, FileSystem::shared());
}

bool Audio::open(bool mute, const FileSystem& files) {
    // The mixer device is global: the old backend must let go before a new one opens.
    setBackend(nullptr);
    // By now the silent backend is already in place, so both early returns leave the object
    // usable.
    if (mute) {
        logf(LogLevel::Info, "sound is off (--mute)");
        return false;
    }
    std::string error;
    std::unique_ptr<AudioBackend> device = openDeviceBackend(files, &error);
    if (!device) {
        logf(LogLevel::Warn, "no sound device (%s); the game goes on without sound", error.c_str());
        return false;
    }
    setBackend(std::move(device));
    return true;
}

void Audio::close() {
    setBackend(nullptr);
}

// Only the two volumes carry over: a track or effect playing on the old backend ends with it and
// is not restarted.
void Audio::setBackend(std::unique_ptr<AudioBackend> backend) {
    backend_.reset();
    backend_ = backend ? std::move(backend) : std::make_unique<SilentBackend>();
    backend_->setMusicVolume(musicVolume_);
    backend_->setEffectsVolume(effectsVolume_);
}

void Audio::playMusic(const std::string& file, bool loop) {
    backend_->playMusic(file, loop);
}
void Audio::stopMusic() {
    backend_->stopMusic();
}
void Audio::pauseMusic() {
    backend_->pauseMusic();
}
void Audio::resumeMusic() {
    backend_->resumeMusic();
}
bool Audio::isMusicPlaying() const {
    return backend_->isMusicPlaying();
}

void Audio::setMusicVolume(float volume) {
    musicVolume_ = clampVolume(volume);
    backend_->setMusicVolume(musicVolume_);
}

SoundId Audio::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    // Gain is limited here, NaN becoming 0, while pitch and pan pass through unchecked for the
    // backend to handle.
    return backend_->playEffect(file, loop, pitch, pan, clampVolume(gain));
}

void Audio::stopEffect(SoundId id) {
    // 0 is what a failed playEffect returned, so callers may pass its result on untested.
    if (id != 0) backend_->stopEffect(id);
}
void Audio::pauseAllEffects() {
    backend_->pauseAllEffects();
}
void Audio::resumeAllEffects() {
    backend_->resumeAllEffects();
}
void Audio::stopAllEffects() {
    backend_->stopAllEffects();
}

void Audio::setEffectsVolume(float volume) {
    effectsVolume_ = clampVolume(volume);
    backend_->setEffectsVolume(effectsVolume_);
}

void Audio::preloadEffect(const std::string& file) {
    backend_->preloadEffect(file);
}
void Audio::unloadEffect(const std::string& file) {
    backend_->unloadEffect(file);
}

}  // namespace qe
