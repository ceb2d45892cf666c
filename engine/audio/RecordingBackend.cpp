/*
 * Keeps a record of audio requests without producing any sound. Each request updates a small model
 * of the music and effects and then appends a line to events_, so both the resulting state and the
 * order of calls can be checked. Stopped or finished effects stay in effects_ with a flag set, and
 * the playing queries filter on those flags. The finish hooks change flags but log no event.
 */
#include "engine/audio/RecordingBackend.h"

#include <algorithm>
#include <cstdio>

namespace qe {

namespace {
// %g drops trailing zeros, so 0.5f with "musicVolume" gives "musicVolume 0.5" and 1.0f gives
// "musicVolume 1".
std::string withNumber(const char* what, float value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %g", what, static_cast<double>(value));
    return buf;
}
}  // namespace

void RecordingBackend::playMusic(const std::string& file, bool loop) {
    // Starting a track replaces the old state whole, so a pause left from the previous track does
    // not carry over.
    music_ = Music{file, loop, true, false};
    musicStarts_.push_back(file);
    events_.push_back("music " + file + (loop ? " loop=1" : " loop=0"));
}

void RecordingBackend::stopMusic() {
    music_.playing = false;
    music_.paused = false;
    events_.push_back("stopMusic");
}

void RecordingBackend::pauseMusic() {
    // A pause with no track started is logged but leaves the flag alone.
    if (music_.playing) music_.paused = true;
    events_.push_back("pauseMusic");
}

void RecordingBackend::resumeMusic() {
    music_.paused = false;
    events_.push_back("resumeMusic");
}

void RecordingBackend::setMusicVolume(float volume) {
    musicVolume_ = volume;
    events_.push_back(withNumber("musicVolume", volume));
}

SoundId RecordingBackend::playEffect(const std::string& file, bool loop, float pitch, float pan,
                                     float gain) {
    // Steps past 0, so a started effect never carries the default id 0.
    if (++nextId_ == 0) ++nextId_;
    Effect e;
    e.id = nextId_;
    e.file = file;
    e.loop = loop;
    e.pitch = pitch;
    e.pan = pan;
    e.gain = gain;
    effects_.push_back(e);
    events_.push_back("effect " + file + (loop ? " loop=1" : " loop=0"));
    return e.id;
}

// The pointer refers into effects_, so it holds only until the next playEffect() or clear().
RecordingBackend::Effect* RecordingBackend::find(SoundId id) {
    for (Effect& e : effects_)
        if (e.id == id) return &e;
    return nullptr;
}

const RecordingBackend::Effect* RecordingBackend::effect(SoundId id) const {
    for (const Effect& e : effects_)
        if (e.id == id) return &e;
    return nullptr;
}

void RecordingBackend::stopEffect(SoundId id) {
    // An unknown id changes no effect, yet the call is still logged.
    if (Effect* e = find(id)) e->stopped = true;
    events_.push_back("stop " + std::to_string(id));
}

void RecordingBackend::pauseAllEffects() {
    // Only this flag changes: isPlaying() stays true for effects under a pause.
    effectsPaused_ = true;
    ++pauseAllCount_;
    events_.push_back("pauseAll");
}

void RecordingBackend::resumeAllEffects() {
    effectsPaused_ = false;
    ++resumeAllCount_;
    events_.push_back("resumeAll");
}

void RecordingBackend::stopAllEffects() {
    for (Effect& e : effects_) e.stopped = true;
    effectsPaused_ = false;
    ++stopAllCount_;
    events_.push_back("stopAll");
}

void RecordingBackend::setEffectsVolume(float volume) {
    effectsVolume_ = volume;
    events_.push_back(withNumber("effectsVolume", volume));
}

void RecordingBackend::preloadEffect(const std::string& file) {
    preloaded_.push_back(file);
    events_.push_back("preload " + file);
}

void RecordingBackend::unloadEffect(const std::string& file) {
    // Removes every copy: a file preloaded twice is gone after one unload.
    preloaded_.erase(std::remove(preloaded_.begin(), preloaded_.end(), file), preloaded_.end());
    events_.push_back("unload " + file);
}

std::vector<std::string> RecordingBackend::startedFiles() const {
    std::vector<std::string> out;
    for (const Effect& e : effects_) out.push_back(e.file);
    return out;
}

bool RecordingBackend::isPlaying(SoundId id) const {
    const Effect* e = effect(id);
    return e && !e->stopped && !e->finished;
}

std::vector<SoundId> RecordingBackend::playingIds() const {
    std::vector<SoundId> out;
    for (const Effect& e : effects_)
        if (!e.stopped && !e.finished) out.push_back(e.id);
    return out;
}

std::vector<std::string> RecordingBackend::playingFiles() const {
    std::vector<std::string> out;
    for (const Effect& e : effects_)
        if (!e.stopped && !e.finished) out.push_back(e.file);
    return out;
}

// Looping effects and unknown ids are ignored.
void RecordingBackend::finish(SoundId id) {
    if (Effect* e = find(id))
        if (!e->loop) e->finished = true;
}

void RecordingBackend::finishOneShots() {
    for (Effect& e : effects_)
        if (!e.loop) e.finished = true;
}

// Both volumes and nextId_ survive, so an id from before the clear does not match the effects
// started next.
void RecordingBackend::clear() {
    effects_.clear();
    events_.clear();
    musicStarts_.clear();
    preloaded_.clear();
    music_ = Music{};
    effectsPaused_ = false;
    pauseAllCount_ = resumeAllCount_ = stopAllCount_ = 0;
}

}  // namespace qe
