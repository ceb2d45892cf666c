#include "app/Autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/render/Image.h"
#include "engine/storage/FileSystem.h"
#include "engine/ui/Button.h"
#include "steps/EatView.h"

namespace {

constexpr float kDesignW = 768.f;
constexpr float kDesignH = 1024.f;
// A hint hand repeats its round within a second (move 0.7 s + rest 0.3 s, or a 0.8 s tap);
// watching a little longer always sees one whole round.
constexpr double kWatchHandSeconds = 1.2;
// With no hand for this long, the screen's own invitations are used.
constexpr double kNoHandSeconds = 1.0;
constexpr double kPulseMemorySeconds = 0.6;
constexpr double kFrame = 1.0 / 60.0;

bool onScreen(qe::Vec2 p) {
    return p.x >= 0 && p.x <= kDesignW && p.y >= 0 && p.y <= kDesignH;
}

bool drawn(const qe::Node* n) {
    for (; n; n = n->parent())
        if (!n->isVisible()) return false;
    return true;
}

qe::Vec2 worldPosition(const qe::Node* n) {
    const qe::Node* p = n->parent();
    return p ? p->convertToWorldSpace(n->position()) : n->position();
}

qe::Rect worldBox(const qe::Node* n) {
    const qe::Node* p = n->parent();
    qe::Rect box = n->boundingBox();
    return p ? p->nodeToWorldTransform().applyRect(box) : box;
}

// Every frame walks the whole tree (the pulses are watched on each): a template, so that the
// walk calls `fn` directly.
template <typename Fn>
void forEachNode(const qe::Node* root, const Fn& fn) {
    for (const auto& child : root->children()) {
        fn(child.get());
        forEachNode(child.get(), fn);
    }
}

// The class name of the scene's game layer (scene factories name it after its class).
std::string sceneName(const qe::Scene* scene) {
    if (!scene || scene->children().empty()) return "EmptyScene";
    const std::string& n = scene->children().front()->name();
    return n.empty() ? "UnnamedScene" : n;
}

const qe::Node* findHand(const qe::Scene* scene) {
    const qe::Node* found = nullptr;
    forEachNode(scene, [&](const qe::Node* n) {
        if (!found && n->tag() == Autoplay::kHintTag && drawn(n) && onScreen(worldPosition(n)))
            found = n;
    });
    return found;
}

// Decorations the child has put on the candy: the pictures of the first three item
// categories (the fourth holds the sticks, which are not placed).
int placedDecorations(const qe::Scene* scene) {
    int n = 0;
    forEachNode(scene, [&](const qe::Node* node) {
        auto* s = dynamic_cast<const qe::Sprite*>(node);
        if (!s || !drawn(s) || !s->texture()) return;
        const std::string& name = s->texture()->name;
        n += name.rfind("D_U_1_", 0) == 0 || name.rfind("D_U_2_", 0) == 0 ||
             name.rfind("D_U_3_", 0) == 0;
    });
    return n;
}

std::string describe(qe::Vec2 p) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "(%.0f, %.0f)", p.x, p.y);
    return buf;
}

// Kilobytes from /proc/self/status ("VmRSS", "VmHWM"), -1 where there is no such file.
long statusKb(const char* key) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, key, n) == 0 && line[n] == ':') {
            kb = std::strtol(line + n + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(f);
    return kb;
}

}  // namespace

Autoplay::Autoplay(std::vector<int> levels, uint32_t seed, std::FILE* out, int rounds)
    : levels_(std::move(levels)),
      levelsPerRound_(levels_.size()),
      reportRounds_(rounds > 0),
      random_(seed),
      out_(out) {
    if (rounds > 1) {
        std::vector<int> once = levels_;
        for (int r = 1; r < rounds; ++r) levels_.insert(levels_.end(), once.begin(), once.end());
    }
    // QUILLAMON_AUTOPLAY_TRACE=1 prints every gesture on stderr, with the game time.
    const char* trace = std::getenv("QUILLAMON_AUTOPLAY_TRACE");
    trace_ = trace && *trace && *trace != '0';
}

// Doing something new counts as progress; doing the same thing over and over does not.
void Autoplay::note(const std::string& what) {
    if (what != lastSeen_) lastChange_ = now_;
    lastSeen_ = what;
    if (trace_) std::fprintf(stderr, "autoplay %8.2f %s\n", now_, what.c_str());
}

void Autoplay::reportRound() {
    if (!reportRounds_ || levelsPerRound_ == 0 || (levelIndex_ + 1) % levelsPerRound_ != 0) return;
    size_t round = (levelIndex_ + 1) / levelsPerRound_;
#ifdef __GLIBC__
    // Memory freed but still held by the C library's heap is handed back first, so that the
    // figure is what is in use and not how the heap happens to be cut up.
    malloc_trim(0);
#endif
    long rss = statusKb("VmRSS"), peak = statusKb("VmHWM");
    std::fprintf(out_, "round %zu rss_kb=%ld peak_kb=%ld\n", round, rss, peak);
    std::fflush(out_);
}

void Autoplay::finish(int code, const std::string& line) {
    reportScene(now_);
    reportPictures();
    finished_ = true;
    exitCode_ = code;
    std::fprintf(out_, "%s\n", line.c_str());
    std::fflush(out_);
}

void Autoplay::reportScene(double now) {
    if (sceneName_.empty()) return;
    std::fprintf(out_, "left %s seconds=%.1f taps=%d drags=%d hints=%d placed=%d bites=%d\n",
                 sceneName_.c_str(), now - sceneSince_, taps_, drags_, hints_, placed_, bites_);
    std::fflush(out_);
}

void Autoplay::reportPictures() {
    // The pictures the decoration scene saved into the data folder.
    std::string names;
    for (int k = 1; k <= 64; ++k) {
        std::string path =
            qe::FileSystem::shared().writablePath("screenshot" + std::to_string(k) + ".png");
        struct stat st {};
        qe::awaitPictureWrite(path);
        if (!path.empty() && ::stat(path.c_str(), &st) == 0 && st.st_size > 0)
            names += " screenshot" + std::to_string(k) + ".png";
    }
    std::fprintf(out_, "pictures:%s\n", names.empty() ? " none" : names.c_str());
    std::fflush(out_);
}

void Autoplay::onSceneChanged(const std::string& name, double now) {
    reportScene(now);
    taps_ = drags_ = hints_ = placed_ = bites_ = 0;
    sceneName_ = name;
    sceneSince_ = now;
    lastChange_ = now;
    ++scenesSeen_;
    pending_.clear();
    hand_.clear();
    handFirstSeen_ = -1;
    noHandSince_ = -1;
    stepInScene_ = 0;
    scales_.clear();
    busyUntil_ = now;
    std::fprintf(out_, "scene %s\n", name.c_str());
    std::fflush(out_);
    note("entered " + name);
}

void Autoplay::tick(double now) {
    if (finished_) return;
    now_ = now;
    if (startTime_ < 0) {
        startTime_ = now;
        lastChange_ = now;
    }
    qe::Director& director = qe::Director::instance();
    const qe::Scene* scene = director.runningScene();
    if (scene != scene_) {
        scene_ = scene;
        onSceneChanged(sceneName(scene), now);
    }
    if (now - lastChange_ > kStuckSeconds) {
        finish(1, "autoplay: stuck in " + sceneName_ + " (last: " + lastSeen_ + ")");
        return;
    }
    if (!scene || director.isFading()) return;
    if (sceneName_ == "DecorationView") placed_ = std::max(placed_, placedDecorations(scene));
    // The bites the eating scene itself counts, not the taps made here.
    if (sceneName_ == "EatView" && !scene->children().empty())
        if (auto* eat = dynamic_cast<const EatView*>(scene->children().front().get()))
            bites_ = eat->bites();
    trackPulses(now);
    if (!pending_.empty()) {
        playPending(now);
        return;
    }
    if (now < busyUntil_) return;
    observe(now);
}

void Autoplay::playPending(double now) {
    qe::Director& director = qe::Director::instance();
    while (!pending_.empty() && pending_.front().at <= now + 1e-9) {
        TouchEvent e = pending_.front();
        pending_.pop_front();
        director.dispatchTouch(e.phase, 0, e.point);
    }
    if (pending_.empty()) pauseLikeAChild(now);
}

// 0 .. n-1 from the engine's raw numbers. The standard distributions differ from one C++ library
// to the next, which would give the desktop and the browser different plays for the same seed.
size_t Autoplay::pickBelow(size_t n) {
    return n == 0 ? 0 : size_t(random_() % n);
}

void Autoplay::pauseLikeAChild(double now) {
    busyUntil_ = now + (3 + pickBelow(7)) * 0.1;
    hand_.clear();
    handFirstSeen_ = -1;
    noHandSince_ = -1;
}

void Autoplay::queueTap(qe::Vec2 p, double now) {
    ++taps_;
    pending_.push_back({now, qe::TouchPhase::Began, p});
    pending_.push_back({now + 0.1, qe::TouchPhase::Ended, p});
}

void Autoplay::queueDrag(qe::Vec2 from, qe::Vec2 to, double seconds, double now) {
    ++drags_;
    int steps = std::max(2, int(std::lround(seconds / kFrame)));
    pending_.push_back({now, qe::TouchPhase::Began, from});
    for (int i = 1; i <= steps; ++i) {
        float t = float(i) / float(steps);
        pending_.push_back({now + i * kFrame, qe::TouchPhase::Moved, from + (to - from) * t});
    }
    // Hold still at the end for a moment, as a child does before letting go.
    double end = now + (steps + 12) * kFrame;
    pending_.push_back({end, qe::TouchPhase::Moved, to});
    pending_.push_back({end + kFrame, qe::TouchPhase::Ended, to});
}

void Autoplay::observe(double now) {
    if (followHand(now)) return;
    if (noHandSince_ < 0) noHandSince_ = now;
    if (now - noHandSince_ >= kNoHandSeconds) followInvitation(now);
}

bool Autoplay::followHand(double now) {
    const qe::Node* hand = findHand(scene_);
    if (!hand) {
        hand_.clear();
        handFirstSeen_ = -1;
        return false;
    }
    noHandSince_ = -1;
    if (handFirstSeen_ < 0) handFirstSeen_ = now;
    hand_.push_back({now, worldPosition(hand), hand->scaleX()});
    if (now - handFirstSeen_ < kWatchHandSeconds) return true;

    // The round of a moving hand ends with a jump back to its start: the biggest step between
    // two samples. A tapping hand does not move at all.
    size_t jump = 0;
    float biggest = 0;
    for (size_t i = 1; i < hand_.size(); ++i) {
        float d = hand_[i].point.distance(hand_[i - 1].point);
        if (d > biggest) {
            biggest = d;
            jump = i;
        }
    }
    ++hints_;
    if (biggest < 1.0f) {
        qe::Vec2 p = hand_.back().point;
        note("tap hint at " + describe(p) + " in " + sceneName_);
        queueTap(p, now);
    } else {
        qe::Vec2 from = hand_[jump].point;
        qe::Vec2 to = hand_[jump - 1].point;
        note("move hint " + describe(from) + " -> " + describe(to) + " in " + sceneName_);
        queueDrag(from, to, 0.7, now);
    }
    hand_.clear();
    handFirstSeen_ = -1;
    return true;
}

bool Autoplay::followInvitation(double now) {
    std::vector<Invitation> steps = invitationsFor(sceneName_, currentLevel());
    if (steps.empty()) return false;
    // A scene whose rows are used up keeps answering its last pulsing button (a step scene
    // may show its next button more than once).
    size_t index = std::min(stepInScene_, steps.size() - 1);
    if (stepInScene_ >= steps.size() && steps[index].kind != Invitation::Kind::TapWhenPulsing)
        return false;
    const Invitation& inv = steps[index];
    double inScene = now - sceneSince_;
    switch (inv.kind) {
        case Invitation::Kind::TapWhenPulsing:
            if (!pulsingAt(inv.point, now)) return false;
            note("tap pulsing " + describe(inv.point) + " in " + sceneName_);
            queueTap(inv.point, now);
            break;
        case Invitation::Kind::TapAfter: {
            if (inScene < inv.after) return false;
            qe::Vec2 p = inv.point;
            if (!inv.choices.empty()) {
                p = inv.choices[pickBelow(inv.choices.size())];
            }
            note("tap " + describe(p) + " in " + sceneName_);
            queueTap(p, now);
            break;
        }
        case Invitation::Kind::DragAfter:
            if (inScene < inv.after) return false;
            note("drag " + describe(inv.point) + " -> " + describe(inv.to) + " in " + sceneName_);
            queueDrag(inv.point, inv.to, 0.8, now);
            break;
        case Invitation::Kind::TapItem: {
            if (inScene < inv.after) return false;
            std::vector<qe::Vec2> items;
            forEachNode(scene_, [&](const qe::Node* n) {
                auto* button = dynamic_cast<const qe::Button*>(n);
                if (!button || !button->acceptsTouches()) return;
                qe::Rect box = worldBox(n);
                qe::Vec2 centre{box.midX(), box.midY()};
                if (onScreen(centre) && button->hitTest(centre)) items.push_back(centre);
            });
            if (items.empty()) return false;
            std::sort(items.begin(), items.end(), [](qe::Vec2 a, qe::Vec2 b) { return a.x < b.x; });
            qe::Vec2 p = items[std::min<size_t>(size_t(inv.index), items.size() - 1)];
            note("tap item " + describe(p) + " in " + sceneName_);
            queueTap(p, now);
            break;
        }
        case Invitation::Kind::Done: {
            if (inScene < inv.after) return false;
            char line[160];
            std::snprintf(line, sizeof line, "autoplay: done %d scenes=%d seconds=%.1f",
                          currentLevel(), scenesSeen_, now - startTime_);
            if (levelIndex_ + 1 < levels_.size()) {
                std::fprintf(out_, "%s\n", line);
                reportRound();
                ++levelIndex_;
                lastChange_ = now;
                // The next level starts from the level screen, through the exit popup's yes.
                pending_.clear();
                stepInScene_ = 0;
                qe::Director::instance().dispatchKey(qe::KeyCode::Back, true);
                qe::Director::instance().dispatchKey(qe::KeyCode::Back, false);
                busyUntil_ = now + 1.0;
                return true;
            }
            finish(0, line);
            reportRound();
            return true;
        }
    }
    ++stepInScene_;
    return true;
}

void Autoplay::trackPulses(double now) {
    forEachNode(scene_, [&](const qe::Node* n) {
        auto it = scales_.find(n);
        if (it == scales_.end()) {
            scales_[n] = {n->scaleX(), -1.0, false};
            return;
        }
        ScaleSeen& seen = it->second;
        if (seen.scale == n->scaleX()) return;
        if (seen.scale == 0.f) seen.poppedIn = true;
        if (n->scaleX() == 0.f) seen.poppedIn = false;
        seen.scale = n->scaleX();
        seen.changedAt = now;
    });
}

bool Autoplay::pulsingAt(qe::Vec2 point, double now) const {
    bool found = false;
    forEachNode(scene_, [&](const qe::Node* n) {
        if (found || !drawn(n) || n->opacity() == 0) return;
        auto it = scales_.find(n);
        if (it == scales_.end()) return;
        const ScaleSeen& seen = it->second;
        bool pulsing = seen.changedAt >= 0 && now - seen.changedAt <= kPulseMemorySeconds;
        if ((pulsing || seen.poppedIn) && worldBox(n).containsPoint(point)) found = true;
    });
    return found;
}
