// PNG in and out and alpha conversions, without a GPU.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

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

Image patterned(int width, int height, int seed) {
    Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           {uint8_t(x * 9 + seed), uint8_t(y * 5 + seed), uint8_t(seed),
                            uint8_t(x + y + seed)});
    return image;
}

// Keeping recent pictures is process-wide: each test starts and ends with none kept.
struct KeptPictures {
    explicit KeptPictures(size_t budget) { keepRecentPictures(budget); }
    ~KeptPictures() { keepRecentPictures(0); }
};

// A picture read again comes from memory only while its file is the one kept: whoever rewrote
// it in place or replaced it, the load gives the file's new pixels.
TEST(RenderImage, RecentPicturesAreCopiedOnlyWhileTheirFileIsUnchanged) {
    enum class Change { None, RewrittenInPlace, ReplacedByRename, SavedAgain };
    struct Case {
        const char* name;
        Change change;
        bool copied;
    };
    const Case cases[] = {{"unchanged", Change::None, true},
                          {"rewritten in place", Change::RewrittenInPlace, false},
                          {"replaced by a rename", Change::ReplacedByRename, false},
                          {"saved again by the game", Change::SavedAgain, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        KeptPictures keep(size_t(1) << 20);
        const Image first = patterned(20, 10, 1), second = patterned(21, 10, 2);
        const std::string path = dir.file("snap.png");
        ASSERT_TRUE(savePngFile(path, first));
        std::vector<uint8_t> png;
        ASSERT_TRUE(encodePng(second, png));
        const std::string bytes(png.begin(), png.end());
        if (c.change == Change::RewrittenInPlace) dir.write("snap.png", bytes);
        if (c.change == Change::ReplacedByRename) {
            dir.write("other.png", bytes);
            ASSERT_EQ(std::rename(dir.file("other.png").c_str(), path.c_str()), 0);
        }
        if (c.change == Change::SavedAgain) {
            ASSERT_TRUE(savePngFile(path, second));
        }
        const Image& expected = c.change == Change::None ? first : second;
        for (int read = 1; read <= 2; ++read) {
            Image back;
            ASSERT_TRUE(loadPngFile(path, back));
            EXPECT_EQ(back.width, expected.width);
            EXPECT_EQ(back.rgba, expected.rgba) << "read " << read;
        }
        // Once decoded, the new file is kept in its turn.
        EXPECT_EQ(recentPictureCounts().copied, c.copied ? 2u : 1u);
    }
}

// The least recently used picture goes first; no budget keeps nothing and decodes every time.
TEST(RenderImage, RecentPicturesStayWithinTheirBudget) {
    TempDir dir;
    const Image a = patterned(16, 16, 3), b = patterned(16, 16, 4);  // 1 kB of pixels each
    ASSERT_TRUE(savePngFile(dir.file("a.png"), a));
    ASSERT_TRUE(savePngFile(dir.file("b.png"), b));
    struct Case {
        size_t budget;
        size_t kept;
        size_t copied;  // of the reads a, b, a, b, a
    };
    const Case cases[] = {{0, 0, 0}, {1024, 1, 0}, {2048, 2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.budget);
        KeptPictures keep(c.budget);
        for (const char* name : {"a.png", "b.png", "a.png", "b.png", "a.png"}) {
            Image back;
            ASSERT_TRUE(loadPngFile(dir.file(name), back));
            EXPECT_EQ(back.rgba, (name[0] == 'a' ? a : b).rgba);
        }
        const RecentPictureCounts counts = recentPictureCounts();
        EXPECT_EQ(counts.kept, c.kept);
        EXPECT_EQ(counts.bytes, c.kept * 1024);
        EXPECT_EQ(counts.copied, c.copied);
    }
    keepRecentPictures(0);
    EXPECT_EQ(recentPictureCounts().kept, 0u);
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

// Saving aside is process-wide: each test ends with it off and nothing pending.
struct SavingAside {
    SavingAside() { savePicturesAside(true); }
    ~SavingAside() { savePicturesAside(false); }
};

// A full screen of noise takes the writer tens of milliseconds, so a reader that did not wait
// would find no file or the one before.
Image noisy(int seed) {
    Image image(768, 1024);
    uint32_t x = 2463534242u + uint32_t(seed);
    for (uint8_t& byte : image.rgba) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        byte = uint8_t(x);
    }
    return image;
}

// Whoever needs a file saved aside gets the same bytes savePngFile writes, the last of two
// saves of one name included, and the run's end waits for what nobody read.
TEST(RenderImage, PicturesSavedAsideAreTheSameBytesOnceWaitedFor) {
    TempDir dir;
    const Image first = noisy(1), second = noisy(2);
    ASSERT_TRUE(savePngFile(dir.file("direct1.png"), first));
    ASSERT_TRUE(savePngFile(dir.file("direct2.png"), second));
    int failures = 0;
    auto failed = [&failures](const std::string&) { ++failures; };
    {
        SavingAside aside;
        savePngFileAside(dir.file("aside.png"), first, 1, failed);
        savePngFileAside(dir.file("aside.png"), second, 1, failed);
        Image back;
        ASSERT_TRUE(loadPngFile(dir.file("aside.png"), back));
        EXPECT_EQ(back.rgba, second.rgba);
        EXPECT_EQ(dir.read("aside.png"), dir.read("direct2.png"));

        savePngFileAside(dir.file("listed.png"), first, 1, failed);
        awaitPictureWrite(dir.file("listed.png"));
        EXPECT_EQ(dir.read("listed.png"), dir.read("direct1.png"));

        savePngFileAside(dir.file("unread.png"), first, 1, failed);
    }
    EXPECT_EQ(dir.read("unread.png"), dir.read("direct1.png"));
    EXPECT_EQ(failures, 0);
    EXPECT_NE(::access(dir.file("unread.png.tmp").c_str(), F_OK), 0);
}

// A write that fails aside is told once, with savePngFile's reason, when its own file is
// waited for (another file's wait does not tell it); not aside, before the call returns.
TEST(RenderImage, AFailedWriteAsideIsToldOnceWhenItsFileIsWaitedFor) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("taken.png").c_str(), 0700), 0);
    const Image picture = patterned(30, 20, 3);
    std::string direct;
    ASSERT_FALSE(savePngFile(dir.file("taken.png"), picture, 1, &direct));
    std::vector<std::string> told;
    auto failed = [&told](const std::string& why) { told.push_back(why); };
    {
        SavingAside aside;
        savePngFileAside(dir.file("taken.png"), noisy(3), 1, failed);
        savePngFileAside(dir.file("fine.png"), picture, 1, failed);
        awaitPictureWrite(dir.file("fine.png"));
        EXPECT_TRUE(told.empty());
        Image back;
        EXPECT_FALSE(loadPngFile(dir.file("taken.png"), back));
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], direct);
        awaitPictureWrites();
        EXPECT_EQ(told.size(), 1u);
    }
    savePngFileAside(dir.file("taken.png"), picture, 1, failed);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1], direct);
}

}  // namespace
}  // namespace qe::test
