#pragma once

// A backend that plays nothing and remembers everything it was asked, for tests:
//
//   auto rec = std::make_unique<qe::RecordingBackend>();
//   qe::RecordingBackend* r = rec.get();
//   qe::Audio::instance().setBackend(std::move(rec));
//   ... drive the game ...
//   EXPECT_EQ(r->startedFiles(), (std::vector<std::string>{"tapbutton.mp3"}));
//   EXPECT_TRUE(r->isPlaying(id));
//
// An effect counts as playing from its start until it is stopped (one by one or by stop-all) or
// until the test says it reached its end with finish(). Looping effects never finish by
// themselves. events() is a readable log of every call, in order, for asserting sequences.

#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace qe {

class RecordingBackend : public AudioBackend {
  public:
    struct Effect {
        SoundId id = 0;
        std::string file;
        bool loop = false;
        float pitch = 1.0f;
        float pan = 0.0f;
        float gain = 1.0f;
        bool stopped = false;   // by stopEffect or stopAllEffects
        bool finished = false;  // by finish() / finishOneShots()
    };
    struct Music {
        std::string file;  // the last track started ("" if none)
        bool loop = false;
        bool playing = false;  // started and not stopped (true while paused too)
        bool paused = false;
    };

    const char* name() const override { return "recording"; }

    void playMusic(const std::string& file, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool isMusicPlaying() const override { return music_.playing && !music_.paused; }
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

    // --- what tests look at ---
    const std::vector<Effect>& effects() const { return effects_; }  // every start, in order
    const Effect* effect(SoundId id) const;
    std::vector<std::string> startedFiles() const;
    bool isPlaying(SoundId id) const;
    std::vector<SoundId> playingIds() const;
    std::vector<std::string> playingFiles() const;
    bool effectsPaused() const { return effectsPaused_; }
    int pauseAllCount() const { return pauseAllCount_; }
    int resumeAllCount() const { return resumeAllCount_; }
    int stopAllCount() const { return stopAllCount_; }

    const Music& music() const { return music_; }
    const std::vector<std::string>& musicStarts() const { return musicStarts_; }
    float musicVolume() const { return musicVolume_; }
    float effectsVolume() const { return effectsVolume_; }
    const std::vector<std::string>& preloaded() const { return preloaded_; }

    // Lines such as "effect tap.mp3 loop=0", "stopAll", "music BG.mp3 loop=1", "pauseMusic".
    const std::vector<std::string>& events() const { return events_; }

    // --- hooks ---
    void finish(SoundId id);  // a one-shot effect reached its end
    void finishOneShots();    // every playing non-looping effect reached its end
    void clear();             // forget everything recorded (ids keep counting)

  private:
    Effect* find(SoundId id);

    std::vector<Effect> effects_;
    std::vector<std::string> events_;
    std::vector<std::string> musicStarts_;
    std::vector<std::string> preloaded_;
    Music music_;
    float musicVolume_ = 1.0f;
    float effectsVolume_ = 1.0f;
    bool effectsPaused_ = false;
    int pauseAllCount_ = 0;
    int resumeAllCount_ = 0;
    int stopAllCount_ = 0;
    SoundId nextId_ = 0;
};

}  // namespace qe
