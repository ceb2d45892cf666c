// PNG in and out and alpha conversions, without a GPU.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "TempDir.h"
#include "engine/render/Image.h"

namespace qe::test {
namespace {

TEST(RenderImage, PngRoundTripKeepsEveryPixelAndAlpha) {
    Image image(17, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 17; ++x)
            image.setPixel(x, y,
                           {uint8_t(x * 15), uint8_t(y * 28), uint8_t(x * y), uint8_t(x * 7 + y)});
    for (int level : {0, 1, 9}) {
        std::vector<uint8_t> png;
        ASSERT_TRUE(encodePng(image, png, level));
        Image back;
        ASSERT_TRUE(decodePng(png.data(), png.size(), back));
        EXPECT_EQ(back.width, 17);
        EXPECT_EQ(back.height, 9);
        EXPECT_EQ(back.rgba, image.rgba) << "level " << level;
    }
}

TEST(RenderImage, DecodeRejectsWhatIsNotAPngOrTooLarge) {
    std::string error;
    Image out(2, 2);
    const uint8_t junk[] = {1, 2, 3};
    EXPECT_FALSE(decodePng(junk, sizeof junk, out, &error));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(decodePng(nullptr, 0, out, &error));

    std::vector<uint8_t> png;
    ASSERT_TRUE(encodePng(Image(40, 10), png));
    EXPECT_FALSE(decodePng(png.data(), png.size(), out, &error, 32));
    std::vector<uint8_t> truncated(png.begin(), png.begin() + long(png.size() / 2));
    EXPECT_FALSE(decodePng(truncated.data(), truncated.size(), out, &error));
}

TEST(RenderImage, SaveReplacesTheFileAndFailsCleanlyInAMissingFolder) {
    TempDir dir;
    Image a(2, 2), b(3, 3);
    ASSERT_TRUE(savePngFile(dir.file("x.png"), a));
    ASSERT_TRUE(savePngFile(dir.file("x.png"), b));
    Image back;
    ASSERT_TRUE(loadPngFile(dir.file("x.png"), back));
    EXPECT_EQ(back.width, 3);
    EXPECT_FALSE(savePngFile(dir.file("no/such/folder.png"), a));
    EXPECT_FALSE(savePngFile(dir.file("empty.png"), Image()));
}

// A FIFO under a picture's name (nobody writes to it) neither blocks a load nor a save, and
// each failure says why.
TEST(RenderImage, FifosAndFoldersAreRefusedWithAReasonAndWithoutBlocking) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo.png").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(dir.file("saved.png.tmp").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(dir.file("folder.png.tmp").c_str(), 0700), 0);
    Image back;
    std::string why;
    EXPECT_FALSE(loadPngFile(dir.file("fifo.png"), back, &why));
    EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
    EXPECT_FALSE(loadPngFile(dir.file("missing.png"), back, &why));
    EXPECT_NE(why.find("No such file or directory"), std::string::npos) << why;
    Image a(2, 2);
    EXPECT_FALSE(savePngFile(dir.file("saved.png"), a, 1, &why));
    EXPECT_NE(why.find("create: "), std::string::npos) << why;
    EXPECT_FALSE(savePngFile(dir.file("folder.png"), a, 1, &why));
    EXPECT_EQ(why, "create: Is a directory");
    EXPECT_FALSE(savePngFile(dir.file("no/such/folder.png"), a, 1, &why));
    EXPECT_EQ(why, "create: No such file or directory");
}

TEST(RenderImage, PremultiplyAndBackAreInversesWhereAlphaAllows) {
    Image image(4, 1);
    image.setPixel(0, 0, {200, 100, 50, 255});
    image.setPixel(1, 0, {200, 100, 50, 128});
    image.setPixel(2, 0, {200, 100, 50, 0});
    image.setPixel(3, 0, {255, 255, 255, 1});
    Image p = image;
    premultiplyAlpha(p);
    EXPECT_EQ(p.pixel(0, 0), (Color4B{200, 100, 50, 255}));
    EXPECT_EQ(p.pixel(1, 0), (Color4B{100, 50, 25, 128}));
    EXPECT_EQ(p.pixel(2, 0), (Color4B{0, 0, 0, 0}));
    unpremultiplyAlpha(p);
    EXPECT_NEAR(p.pixel(1, 0).r, 200, 2);
    EXPECT_NEAR(p.pixel(1, 0).g, 100, 2);
    EXPECT_EQ(p.pixel(3, 0), (Color4B{255, 255, 255, 1}));
    // Colour bytes over zero alpha (an alpha-only erase) come out clean, and colour above alpha
    // saturates instead of wrapping.
    Image odd(2, 1);
    odd.setPixel(0, 0, {90, 80, 70, 0});
    odd.setPixel(1, 0, {200, 10, 10, 100});
    unpremultiplyAlpha(odd);
    EXPECT_EQ(odd.pixel(0, 0), (Color4B{0, 0, 0, 0}));
    EXPECT_EQ(odd.pixel(1, 0).r, 255);
}

TEST(RenderImage, CompareReportsMaxAndMeanError) {
    Image a(2, 1), b(2, 1);
    b.setPixel(0, 0, {8, 0, 0, 0});
    int maxError = 0;
    double mean = 0;
    ASSERT_TRUE(compareImages(a, b, maxError, mean));
    EXPECT_EQ(maxError, 8);
    EXPECT_DOUBLE_EQ(mean, 1.0);
    EXPECT_FALSE(compareImages(a, Image(1, 2), maxError, mean));
}

}  // namespace
}  // namespace qe::test
