// Particle systems without a GPU: emission rate, lifetimes, duration, motion in both modes,
// position types, reproducibility, drawing as one batch and surviving bad files.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/base/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/render/ParticleSystem.h"
#include "engine/testing/TestDriver.h"

namespace qe::test {
namespace {

// One simulated frame. The tests work out expected values by counting these steps, and run() has
// its own factor of 60, so both must change together.
constexpr float kStep = 1.f / 60.f;

// Needs no graphics context: the pixel size is set directly and no pixels are supplied.
TexturePtr sizedTexture() {
    auto t = std::make_shared<Texture>();
    t->pixelWidth = t->pixelHeight = 8;
    return t;
}

// A still, long-lived configuration each test changes what it needs in.
ParticleConfig still() {
    // The default rate follows from these values: 100 particles over a life of 2 s is 50 per
    // second. A duration of -1 keeps emission going without end. Tests that expect an exact
    // position also rely on the default speed and variances leaving a particle where it was born.
    ParticleConfig c;
    c.maxParticles = 100;
    c.life = 2.f;
    c.startSize = c.endSize = 10.f;
    c.angle = 0.f;
    c.duration = -1.f;
    return c;
}

void run(ParticleSystem& s, float seconds) {
    // Adding a half rounds to the nearest frame count, so a product just under a whole number does
    // not lose a step; 0.2 s gives 12 updates.
    for (int i = 0; i < int(seconds * 60.f + 0.5f); ++i) s.update(kStep);
}

TEST(ParticleSystem, EmitsMaxParticlesOverLifeAndNeverMore) {
    auto s = ParticleSystem::create(still(), sizedTexture());
    EXPECT_FLOAT_EQ(s->config().emissionRate(), 50.f);
    run(*s, 1.f);
    // After 1 s no particle has reached its 2 s life, so the count is simply rate times time, give
    // or take one for accumulated rounding.
    EXPECT_NEAR(double(s->particleCount()), 50.0, 1.0);
    run(*s, 3.f);  // steady state: births balance deaths, capped at the maximum
    EXPECT_LE(s->particleCount(), 100u);
    EXPECT_GE(s->particleCount(), 98u);
    EXPECT_TRUE(s->isActive());
}

// Timeline: at 0.4 s it still emits, at 0.6 s the 0.5 s duration is over, and at 0.9 s the last
// births, near 0.5 s, have outlived their 0.25 s. Inactive and finished are therefore separate
// states: finished also needs the remaining particles to die.
TEST(ParticleSystem, DurationStopsEmissionAndTheSystemFinishes) {
    ParticleConfig c = still();
    c.duration = 0.5f;
    c.life = 0.25f;
    auto s = ParticleSystem::create(c, sizedTexture());
    run(*s, 0.4f);
    EXPECT_TRUE(s->isActive());
    EXPECT_GT(s->particleCount(), 0u);
    run(*s, 0.2f);
    EXPECT_FALSE(s->isActive());
    run(*s, 0.3f);
    EXPECT_TRUE(s->isFinished());
    // Restarting must also rewind the elapsed time, or the spent duration would stop emission
    // again at once.
    s->resetSystem();
    EXPECT_TRUE(s->isActive());
    run(*s, 0.1f);
    EXPECT_GT(s->particleCount(), 0u);
}

TEST(ParticleSystem, GravityAndRadiusModesMoveParticlesAsConfigured) {
    ParticleConfig g = still();
    g.maxParticles = 1;
    // The rate here is only 1 / 5 per second, so the assertion after a single update holds only if
    // the first birth does not wait a full emission interval. The long life keeps this same
    // particle at index 0 throughout.
    g.life = 5.f;  // one particle, born at once
    g.gravity = {0, -100};
    g.speed = 60.f;
    g.angle = 0.f;  // along +x
    auto s = ParticleSystem::create(g, sizedTexture());
    s->update(kStep);
    ASSERT_EQ(s->particleCount(), 1u);
    run(*s, 1.f);
    const Particle& p = s->particles()[0];
    // The birth update already moves the particle, so 61 steps have run: 60 * 61 / 60 = 61.
    EXPECT_NEAR(p.pos.x, 61.0, 1.5);   // 60 per second, plus the birth frame
    EXPECT_NEAR(p.pos.y, -51.0, 2.0);  // half of g t^2
    // In gravity mode dir holds the current velocity: -100 * 61 / 60 is about -101.7.
    EXPECT_NEAR(p.dir.y, -101.7, 0.5);

    ParticleConfig r = still();
    r.mode = EmitterMode::Radius;
    r.maxParticles = 1;
    r.life = 1.f;
    r.startRadius = 100.f;
    r.endRadius = 0.f;
    r.angle = 90.f;
    // Positive values turn counter-clockwise: 31 updates add 90 * 31 / 60 = 46.5 degrees to the
    // starting 90.
    r.rotatePerSecond = 90.f;
    auto rs = ParticleSystem::create(r, sizedTexture());
    rs->update(kStep);
    ASSERT_EQ(rs->particleCount(), 1u);
    // The radius shrinks by 100 / 60 per update, and the birth update counts as one.
    EXPECT_NEAR(rs->particles()[0].pos.length(), 100.0 - 100.0 / 60.0, 0.5);
    run(*rs, 0.5f);
    const Particle& q = rs->particles()[0];
    EXPECT_NEAR(q.pos.length(), 50.0 - 100.0 / 60.0, 1.0);  // halfway in
    // Started at 90 degrees (straight up) and turned 90 degrees per second for ~0.52 s.
    EXPECT_NEAR(std::atan2(q.pos.y, q.pos.x) * 180.0 / 3.14159265, 90.0 + 46.5, 2.0);
}

TEST(ParticleSystem, SizeColourAndSpinGoFromStartToFinishOverLife) {
    ParticleConfig c = still();
    c.maxParticles = 1;
    c.life = 1.f;
    c.startSize = 40.f;
    c.endSize = 0.f;
    c.startColor = {1, 0, 0, 1};
    c.endColor = {0, 0, 1, 0};
    c.startSpin = 0.f;
    c.endSpin = 180.f;
    auto s = ParticleSystem::create(c, sizedTexture());
    s->update(kStep);
    run(*s, 0.5f);
    ASSERT_EQ(s->particleCount(), 1u);
    const Particle& p = s->particles()[0];
    // 31 of 60 steps have passed, so size is 40 * (1 - 31 / 60), about 19.3; colour and rotation
    // below carry the same one-frame offset.
    EXPECT_NEAR(p.size, 20.0 - 40.0 / 60.0, 0.5);
    EXPECT_NEAR(p.color.r, 0.5 - 1.0 / 60.0, 0.02);
    EXPECT_NEAR(p.color.b, 0.5 + 1.0 / 60.0, 0.02);
    EXPECT_NEAR(p.rotation, 90.0 + 3.0, 0.5);
}

TEST(ParticleSystem, SameSeedSameParticles) {
    ParticleConfig c = still();
    c.speed = 50;
    c.speedVar = 40;
    c.angleVar = 180;
    c.sourcePositionVar = {30, 30};
    auto positions = [&] {
        // The generator is shared by the whole program, so each call reseeds it before creating
        // the system; otherwise the second call would continue the first one's sequence.
        Random::seed(1234);
        auto s = ParticleSystem::create(c, sizedTexture());
        run(*s, 0.5f);
        std::vector<float> out;
        for (const Particle& p : s->particles()) out.insert(out.end(), {p.pos.x, p.pos.y});
        return out;
    };
    std::vector<float> a = positions(), b = positions();
    ASSERT_FALSE(a.empty());
    // Exact float equality is intended: the same seed and the same steps must repeat the same
    // arithmetic.
    EXPECT_EQ(a, b);
    Random::seed(99);
    auto other = ParticleSystem::create(c, sizedTexture());
    run(*other, 0.5f);
    EXPECT_NE(other->particles()[0].pos.x, a[0]);
}

// Where a particle born at the emitter is drawn after the emitter (or its parent) moved.
TEST(ParticleSystem, PositionTypesDecideWhoParticlesFollow) {
    struct Case {
        ParticlePositionType type;
        float afterSystemMoves;
        float afterParentMoves;
    };
    const Case cases[] = {
        {ParticlePositionType::Free, 100, 100},
        {ParticlePositionType::Relative, 100, 150},
        {ParticlePositionType::Grouped, 200, 250},
    };
    // The particle is born at x = 100, then the system moves by 100 and the parent by 50. Free
    // ignores both, Relative adds only the parent's 50, and Grouped adds both, giving 250.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        ParticleConfig cfg = still();
        cfg.positionType = c.type;
        cfg.maxParticles = 1;
        auto parent = Node::create();
        auto s = ParticleSystem::create(cfg, sizedTexture());
        parent->addChild(s);
        s->setPosition(100, 300);
        s->update(kStep);
        ASSERT_EQ(s->particleCount(), 1u);
        // Visits from the parent so its transform is included. No update runs between the moves,
        // so the differences must come from how positions are resolved at drawing time.
        auto centreX = [&] {
            RenderQueue q;
            parent->visit(q, Affine::identity());
            const Quad& quad = q.quads().at(0);
            return (quad.bl.x + quad.tr.x) * 0.5f;
        };
        EXPECT_FLOAT_EQ(centreX(), 100);
        s->setPosition(200, 300);
        EXPECT_FLOAT_EQ(centreX(), c.afterSystemMoves);
        parent->setPosition(50, 0);
        EXPECT_FLOAT_EQ(centreX(), c.afterParentMoves);
    }
}

TEST(ParticleSystem, DrawsAllParticlesInOneCommandWithPremultipliedBlend) {
    auto s = ParticleSystem::create(still(), sizedTexture());
    run(*s, 0.5f);
    size_t n = s->particleCount();
    ASSERT_GT(n, 10u);
    RenderQueue q;
    s->visit(q, Affine::identity());
    ASSERT_EQ(q.commands().size(), 1u);
    EXPECT_EQ(q.commands()[0].quads.quadCount, n);
    // The file's (SRC_ALPHA, ONE_MINUS_SRC_ALPHA) on a premultiplied texture.
    EXPECT_EQ(q.commands()[0].quads.blend, BlendFunc::premultiplied());
    ParticleConfig add = still();
    add.blend = BlendFunc::additive();
    // Premultiplied pixels already carry their alpha, so the source factor becomes One;
    // multiplying by alpha again would darken them.
    EXPECT_EQ(ParticleSystem::create(add, sizedTexture())->blendFunc(),
              (BlendFunc{blend::One, blend::One}));
    // A straight-alpha texture keeps the file's factors.
    TexturePtr straight = sizedTexture();
    straight->premultiplied = false;
    EXPECT_EQ(ParticleSystem::create(add, straight)->blendFunc(), BlendFunc::additive());
}

TEST(ParticleSystem, AutoRemoveTakesAFinishedSystemOutOfTheScene) {
    TestDriver drv;
    auto scene = Scene::create();
    ParticleConfig c = still();
    c.duration = 0.2f;
    c.life = 0.2f;
    auto keep = ParticleSystem::create(c, sizedTexture());
    auto gone = ParticleSystem::create(c, sizedTexture());
    gone->setAutoRemoveOnFinish(true);
    scene->addChild(keep);
    scene->addChild(gone);
    drv.run(scene);
    drv.advance(0.2);
    EXPECT_GT(gone->particleCount(), 0u);  // updated through the scene's frames
    EXPECT_EQ(gone->parent(), scene.get());
    // Well past the 0.4 s that emission and the last lives take together. The local pointer keeps
    // the removed system alive, so its parent can still be read.
    drv.advance(1.0);
    EXPECT_TRUE(keep->isFinished());
    EXPECT_EQ(keep->parent(), scene.get());
    EXPECT_EQ(gone->parent(), nullptr);
}

TEST(ParticleSystem, MissingOrMalformedFilesGiveAnEmptySystemAndOneWarning) {
    TestDriver drv;
    std::string path = "/tmp/quillamon-bad-particles.plist";
    // The temporary stream closes at the end of the statement, so the truncated text is on disk
    // before anything reads it.
    std::ofstream(path) << "<plist><dict><key>maxParticles</key><integer>50";
    LogCapture log;
    for (const std::string& name : {std::string("/no/such/file.plist"), path}) {
        SCOPED_TRACE(name);
        log.clear();
        // Each name is loaded twice while the log is cleared only once per name, so the single
        // warning expected below shows that a repeated failure stays quiet.
        for (int i = 0; i < 2; ++i) {
            auto s = ParticleSystem::create(name);
            ASSERT_TRUE(s);
            run(*s, 1.f);
            EXPECT_EQ(s->particleCount(), 0u);
            EXPECT_TRUE(s->isFinished());
            RenderQueue q;
            s->visit(q, Affine::identity());
            EXPECT_TRUE(q.emptyQueue());
        }
        EXPECT_EQ(log.warnings(), 1u);
    }
    std::remove(path.c_str());
}

TEST(ParticleSystem, FileReaderHookSuppliesTheFiles) {
    TestDriver drv;
    std::vector<std::string> asked;
    // The hook captures the local list by reference, so it must be removed before this test
    // returns.
    ParticleSystem::setFileReader([&](const std::string& name, std::vector<uint8_t>& out) {
        asked.push_back(name);
        std::string text =
            "<plist><dict><key>maxParticles</key><integer>7</integer>"
            "<key>particleLifespan</key><real>1</real></dict></plist>";
        out.assign(text.begin(), text.end());
        return true;
    });
    auto s = ParticleSystem::create("Level_Comp.plist");
    // The reader is static and would otherwise serve later tests too. The system created above
    // keeps its configuration without it.
    ParticleSystem::setFileReader(nullptr);
    EXPECT_EQ(asked, std::vector<std::string>{"Level_Comp.plist"});
    EXPECT_EQ(s->config().maxParticles, 7);
    ASSERT_TRUE(s->texture());  // no picture named: a placeholder
    EXPECT_TRUE(s->texture()->placeholder);
}

}  // namespace
}  // namespace qe::test
