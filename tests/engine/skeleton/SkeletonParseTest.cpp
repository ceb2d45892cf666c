// The atlas and skeleton readers and the pose they give over time, without a scene or a GPU.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/SkeletonData.h"
#include "engine/skeleton/SkeletonPose.h"

namespace qe {
namespace {

// Binary mode hands line ends to the readers unchanged. A file that cannot be opened gives an
// empty string, so a missing fixture shows up as a failed parse in the calling test and not here.
std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(QUILLAMON_SKELETON_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// ---------------------------------------------------------------- atlas

TEST(AtlasParse, ReadsPagesRegionsAndDefaults) {
    Atlas atlas;
    std::string error;
    // ASSERT is used where later lines depend on the result: pages()[0] below would be out of
    // range after a failed parse.
    ASSERT_TRUE(atlas.parse(readFixture("buddy.atlas"), &error)) << error;
    ASSERT_EQ(atlas.pages().size(), 1u);
    const AtlasPage& page = atlas.pages()[0];
    EXPECT_EQ(page.name, "buddy.png");
    EXPECT_EQ(page.width, 64);
    EXPECT_EQ(page.height, 32);
    EXPECT_EQ(page.format, "RGBA8888");
    EXPECT_EQ(page.minFilter, "Linear");
    EXPECT_EQ(page.repeat, "none");

    ASSERT_EQ(atlas.regions().size(), 3u);
    const AtlasRegion* fist = atlas.findRegion("fist_region");
    ASSERT_NE(fist, nullptr);
    EXPECT_EQ(fist->x, 32);
    EXPECT_EQ(fist->y, 0);
    EXPECT_EQ(fist->width, 16);
    EXPECT_EQ(fist->height, 8);
    EXPECT_EQ(fist->degrees, 90);
    // The region is 16 by 8 but stored turned by 90 degrees, so it takes up 8 across the page.
    // width and height keep the upright size.
    EXPECT_EQ(fist->packedWidth(), 8);
    // The picture was 20 wide before trimming and 16 are stored. offsetX says that 2 of the 4
    // missing columns belong on one side, which keeps a trimmed picture in place when drawn.
    EXPECT_EQ(fist->originalWidth, 20);
    EXPECT_EQ(fist->offsetX, 2);
    EXPECT_EQ(fist->offsetY, 1);
    EXPECT_EQ(atlas.findRegion("nope"), nullptr);
}

TEST(AtlasParse, NewerLayoutAndSeveralPages) {
    // No leading blank line, no indentation, bounds/offsets, CRLF line ends, a second page.
    const char* text =
        "a.png\r\nsize:32,32\r\npma: true\r\none\r\nbounds:1,2,3,4\r\nextra: whatever\r\n"
        "\r\nb.png\r\nsize: 16, 16\r\ntwo\r\n  bounds: 0, 0, 8, 8\r\n  offsets: 1, 1, 10, 10\r\n";
    Atlas atlas;
    std::string error;
    ASSERT_TRUE(atlas.parse(text, &error)) << error;
    ASSERT_EQ(atlas.pages().size(), 2u);
    EXPECT_TRUE(atlas.pages()[0].premultipliedAlpha);
    // The unknown field "extra" sits inside region one, so finding both regions shows that it is
    // skipped without ending the region or the file.
    const AtlasRegion* one = atlas.findRegion("one");
    const AtlasRegion* two = atlas.findRegion("two");
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->page, 0u);
    EXPECT_EQ(one->y, 2);
    EXPECT_EQ(one->originalHeight, 4);  // untrimmed: orig = size
    EXPECT_EQ(two->page, 1u);
    // The four numbers of offsets are the offset x and y, then the original size. For region two,
    // 1, 1, 10, 10 gives offset (1, 1) and original size 10 by 10 around the 8 by 8 stored in
    // bounds.
    EXPECT_EQ(two->originalWidth, 10);
    EXPECT_EQ(two->offsetY, 1);
}

// Each text breaks one rule. The region outside its page starts at x 4 and is 8 wide, so it ends
// at 12 on a page of 8. The huge number does not fit a 32-bit int. In the case without a size, the
// fault lies in the first region and the complete one after it must not hide it.
TEST(AtlasParse, RejectsBrokenFiles) {
    struct Case {
        const char* what;
        const char* text;
    } cases[] = {
        {"empty", ""},
        {"only blank lines", "\n\n  \n"},
        {"field before any page", "size: 4,4\np.png\n"},
        {"number with junk", "p.png\nsize: 64,64\nr\n  xy: 1x, 2\n  size: 2, 2\n"},
        {"missing second number", "p.png\nr\n  xy: 1\n  size: 2, 2\n"},
        {"negative size", "p.png\nr\n  xy: 0, 0\n  size: -2, 2\n"},
        {"huge number", "p.png\nr\n  xy: 0, 0\n  size: 99999999999, 2\n"},
        {"region without size", "p.png\nr\n  xy: 0, 0\ns\n  xy: 1, 1\n  size: 1, 1\n"},
        {"region outside its page", "p.png\nsize: 8, 8\nr\n  xy: 4, 4\n  size: 8, 2\n"},
        {"odd rotation", "p.png\nr\n  rotate: 45\n  xy: 0, 0\n  size: 2, 2\n"},
    };
    for (const Case& c : cases) {
        // A fresh atlas and error for each case, so that nothing left by an earlier case can
        // satisfy the checks.
        Atlas atlas;
        std::string error;
        EXPECT_FALSE(atlas.parse(c.text, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        // Several texts hold a good page line before the fault. A failed parse must drop that page
        // too, so a caller never sees half an atlas.
        EXPECT_TRUE(atlas.empty() && atlas.regions().empty()) << c.what;
    }
}

// ---------------------------------------------------------------- skeleton file

std::shared_ptr<SkeletonData> loadFixture(float scale = 1.f) {
    // ASSERT macros need a function that returns void, so a failure here is only recorded and null
    // is returned. Callers therefore check the pointer themselves before using it.
    std::string error;
    auto data = SkeletonData::parse(readFixture("buddy.json"), scale, &error);
    EXPECT_TRUE(data) << error;
    return data;
}

TEST(SkeletonParse, ReadsSetupPoseAndIgnoresUnknownFields) {
    auto data = loadFixture();
    ASSERT_TRUE(data);
    ASSERT_EQ(data->bones().size(), 2u);
    // parent is an index into the same bone list, so 0 means the first bone. A parent must stand
    // before its children in the file, which a case in the broken-files test enforces.
    EXPECT_EQ(data->bones()[1].parent, 0);
    EXPECT_FLOAT_EQ(data->bones()[1].scaleX, 2.f);
    EXPECT_FLOAT_EQ(data->bones()[1].scaleY, 1.f);  // default
    ASSERT_EQ(data->slots().size(), 2u);
    const SlotData& hand = data->slots()[0];
    EXPECT_EQ(hand.attachment, "palm");
    EXPECT_NEAR(hand.color.r, 1.f, 1e-6);
    EXPECT_NEAR(hand.color.g, 0.f, 1e-6);
    // Colour bytes are divided by 255, not 256: 128 becomes about 0.502, and a full byte becomes
    // exactly 1.
    EXPECT_NEAR(hand.color.a, 128.f / 255.f, 1e-6);
    // The bounding box is not a region and the "unused" skin is not read.
    ASSERT_EQ(hand.attachments.size(), 2u);
    // findAttachment gives an index into the slot's attachments. An attachment and its atlas
    // region may have different names, so pictures must be looked up by region: "fist" uses
    // "fist_region".
    EXPECT_EQ(hand.attachments[hand.findAttachment("fist")].region, "fist_region");
    EXPECT_EQ(hand.attachments[hand.findAttachment("palm")].region, "palm");
    EXPECT_FLOAT_EQ(hand.attachments[hand.findAttachment("palm")].width, 20.f);
    // An empty name means that the slot shows nothing in the setup pose. It is a valid state, not
    // an error.
    EXPECT_EQ(data->slots()[1].attachment, "");
    ASSERT_NE(data->findAnimation("animation"), nullptr);
    EXPECT_FLOAT_EQ(data->findAnimation("animation")->duration, 2.f);
    EXPECT_FLOAT_EQ(data->findAnimation("tilt")->duration, 0.5f);
    // Shear is not played: rotate and translate of root, scale of arm.
    EXPECT_EQ(data->findAnimation("animation")->bones.size(), 3u);
}

TEST(SkeletonParse, ScaleMultipliesLengthsNotAnglesOrScales) {
    // At 0.5 the root's x goes from 10 to 5 and the palm's width from 20 to 10, while the 90
    // degrees and the factor 2 stay as they are. Scaling those as well would bend the skeleton
    // instead of shrinking it.
    auto data = loadFixture(0.5f);
    ASSERT_TRUE(data);
    EXPECT_FLOAT_EQ(data->bones()[0].x, 5.f);
    EXPECT_FLOAT_EQ(data->bones()[1].rotation, 90.f);
    EXPECT_FLOAT_EQ(data->bones()[1].scaleX, 2.f);
    const SlotData& hand = data->slots()[0];
    EXPECT_FLOAT_EQ(hand.attachments[size_t(hand.findAttachment("palm"))].width, 10.f);
    SkeletonPose pose(data);
    pose.setAnimation(0, "animation", true);
    pose.update(1.5f);  // translate halfway from (10, 20) to 0, scaled by 0.5
    pose.apply();
    // Translate keys are added to the setup position, and both are scaled: 10 * 0.5 = 5 from the
    // setup, plus half of 10 * 0.5, which is 2.5. For y it is 10 plus half of 20 * 0.5, which is
    // 5.
    EXPECT_NEAR(pose.bones()[0].x, 5.f + 2.5f, 1e-4);
    EXPECT_NEAR(pose.bones()[0].y, 10.f + 5.f, 1e-4);
}

// What comes before each fault is valid, so the named fault is the one that stops the reader.
// 1e300 is legal JSON and fits a double, but is far beyond the range of a float. The unknown slot,
// bone and parent cases show that names are resolved while reading, not at play time.
TEST(SkeletonParse, BrokenFilesGiveAnError) {
    struct Case {
        const char* what;
        const char* json;
    } cases[] = {
        {"not JSON", "{\"bones\": [ {\"name\": \"root\" "},
        {"not an object", "[1, 2, 3]"},
        {"no bones", "{\"slots\": []}"},
        {"bones not a list", "{\"bones\": {\"root\": {}}}"},
        {"bone without name", "{\"bones\": [{\"x\": 1}]}"},
        {"bone name a number", "{\"bones\": [{\"name\": 7}]}"},
        {"x a string", "{\"bones\": [{\"name\": \"r\", \"x\": \"12\"}]}"},
        {"huge number", "{\"bones\": [{\"name\": \"r\", \"x\": 1e300}]}"},
        {"parent listed later",
         "{\"bones\": [{\"name\": \"a\", \"parent\": \"b\"}, {\"name\": \"b\"}]}"},
        {"twice the same bone", "{\"bones\": [{\"name\": \"a\"}, {\"name\": \"a\"}]}"},
        {"slot on unknown bone",
         "{\"bones\": [{\"name\": \"r\"}], \"slots\": [{\"name\": \"s\", \"bone\": \"x\"}]}"},
        {"bad colour",
         "{\"bones\": [{\"name\": \"r\"}], \"slots\": [{\"name\": \"s\", \"bone\": \"r\", "
         "\"color\": \"red\"}]}"},
        {"skin of unknown slot",
         "{\"bones\": [{\"name\": \"r\"}], \"skins\": {\"default\": {\"s\": {}}}}"},
        {"attachment width a bool",
         "{\"bones\": [{\"name\": \"r\"}], \"slots\": [{\"name\": \"s\", \"bone\": \"r\"}], "
         "\"skins\": {\"default\": {\"s\": {\"a\": {\"width\": true}}}}}"},
        {"timeline of unknown bone",
         "{\"bones\": [{\"name\": \"r\"}], \"animations\": {\"a\": {\"bones\": {\"q\": "
         "{\"rotate\": []}}}}}"},
        {"keys not a list",
         "{\"bones\": [{\"name\": \"r\"}], \"animations\": {\"a\": {\"bones\": {\"r\": "
         "{\"rotate\": {}}}}}}"},
        {"negative time",
         "{\"bones\": [{\"name\": \"r\"}], \"animations\": {\"a\": {\"bones\": {\"r\": "
         "{\"rotate\": [{\"time\": -1}]}}}}}"},
        {"unknown curve",
         "{\"bones\": [{\"name\": \"r\"}], \"animations\": {\"a\": {\"bones\": {\"r\": "
         "{\"rotate\": [{\"curve\": \"wobbly\"}]}}}}}"},
        {"short Bezier",
         "{\"bones\": [{\"name\": \"r\"}], \"animations\": {\"a\": {\"bones\": {\"r\": "
         "{\"rotate\": [{\"curve\": [0.1, 0.2]}]}}}}}"},
        {"attachment name a number",
         "{\"bones\": [{\"name\": \"r\"}], \"slots\": [{\"name\": \"s\", \"bone\": \"r\"}], "
         "\"animations\": {\"a\": {\"slots\": {\"s\": {\"attachment\": [{\"name\": 3}]}}}}}"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(SkeletonData::parse(c.json, 1.f, &error), nullptr) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    std::string error;
    // The file is good here, so only the scale of 0 can be the cause of the refusal.
    EXPECT_EQ(SkeletonData::parse(readFixture("buddy.json"), 0.f, &error), nullptr);
}

// apply takes x, the share of time passed between two keys, and gives y, the share of the value
// change. The curve is defined by a parameter s, so s has to be found from x before y can be
// computed. The end points are fixed at (0, 0) and (1, 1).
TEST(SkeletonCurve, BezierFollowsItsControlPoints) {
    Curve c;
    c.kind = Curve::Kind::Bezier;
    // For s = 0.25, x is 3 * 0.25 * 0.5625 * 0.25 + 3 * 0.0625 * 0.75 * 0.75 + 0.015625 =
    // 0.2265625. For y the first term vanishes because cy1 is 0, which leaves 0.140625 + 0.015625
    // = 0.15625.
    c.cx1 = 0.25f, c.cy1 = 0.f, c.cx2 = 0.75f, c.cy2 = 1.f;
    // At parameter s = 0.25 the curve is at x = 0.2265625, y = 0.15625; at s = 0.5 at (0.5, 0.5).
    EXPECT_NEAR(c.apply(0.2265625f), 0.15625f, 1e-4);
    EXPECT_NEAR(c.apply(0.5f), 0.5f, 1e-4);
    EXPECT_FLOAT_EQ(c.apply(0.f), 0.f);
    EXPECT_FLOAT_EQ(c.apply(1.f), 1.f);
    Curve stepped;
    stepped.kind = Curve::Kind::Stepped;
    // A stepped curve stays at 0 right up to the next key, so the earlier key's value is held and
    // then jumps.
    EXPECT_FLOAT_EQ(stepped.apply(0.99f), 0.f);

    // The separate-field form reads the same curve.
    const char* fields =
        "{\"bones\": [{\"name\": \"r\"}], \"animations\": {\"a\": {\"bones\": {\"r\": {\"rotate\":"
        "[{\"time\": 0, \"angle\": 0, \"curve\": 0.25, \"c2\": 0, \"c3\": 0.75, \"c4\": 1},"
        " {\"time\": 1, \"angle\": 100}]}}}}}";
    auto data = SkeletonData::parse(fields);
    ASSERT_TRUE(data);
    SkeletonPose pose(data);
    pose.setAnimation(0, "a", false);
    pose.update(0.2265625f);
    pose.apply();
    // The keys are 1 s apart, so the time is also the curve's x. The curve gives 0.15625 there,
    // and 0.15625 of 100 degrees is 15.625. The tolerance is wider because the curve's error is
    // multiplied by 100 too.
    EXPECT_NEAR(pose.bones()[0].rotation, 15.625f, 1e-2);
}

// ---------------------------------------------------------------- pose over time

struct Expect {
    // Used only to label failures. The caller must bring the pose to this time with update before
    // the check.
    float time;
    float rootRotation;
    float rootX, rootY;
    float armScaleX, armScaleY;
    float handAlpha;
    // Attachment names; "" means that the slot shows nothing.
    const char* hand;
    const char* badge;
};

// Applies the pose itself, so callers need only update. The ASSERT leaves just this helper, and
// the calling test goes on.
void checkPose(SkeletonPose& pose, const Expect& e) {
    SCOPED_TRACE("t = " + std::to_string(e.time));
    pose.apply();
    const BonePose* root = pose.findBone("root");
    const BonePose* arm = pose.findBone("arm");
    ASSERT_TRUE(root && arm);
    EXPECT_NEAR(root->rotation, e.rootRotation, 1e-3);
    EXPECT_NEAR(root->x, e.rootX, 1e-3);
    EXPECT_NEAR(root->y, e.rootY, 1e-3);
    EXPECT_NEAR(arm->scaleX, e.armScaleX, 2e-3);
    EXPECT_NEAR(arm->scaleY, e.armScaleY, 2e-3);
    EXPECT_NEAR(pose.findSlot("hand")->color.a, e.handAlpha, 1e-3);
    EXPECT_EQ(pose.attachmentName("hand"), e.hand);
    EXPECT_EQ(pose.attachmentName("badge"), e.badge);
}

TEST(SkeletonPose, BonesAndSlotsFollowTheTimelines) {
    auto data = loadFixture();
    ASSERT_TRUE(data);
    SkeletonPose pose(data);
    // Setup pose: the slot keeps its own colour, no animation.
    checkPose(pose, {0.f, 0.f, 10.f, 20.f, 2.f, 1.f, 128.f / 255.f, "palm", ""});

    ASSERT_TRUE(pose.setAnimation(0, "animation", true));
    // Worked through for 0.453125 s: the angle is 90 * 0.453125 = 40.78125. The scale is at
    // 0.2265625 of its 2 s, which the ease turns into 0.15625, giving 1 + 2 * 0.15625 = 1.3125 and
    // 1 + 4 * 0.15625 = 1.625 before the setup scale. Alpha falls from 1 to 0 over 2 s and
    // replaces the setup's 128/255 instead of multiplying it. At exactly 0.5 s the fist already
    // shows: a key counts from its own time on.
    const Expect timeline[] = {
        // rotate linear 0 -> 90 -> 0; translate held (stepped) until 1 s, then linear back;
        // scale on a symmetric ease from (1, 1) to (3, 5) over 2 s, times the setup (2, 1).
        {0.f, 0.f, 10.f, 20.f, 2.f, 1.f, 1.f, "palm", ""},
        {0.453125f, 40.78125f, 10.f, 20.f, 2.f * 1.3125f, 1.625f, 1.f - 0.453125f / 2.f, "palm",
         ""},
        {0.5f, 45.f, 10.f, 20.f, -1.f, -1.f, 0.75f, "fist", ""},
        {1.f, 90.f, 20.f, 40.f, 4.f, 3.f, 0.5f, "fist", "star"},
        {1.5f, 45.f, 15.f, 30.f, -1.f, -1.f, 0.25f, "", "star"},
    };
    float now = 0.f;
    for (const Expect& e : timeline) {
        // update takes the time passed since the last call, not a point in time, so the table's
        // times are turned into differences: 0, 0.453125, 0.046875, 0.5 and 0.5.
        pose.update(e.time - now);
        now = e.time;
        if (e.armScaleX < 0.f) {  // scale not checked at this time
            pose.apply();
            // The pose's own scale is copied into the expectation, so those two comparisons always
            // hold while the rest are still checked. The apply above is needed first, or the copy
            // would hold the previous frame's scale.
            Expect copy = e;
            copy.armScaleX = pose.findBone("arm")->scaleX;
            copy.armScaleY = pose.findBone("arm")->scaleY;
            checkPose(pose, copy);
        } else {
            checkPose(pose, e);
        }
    }
}

TEST(SkeletonPose, LoopingWrapsAndOneShotHoldsTheLastFrame) {
    auto data = loadFixture();
    ASSERT_TRUE(data);
    SkeletonPose looping(data), once(data);
    looping.setAnimation(0, "animation", true);
    once.setAnimation(0, "animation", false);
    // 2.5 s: the loop shows 0.5 s again (attachment timelines start over too).
    for (int i = 0; i < 5; ++i) {
        looping.update(0.5f);
        once.update(0.5f);
    }
    // The arguments below read the arm's scale before checkPose runs its own apply, so the pose
    // has to be current already.
    looping.apply();
    checkPose(looping, {2.5f, 45.f, 10.f, 20.f, looping.findBone("arm")->scaleX,
                        looping.findBone("arm")->scaleY, 0.75f, "fist", ""});
    // The one-shot stays at its 2 s end: scale (3, 5) times the setup (2, 1) is (6, 5), alpha is
    // 0, and the hand is still hidden.
    checkPose(once, {2.5f, 0.f, 10.f, 20.f, 6.f, 5.f, 0.f, "", "star"});
    // Many loops later the phase is still right (no drift from accumulating time).
    for (int i = 0; i < 60 * 60 * 10; ++i) looping.update(1.f / 60.f);  // ten minutes
    // 36000 steps of 1/60 s add 600 s to the earlier 2.5 s, and 602.5 modulo 2 is 0.5.
    EXPECT_NEAR(looping.trackTime(0), std::fmod(2.5 + 600.0, 2.0), 2e-3);
}

TEST(SkeletonPose, HigherTracksOverrideAndClearingRestoresSetup) {
    auto data = loadFixture();
    ASSERT_TRUE(data);
    SkeletonPose pose(data);
    ASSERT_TRUE(pose.setAnimation(0, "animation", true));
    ASSERT_TRUE(pose.setAnimation(1, "tilt", true));
    // A refused call must not leave a half-made track behind, so track 2 still reports no
    // animation afterwards.
    EXPECT_FALSE(pose.setAnimation(2, "missing", true));
    EXPECT_FALSE(pose.setAnimation(-1, "tilt", true));
    EXPECT_EQ(pose.animation(2), nullptr);
    pose.update(1.f);
    pose.apply();
    EXPECT_NEAR(pose.findBone("root")->rotation, 45.f, 1e-4);  // tilt wins
    EXPECT_NEAR(pose.findBone("root")->x, 20.f, 1e-4);         // track 0 still moves it
    // There is no update between clearing and applying. The 90 degrees of track 0 come back at
    // once because each apply works from the tracks that remain, not from the last result.
    pose.clearTrack(1);
    pose.apply();
    EXPECT_NEAR(pose.findBone("root")->rotation, 90.f, 1e-4);
    pose.clearTrack(0);
    // With no track left, apply returns to the setup values instead of freezing the last frame.
    pose.apply();
    EXPECT_NEAR(pose.findBone("root")->rotation, 0.f, 1e-4);
    EXPECT_NEAR(pose.findBone("root")->x, 10.f, 1e-4);
    EXPECT_EQ(pose.attachmentName("hand"), "palm");
    // setAnimation starts over from 0.
    pose.setAnimation(0, "animation", true);
    pose.update(0.25f);
    // Setting the animation that is already playing restarts it; it does not carry on from 0.25 s.
    // Code that calls this every frame would hold the animation at its start.
    pose.setAnimation(0, "animation", true);
    EXPECT_FLOAT_EQ(pose.trackTime(0), 0.f);
}

TEST(SkeletonPose, WorldTransformsChainParentFirst) {
    auto data = loadFixture();
    ASSERT_TRUE(data);
    // No apply comes before the first reads: a new pose already has the world transforms of the
    // setup pose. Points are scaled, then turned, then moved, so (1, 0) becomes (2, 0), then (0,
    // 2), then (5, 2) in the root and (15, 22) in the world.
    SkeletonPose pose(data);
    // arm = root (10, 20) x translate (5, 0) x rotate 90 ccw x scale (2, 1): its (1, 0) lands at
    // (15, 22) and its (0, 1) at (14, 20).
    Vec2 p = pose.findBone("arm")->world.apply({1.f, 0.f});
    EXPECT_NEAR(p.x, 15.f, 1e-4);
    EXPECT_NEAR(p.y, 22.f, 1e-4);
    Vec2 q = pose.findBone("arm")->world.apply({0.f, 1.f});
    EXPECT_NEAR(q.x, 14.f, 1e-4);
    EXPECT_NEAR(q.y, 20.f, 1e-4);
    // Turning the root turns the child about the root's origin.
    pose.setAnimation(0, "animation", false);
    pose.update(1.f);  // root at (20, 40) turned 90
    pose.apply();
    // The arm's origin is (5, 0) in the root. Turned by 90 degrees it is (0, 5), and added to (20,
    // 40) it gives (20, 45). The arm's own scale does not move its origin.
    Vec2 r = pose.findBone("arm")->world.apply({0.f, 0.f});
    EXPECT_NEAR(r.x, 20.f, 1e-3);
    EXPECT_NEAR(r.y, 45.f, 1e-3);
}

// A pose without data has no bones, refuses animations, and lets update and apply pass without
// effect. An unknown slot name gives "" and not an error.
TEST(SkeletonPose, EmptyDataIsHarmless) {
    SkeletonPose pose(nullptr);
    EXPECT_FALSE(pose.setAnimation(0, "animation", true));
    pose.update(1.f);
    pose.apply();
    EXPECT_TRUE(pose.bones().empty());
    EXPECT_EQ(pose.attachmentName("x"), "");
}

}  // namespace
}  // namespace qe
