#include <gtest/gtest.h>

#include <cmath>

#include "CoreFixture.h"
#include "engine/core/Layer.h"
#include "engine/core/Node.h"
#include "engine/core/Sprite.h"

using namespace qe;

namespace {

std::shared_ptr<Sprite> sizedSprite(float w, float h) {
    auto tex = std::make_shared<Texture>();
    tex->name = "t";
    tex->pixelWidth = int(w);
    tex->pixelHeight = int(h);
    return Sprite::create(tex);
}

}  // namespace

struct BoxCase {
    const char* name;
    Vec2 anchor;
    float sx, sy, rotation;
    Rect expected;
};

class NodeTransformBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(NodeTransformBox, BoundingBoxInParentSpace) {
    const BoxCase& c = GetParam();
    auto n = Node::create();
    n->setContentSize({100, 50});
    n->setPosition(200, 300);
    n->setAnchorPoint(c.anchor);
    n->setScale(c.sx, c.sy);
    n->setRotation(c.rotation);
    Rect r = n->boundingBox();
    EXPECT_NEAR(r.minX(), c.expected.minX(), 1e-3) << c.name;
    EXPECT_NEAR(r.minY(), c.expected.minY(), 1e-3) << c.name;
    EXPECT_NEAR(r.size.width, c.expected.size.width, 1e-3) << c.name;
    EXPECT_NEAR(r.size.height, c.expected.size.height, 1e-3) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NodeTransformBox,
    ::testing::Values(BoxCase{"anchor00", {0, 0}, 1, 1, 0, {200, 300, 100, 50}},
                      BoxCase{"centred", {0.5f, 0.5f}, 1, 1, 0, {150, 275, 100, 50}},
                      BoxCase{"scaled", {0.5f, 0.5f}, 2, 0.5f, 0, {100, 287.5f, 200, 25}},
                      BoxCase{"negativeScaleFlips", {0, 0}, -1, 1, 0, {100, 300, 100, 50}},
                      BoxCase{"quarterTurn", {0, 0}, 1, 1, 90, {200, 200, 50, 100}},
                      BoxCase{"quarterTurnCentred", {0.5f, 0.5f}, 1, 1, 90, {175, 250, 50, 100}}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

TEST(NodeTransform, RotationIsClockwise) {
    auto n = Node::create();
    n->setRotation(90);
    Vec2 p = n->nodeToParentTransform().apply({10, 0});
    EXPECT_NEAR(p.x, 0, 1e-5);
    EXPECT_NEAR(p.y, -10, 1e-5);  // right turns to down
    n->setRotation(30);
    p = n->nodeToParentTransform().apply({10, 0});
    EXPECT_NEAR(p.x, 10 * std::cos(M_PI / 6), 1e-4);
    EXPECT_NEAR(p.y, -10 * std::sin(M_PI / 6), 1e-4);
}

TEST(NodeTransform, ScaleZeroBoxIsEmptyAndContainsNothing) {
    auto n = Node::create();
    n->setContentSize({100, 100});
    n->setPosition(50, 50);
    n->setAnchorPoint({0.5f, 0.5f});
    n->setScale(0);
    EXPECT_TRUE(n->boundingBox().empty());
    EXPECT_FALSE(n->boundingBox().containsPoint({50, 50}));
    n->setScale(0, 1);  // one axis at zero is enough
    EXPECT_FALSE(n->boundingBox().containsPoint({50, 50}));
    n->setScale(1);
    EXPECT_TRUE(n->boundingBox().containsPoint({50, 50}));
    auto empty = Sprite::create();
    EXPECT_FALSE(empty->boundingBox().containsPoint({0, 0}));
}

TEST(NodeTransform, NestedConversionsAreExactForUnrotatedNodes) {
    auto root = Scene::create();
    auto a = Node::create();
    a->setPosition(100.5f, 33);
    a->setScale(0.75f, 1.25f);
    a->setContentSize({300, 200});
    a->setAnchorPoint({0.5f, 0.25f});
    auto b = Node::create();
    b->setPosition(-12.25f, 40);
    b->setScale(1.1f);
    b->setContentSize({64, 64});
    b->setAnchorPoint({0.5f, 0.5f});
    Node* rb = b.get();
    a->addChild(b);
    root->addChild(a);
    const Vec2 points[] = {{0, 0}, {384, 512}, {767, 1023}, {123.456f, 987.654f}, {-5, 2000}};
    for (Vec2 w : points) {
        Vec2 local = rb->convertToNodeSpace(w);
        Vec2 back = rb->convertToWorldSpace(local);
        EXPECT_NEAR(back.x, w.x, 1e-4);
        EXPECT_NEAR(back.y, w.y, 1e-4);
    }
    // Known value: b's origin in world space.
    // a: anchor (150, 50) in points; a maps (x, y) -> (100.5 + 0.75 (x - 150), 33 + 1.25 (y - 50))
    // b: anchor (32, 32); b maps (x, y) -> (-12.25 + 1.1 (x - 32), 40 + 1.1 (y - 32))
    Vec2 o = rb->convertToWorldSpace({0, 0});
    double bx = -12.25 - 1.1 * 32, by = 40 - 1.1 * 32;
    EXPECT_FLOAT_EQ(o.x, float(100.5 + 0.75 * (bx - 150)));
    EXPECT_FLOAT_EQ(o.y, float(33 + 1.25 * (by - 50)));
    // Dyadic values stay bit-exact both ways.
    auto c = Node::create();
    c->setPosition(10, 20);
    c->setScale(0.5f);
    a->setScale(2);
    a->setAnchorPoint({0, 0});
    a->setPosition(100, 200);
    a->addChild(c);
    // c maps (x, y) -> (10 + x / 2, 20 + y / 2), a maps it on to (100 + 2 x, 200 + 2 y).
    EXPECT_EQ(c->convertToWorldSpace({40, 40}), Vec2(160, 280));
    EXPECT_EQ(c->convertToNodeSpace({160, 280}), Vec2(40, 40));
    EXPECT_EQ(c->convertToNodeSpace({130.25f, 260.5f}), Vec2(10.25f, 20.5f));
    EXPECT_EQ(c->convertToWorldSpace({10.25f, 20.5f}), Vec2(130.25f, 260.5f));
}

TEST(NodeTransform, LayerPositionNamesItsCorner) {
    TestDriver drv;
    auto layer = Layer::create();
    EXPECT_EQ(layer->contentSize(), Size(768, 1024));
    layer->setPosition(10, 20);
    EXPECT_EQ(layer->boundingBox().origin, Vec2(10, 20));
    EXPECT_EQ(layer->convertToWorldSpace({0, 0}), Vec2(10, 20));
}

TEST(NodeTree, ChildrenSortByZWithStableTies) {
    auto p = Node::create();
    auto a = Node::create(), b = Node::create(), c = Node::create(), d = Node::create();
    p->addChild(a, 1);
    p->addChild(b, 0);
    p->addChild(c, 1);
    p->addChild(d, -1);
    std::vector<Node*> order;
    for (auto& ch : p->children()) order.push_back(ch.get());
    EXPECT_EQ(order, (std::vector<Node*>{d.get(), b.get(), a.get(), c.get()}));
    // Reordering puts the node after the siblings that already have its z.
    a->setLocalZOrder(0);
    b->setLocalZOrder(1);
    order.clear();
    for (auto& ch : p->children()) order.push_back(ch.get());
    EXPECT_EQ(order, (std::vector<Node*>{d.get(), a.get(), c.get(), b.get()}));
}

TEST(NodeTree, TagsNamesAndRemoval) {
    auto p = Node::create();
    auto a = Node::create(), b = Node::create();
    std::weak_ptr<Node> wa = a;
    p->addChild(a, 0, 101);
    p->addChild(b, 0, 101);
    Node* rb = b.get();
    a.reset();
    b.reset();
    EXPECT_EQ(p->getChildByTag(7), nullptr);
    p->removeChildByTag(101);  // only the first one
    EXPECT_TRUE(wa.expired());
    ASSERT_EQ(p->childrenCount(), 1u);
    EXPECT_EQ(p->getChildByTag(101), rb);
    rb->removeFromParent();
    EXPECT_EQ(p->childrenCount(), 0u);
    p->removeChildByTag(101);  // nothing left: no effect
}

TEST(NodeTree, AddingANodeWithAParentIsIgnored) {
    auto p = Node::create(), q = Node::create(), c = Node::create();
    p->addChild(c);
    q->addChild(c);
    EXPECT_EQ(c->parent(), p.get());
    EXPECT_EQ(q->childrenCount(), 0u);
    p->addChild(p);  // itself
    p->addChild(nullptr);
    EXPECT_EQ(p->childrenCount(), 1u);
}

TEST_F(CoreFixture, NodeTreeRunningFollowsTheScene) {
    auto a = Node::create();
    auto b = Node::create();
    a->addChild(b);
    EXPECT_FALSE(b->isRunning());
    EXPECT_EQ(b->scene(), nullptr);
    scene->addChild(a);
    EXPECT_TRUE(b->isRunning());
    EXPECT_EQ(b->scene(), scene.get());
    a->removeFromParent();
    EXPECT_FALSE(b->isRunning());
}

// Draw order checks look at the quads the recording backend saw.
class NodeDraw : public CoreFixture {
  protected:
    std::shared_ptr<Sprite> add(Node* parent, float w, int z) {
        auto s = sizedSprite(w, 10);
        // On the screen: the queue leaves out what is wholly off it.
        if (parent == scene.get()) s->setPosition({384, 512});
        parent->addChild(s, z);
        return s;
    }
    std::vector<float> drawnWidths() {
        driver->step();
        std::vector<float> out;
        for (const Quad& q : driver->backend().lastFrameQuads()) out.push_back(q.br.x - q.bl.x);
        return out;
    }
};

TEST_F(NodeDraw, NegativeZIsDrawnUnderTheParentAndTiesKeepArrival) {
    auto parent = add(scene.get(), 100, 0);
    add(parent.get(), 1, 2);
    add(parent.get(), 2, -1);
    add(parent.get(), 3, 0);
    add(parent.get(), 4, -1);
    add(parent.get(), 5, 0);
    EXPECT_EQ(drawnWidths(), (std::vector<float>{2, 4, 100, 3, 5, 1}));
}

TEST_F(NodeDraw, VisibilityIsInheritedOpacityIsNot) {
    auto parent = add(scene.get(), 100, 0);
    auto child = add(parent.get(), 7, 0);
    parent->setOpacity(0);
    driver->step();
    // The parent at opacity 0 would change no pixel, so it queues nothing; its child is drawn.
    const auto& quads = driver->backend().lastFrameQuads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].bl.color, (Color4B{255, 255, 255, 255}));
    EXPECT_EQ(drawnWidths(), (std::vector<float>{7}));
    parent->setOpacity(1);
    EXPECT_EQ(drawnWidths(), (std::vector<float>{100, 7}));
    parent->setVisible(false);
    EXPECT_TRUE(drawnWidths().empty());
    parent->setVisible(true);
    child->setVisible(false);
    EXPECT_EQ(drawnWidths(), (std::vector<float>{100}));
}

// What would change no pixel is not queued: a node at scale 0 with everything under it, and a
// sprite at opacity 0 whose blend keeps the screen as it is. A blend that darkens the screen
// (multiply) still draws at opacity 0.
TEST_F(NodeDraw, WhatChangesNoPixelIsNotQueued) {
    struct Case {
        const char* what;
        float scale;
        uint8_t opacity;
        BlendFunc blend;
        std::vector<float> drawn;
    } cases[] = {
        {"scale 0 hides the child too", 0.f, 255, BlendFunc::premultiplied(), {}},
        {"opacity 0, premultiplied", 1.f, 0, BlendFunc::premultiplied(), {7}},
        {"opacity 0, additive", 1.f, 0, BlendFunc::additive(), {7}},
        {"opacity 0, multiply", 1.f, 0, {blend::DstColor, blend::Zero}, {100, 7}},
        {"opacity 1", 1.f, 1, BlendFunc::premultiplied(), {100, 7}},
    };
    for (const Case& c : cases) {
        auto parent = add(scene.get(), 100, 0);
        add(parent.get(), 7, 0);
        parent->setScale(c.scale);
        parent->setOpacity(c.opacity);
        parent->setBlendFunc(c.blend);
        EXPECT_EQ(drawnWidths(), c.drawn) << c.what;
        parent->removeFromParent();
    }
}

TEST_F(NodeDraw, SpriteQuadFollowsTransformFlipAndPremultipliedColour) {
    auto s = sizedSprite(40, 20);
    s->setPosition(100, 100);
    s->setColor({200, 100, 50});
    s->setOpacity(128);
    s->setTextureRect(Rect(0, 0, 20, 20));  // left half of the picture
    scene->addChild(s);
    driver->step();
    ASSERT_EQ(driver->backend().lastFrameQuads().size(), 1u);
    Quad q = driver->backend().lastFrameQuads()[0];
    EXPECT_EQ(Vec2(q.bl.x, q.bl.y), Vec2(90, 90));
    EXPECT_EQ(Vec2(q.tr.x, q.tr.y), Vec2(110, 110));
    EXPECT_FLOAT_EQ(q.bl.u, 0);
    EXPECT_FLOAT_EQ(q.br.u, 0.5f);
    EXPECT_FLOAT_EQ(q.bl.v, 1);  // bottom of the picture
    EXPECT_FLOAT_EQ(q.tl.v, 0);
    EXPECT_EQ(q.bl.color, (Color4B{100, 50, 25, 128}));
    s->setFlippedX(true);
    s->setFlippedY(true);
    q = s->makeQuad(Affine::identity());
    EXPECT_FLOAT_EQ(q.bl.u, 0.5f);
    EXPECT_FLOAT_EQ(q.bl.v, 0);
    // A render-target texture is stored upside down: the sprite shows it upright.
    s->setFlippedX(false);
    s->setFlippedY(false);
    auto target = std::make_shared<Texture>(*s->texture());
    target->flippedY = true;
    s->setTexture(target);
    q = s->makeQuad(Affine::identity());
    EXPECT_FLOAT_EQ(q.bl.v, 0);
    EXPECT_FLOAT_EQ(q.tl.v, 1);
}

TEST_F(NodeDraw, LayerColorDrawsASolidQuad) {
    auto l = LayerColor::create({255, 0, 0, 128}, 10, 10);
    scene->addChild(l);
    driver->step();
    ASSERT_EQ(driver->backend().lastFrameQuads().size(), 1u);
    EXPECT_EQ(driver->backend().lastFrameTextures()[0], nullptr);
    EXPECT_EQ(driver->backend().lastFrameQuads()[0].tr.color, (Color4B{128, 0, 0, 128}));
}

// A NodeRef follows the node's life, not its place in the tree: it reads the node while anyone
// owns it and null once the last owner lets go (read after the free it would be under ASan).
TEST(NodeRefTest, ReadsNullOnceTheNodeIsGone) {
    auto parent = Node::create();
    auto child = sizedSprite(10, 10);
    Sprite* raw = child.get();
    parent->addChild(child, 0, 7);
    NodeRef<Sprite> ref = raw;
    child.reset();
    ASSERT_EQ(ref.get(), raw);
    EXPECT_TRUE(ref);
    EXPECT_EQ(ref->contentSize(), Size(10, 10));

    // Off the tree but still held elsewhere: still there.
    std::shared_ptr<Node> keep = parent->getChildByTag(7)->shared_from_this();
    parent->removeChildByTag(7);
    EXPECT_EQ(ref.get(), raw);
    keep.reset();
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_FALSE(ref);

    // Removed from the tree with nothing else holding it.
    auto other = Node::create();
    NodeRef<Node> removed = other.get();
    parent->addChild(std::move(other));
    parent->children().front()->removeFromParent();
    EXPECT_EQ(removed, nullptr);

    EXPECT_EQ(NodeRef<Node>().get(), nullptr);
    EXPECT_EQ(NodeRef<Node>(nullptr).get(), nullptr);
}
