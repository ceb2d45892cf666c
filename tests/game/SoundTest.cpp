// The sound player `snd`: gated by MUSIC on the way in, never on the way out.
#include "GameTestSupport.h"
#include "app/PlaySound.h"

using gametest::GameTest;

namespace {

using SoundTest = GameTest;

// Id 0 stands for nothing started, so both ids must differ from it. A loop and a single effect
// differ only in the loop flag; pitch, pan and gain are the same for both.
TEST_F(SoundTest, StartsEffectsWithFixedPitchPanGainWhenOn) {
    qe::SoundId once = snd.PlayEffect("tapbutton.mp3");
    qe::SoundId loop = snd.PlayLoop("boil.mp3");
    ASSERT_NE(once, 0u);
    ASSERT_NE(loop, 0u);
    const auto& fx = audio->effects();
    ASSERT_EQ(fx.size(), 2u);
    EXPECT_FALSE(fx[0].loop);
    EXPECT_TRUE(fx[1].loop);
    for (const auto& e : fx) {
        EXPECT_EQ(e.pitch, 1.0f);
        EXPECT_EQ(e.pan, 0.0f);
        EXPECT_EQ(e.gain, 1.0f);
    }
}

// The number is neither rounded nor cut: 1 starts the candle sound, while 1.0001 and 2.5 start
// nothing.
TEST_F(SoundTest, StartSoundTableOnlyExactNumbers) {
    struct Case {
        float number;
        const char* file;  // null: nothing starts
    };
    const Case cases[] = {{1.f, "CandleBlow.mp3"}, {0.f, nullptr},  {2.5f, nullptr},
                          {1.0001f, nullptr},      {-1.f, nullptr}, {2.f, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // Clearing the record for each case lets the checks below count from zero and read entry
        // 0.
        audio->clear();
        snd.StartSound(c.number);
        if (c.file) {
            ASSERT_EQ(audio->effects().size(), 1u);
            EXPECT_EQ(audio->effects()[0].file, c.file);
            EXPECT_FALSE(audio->effects()[0].loop);
        } else {
            EXPECT_TRUE(audio->effects().empty());
        }
    }
}

TEST_F(SoundTest, SilentWithMusicOffButStopSoundStillStops) {
    qe::Audio::instance().playMusic("BG.mp3", true);
    qe::SoundId loop = snd.PlayLoop("boil.mp3");
    qe::SoundId once = snd.PlayEffect("tapbutton.mp3");
    // The two sounds above have to start before this, since nothing starts while MUSIC is 0. The
    // effects list therefore stays at two.
    MUSIC = 0;
    EXPECT_EQ(snd.PlayEffect("tapbutton.mp3"), 0u);
    EXPECT_EQ(snd.PlayLoop("boil.mp3"), 0u);
    EXPECT_EQ(snd.StartSound(1), 0u);
    EXPECT_EQ(audio->effects().size(), 2u) << "nothing new started";
    ASSERT_TRUE(audio->isPlaying(loop));
    // The argument picks no sound: one call stops the loop and the single effect together, and
    // leaves the music playing.
    snd.StopSound(0);
    EXPECT_FALSE(audio->isPlaying(loop));
    EXPECT_FALSE(audio->isPlaying(once));
    EXPECT_EQ(audio->stopAllCount(), 1);
    EXPECT_TRUE(audio->isMusicPlaying()) << "the music is not the player's business";
    EXPECT_EQ(audio->music().file, "BG.mp3");
}

TEST_F(SoundTest, ScheduledStopOnASceneStopsTheLoopLater) {
    auto scene = qe::Scene::create();
    drv.run(scene);
    qe::SoundId loop = snd.PlayLoop("boil.mp3");
    // StopSound takes a float, so the timer's dt can be passed straight on; its value does not
    // matter.
    scene->scheduleOnce([](float dt) { snd.StopSound(dt); }, 3.0f, "");
    // The stop is due at 3.0 s, so the loop still plays at 2.9 s and is silent at 3.1 s.
    drv.advance(2.9);
    EXPECT_TRUE(audio->isPlaying(loop));
    drv.advance(0.2);
    EXPECT_FALSE(audio->isPlaying(loop));
}

}  // namespace
