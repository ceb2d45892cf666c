#pragma once

// What the audio facade (Audio.h) drives: MixerBackend (SDL2_mixer, the desktop), WebAudioBackend
// (the browser), RecordingBackend (tests) and SilentBackend (no device, or --mute).
// Sounds are named like every asset: a file name looked up through the asset search paths.

#include <memory>
#include <string>

namespace qe {

// Identifies one started effect. 0 never refers to a sound: it is what play returns when
// nothing could be started (missing or undecodable file), and stopping it does nothing.
using SoundId = unsigned int;

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;

    // One background track at a time; starting one replaces the current one.
    virtual void playMusic(const std::string& file, bool loop) = 0;
    virtual void stopMusic() = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual bool isMusicPlaying() const = 0;        // started, not paused, not stopped
    virtual void setMusicVolume(float volume) = 0;  // 0..1, already clamped by the facade

    // pan -1 (left) .. 0 (centre) .. 1 (right); gain 0..1 on top of the effects volume.
    virtual SoundId playEffect(const std::string& file, bool loop, float pitch, float pan,
                               float gain) = 0;
    virtual void stopEffect(SoundId id) = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;
    virtual void stopAllEffects() = 0;
    virtual void setEffectsVolume(float volume) = 0;  // 0..1, for playing and later effects

    virtual void preloadEffect(const std::string& file) = 0;
    virtual void unloadEffect(const std::string& file) = 0;
};

// Does nothing, remembers nothing; hands out fresh ids so callers cannot tell.
class SilentBackend : public AudioBackend {
  public:
    const char* name() const override { return "silent"; }
    void playMusic(const std::string&, bool) override {}
    void stopMusic() override {}
    void pauseMusic() override {}
    void resumeMusic() override {}
    bool isMusicPlaying() const override { return false; }
    void setMusicVolume(float) override {}
    SoundId playEffect(const std::string&, bool, float, float, float) override {
        if (++next_ == 0) ++next_;
        return next_;
    }
    void stopEffect(SoundId) override {}
    void pauseAllEffects() override {}
    void resumeAllEffects() override {}
    void stopAllEffects() override {}
    void setEffectsVolume(float) override {}
    void preloadEffect(const std::string&) override {}
    void unloadEffect(const std::string&) override {}

  private:
    SoundId next_ = 0;
};

class FileSystem;

// The platform's real sound output (SDL2_mixer on the desktop, Web Audio in the browser);
// nullptr and `error` set when there is none. `files` must outlive the backend.
std::unique_ptr<AudioBackend> openDeviceBackend(const FileSystem& files, std::string* error);

}  // namespace qe
