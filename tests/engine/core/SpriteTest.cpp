/*
 * Checks how a sprite gets its texture and size from a picture name. The name goes to the
 * director's current texture source; the default one reads the size from the PNG header, and falls
 * back to a 64 by 64 placeholder when it cannot. Tests that need real files write them to the
 * temporary directory and point the source there with a resolver, which must be set before the
 * sprite is created.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/SizeOnlyTextureSource.h"
#include "engine/core/Sprite.h"
#include "engine/testing/TestDriver.h"

using namespace qe;

namespace {

std::string writeFile(const std::string& name, const std::string& bytes) {
    std::string path = ::testing::TempDir() + name;
    // The stream is a temporary, so the file is flushed and closed before the path is returned.
    // Binary mode keeps the line-end bytes in the PNG signature unchanged.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Builds just the signature and the start of the IHDR chunk, with no checksum or pixel data.
// Lengths are passed explicitly because the literals contain zero bytes, which would otherwise end
// the string early.
std::string pngHeader(uint32_t w, uint32_t h) {
    std::string s("\x89PNG\r\n\x1a\n", 8);
    s += std::string("\0\0\0\x0d", 4) + "IHDR";
    // PNG stores sizes with the high byte first: 300 becomes 00 00 01 2c.
    for (uint32_t v : {w, h})
        for (int i = 3; i >= 0; --i) s += char((v >> (8 * i)) & 0xff);
    s += std::string("\x08\x06\0\0\0", 5);
    return s;
}

}  // namespace

TEST(SpriteTexture, SizeComesFromThePngHeader) {
    TestDriver drv;
    std::string dir = ::testing::TempDir();
    writeFile("wide.png", pngHeader(300, 120));
    auto src =
        std::dynamic_pointer_cast<SizeOnlyTextureSource>(drv.director().defaultTextureSource());
    ASSERT_TRUE(src);
    src->setResolver([dir](const std::string& n) { return dir + n; });
    auto s = Sprite::create("wide.png");
    EXPECT_EQ(s->contentSize(), Size(300, 120));
    EXPECT_FALSE(s->texture()->placeholder);
    EXPECT_EQ(s->anchorPoint(), Vec2(0.5f, 0.5f));
    // The same name gives the same texture.
    EXPECT_EQ(Sprite::create("wide.png")->texture(), s->texture());
}

TEST(SpriteTexture, MissingOrBrokenPicturesGiveAPlaceholderAndOneWarning) {
    TestDriver drv;
    LogCapture log;
    std::string dir = ::testing::TempDir();
    writeFile("broken.png", "not a png at all, just text");
    writeFile("short.png", std::string("\x89PNG", 4));
    auto src =
        std::dynamic_pointer_cast<SizeOnlyTextureSource>(drv.director().defaultTextureSource());
    src->setResolver([dir](const std::string& n) { return dir + n; });
    // Four loads give three warnings, because the repeated name does not warn again.
    for (const char* name : {"nowhere.png", "broken.png", "short.png", "nowhere.png"}) {
        auto s = Sprite::create(name);
        EXPECT_EQ(s->contentSize(), Size(64, 64)) << name;
        EXPECT_TRUE(s->texture()->placeholder) << name;
    }
    EXPECT_EQ(log.warnings(), 3u);
}

TEST(SpriteTexture, EmptySpriteHasNoSizeAndDrawsNothing) {
    TestDriver drv;
    auto s = Sprite::create();
    EXPECT_EQ(s->contentSize(), Size(0, 0));
    // A queue of the test's own, so nothing else can have put quads in it.
    RenderQueue q;
    s->visit(q, Affine::identity());
    EXPECT_TRUE(q.emptyQueue());
    s->setTexture("later.png");
    EXPECT_EQ(s->contentSize(), Size(64, 64));
}

TEST(SpriteTexture, InstalledSourceIsUsedAndNullRestoresTheDefault) {
    TestDriver drv;
    struct Fixed : TextureSource {
        TexturePtr load(const std::string& name) override {
            auto t = std::make_shared<Texture>();
            t->name = name;
            t->pixelWidth = 10;
            t->pixelHeight = 20;
            return t;
        }
    };
    drv.director().setTextureSource(std::make_shared<Fixed>());
    EXPECT_EQ(Sprite::create("x.png")->contentSize(), Size(10, 20));
    drv.director().setTextureSource(nullptr);
    // The same name gave 10 by 20 a moment ago, so a texture from the replaced source is not
    // reused.
    EXPECT_EQ(Sprite::create("x.png")->contentSize(), Size(64, 64));
}

TEST(SpriteTexture, VisitIntoTheDirectorQueue) {
    TestDriver drv;
    auto s = Sprite::create("a.png");
    s->setPosition(32, 32);
    // The queue belongs to the director, so it is emptied first to make the count below the
    // sprite's alone.
    drv.director().renderQueue().clear();
    s->visit();
    ASSERT_EQ(drv.director().renderQueue().quads().size(), 1u);
    // The placeholder is 64 wide and anchored at its centre, so its left edge is at 32 - 32 = 0.
    EXPECT_EQ(drv.director().renderQueue().quads()[0].bl.x, 0);
    drv.director().renderQueue().clear();
}
