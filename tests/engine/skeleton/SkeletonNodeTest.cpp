// The skeleton node in a running scene: what it draws, how it advances, and how it fails.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <memory>
#include <string>

#include "../storage/TempDir.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/SizeOnlyTextureSource.h"
#include "engine/skeleton/SkeletonNode.h"
#include "engine/storage/FileSystem.h"
#include "engine/testing/FreshEngine.h"
#include "engine/testing/TestDriver.h"

namespace qe {
namespace {

using qe_test::TempDir;

const std::string kData = QUILLAMON_SKELETON_TEST_DATA;

// A test driver whose pictures and files come from `folder`.
class SkeletonScene {
  public:
    explicit SkeletonScene(const std::string& folder) {
        FileSystem::shared().setAssetSearchPaths({folder});
        auto source =
            std::dynamic_pointer_cast<SizeOnlyTextureSource>(drv.director().defaultTextureSource());
        source->setResolver(
            [](const std::string& name) { return FileSystem::shared().resolveAsset(name); });
        scene = Scene::create();
        drv.run(scene);
    }

    const std::vector<Quad>& frame() {
        drv.step();
        return drv.backend().lastFrameQuads();
    }

    qe::testing::FreshStart fresh;  // before the driver: the folder goes with the engine afterwards
    TestDriver drv;
    std::shared_ptr<Scene> scene;
};

bool near(Vec2 a, Vec2 b, float tol = 1e-3f) {
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
}
Vec2 at(const Vertex& v) {
    return {v.x, v.y};
}

TEST(SkeletonNode, DrawsTheSetupPoseWithSlotColourAndRegion) {
    SkeletonScene s(kData);
    LogCapture log;
    auto node = SkeletonNode::create("buddy.json", "buddy.atlas", 1.f);
    ASSERT_FALSE(node->isEmpty());
    EXPECT_EQ(log.warnings(), 0u);
    node->setPosition(100.f, 200.f);
    s.scene->addChild(node);

    const std::vector<Quad>& quads = s.frame();
    // Only the hand shows at setup; the badge has no setup attachment.
    ASSERT_EQ(quads.size(), 1u);
    const Quad& q = quads[0];
    // Palm (20 x 10 at (4, 0)) on the arm: root (10, 20) x (5, 0) x turn 90 ccw x scale (2, 1).
    EXPECT_TRUE(near(at(q.bl), {120.f, 208.f}));
    EXPECT_TRUE(near(at(q.br), {120.f, 248.f}));
    EXPECT_TRUE(near(at(q.tl), {110.f, 208.f}));
    EXPECT_TRUE(near(at(q.tr), {110.f, 248.f}));
    // The region is the top-left 32 x 16 of the 64 x 32 page; v runs down the picture.
    EXPECT_FLOAT_EQ(q.tl.u, 0.f);
    EXPECT_FLOAT_EQ(q.tl.v, 0.f);
    EXPECT_FLOAT_EQ(q.br.u, 0.5f);
    EXPECT_FLOAT_EQ(q.br.v, 0.5f);
    // Slot colour ff000080, premultiplied.
    EXPECT_EQ(q.bl.color, (Color4B{128, 0, 0, 128}));
    ASSERT_EQ(s.drv.backend().lastFrameTextures().size(), 1u);
    EXPECT_EQ(s.drv.backend().lastFrameTextures()[0]->name, "buddy.png");
}

TEST(SkeletonNode, AdvancesWhileRunningAndHonoursOpacity) {
    SkeletonScene s(kData);
    auto node = SkeletonNode::create("buddy.json", "buddy.atlas", 1.f);
    s.scene->addChild(node);
    node->clearTrack(0);
    ASSERT_TRUE(node->setAnimation(0, "animation", false));
    node->setOpacity(127);
    s.drv.advance(1.0);  // 60 frames of 1/60 s; the last one drawn shows 1 s
    EXPECT_NEAR(node->pose()->trackTime(0), 1.f, 1e-4);

    const std::vector<Quad>& quads = s.drv.backend().lastFrameQuads();
    // At 1 s the hand shows the trimmed, rotated fist and the badge shows its star.
    ASSERT_EQ(quads.size(), 2u);
    const Quad& fist = quads[0];
    const Quad& star = quads[1];
    // Fist: 8 x 8 for an untrimmed 20 x 10 picture whose packed 16 x 8 part is offset (2, 1):
    // 6.4 x 6.4 in the bone, which is scaled (4, 3) at 1 s.
    EXPECT_NEAR(at(fist.bl).distance(at(fist.br)), 6.4f * 4.f, 1e-3);
    EXPECT_NEAR(at(fist.bl).distance(at(fist.tl)), 6.4f * 3.f, 1e-3);
    // Packed a quarter turn: the picture's top-left is the packed rectangle's bottom-left.
    EXPECT_FLOAT_EQ(fist.tl.u, 0.5f);
    EXPECT_FLOAT_EQ(fist.tl.v, 0.5f);
    EXPECT_FLOAT_EQ(fist.tr.u, 0.5f);
    EXPECT_FLOAT_EQ(fist.tr.v, 0.f);
    EXPECT_FLOAT_EQ(fist.br.u, 0.625f);
    EXPECT_FLOAT_EQ(fist.br.v, 0.f);
    // Star: centred on the root bone, which sits at (20, 40) at 1 s (the stepped key is over).
    Vec2 centre = (at(star.bl) + at(star.tr)) * 0.5f;
    EXPECT_TRUE(near(centre, {20.f, 40.f}, 1e-2f));
    // Half the node's opacity, times the slot's white; hand colour fades to half at 1 s.
    EXPECT_EQ(star.bl.color.a, 127);
    EXPECT_NEAR(fist.bl.color.a, 64, 1);

    // The scene stops: no more time passes for the skeleton once it is removed.
    node->removeFromParent();
    float before = node->pose()->trackTime(0);
    s.drv.advance(0.5);
    EXPECT_FLOAT_EQ(node->pose()->trackTime(0), before);
}

// The pose is worked out when drawn or asked for: drawn now and then, or only asked, a skeleton
// shows the pose of one drawn every frame at the same moment.
TEST(SkeletonNode, APoseWorkedOutOnlyWhenNeededIsThePoseOfEveryFrame) {
    struct Seen {
        std::vector<Quad> quads;
        std::vector<BonePose> bones;
    };
    auto play = [](unsigned drawEvery, bool askFirst) {
        SkeletonScene s(kData);
        auto node = SkeletonNode::create("buddy.json", "buddy.atlas", 1.f);
        s.scene->addChild(node);
        EXPECT_TRUE(node->setAnimation(0, "animation", true));
        Seen seen;
        // 0.95 s: the pose moves on every frame of it.
        s.drv.director().setDrawEvery(drawEvery);
        s.drv.step(56);
        if (askFirst) seen.bones = node->pose()->bones();
        s.drv.director().setDrawEvery(1);
        s.drv.step(1);
        seen.quads = s.drv.backend().lastFrameQuads();
        if (!askFirst) seen.bones = node->pose()->bones();
        return seen;
    };
    auto sameBones = [](const std::vector<BonePose>& a, const std::vector<BonePose>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].rotation != b[i].rotation ||
                a[i].scaleX != b[i].scaleX || a[i].scaleY != b[i].scaleY)
                return false;
        return true;
    };
    // Asked before the last frame: the pose of frame 56, then drawn at frame 57.
    const Seen every = play(1, false), everyAsked = play(1, true);
    ASSERT_FALSE(every.quads.empty());
    EXPECT_FALSE(sameBones(every.bones, everyAsked.bones));  // the pose did move in a frame
    for (unsigned drawEvery : {7u, 1000u}) {
        SCOPED_TRACE(drawEvery);
        for (bool askFirst : {false, true}) {
            const Seen got = play(drawEvery, askFirst);
            const Seen& want = askFirst ? everyAsked : every;
            EXPECT_TRUE(sameBones(got.bones, want.bones)) << "asked first: " << askFirst;
            ASSERT_EQ(got.quads.size(), every.quads.size());
            for (size_t i = 0; i < got.quads.size(); ++i)
                for (Vertex Quad::*corner : {&Quad::bl, &Quad::br, &Quad::tl, &Quad::tr}) {
                    const Vertex& g = got.quads[i].*corner;
                    const Vertex& w = every.quads[i].*corner;
                    EXPECT_TRUE(g.x == w.x && g.y == w.y && g.color == w.color) << "quad " << i;
                }
        }
    }
}

TEST(SkeletonNode, UnknownAnimationWarnsOnceAndKeepsPlaying) {
    SkeletonScene s(kData);
    auto node = SkeletonNode::create("buddy.json", "buddy.atlas", 1.f);
    s.scene->addChild(node);
    ASSERT_TRUE(node->setAnimation(0, "animation", true));
    LogCapture log;
    EXPECT_FALSE(node->setAnimation(0, "dance", true));
    EXPECT_FALSE(node->setAnimation(0, "dance", true));
    EXPECT_EQ(log.warnings(), 1u);
    EXPECT_NE(node->pose()->animation(0), nullptr);
}

std::string fixture(const std::string& name) {
    std::string out;
    FILE* f = std::fopen((kData + "/" + name).c_str(), "rb");
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}

TEST(SkeletonNode, BrokenFilesGiveAnEmptyNodeAndOneWarning) {
    const std::string json = fixture("buddy.json");
    const std::string atlas = fixture("buddy.atlas");
    struct Case {
        const char* what;
        std::string json;  // empty: the file is not there
        std::string atlas;
    } cases[] = {
        {"json missing", "", atlas},
        {"atlas missing", json, ""},
        {"json cut short", json.substr(0, json.size() / 2), atlas},
        {"json of the wrong shape", "{\"bones\": 3}", atlas},
        {"json with a string for a number",
         "{\"bones\": [{\"name\": \"root\", \"rotation\": \"90\"}]}", atlas},
        {"atlas with a bad number", json, "\nbuddy.png\npalm\n  xy: a, b\n  size: 1, 1\n"},
        {"atlas page outside the asset folder", json,
         "\n../../secret.png\npalm\n  xy: 0, 0\n  size: 1, 1\n"},
        {"binary junk", std::string("\x89PNG\0\0\xff{[", 10), std::string("\0\0\0", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        if (!c.json.empty()) dir.write("s.json", c.json);
        if (!c.atlas.empty()) dir.write("s.atlas", c.atlas);
        SkeletonScene s(dir.path());
        LogCapture log;
        auto node = SkeletonNode::create("s.json", "s.atlas", 1.f);
        EXPECT_TRUE(node->isEmpty());
        s.scene->addChild(node);
        // What the loading screen does with it must stay quiet and harmless.
        node->clearTrack(0);
        EXPECT_FALSE(node->setAnimation(0, "animation", true));
        s.drv.advance(0.1);
        EXPECT_TRUE(s.frame().empty());
        EXPECT_EQ(log.warnings(), 1u);
        for (const auto& line : log.lines())
            EXPECT_NE(line.message.find("s.json"), std::string::npos);
    }
}

TEST(SkeletonNode, MissingRegionsAreLeftOutWithOneWarning) {
    TempDir dir;
    dir.write("s.json", fixture("buddy.json"));
    // Only the palm region is in this atlas.
    dir.write("s.atlas", "\nbuddy.png\nsize: 64,32\npalm\n  xy: 0, 0\n  size: 32, 16\n");
    SkeletonScene s(dir.path());
    LogCapture log;
    auto node = SkeletonNode::create("s.json", "s.atlas", 1.f);
    ASSERT_FALSE(node->isEmpty());
    s.scene->addChild(node);
    ASSERT_TRUE(node->setAnimation(0, "animation", true));
    EXPECT_EQ(s.frame().size(), 1u);  // the palm
    s.drv.advance(1.0);
    EXPECT_EQ(s.frame().size(), 0u);  // fist and star have no region
    // One for the regions, one for the page picture the size-only source cannot find.
    size_t regionWarnings = 0;
    for (const auto& line : log.lines())
        regionWarnings += line.message.find("no atlas region") != std::string::npos;
    EXPECT_EQ(regionWarnings, 1u);
}

TEST(SkeletonNode, TheGeneratedLoadingSkeletonPlays) {
    const std::string assets = QUILLAMON_TEST_ASSET_DIR;
    struct stat st;
    if (stat((assets + "/skeleton.json").c_str(), &st) != 0)
        GTEST_SKIP() << "the asset folder is not built: " << assets;
    SkeletonScene s(assets);
    LogCapture log;
    auto node = SkeletonNode::create("skeleton.json", "skeleton.atlas", 1.0f);
    ASSERT_FALSE(node->isEmpty());
    s.scene->addChild(node);
    node->clearTrack(0);
    ASSERT_TRUE(node->setAnimation(0, "animation", true));
    EXPECT_EQ(log.warnings(), 0u);
    const AnimationData* anim = node->pose()->animation(0);
    ASSERT_NE(anim, nullptr);
    EXPECT_GT(anim->duration, 0.f);

    std::vector<Quad> start = s.frame();
    ASSERT_FALSE(start.empty());
    // The first slot is the full-screen background.
    EXPECT_NEAR(start[0].bl.x, 0.f, 1.f);
    EXPECT_NEAR(start[0].tr.x, 768.f, 1.f);
    EXPECT_NEAR(start[0].tr.y, 1024.f, 1.f);
    // Whole frames: the generated loop is 72 frames of 1/60 s long.
    const int loopFrames = int(std::lround(anim->duration * 60.0));
    s.drv.step(loopFrames / 2 - 1);
    std::vector<Quad> middle = s.frame();
    bool moved = false;
    for (size_t i = 0; i < std::min(start.size(), middle.size()); ++i)
        moved = moved || !near(at(start[i].tl), at(middle[i].tl), 0.5f);
    EXPECT_TRUE(moved || start.size() != middle.size());
    // A whole loop later it looks as it did at the start.
    s.drv.step(loopFrames - loopFrames / 2 - 1);
    std::vector<Quad> again = s.frame();
    ASSERT_EQ(again.size(), start.size());
    for (size_t i = 0; i < start.size(); ++i)
        EXPECT_TRUE(near(at(start[i].tl), at(again[i].tl), 0.5f)) << "quad " << i;
    EXPECT_EQ(log.warnings(), 0u);
}

}  // namespace
}  // namespace qe
