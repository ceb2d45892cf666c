// Web Audio behind the engine's audio interface (the browser build).
//
// Files are read from the asset package here and handed to the browser's decoder
// (decodeAudioData: the game's MP3s decode in every browser). Decoding is asynchronous: a sound
// asked for before its data is decoded starts when it is ready, unless it was stopped meanwhile.
// Music and effects each go through a gain node (the volumes), effects through one more gain
// and a stereo panner of their own; pitch is the playback rate. Paused sounds remember where
// they were and start again from there. The audio context starts suspended on mobile browsers
// until the page gets a user gesture: the first touch, click or key resumes it.
#include <emscripten.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/base/Log.h"
#include "engine/storage/FileSystem.h"

// clang-format off
EM_JS(int, qa_open, (), {
    var AC = window.AudioContext || window.webkitAudioContext;
    if (!AC) return 0;
    var a = {};
    try { a.ctx = new AC(); } catch (e) { return 0; }
    a.music = a.ctx.createGain(); a.music.connect(a.ctx.destination);
    a.fx = a.ctx.createGain(); a.fx.connect(a.ctx.destination);
    a.buffers = {};   // name -> {buffer, waiting: [callbacks]} or {failed: true}
    a.effects = {};   // id -> sound
    a.track = null;   // the music sound
    var unlock = function() {
        if (a.ctx.state !== "running") a.ctx.resume();
    };
    ["pointerdown", "touchstart", "touchend", "mousedown", "keydown"].forEach(function(t) {
        document.addEventListener(t, unlock, true);
    });
    a.whenDecoded = function(name, done) {
        var b = a.buffers[name];
        if (!b || b.failed) return;
        if (b.buffer) done(b.buffer); else b.waiting.push(done);
    };
    a.start = function(s) {
        // s: {name, loop, rate, offset, out, paused, stopped, node, startedAt}
        a.whenDecoded(s.name, function(buffer) {
            if (s.stopped || s.paused || s.node) return;
            var node = a.ctx.createBufferSource();
            node.buffer = buffer;
            node.loop = s.loop;
            node.playbackRate.value = s.rate;
            node.connect(s.out);
            var offset = s.offset % buffer.duration;
            if (!(offset >= 0)) offset = 0;
            node.onended = function() {
                if (s.node !== node) return;
                s.node = null;
                if (!s.loop && !s.paused) { s.stopped = true; if (s.onDone) s.onDone(); }
            };
            s.startedAt = a.ctx.currentTime - offset / s.rate;
            s.node = node;
            node.start(0, offset);
        });
    };
    a.halt = function(s) {
        if (!s.node) return;
        var node = s.node;
        s.node = null;
        try { node.stop(); } catch (e) {}
        node.disconnect();
    };
    a.pause = function(s) {
        if (s.stopped || s.paused) return;
        if (s.node) s.offset = (a.ctx.currentTime - s.startedAt) * s.rate;
        s.paused = true;
        a.halt(s);
    };
    a.resume = function(s) {
        if (s.stopped || !s.paused) return;
        s.paused = false;
        a.start(s);
    };
    a.stop = function(s) {
        s.stopped = true;
        a.halt(s);
        if (s.onDone) s.onDone();
    };
    Module.qaudio = a;
    return 1;
});

EM_JS(void, qa_close, (), {
    var a = Module.qaudio;
    if (!a) return;
    try { a.ctx.close(); } catch (e) {}
    Module.qaudio = null;
});

// Hands the file"s bytes to the decoder once per name.
EM_JS(void, qa_load, (const char* name, const uint8_t* data, int size), {
    var a = Module.qaudio;
    var n = UTF8ToString(name);
    if (!a || a.buffers[n]) return;
    var entry = {buffer: null, waiting: []};
    a.buffers[n] = entry;
    var bytes = HEAPU8.slice(data, data + size).buffer;
    var ok = function(buffer) {
        entry.buffer = buffer;
        var w = entry.waiting; entry.waiting = [];
        w.forEach(function(done) { done(buffer); });
    };
    var bad = function(e) {
        entry.failed = true; entry.waiting = [];
        console.warn("quillamon warning: cannot decode sound " + n + (e ? " (" + e + ")" : ""));
    };
    try {
        var p = a.ctx.decodeAudioData(bytes, ok, bad);
        if (p && p.catch) p.catch(function() {});
    } catch (e) { bad(e); }
});

EM_JS(void, qa_unload, (const char* name), {
    var a = Module.qaudio;
    if (a) delete a.buffers[UTF8ToString(name)];
});

EM_JS(void, qa_music_play, (const char* name, int loop), {
    var a = Module.qaudio;
    if (!a) return;
    if (a.track) a.stop(a.track);
    a.track = {name: UTF8ToString(name), loop: !!loop, rate: 1, offset: 0, out: a.music,
               paused: false, stopped: false, node: null};
    a.start(a.track);
});

EM_JS(void, qa_music, (int what), {
    var a = Module.qaudio;
    if (!a || !a.track) return;
    if (what === 0) { a.stop(a.track); a.track = null; }
    else if (what === 1) a.pause(a.track);
    else a.resume(a.track);
});

EM_JS(int, qa_music_playing, (), {
    var a = Module.qaudio;
    return a && a.track && !a.track.stopped && !a.track.paused ? 1 : 0;
});

EM_JS(void, qa_volume, (int music, double v), {
    var a = Module.qaudio;
    if (a) (music ? a.music : a.fx).gain.value = v;
});

EM_JS(void, qa_effect_play, (unsigned id, const char* name, int loop, double rate, double pan,
                             double gain), {
    var a = Module.qaudio;
    if (!a) return;
    var out = a.ctx.createGain();
    out.gain.value = gain;
    var last = out;
    if (pan !== 0 && a.ctx.createStereoPanner) {
        var p = a.ctx.createStereoPanner();
        p.pan.value = pan;
        out.connect(p);
        last = p;
    }
    last.connect(a.fx);
    var s = {name: UTF8ToString(name), loop: !!loop, rate: rate > 0 ? rate : 1, offset: 0, out: out,
             paused: false, stopped: false, node: null};
    s.onDone = function() { last.disconnect(); delete a.effects[id]; };
    a.effects[id] = s;
    a.start(s);
});

// 0 stop one, 1 pause all, 2 resume all, 3 stop all
EM_JS(void, qa_effects, (int what, unsigned id), {
    var a = Module.qaudio;
    if (!a) return;
    if (what === 0) { if (a.effects[id]) a.stop(a.effects[id]); return; }
    Object.keys(a.effects).forEach(function(k) {
        var s = a.effects[k];
        if (what === 1) a.pause(s); else if (what === 2) a.resume(s); else a.stop(s);
    });
});
// clang-format on

namespace qe {

namespace {

class WebAudioBackend : public AudioBackend {
  public:
    explicit WebAudioBackend(const FileSystem& files) : files_(files) {}
    ~WebAudioBackend() override { qa_close(); }

    const char* name() const override { return "webaudio"; }

    void playMusic(const std::string& file, bool loop) override {
        if (!load(file)) {
            stopMusic();
            return;
        }
        qa_music_play(file.c_str(), loop ? 1 : 0);
    }
    void stopMusic() override { qa_music(0); }
    void pauseMusic() override { qa_music(1); }
    void resumeMusic() override { qa_music(2); }
    bool isMusicPlaying() const override { return qa_music_playing() != 0; }
    void setMusicVolume(float volume) override { qa_volume(1, volume); }

    SoundId playEffect(const std::string& file, bool loop, float pitch, float pan,
                       float gain) override {
        if (!load(file)) return 0;
        if (++nextId_ == 0) ++nextId_;
        qa_effect_play(nextId_, file.c_str(), loop ? 1 : 0, pitch,
                       pan < -1  ? -1
                       : pan > 1 ? 1
                                 : pan,
                       gain);
        return nextId_;
    }
    void stopEffect(SoundId id) override { qa_effects(0, id); }
    void pauseAllEffects() override { qa_effects(1, 0); }
    void resumeAllEffects() override { qa_effects(2, 0); }
    void stopAllEffects() override { qa_effects(3, 0); }
    void setEffectsVolume(float volume) override { qa_volume(0, volume); }
    void preloadEffect(const std::string& file) override { load(file); }
    void unloadEffect(const std::string& file) override {
        if (loaded_.erase(file)) qa_unload(file.c_str());
    }

  private:
    // Reads and hands the file to the decoder on first use; false when it cannot be read.
    bool load(const std::string& file) {
        if (loaded_.count(file)) return true;
        if (missing_.count(file)) return false;
        std::vector<uint8_t> bytes;
        if (!files_.readAsset(file, bytes) || bytes.empty()) {
            missing_.insert(file);
            warnOnce("sound:" + file, "cannot load sound %s", file.c_str());
            return false;
        }
        qa_load(file.c_str(), bytes.data(), int(bytes.size()));
        loaded_.insert(file);
        return true;
    }

    const FileSystem& files_;
    std::set<std::string> loaded_;
    std::set<std::string> missing_;
    SoundId nextId_ = 0;
};

}  // namespace

std::unique_ptr<AudioBackend> openDeviceBackend(const FileSystem& files, std::string* error) {
    if (!qa_open()) {
        if (error) *error = "this browser has no Web Audio";
        return nullptr;
    }
    return std::make_unique<WebAudioBackend>(files);
}

}  // namespace qe
