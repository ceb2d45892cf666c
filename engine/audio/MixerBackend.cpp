/*
 * Plays sounds through SDL2_mixer, whose device, channels and music are global to the process; the
 * object built by open() owns them until its destructor. An effect goes from file name to cached
 * chunk, then to a free channel, and gets an id by which it can later be found. channels_ runs
 * parallel to the mixer's own channels, index for index, and remembers which id, gain and chunk
 * each was last given. Entries are not cleared when a sound ends, so code reading them also asks
 * the mixer whether the channel is still playing.
 */
#include "engine/audio/MixerBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/storage/FileSystem.h"

namespace qe {

namespace {
constexpr int kFrequency = 44100;
// In sample frames: 1024 at 44100 Hz is about 23 ms of sound per buffer. A larger value delays the
// start of effects, a smaller one risks gaps.
constexpr int kChunkSize = 1024;
constexpr int kInitialChannels = 32;
constexpr int kMaxChannels = 256;

// Maps 0..1 to the mixer's 0..128, so 0.25 gives 32. The negated test also sends NaN to 0, which
// must not reach lround.
int mixerVolume(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return MIX_MAX_VOLUME;
    return static_cast<int>(std::lround(v * MIX_MAX_VOLUME));
}

Uint8 panLevel(float v) {
    if (v >= 1.0f) return 255;
    if (!(v > 0.0f)) return 0;
    return static_cast<Uint8>(std::lround(v * 255.0f));
}
}  // namespace

std::unique_ptr<MixerBackend> MixerBackend::open(const FileSystem& files, std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    // Lack of MP3 support costs only a warning, as the device can still play other formats.
    int decoders = Mix_Init(MIX_INIT_MP3);
    if (!(decoders & MIX_INIT_MP3))
        logf(LogLevel::Warn, "this SDL2_mixer cannot decode MP3: %s", Mix_GetError());
    // No backend exists yet on this failure path, so its destructor cannot undo the two
    // initialisations above; they are reversed by hand.
    if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, 2, kChunkSize) != 0) {
        if (error) *error = Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::unique_ptr<MixerBackend> backend(new MixerBackend(files));
    // Sized from the count the mixer reports, not the one requested, to keep the indexes of both
    // sides equal.
    backend->channels_.resize(static_cast<size_t>(Mix_AllocateChannels(kInitialChannels)));
    return backend;
}

MixerBackend::MixerBackend(const FileSystem& files) : files_(files) {}

MixerBackend::~MixerBackend() {
    // Playback stops first because the mixer reads chunks and music from its audio thread; only
    // then is the memory freed, and the device closed last.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (music_) Mix_FreeMusic(music_);
    for (auto& entry : chunks_)
        if (entry.second) Mix_FreeChunk(entry.second);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// --- music ---

void MixerBackend::playMusic(const std::string& file, bool loop) {
    // The old track ends before the new file is looked up, so a missing or broken file leaves
    // silence rather than the previous music.
    Mix_HaltMusic();
    if (music_) {
        Mix_FreeMusic(music_);
        music_ = nullptr;
        musicFile_.clear();
    }
    std::string path = files_.resolveAsset(file);
    if (path.empty()) {
        if (FileSystem::isSafeRelativeName(file))
            warnOnce("audio-missing:" + file, "music %s not found in the asset folders",
                     file.c_str());
        return;
    }
    music_ = Mix_LoadMUS(path.c_str());
    if (!music_) {
        warnOnce("audio-broken:" + file, "cannot decode music %s: %s", file.c_str(),
                 Mix_GetError());
        return;
    }
    musicFile_ = file;
    if (Mix_PlayMusic(music_, loop ? -1 : 0) != 0)
        warnOnce("audio-play:" + file, "cannot play music %s: %s", file.c_str(), Mix_GetError());
}

void MixerBackend::stopMusic() {
    Mix_HaltMusic();
}
void MixerBackend::pauseMusic() {
    Mix_PauseMusic();
}
void MixerBackend::resumeMusic() {
    Mix_ResumeMusic();
}

bool MixerBackend::isMusicPlaying() const {
    // The mixer still counts paused music as playing, hence the second test.
    return Mix_PlayingMusic() && !Mix_PausedMusic();
}

void MixerBackend::setMusicVolume(float volume) {
    Mix_VolumeMusic(mixerVolume(volume));
}

// --- effects ---

Mix_Chunk* MixerBackend::chunkFor(const std::string& file) {
    // A null entry counts as found: a file that failed before returns null at once, with no new
    // disk access.
    auto it = chunks_.find(file);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* chunk = nullptr;
    std::string path = files_.resolveAsset(file);
    if (path.empty()) {
        // A refused name has been reported by the file service already.
        if (FileSystem::isSafeRelativeName(file))
            warnOnce("audio-missing:" + file, "sound %s not found in the asset folders",
                     file.c_str());
    } else {
        chunk = Mix_LoadWAV(path.c_str());
        if (!chunk)
            warnOnce("audio-broken:" + file, "cannot decode sound %s: %s", file.c_str(),
                     Mix_GetError());
    }
    // Failures are stored too. unloadEffect removes the entry, after which the name is looked up
    // afresh.
    chunks_.emplace(file, chunk);
    return chunk;
}

int MixerBackend::freeChannel() {
    for (size_t i = 0; i < channels_.size(); ++i)
        if (!Mix_Playing(static_cast<int>(i))) return static_cast<int>(i);
    // Every channel busy (paused ones count): grow the pool rather than cut a sound off.
    int have = static_cast<int>(channels_.size());
    if (have >= kMaxChannels) return -1;
    // Doubles the pool, 32 to 64 to 128 to 256, and then gives up with -1.
    int now = Mix_AllocateChannels(std::min(kMaxChannels, std::max(1, have * 2)));
    if (now <= have) return -1;
    channels_.resize(static_cast<size_t>(now));
    // The old count is the index of the first new channel: after growing from 32 to 64, channel 32
    // is free.
    return have;
}

SoundId MixerBackend::playEffect(const std::string& file, bool loop, float pitch, float pan,
                                 float gain) {
    if (pitch != 1.0f)
        warnOnce("audio-pitch", "changing the pitch of an effect is not supported; playing at 1");
    Mix_Chunk* chunk = chunkFor(file);
    if (!chunk) return 0;
    int channel = freeChannel();
    if (channel < 0) {
        warnOnce("audio-channels", "all %d mixer channels are busy", kMaxChannels);
        return 0;
    }
    Channel& c = channels_[static_cast<size_t>(channel)];
    c.gain = std::isfinite(gain) ? gain : 1.0f;
    c.chunk = chunk;
    // Level and pan are set before the channel starts, so no sample goes out at the level of
    // the channel's previous sound.
    applyChannelVolume(channel);
    // Pan 0.5 gives left 0.5, level 128, and right 1.5, capped at 255. A pan that is not finite
    // plays centred.
    float p = std::isfinite(pan) ? std::max(-1.0f, std::min(1.0f, pan)) : 0.0f;
    // Linear pan: the far side fades out, the near side stays at full level.
    Mix_SetPanning(channel, panLevel(1.0f - p), panLevel(1.0f + p));
    if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) {
        warnOnce("audio-play:" + file, "cannot play sound %s: %s", file.c_str(), Mix_GetError());
        // Clears the slot so that it no longer points to a chunk it is not playing.
        c = Channel{};
        return 0;
    }
    // Skips 0 when the counter wraps, since 0 means no sound.
    if (++nextId_ == 0) ++nextId_;
    c.id = nextId_;
    return c.id;
}

void MixerBackend::applyChannelVolume(int channel) {
    const Channel& c = channels_[static_cast<size_t>(channel)];
    // Gain and the shared volume multiply: 0.5 and 0.5 give 0.25, mixer level 32.
    Mix_Volume(channel, mixerVolume(c.gain * effectsVolume_));
}

// A finished effect's id stays in its slot until the channel is reused, so a match counts only
// while the mixer still plays that channel. Stopping an old id therefore cannot cut off a newer
// sound.
int MixerBackend::channelOf(SoundId id) const {
    if (id == 0) return -1;
    for (size_t i = 0; i < channels_.size(); ++i)
        if (channels_[i].id == id)
            return Mix_Playing(static_cast<int>(i)) ? static_cast<int>(i) : -1;
    return -1;
}

bool MixerBackend::isEffectPlaying(SoundId id) const {
    return channelOf(id) >= 0;
}

int MixerBackend::effectLevel(SoundId id) const {
    int channel = channelOf(id);
    // Passing -1 as the volume reads the level without changing it.
    return channel < 0 ? -1 : Mix_Volume(channel, -1);
}

void MixerBackend::stopEffect(SoundId id) {
    int channel = channelOf(id);
    if (channel >= 0) Mix_HaltChannel(channel);
}

void MixerBackend::pauseAllEffects() {
    Mix_Pause(-1);
}
void MixerBackend::resumeAllEffects() {
    Mix_Resume(-1);
}
void MixerBackend::stopAllEffects() {
    Mix_HaltChannel(-1);
}

void MixerBackend::setEffectsVolume(float volume) {
    effectsVolume_ = volume;
    // Recomputed from each channel's stored gain, so repeated changes don't add up and quiet
    // effects stay quieter in proportion.
    for (size_t i = 0; i < channels_.size(); ++i) applyChannelVolume(static_cast<int>(i));
}

void MixerBackend::preloadEffect(const std::string& file) {
    chunkFor(file);
}

void MixerBackend::unloadEffect(const std::string& file) {
    auto it = chunks_.find(file);
    if (it == chunks_.end()) return;
    Mix_Chunk* chunk = it->second;
    chunks_.erase(it);
    if (!chunk) return;
    // A chunk must not be freed while a channel still reads it.
    for (size_t i = 0; i < channels_.size(); ++i) {
        if (channels_[i].chunk != chunk) continue;
        Mix_HaltChannel(static_cast<int>(i));
        // Slots of finished sounds are cleared as well, so none keeps a pointer to the freed
        // chunk.
        channels_[i] = Channel{};
    }
    Mix_FreeChunk(chunk);
}

size_t MixerBackend::effectFrames(const std::string& file) const {
    auto it = chunks_.find(file);
    if (it == chunks_.end() || !it->second) return 0;
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&frequency, &format, &channels) || channels <= 0) return 0;
    // One frame holds a sample for every output channel: 16-bit stereo takes 4 bytes, so 176400
    // bytes are 44100 frames, one second at 44100 Hz.
    size_t frameBytes = static_cast<size_t>(SDL_AUDIO_BITSIZE(format) / 8 * channels);
    return frameBytes ? it->second->alen / frameBytes : 0;
}

std::unique_ptr<AudioBackend> openDeviceBackend(const FileSystem& files, std::string* error) {
    return MixerBackend::open(files, error);
}

}  // namespace qe
