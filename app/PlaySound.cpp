/*
 * Sends effect starts through one helper that checks MUSIC, so with the switch off callers get 0
 * and the audio engine is not asked to play. Stopping skips that check, so effects begun before
 * the switch changed can still be silenced.
 */
#include "app/PlaySound.h"

#include "app/Globals.h"
#include "engine/audio/Audio.h"

PlaySound snd;

namespace {

struct NumberedSound {
    float number;
    const char* file;
    bool loop;
};

// The sounds scenes start by number.
const NumberedSound kNumberedSounds[] = {
    {1.f, "CandleBlow.mp3", false},
};

qe::SoundId start(const std::string& file, bool loop) {
    if (MUSIC != 1) return 0;
    return qe::Audio::instance().playEffect(file, loop, 1.0f, 0.0f, 1.0f);
}

}  // namespace

qe::SoundId PlaySound::PlayEffect(const std::string& file) {
    return start(file, false);
}

qe::SoundId PlaySound::PlayLoop(const std::string& file) {
    return start(file, true);
}

qe::SoundId PlaySound::StartSound(float number) {
    // The match is exact: 1.f finds its row, 1.5f falls through to 0.
    for (const NumberedSound& s : kNumberedSounds)
        if (number == s.number) return start(s.file, s.loop);
    return 0;
}

void PlaySound::StopSound(float) {
    qe::Audio::instance().stopAllEffects();
}
