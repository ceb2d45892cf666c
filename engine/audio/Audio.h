#pragma once

// The game's audio: one background music track and any number of effects.
//
//   qe::Audio& audio = qe::Audio::instance();   // the current engine's, main thread only
//   audio.open(options.mute);                   // once at start-up, after the asset paths
//   audio.playMusic("BG.mp3", true);
//   audio.setMusicVolume(0.1f);
//   qe::SoundId id = audio.playEffect("tapbutton.mp3");            // once
//   audio.playEffect("boil.mp3", true, 1.0f, 0.0f, 1.0f);          // looping
//   audio.stopAllEffects();
//
// Until open() is called (and whenever no device can be opened) a silent backend answers, so
// every call is always safe. Tests inject a RecordingBackend with setBackend().
// Volumes are clamped to 0..1 and kept here, so they carry over when the backend changes.
// playEffect returns 0 when nothing could be started (missing or undecodable file, one warning
// per file); 0 is never a valid id and stopEffect(0) does nothing.

#include <memory>
#include <string>

#include "engine/audio/AudioBackend.h"

namespace qe {

class FileSystem;

class Audio {
  public:
    static Audio& instance();

    Audio();
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Opens the SDL2_mixer device (asset names resolved through `files`, which must outlive
    // the backend). With `mute`, or when the device cannot be opened, runs silent: one line in
    // the log either way (info for mute, a warning for a failure). True when sound is real.
    bool open(bool mute, const FileSystem& files);
    bool open(bool mute);  // with FileSystem::shared()
    // Releases the device; a silent backend takes over.
    void close();

    // Replaces the backend (nullptr: silent); the current volumes are handed to it.
    void setBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& backend() { return *backend_; }
    const char* backendName() const { return backend_->name(); }

    // --- music ---
    void playMusic(const std::string& file, bool loop = true);
    void stopMusic();
    void pauseMusic();
    void resumeMusic();
    bool isMusicPlaying() const;
    void setMusicVolume(float volume);
    float musicVolume() const { return musicVolume_; }

    // --- effects --- (pitch 1 = unchanged; pan -1 left .. 1 right; gain 0..1)
    SoundId playEffect(const std::string& file, bool loop = false, float pitch = 1.0f,
                       float pan = 0.0f, float gain = 1.0f);
    void stopEffect(SoundId id);
    void pauseAllEffects();
    void resumeAllEffects();
    void stopAllEffects();
    void setEffectsVolume(float volume);
    float effectsVolume() const { return effectsVolume_; }
    void preloadEffect(const std::string& file);
    void unloadEffect(const std::string& file);

  private:
    std::unique_ptr<AudioBackend> backend_;
    float musicVolume_ = 1.0f;
    float effectsVolume_ = 1.0f;
};

}  // namespace qe
