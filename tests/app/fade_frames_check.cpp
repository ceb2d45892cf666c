// Checks the pictures of `quillamon --fade-frames DIR`: every frame of a fade must be the
// outgoing or the incoming scene, dimmed, and nothing else.
//
// Each fade folder holds 000.png (the last frame drawn before the fade), one picture per frame
// of the fade and the first frame after it. The darkest frame splits it in two halves:
//  - before it, the outgoing scene is frozen, so every frame must be the frame before the fade
//    times one dimming factor;
//  - after it, the incoming scene runs, so each frame must be the next one times a factor (the
//    last one is the settled scene after the fade).
// The factor of each comparison is fitted (least squares), not taken from the program. A pixel
// is off when one of its channels differs from the dimmed reference by more than kTolerance;
// a frame fails when more than kMaxOffShare of its pixels are off.
//
// Usage: fade_frames_check DIR [MIN_FADES]. Prints one line per fade with its worst frame.
#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/Image.h"

namespace {

constexpr int kTolerance = 24;          // of 255, per channel
constexpr double kMaxOffShare = 0.02;   // of the frame's pixels
constexpr double kRefStaleShare = 0.1;  // the frame before the fade may be a few frames old
constexpr int kShift = 12;              // pixels a thing may move from one frame to the next

std::vector<std::string> listDir(const std::string& dir, bool folders) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n == "." || n == "..") continue;
            bool png = n.size() > 4 && n.compare(n.size() - 4, 4, ".png") == 0;
            if (folders != png) names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

double meanLevel(const qe::Image& im) {
    double sum = 0;
    for (size_t i = 0; i < im.rgba.size(); i += 4)
        sum += im.rgba[i] + im.rgba[i + 1] + im.rgba[i + 2];
    return sum / double(im.rgba.size() / 4 * 3);
}

struct Match {
    double factor = 0;
    double offShare = 1;  // share of pixels off
};

bool near(const qe::Image& frame, const qe::Image& ref, double factor, size_t i, size_t j) {
    for (int c = 0; c < 3; ++c)
        if (std::fabs(double(frame.rgba[i + c]) - factor * ref.rgba[j + c]) > kTolerance)
            return false;
    return true;
}

// How well `frame` is `factor` × `ref`, where a pixel may also match its reference up to
// `shift` pixels away (things that move between two frames). Stops counting once more than
// `giveUp` of the pixels are off.
Match compare(const qe::Image& frame, const qe::Image& ref, int shift = 0, double giveUp = 1) {
    Match m;
    if (frame.width != ref.width || frame.height != ref.height || frame.empty()) return m;
    double fr = 0, rr = 0;
    for (size_t i = 0; i < ref.rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c) {
            fr += double(frame.rgba[i + c]) * ref.rgba[i + c];
            rr += double(ref.rgba[i + c]) * ref.rgba[i + c];
        }
    m.factor = rr > 0 ? fr / rr : 0;
    const size_t pixels = ref.rgba.size() / 4;
    const size_t limit = size_t(giveUp * double(pixels));
    size_t off = 0;
    for (int y = 0; y < ref.height && off <= limit; ++y)
        for (int x = 0; x < ref.width; ++x) {
            size_t i = (size_t(y) * size_t(ref.width) + size_t(x)) * 4;
            if (near(frame, ref, m.factor, i, i)) continue;
            bool found = false;
            for (int r = 1; r <= shift && !found; ++r)
                for (int dy = -r; dy <= r && !found; ++dy)
                    for (int dx = -r; dx <= r && !found; ++dx) {
                        if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
                        int sx = x + dx, sy = y + dy;
                        if (sx < 0 || sy < 0 || sx >= ref.width || sy >= ref.height) continue;
                        found = near(frame, ref, m.factor, i,
                                     (size_t(sy) * size_t(ref.width) + size_t(sx)) * 4);
                    }
            if (!found) ++off;
        }
    m.offShare = double(off) / double(pixels);
    return m;
}

// printf into `out`.
__attribute__((format(printf, 2, 3))) void say(std::string& out, const char* fmt, ...) {
    char line[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    out += line;
}

// Checks one fade's folder, saying what it finds into `out`; false when the fade fails.
bool checkFade(const std::string& root, const std::string& fade, std::string& out) {
    const std::string dir = root + "/" + fade;
    std::vector<qe::Image> frames;
    bool unreadable = false;
    for (const std::string& name : listDir(dir, false)) {
        qe::Image im;
        std::string error;
        if (!qe::loadPngFile(dir + "/" + name, im, &error)) {
            say(out, "%s/%s: cannot read (%s)\n", fade.c_str(), name.c_str(), error.c_str());
            unreadable = true;
            continue;
        }
        frames.push_back(std::move(im));
    }
    if (frames.size() < 20) {
        say(out, "%s: only %zu frames\n", fade.c_str(), frames.size());
        return false;
    }
    size_t darkest = 1;
    for (size_t i = 1; i + 1 < frames.size(); ++i)
        if (meanLevel(frames[i]) < meanLevel(frames[darkest])) darkest = i;
    // Worst frame of each half: its number and its share of pixels off.
    Match worst[2] = {{0, 0}, {0, 0}};
    size_t worstAt[2] = {0, 0};
    size_t bad = 0;
    const bool verbose = std::getenv("FADE_CHECK_VERBOSE") != nullptr;
    for (size_t i = 1; i + 1 < frames.size(); ++i) {
        const int half = i <= darkest ? 0 : 1;
        Match m;
        bool ok = false;
        if (half == 0) {
            // The frame before the fade may be a few frames older than the frozen scene;
            // the first fade frame shows that scene exactly.
            Match before = compare(frames[i], frames[0], kShift, kRefStaleShare);
            Match first = i > 1 ? compare(frames[i], frames[1]) : Match{before.factor, 0};
            m = first.offShare > before.offShare ? first : before;
            ok = before.offShare <= kRefStaleShare && first.offShare <= kMaxOffShare;
        } else {
            m = compare(frames[i], frames[i + 1], kShift, kMaxOffShare);
            ok = m.offShare <= kMaxOffShare;
        }
        ok = ok && m.factor <= 1.05;
        if (!ok) ++bad;
        if (verbose)
            say(out, "  %03zu half %d: %.2f%% off, factor %.3f%s\n", i, half, m.offShare * 100.0,
                m.factor, ok ? "" : "  BAD");
        if (m.offShare >= worst[half].offShare) worst[half] = m, worstAt[half] = i;
    }
    say(out,
        "%s: %zu frames, %zu bad; worst outgoing frame %03zu: %.2f%% of pixels off "
        "(factor %.2f); worst incoming frame %03zu: %.2f%% off (factor %.2f)\n",
        fade.c_str(), frames.size(), bad, worstAt[0], worst[0].offShare * 100.0, worst[0].factor,
        worstAt[1], worst[1].offShare * 100.0, worst[1].factor);
    return bad == 0 && !unreadable;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR [MIN_FADES]\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    const int minFades = argc > 2 ? std::atoi(argv[2]) : 1;
    const std::vector<std::string> fades = listDir(root, true);
    // One fade a thread, as many threads as cores; the lines come out in the fades' order.
    std::vector<std::string> said(fades.size());
    std::vector<char> passed(fades.size(), 0);
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i = next++; i < fades.size(); i = next++)
            passed[i] = checkFade(root, fades[i], said[i]);
    };
    const size_t threads = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()),
                                            std::max<size_t>(1, fades.size()));
    std::vector<std::thread> pool;
    for (size_t t = 0; t < threads; ++t) pool.emplace_back(worker);
    for (std::thread& t : pool) t.join();
    int failures = 0;
    for (size_t i = 0; i < fades.size(); ++i) {
        std::fputs(said[i].c_str(), stdout);
        if (!passed[i]) ++failures;
    }
    if (int(fades.size()) < minFades) {
        std::printf("only %zu fades recorded, expected at least %d\n", fades.size(), minFades);
        ++failures;
    }
    return failures ? 1 : 0;
}
