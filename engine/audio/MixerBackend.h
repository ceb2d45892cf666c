#pragma once

// SDL2_mixer playback: 44100 Hz stereo. Music streams through Mix_LoadMUS; effects are decoded
// once into a chunk cache (by file name) and played on mixer channels, 32 to start with, more
// when all are busy. Files are found through a FileSystem's asset search paths.
//
// Looping is left to the mixer (music with -1 loops, effects with -1 loops) so that a loop
// restarts on the next sample; the MP3 decoder drops the encoder's padding.
//
// SDL2_mixer cannot change pitch: a pitch other than 1 is ignored with one warning.
// A missing or undecodable file gives one warning per name and id 0; it is not retried.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace qe {

class FileSystem;

class MixerBackend : public AudioBackend {
  public:
    // Opens the audio device; nullptr and `error` set when that fails (no device, bad driver).
    // `files` must outlive the backend.
    static std::unique_ptr<MixerBackend> open(const FileSystem& files, std::string* error);
    ~MixerBackend() override;

    const char* name() const override { return "mixer"; }

    void playMusic(const std::string& file, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool isMusicPlaying() const override;
    void setMusicVolume(float volume) override;

    SoundId playEffect(const std::string& file, bool loop, float pitch, float pan,
                       float gain) override;
    void stopEffect(SoundId id) override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void stopAllEffects() override;
    void setEffectsVolume(float volume) override;
    void preloadEffect(const std::string& file) override;
    void unloadEffect(const std::string& file) override;

    // For tests: is the effect with this id still sounding (or paused)?
    bool isEffectPlaying(SoundId id) const;
    // Mixer level 0..128 of a playing effect's channel, -1 when it is not playing.
    int effectLevel(SoundId id) const;
    int channelCount() const { return static_cast<int>(channels_.size()); }
    // Decoded length of a cached effect in sample frames, 0 when not loaded.
    size_t effectFrames(const std::string& file) const;

  private:
    explicit MixerBackend(const FileSystem& files);
    Mix_Chunk* chunkFor(const std::string& file);
    int channelOf(SoundId id) const;
    int freeChannel();
    void applyChannelVolume(int channel);

    struct Channel {
        SoundId id = 0;
        float gain = 1.0f;
        Mix_Chunk* chunk = nullptr;
    };

    const FileSystem& files_;
    std::map<std::string, Mix_Chunk*> chunks_;  // nullptr: known to be missing or broken
    std::vector<Channel> channels_;
    Mix_Music* music_ = nullptr;
    std::string musicFile_;
    float effectsVolume_ = 1.0f;
    SoundId nextId_ = 0;
};

}  // namespace qe
