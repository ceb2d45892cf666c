/*
 * Tests the audio front end in three settings: on a recording backend that keeps a list of the
 * calls it gets, on an SDL driver name that does not exist, and on the real mixer with SDL's dummy
 * driver. The recording tests check what is passed on, in what order and with which values. The
 * driver tests set SDL_AUDIODRIVER before opening, as SDL reads it when audio starts. The mixer
 * tests make their own MP3s and let real time pass, and they skip themselves when the tools for
 * that are absent.
 */
#include "engine/audio/Audio.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "../storage/TempDir.h"
#include "engine/audio/MixerBackend.h"
#include "engine/audio/RecordingBackend.h"
#include "engine/base/Log.h"
#include "engine/storage/FileSystem.h"

using qe::Audio;
using qe::LogCapture;
using qe::RecordingBackend;
using qe::SoundId;

namespace {

// The Audio owns the backend and rec is only a borrowed pointer to it: it dangles as soon as a
// test installs another backend, so such a test must stop using it.
class WithRecording : public ::testing::Test {
  protected:
    void SetUp() override {
        auto backend = std::make_unique<RecordingBackend>();
        rec = backend.get();
        audio.setBackend(std::move(backend));
        // Clearing comes after the install, so whatever the swap itself sends to the backend is
        // not part of a test's record and event lists can be compared whole.
        rec->clear();
    }
    Audio audio;
    RecordingBackend* rec = nullptr;
};

// Sets SDL_AUDIODRIVER for one test and restores it afterwards.
class AudioDriver {
  public:
    explicit AudioDriver(const char* name) {
        // The old value is copied into a string, since the pointer from getenv may no longer hold
        // after the setenv below.
        if (const char* old = std::getenv("SDL_AUDIODRIVER")) saved_ = old;
        ::setenv("SDL_AUDIODRIVER", name, 1);
    }
    ~AudioDriver() {
        // An unset variable and an empty one are different states, hence the optional: a variable
        // that was not there before is removed, not set to an empty string.
        if (saved_)
            ::setenv("SDL_AUDIODRIVER", saved_->c_str(), 1);
        else
            ::unsetenv("SDL_AUDIODRIVER");
    }

  private:
    std::optional<std::string> saved_;
};

bool haveTool(const char* name) {
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// sox synthesises the tone; lame encodes it, because lame writes the header that tells the
// decoder how much padding to drop (sox's own MP3 output lacks it).
bool makeTone(const std::string& path, double seconds) {
    // The length serves twice, for the tone and as the point where the fade ends. For 0.3 the text
    // is 0.300000, and the last 0.05 s fade to silence.
    const std::string len = std::to_string(seconds);
    std::string cmd = "sox -q -n -r 44100 -c 1 '" + path + ".wav' synth " + len +
                      " sine 880 fade 0 " + len + " 0.05 && lame --quiet '" + path + ".wav' '" +
                      path + "' 2>/dev/null";
    // Zero means that both tools succeeded: && leaves lame out when sox fails, and the status of
    // the failure comes through.
    return std::system(cmd.c_str()) == 0;
}

}  // namespace

TEST_F(WithRecording, EffectsAreRecordedWithTheirSettings) {
    SoundId tap = audio.playEffect("tapbutton.mp3");
    SoundId boil = audio.playEffect("boil.mp3", true, 1.0f, -0.5f, 0.25f);
    // Id 0 stands for nothing started, so both ids must differ from it before they are used below.
    ASSERT_NE(tap, 0u);
    ASSERT_NE(boil, 0u);
    EXPECT_NE(tap, boil);

    ASSERT_EQ(rec->effects().size(), 2u);
    const RecordingBackend::Effect& e = rec->effects()[1];
    EXPECT_EQ(e.file, "boil.mp3");
    EXPECT_TRUE(e.loop);
    EXPECT_FLOAT_EQ(e.pitch, 1.0f);
    EXPECT_FLOAT_EQ(e.pan, -0.5f);
    EXPECT_FLOAT_EQ(e.gain, 0.25f);
    EXPECT_FALSE(rec->effects()[0].loop);
    EXPECT_EQ(rec->startedFiles(), (std::vector<std::string>{"tapbutton.mp3", "boil.mp3"}));

    // A one-shot ends by itself; a loop only when stopped.
    rec->finishOneShots();
    EXPECT_FALSE(rec->isPlaying(tap));
    EXPECT_TRUE(rec->isPlaying(boil));
    audio.stopEffect(boil);
    EXPECT_FALSE(rec->isPlaying(boil));
    audio.stopEffect(0);  // the id of nothing
    // The last event is still the stop of the loop, so stopping id 0 added none.
    EXPECT_EQ(rec->events().back(), "stop " + std::to_string(boil));
}

TEST_F(WithRecording, StopAllStopsLoopsAndOneShotsButNotTheMusic) {
    audio.playMusic("BG.mp3", true);
    SoundId a = audio.playEffect("a.mp3", true);
    SoundId b = audio.playEffect("b.mp3");
    audio.pauseAllEffects();
    EXPECT_TRUE(rec->effectsPaused());
    audio.resumeAllEffects();
    EXPECT_FALSE(rec->effectsPaused());
    audio.stopAllEffects();
    EXPECT_FALSE(rec->isPlaying(a));
    EXPECT_FALSE(rec->isPlaying(b));
    EXPECT_TRUE(rec->playingIds().empty());
    EXPECT_TRUE(audio.isMusicPlaying());
    // One call for the lot, not one stop per effect.
    EXPECT_EQ(rec->stopAllCount(), 1);
    // Effects started after a stop-all play again.
    SoundId c = audio.playEffect("c.mp3", true);
    EXPECT_TRUE(rec->isPlaying(c));
    EXPECT_EQ(rec->playingFiles(), std::vector<std::string>{"c.mp3"});
    // The whole list in order: an event too many fails here as surely as one missing.
    EXPECT_EQ(rec->events(),
              (std::vector<std::string>{"music BG.mp3 loop=1", "effect a.mp3 loop=1",
                                        "effect b.mp3 loop=0", "pauseAll", "resumeAll", "stopAll",
                                        "effect c.mp3 loop=1"}));
}

TEST_F(WithRecording, MusicPauseResumeStop) {
    EXPECT_FALSE(audio.isMusicPlaying());
    audio.playMusic("BG.mp3");
    EXPECT_TRUE(rec->music().loop);  // background music loops unless told otherwise
    EXPECT_TRUE(audio.isMusicPlaying());
    audio.pauseMusic();
    EXPECT_FALSE(audio.isMusicPlaying());
    EXPECT_TRUE(rec->music().paused);
    audio.resumeMusic();
    EXPECT_TRUE(audio.isMusicPlaying());
    audio.stopMusic();
    EXPECT_FALSE(audio.isMusicPlaying());
    audio.playMusic("Other.mp3", false);
    EXPECT_EQ(rec->music().file, "Other.mp3");
    EXPECT_FALSE(rec->music().loop);
    EXPECT_EQ(rec->musicStarts(), (std::vector<std::string>{"BG.mp3", "Other.mp3"}));
}

TEST_F(WithRecording, VolumesAreClampedAndSurviveABackendChange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Pairs of the volume set and the volume expected. NaN compares false with both bounds, so a
    // clamp of two plain comparisons could pass it on; it has to come out as 0.
    const std::vector<std::pair<float, float>> cases = {{0.1f, 0.1f}, {0.0f, 0.0f},  {1.0f, 1.0f},
                                                        {1.5f, 1.0f}, {-0.2f, 0.0f}, {nan, 0.0f}};
    for (auto [in, out] : cases) {
        audio.setEffectsVolume(in);
        audio.setMusicVolume(in);
        EXPECT_FLOAT_EQ(audio.effectsVolume(), out) << in;
        EXPECT_FLOAT_EQ(rec->effectsVolume(), out) << in;
        EXPECT_FLOAT_EQ(rec->musicVolume(), out) << in;
    }
    // The gain of a single effect is clamped too: 7 reaches the backend as 1.
    audio.playEffect("x.mp3", false, 1.0f, 0.0f, 7.0f);
    EXPECT_FLOAT_EQ(rec->effects().back().gain, 1.0f);

    // Two different values, neither of them full volume, so that mixing them up or falling back to
    // full would show on the second backend.
    audio.setMusicVolume(0.1f);
    audio.setEffectsVolume(0.0f);
    auto next = std::make_unique<RecordingBackend>();
    RecordingBackend* second = next.get();
    audio.setBackend(std::move(next));
    EXPECT_FLOAT_EQ(second->musicVolume(), 0.1f);
    EXPECT_FLOAT_EQ(second->effectsVolume(), 0.0f);
    rec = nullptr;  // destroyed by the swap

    // A null backend is allowed and means the silent one, which still hands out ids other than 0.
    audio.setBackend(nullptr);
    EXPECT_STREQ(audio.backendName(), "silent");
    EXPECT_NE(audio.playEffect("x.mp3"), 0u);
}

TEST(AudioOpen, NoDeviceFallsBackToSilentWithOneWarning) {
    AudioDriver driver("no-such-driver");
    qe::FileSystem files;
    LogCapture log;
    Audio audio;
    EXPECT_FALSE(audio.open(false, files));
    EXPECT_STREQ(audio.backendName(), "silent");
    // A failed open is reported once, and the calls below must not add to it.
    EXPECT_EQ(log.warnings(), 1u);
    // The game goes on: every call still answers.
    audio.playMusic("BG.mp3");
    EXPECT_NE(audio.playEffect("tapbutton.mp3", true), 0u);
    audio.pauseAllEffects();
    audio.stopAllEffects();
    EXPECT_EQ(log.warnings(), 1u);
}

TEST(AudioOpen, MuteRunsSilentWithoutTouchingTheDevice) {
    AudioDriver driver("no-such-driver");  // would warn if it were tried
    qe::FileSystem files;
    LogCapture log;
    Audio audio;
    EXPECT_FALSE(audio.open(true, files));
    EXPECT_STREQ(audio.backendName(), "silent");
    // With this driver name an attempt to open the device would warn, so no warnings means that it
    // was not tried.
    EXPECT_EQ(log.warnings(), 0u);
    EXPECT_EQ(log.count(qe::LogLevel::Info), 1u);
}

// The real mixer on SDL's dummy driver, with MP3s made on the spot.
class MixerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, so mixer is not used while it is
        // null.
        if (!haveTool("sox") || !haveTool("lame")) GTEST_SKIP() << "sox or lame is not installed";
        ASSERT_TRUE(makeTone(dir.file("tone.mp3"), 0.3));
        ASSERT_TRUE(makeTone(dir.file("music.mp3"), 1.0));
        // This file exists but holds no MP3 data, so it is found and then fails to decode, unlike
        // a missing one.
        dir.write("broken.mp3", std::string(4000, 'z'));
        files.setAssetSearchPaths({dir.path()});
        ASSERT_TRUE(audio.open(false, files));
        ASSERT_STREQ(audio.backendName(), "mixer");
        // The cast is unchecked; only the name check just above it vouches for the type, so the
        // two must stay in this order.
        mixer = static_cast<qe::MixerBackend*>(&audio.backend());
    }
    // This also runs after a skipped or failed SetUp, so close() may meet an Audio that was never
    // opened.
    void TearDown() override { audio.close(); }

    // First among the members, so the variable is set before the Audio is made and put back only
    // after it is destroyed.
    AudioDriver driver{"dummy"};
    qe_test::TempDir dir;
    qe::FileSystem files;
    Audio audio;
    qe::MixerBackend* mixer = nullptr;
};

TEST_F(MixerTest, PlaysStopsAndLoopsEffects) {
    SoundId once = audio.playEffect("tone.mp3");
    SoundId loop = audio.playEffect("tone.mp3", true);
    ASSERT_NE(once, 0u);
    ASSERT_NE(loop, 0u);
    EXPECT_TRUE(mixer->isEffectPlaying(once));
    EXPECT_TRUE(mixer->isEffectPlaying(loop));
    // The tone lasts 0.3 s, so 0.7 s is enough for the one-shot to end even on a slow machine,
    // while the loop comes round at least once.
    SDL_Delay(700);  // the dummy driver consumes samples in real time
    EXPECT_FALSE(mixer->isEffectPlaying(once));
    EXPECT_TRUE(mixer->isEffectPlaying(loop));
    audio.stopEffect(once);  // already over: nothing to do
    audio.stopEffect(loop);
    EXPECT_FALSE(mixer->isEffectPlaying(loop));

    SoundId a = audio.playEffect("tone.mp3", true);
    SoundId b = audio.playEffect("tone.mp3", true);
    audio.pauseAllEffects();
    EXPECT_TRUE(mixer->isEffectPlaying(a));  // paused is not stopped
    audio.resumeAllEffects();
    audio.stopAllEffects();
    EXPECT_FALSE(mixer->isEffectPlaying(a));
    EXPECT_FALSE(mixer->isEffectPlaying(b));
}

TEST_F(MixerTest, DecodedEffectHasNoEncoderPadding) {
    audio.preloadEffect("tone.mp3");
    // A tone of 0.3 s is 13230 frames at 44100 Hz, and the tolerance of 0.005 s is about 220. A
    // single MP3 frame of 1152 samples left over would already fail.
    const double seconds = static_cast<double>(mixer->effectFrames("tone.mp3")) / 44100.0;
    // Padding would add tens of milliseconds, heard as a gap every time a loop comes round.
    EXPECT_NEAR(seconds, 0.3, 0.005);
}

TEST_F(MixerTest, EffectsVolumeHoldsForPlayingAndLaterEffectsTimesTheirGain) {
    SoundId full = audio.playEffect("tone.mp3", true);
    SoundId half = audio.playEffect("tone.mp3", true, 1.0f, 0.0f, 0.5f);
    // 128 is SDL_mixer's full volume. The level is 128 times the effects volume times the effect's
    // gain: 128 * 0.5 * 0.5 = 32 for the second loop once the volume is halved.
    EXPECT_EQ(mixer->effectLevel(full), 128);
    EXPECT_EQ(mixer->effectLevel(half), 64);
    audio.setEffectsVolume(0.5f);
    EXPECT_EQ(mixer->effectLevel(full), 64);
    EXPECT_EQ(mixer->effectLevel(half), 32);
    audio.setEffectsVolume(0.0f);
    EXPECT_EQ(mixer->effectLevel(full), 0);
    // More loops than the first pool of channels: the pool grows and keeps the volume.
    std::vector<SoundId> many;
    for (int i = 0; i < 40; ++i) many.push_back(audio.playEffect("tone.mp3", true, 1.0f, 1.0f));
    // The first two loops still hold their channels, so 40 more need at least 42.
    EXPECT_GE(mixer->channelCount(), 42);
    for (SoundId id : many) {
        ASSERT_NE(id, 0u);
        EXPECT_EQ(mixer->effectLevel(id), 0);
    }
    // A channel that was added while the volume was 0 must follow later changes as well.
    audio.setEffectsVolume(1.0f);
    EXPECT_EQ(mixer->effectLevel(many.back()), 128);
}

TEST_F(MixerTest, MissingBrokenAndPitchedFilesNeverCrash) {
    LogCapture log;
    EXPECT_EQ(audio.playEffect("missing.mp3"), 0u);
    EXPECT_EQ(audio.playEffect("missing.mp3", true), 0u);
    EXPECT_EQ(audio.playEffect("broken.mp3"), 0u);
    EXPECT_EQ(audio.playEffect("broken.mp3"), 0u);
    EXPECT_EQ(audio.playEffect("../outside.mp3"), 0u);
    audio.playMusic("missing.mp3");
    EXPECT_FALSE(audio.isMusicPlaying());
    // Six requests over three names. The missing file is asked for as an effect and as music and
    // still counts once.
    EXPECT_EQ(log.warnings(), 3u);  // one per name, however often it is asked for

    SoundId pitched = audio.playEffect("tone.mp3", false, 1.5f);
    EXPECT_NE(pitched, 0u);  // played at the normal pitch
    audio.playEffect("tone.mp3", false, 0.5f);
    // Two pitched plays add one warning between them.
    EXPECT_EQ(log.warnings(), 4u);

    // Unloading a sound that is playing stops it first.
    SoundId loop = audio.playEffect("tone.mp3", true);
    audio.unloadEffect("tone.mp3");
    EXPECT_FALSE(mixer->isEffectPlaying(loop));
    EXPECT_NE(audio.playEffect("tone.mp3"), 0u);  // loaded again on demand
}

TEST_F(MixerTest, MusicPlaysPausesResumesAndStops) {
    audio.playMusic("music.mp3", true);
    audio.setMusicVolume(0.1f);
    EXPECT_TRUE(audio.isMusicPlaying());
    audio.pauseMusic();
    // Unlike a paused effect, paused music does not count as playing.
    EXPECT_FALSE(audio.isMusicPlaying());
    audio.resumeMusic();
    EXPECT_TRUE(audio.isMusicPlaying());
    SDL_Delay(1300);  // past the end of the track: a looping track goes on
    EXPECT_TRUE(audio.isMusicPlaying());
    audio.stopMusic();
    EXPECT_FALSE(audio.isMusicPlaying());
    audio.playMusic("music.mp3", false);
    EXPECT_TRUE(audio.isMusicPlaying());
    // The same wait as above, but without the loop the track of 1 s is over.
    SDL_Delay(1300);
    EXPECT_FALSE(audio.isMusicPlaying());
}
