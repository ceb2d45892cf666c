#include "toolkit/PerfectTouchTest.h"

#include <cmath>
#include <typeinfo>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/render/GLRenderBackend.h"
#include "engine/services/Engine.h"

namespace PerfectTouchTest {

Shared& shared() {
    return qe::Engine::current().get<Shared>(qe::ServiceStage::Game, "touch test target");
}

TouchDetectHelperNode::~TouchDetectHelperNode() = default;

std::shared_ptr<TouchDetectHelperNode> TouchDetectHelperNode::create(qe::Vec2 pixelPoint) {
    auto node = std::make_shared<TouchDetectHelperNode>();
    if (!node->initWithPoint(pixelPoint)) return nullptr;
    return node;
}

bool TouchDetectHelperNode::initWithPoint(qe::Vec2 pixelPoint) {
    pixelPoint_ = pixelPoint;
    reset();
    return Node::init();
}

void TouchDetectHelperNode::reset() {
    pixelRead_ = false;
    read_.reset();
    for (uint8_t& byte : pixel_) byte = 0;
}

void TouchDetectHelperNode::readPixel() {
    if (!read_ || !read_->done || read_->rgba.size() < 4) return;
    pixelRead_ = true;
    for (int i = 0; i < 4; ++i) pixel_[i] = read_->rgba[size_t(i)];
    read_.reset();
}

uint8_t TouchDetectHelperNode::getPixelValue(int channel) const {
    return channel >= 0 && channel < 4 ? pixel_[channel] : 0;
}

void TouchDetectHelperNode::draw(qe::RenderQueue& queue, const qe::Affine&) {
    read_ = queue.readPixels({int(pixelPoint_.x), int(pixelPoint_.y), 1, 1});
}

void releaseShared() {
    qe::Engine::current().release<Shared>();
}

namespace {

// The window as the renderer sees it: points (design space) and pixels.
void windowSize(qe::Size& points, qe::Size& pixels) {
    qe::Director& director = qe::Director::instance();
    points = director.visibleSize();
    pixels = director.frameSize();
    // A renderer with no screen (its start failed) leaves the Director's frame.
    qe::GLRenderBackend* backend = qe::GLRenderBackend::active();
    if (backend && backend->screenWidth() > 0 && backend->screenHeight() > 0)
        pixels = qe::Size(float(backend->screenWidth()), float(backend->screenHeight()));
}

bool makeSharedObjects() {
    std::shared_ptr<qe::RenderTexture>& _sharedRenderTexture = shared()._sharedRenderTexture;
    std::shared_ptr<TouchDetectHelperNode>& _helperNode = shared()._helperNode;
    // A target whose renderer shut down (a new headless run in the same process) lost its
    // framebuffer: make a new one on the renderer there is now.
    if (_sharedRenderTexture && _sharedRenderTexture->framebuffer() == 0)
        _sharedRenderTexture.reset();
    if (!_sharedRenderTexture) {
        auto target = qe::RenderTexture::create(1, 1);
        if (!target) return false;
        target->setKeepMatrix(true);
        _sharedRenderTexture = target;
    }
    // The 1 x 1 target acts as the bottom-left pixel of a window-sized framebuffer seen through
    // the screen's own projection: whatever lands on the world origin lands on it. Set on every
    // call, since a desktop window can change its size.
    qe::Size points, pixels;
    windowSize(points, pixels);
    _sharedRenderTexture->setVirtualViewport({0.f, 0.f}, {0.f, 0.f, points.width, points.height},
                                             {0.f, 0.f, pixels.width, pixels.height});
    if (!_helperNode) {
        _helperNode = TouchDetectHelperNode::create({0.f, 0.f});
        if (!_helperNode) return false;
    } else {
        _helperNode->reset();
    }
    return true;
}

// What the test changes on the sprite, put back before it returns.
struct SavedPlacement {
    qe::Vec2 anchor;
    qe::Vec2 position;
    float rotation = 0.f;

    explicit SavedPlacement(const qe::Sprite& s)
        : anchor(s.anchorPoint()), position(s.position()), rotation(s.rotation()) {}
    void restore(qe::Sprite& s) const {
        s.setAnchorPoint(anchor);
        s.setPosition(position);
        s.setRotation(rotation);
    }
};

// The answer from the pictures' alpha masks, with the read-back's geometry: the sample is the
// centre of the screen pixel the point lands on, and a texel counts where linear filtering
// would give it weight. Unknown when the tree holds something other than plain sprites and
// nodes, or a picture without a mask.
enum class Answer { Hit, Miss, Unknown };

// The texels (one or two) that linear filtering mixes at texture coordinate t.
int footprint(float t, int size, int out[2]) {
    float s = t - 0.5f;
    float f = std::floor(s);
    int i = int(f);
    int n = 0;
    auto add = [&](int k) {
        k = k < 0 ? 0 : (k >= size ? size - 1 : k);  // clamp to the edge
        if (n == 0 || out[n - 1] != k) out[n++] = k;
    };
    add(i);
    if (s > f) add(i + 1);
    return n;
}

Answer spriteCovers(const qe::Sprite& sprite, qe::Vec2 p) {
    const qe::Texture* texture = sprite.texture().get();
    // Other blends (erasing, additive) are left to the read-back.
    if (!texture || texture->flippedY || sprite.blendFunc() != qe::BlendFunc::premultiplied() ||
        !texture->mask())
        return Answer::Unknown;
    const qe::AlphaMask& mask = *texture->mask();
    if (mask.width() != texture->pixelWidth || mask.height() != texture->pixelHeight)
        return Answer::Unknown;
    qe::Size size = sprite.contentSize();
    if (sprite.opacity() == 0 || size.width <= 0 || size.height <= 0) return Answer::Miss;
    if (p.x < 0 || p.y < 0 || p.x >= size.width || p.y >= size.height) return Answer::Miss;
    const qe::Rect& rect = sprite.textureRect();
    // Node x runs left to right over the rect, node y bottom to top (texels are top row first).
    float fx = p.x / size.width, fy = 1.f - p.y / size.height;
    if (sprite.isFlippedX()) fx = 1.f - fx;
    if (sprite.isFlippedY()) fy = 1.f - fy;
    int xs[2], ys[2];
    int nx = footprint(rect.minX() + fx * rect.size.width, texture->pixelWidth, xs);
    int ny = footprint(rect.minY() + fy * rect.size.height, texture->pixelHeight, ys);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            if (mask.covered(xs[i], ys[j])) return Answer::Hit;
    return Answer::Miss;
}

// `p` in the node's own space; the node itself is visible.
Answer treeCovers(const qe::Node& node, qe::Vec2 p) {
    const std::type_info& type = typeid(node);
    bool isSprite = type == typeid(qe::Sprite);
    if (!isSprite && type != typeid(qe::Node)) return Answer::Unknown;
    Answer answer = Answer::Miss;
    auto child = [&](const qe::Node& c) {
        if (!c.isVisible() || c.scaleX() == 0.f || c.scaleY() == 0.f) return;
        Answer a = treeCovers(c, c.parentToNodeTransform().apply(p));
        if (a == Answer::Unknown || answer == Answer::Unknown) {
            answer = Answer::Unknown;
        } else if (a == Answer::Hit) {
            answer = Answer::Hit;
        }
    };
    for (const auto& c : node.children()) child(*c);
    if (answer != Answer::Miss || !isSprite) return answer;
    return spriteCovers(static_cast<const qe::Sprite&>(node), p);
}

}  // namespace

bool TouchTest(qe::Sprite* sprite, qe::Vec2 point) {
    if (!sprite) return false;
    if (!sprite->isVisible() || sprite->scaleX() == 0.f || sprite->scaleY() == 0.f) return false;
    // The read-back samples the centre of the screen pixel at the point.
    qe::Size points, pixels;
    windowSize(points, pixels);
    qe::Vec2 half(0.5f * points.width / pixels.width, 0.5f * points.height / pixels.height);
    qe::Vec2 sample(point.x + half.x / sprite->scaleX(), point.y + half.y / sprite->scaleY());
    Answer answer = treeCovers(*sprite, sample);
    if (answer != Answer::Unknown) return answer == Answer::Hit;
    return TouchTestByReadBack(sprite, point);
}

bool TouchTestByReadBack(qe::Sprite* sprite, qe::Vec2 point) {
    if (!sprite) return false;
    if (!qe::GLRenderBackend::active()) {
        qe::warnOnce("touchtest:no-gpu", "pixel touch test needs a GPU renderer; no hit");
        return false;
    }
    if (!makeSharedObjects()) {
        qe::warnOnce("touchtest:no-target", "pixel touch test has no render target; no hit");
        return false;
    }

    qe::Director& director = qe::Director::instance();
    qe::RenderQueue& queue = director.renderQueue();
    const std::shared_ptr<qe::RenderTexture> _sharedRenderTexture = shared()._sharedRenderTexture;
    const std::shared_ptr<TouchDetectHelperNode> _helperNode = shared()._helperNode;
    _sharedRenderTexture->beginWithClear(queue, 0.f, 0.f, 0.f, 0.f);

    // Sprites drawn from a shared sprite sheet batch would need a stand-alone copy drawn in
    // their place; this engine draws every sprite on its own, so the sprite itself is drawn.
    // Skew does not exist here either: anchor, position and rotation are all there is to undo.
    SavedPlacement saved(*sprite);
    sprite->setAnchorPoint({0.f, 0.f});
    // Scaled by the sprite's own scale, so that the node point itself (not point / scale)
    // lands on the world origin.
    sprite->setPosition(-point.x * sprite->scaleX(), -point.y * sprite->scaleY());
    sprite->setRotation(0.f);

    // The sprite's own transform over the kept matrices, not its parent's: its point lands on
    // the world origin. The read command queues after the sprite's (and its children's) quads.
    sprite->visit();
    _helperNode->visit();

    saved.restore(*sprite);

    _sharedRenderTexture->end(queue);
    // Clear, sprite, read, in this order, now, with the target bound.
    director.renderBackend().execute(queue);
    _helperNode->readPixel();

    for (int i = 0; i < 4; ++i) {
        if (_helperNode->getPixelValue(i) != 0) return true;
    }
    return false;
}

}  // namespace PerfectTouchTest
