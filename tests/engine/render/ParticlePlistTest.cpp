// The particle plist parser: every key it reads, embedded pictures, and files it must survive.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/render/ParticleConfig.h"

namespace qe::test {
namespace {

// Builds particle plists in memory, and loads one from disk, then checks what parseParticlePlist
// puts in the configuration and the error string; inflateGzipOrZlib is also tested on its own.
// plist wraps a body of keys and values, realKey makes one such pair, and parse hands the text
// over as bytes. A picture travels from smallPng through compress (for two of its three forms) and
// base64 into a textureImageData string, and the parser has to undo these steps in reverse. The
// tests share no state and can run in any order.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + body +
           "</dict>\n</plist>\n";
}

// std::to_string writes six decimals, so 0.05 becomes "0.050000" and a value below a millionth
// would reach the parser as zero.
std::string realKey(const std::string& k, double v) {
    return "<key>" + k + "</key><real>" + std::to_string(v) + "</real>\n";
}

// The length goes along with the bytes, so empty and cut-off texts reach the parser exactly as
// they are. Without an error string the parser gets a null pointer for it.
bool parse(const std::string& text, ParticleConfig& c, std::string* error = nullptr) {
    return parseParticlePlist(reinterpret_cast<const uint8_t*>(text.data()), text.size(), c, error);
}

// windowBits picks the wrapper round the deflate data: 15 gives a zlib header and an Adler-32 at
// the end, 15 + 16 a gzip header and a CRC-32 with the length at the end.
std::string compress(const std::string& data, int windowBits) {
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream, since the bound depends on its settings. With
    // room for the worst case, one deflate call with Z_FINISH writes the whole stream and no loop
    // is needed.
    std::string out(deflateBound(&zs, uLong(data.size())) + 32, '\0');
    // zlib declares its input pointer non-const by default, but deflate only reads from it.
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    // Cutting the spare room off makes the stream's trailer the last bytes of the string;
    // InflateRefusesAWrongCheckValue counts back from there.
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Three bytes become four characters of six bits each: 1, 2, 3 gives "AQID". A remainder of one or
// two bytes is padded with '=' so that the length stays a multiple of four.
std::string base64(const std::string& in) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap round for inputs shorter than two bytes.
    for (; i + 2 < in.size(); i += 3) {
        // Where char is signed, a byte from 0x80 up would be sign-extended and spoil the bits
        // above it; hence the uint8_t casts. The first bytes of a PNG, 0x89 'P' 'N', give 34, 21,
        // 1, 14, which is "iVBO".
        unsigned v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += abc[(v >> s) & 63];
    }
    if (i + 1 == in.size()) {
        // Eight bits are filled up with zeros to twelve, which makes two characters: a lone byte 1
        // gives "AQ==".
        unsigned v = uint8_t(in[i]) << 16;
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == in.size()) {
        // Sixteen bits are filled up to eighteen, which makes three characters: 1, 2 gives "AQI=".
        unsigned v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8);
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += abc[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Width and height differ and the two coloured pixels sit in opposite corners, so swapped axes or
// flipped rows would show. The half-transparent blue would read 128 instead of 255 if the colour
// came back premultiplied.
std::string smallPng() {
    Image image(3, 2);
    image.setPixel(0, 0, {255, 0, 0, 255});
    image.setPixel(2, 1, {0, 0, 255, 128});
    std::vector<uint8_t> png;
    encodePng(image, png);
    return std::string(png.begin(), png.end());
}

TEST(ParticlePlist, ReadsEveryEmitterKey) {
    // No field is checked for configName: it is here to show that such a key neither fails the
    // parse nor leaves a message.
    std::string body =
        "<key>maxParticles</key><integer>120</integer>\n"
        "<key>emitterType</key><integer>1</integer>\n"
        "<key>positionType</key><integer>2</integer>\n"
        "<key>blendFuncSource</key><integer>1</integer>\n"
        "<key>blendFuncDestination</key><integer>1</integer>\n"
        "<key>textureFileName</key><string>particle_dot.png</string>\n"
        "<key>configName</key><string>ignored</string>\n";
    // Keep these in the same order as the fields array below: the loop at the end takes the key's
    // name for a failure message from here by index.
    const std::pair<const char*, double> reals[] = {{"duration", 2.5},
                                                    {"particleLifespan", 0.5},
                                                    {"particleLifespanVariance", 0.1},
                                                    {"angle", 270},
                                                    {"angleVariance", 6},
                                                    {"speed", 120},
                                                    {"speedVariance", 30},
                                                    {"gravityx", 10},
                                                    {"gravityy", -700},
                                                    {"radialAcceleration", -5},
                                                    {"radialAccelVariance", 2},
                                                    {"tangentialAcceleration", 7},
                                                    {"tangentialAccelVariance", 3},
                                                    {"startParticleSize", 22},
                                                    {"startParticleSizeVariance", 4},
                                                    {"finishParticleSize", 14},
                                                    {"finishParticleSizeVariance", 2},
                                                    {"rotationStart", 15},
                                                    {"rotationStartVariance", 5},
                                                    {"rotationEnd", 360},
                                                    {"rotationEndVariance", 90},
                                                    {"startColorRed", 0.25},
                                                    {"startColorGreen", 0.5},
                                                    {"startColorBlue", 0.75},
                                                    {"startColorAlpha", 0.9},
                                                    {"startColorVarianceRed", 0.05},
                                                    {"startColorVarianceAlpha", 0.1},
                                                    {"finishColorRed", 1},
                                                    {"finishColorGreen", 0.1},
                                                    {"finishColorBlue", 0.2},
                                                    {"finishColorAlpha", 0.6},
                                                    {"finishColorVarianceBlue", 0.02},
                                                    {"maxRadius", 320},
                                                    {"maxRadiusVariance", 10},
                                                    {"minRadius", 4},
                                                    {"minRadiusVariance", 1},
                                                    {"rotatePerSecond", 45},
                                                    {"rotatePerSecondVariance", 9},
                                                    {"sourcePositionVariancex", 40},
                                                    {"sourcePositionVariancey", 10}};
    for (const auto& [key, value] : reals) body += realKey(key, value);
    ParticleConfig c;
    std::string error;
    ASSERT_TRUE(parse(plist(body), c, &error)) << error;
    // Checked apart from the return value, because a parse can succeed and still leave a message,
    // as OddValuesAreTamed shows for bad pictures.
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(c.maxParticles, 120);
    EXPECT_EQ(c.mode, EmitterMode::Radius);
    EXPECT_EQ(c.positionType, ParticlePositionType::Grouped);
    EXPECT_EQ(c.blend, (BlendFunc{blend::One, blend::One}));
    EXPECT_EQ(c.textureFileName, "particle_dot.png");
    // The rate is the particle count over the lifespan: 120 / 0.5 = 240 a second.
    EXPECT_FLOAT_EQ(c.emissionRate(), 240.f);
    // Some keys land in fields of another name: maxRadius is the start radius and minRadius the
    // end radius, finish sizes and colours are the end ones, and rotation is spin.
    const std::pair<float, float> fields[] = {{c.duration, 2.5f},
                                              {c.life, 0.5f},
                                              {c.lifeVar, 0.1f},
                                              {c.angle, 270},
                                              {c.angleVar, 6},
                                              {c.speed, 120},
                                              {c.speedVar, 30},
                                              {c.gravity.x, 10},
                                              {c.gravity.y, -700},
                                              {c.radialAccel, -5},
                                              {c.radialAccelVar, 2},
                                              {c.tangentialAccel, 7},
                                              {c.tangentialAccelVar, 3},
                                              {c.startSize, 22},
                                              {c.startSizeVar, 4},
                                              {c.endSize, 14},
                                              {c.endSizeVar, 2},
                                              {c.startSpin, 15},
                                              {c.startSpinVar, 5},
                                              {c.endSpin, 360},
                                              {c.endSpinVar, 90},
                                              {c.startColor.r, 0.25f},
                                              {c.startColor.g, 0.5f},
                                              {c.startColor.b, 0.75f},
                                              {c.startColor.a, 0.9f},
                                              {c.startColorVar.r, 0.05f},
                                              {c.startColorVar.a, 0.1f},
                                              {c.endColor.r, 1},
                                              {c.endColor.g, 0.1f},
                                              {c.endColor.b, 0.2f},
                                              {c.endColor.a, 0.6f},
                                              {c.endColorVar.b, 0.02f},
                                              {c.startRadius, 320},
                                              {c.startRadiusVar, 10},
                                              {c.endRadius, 4},
                                              {c.endRadiusVar, 1},
                                              {c.rotatePerSecond, 45},
                                              {c.rotatePerSecondVar, 9},
                                              {c.sourcePositionVar.x, 40},
                                              {c.sourcePositionVar.y, 10}};
    for (size_t i = 0; i < std::size(fields); ++i)
        EXPECT_FLOAT_EQ(fields[i].first, fields[i].second)
            << "field " << i << " (" << reals[i].first << ")";
}

TEST(ParticlePlist, EmbeddedPictureDecodesFromGzipZlibOrPlainPng) {
    std::string png = smallPng();
    // All three go under the same key with nothing naming their format, so the parser has to tell
    // them apart by their bytes.
    const std::pair<const char*, std::string> cases[] = {
        {"gzip", compress(png, 15 + 16)},
        {"zlib", compress(png, 15)},
        {"plain", png},
    };
    for (const auto& [name, payload] : cases) {
        SCOPED_TRACE(name);
        ParticleConfig c;
        std::string error;
        // Line breaks inside the base64, as some editors write it.
        std::string b64 = base64(payload);
        // The length is a multiple of four, so the middle is either between two groups or two
        // characters into one. White space therefore has to be skipped without disturbing the
        // grouping.
        b64.insert(b64.size() / 2, "\n\t");
        ASSERT_TRUE(parse(plist("<key>maxParticles</key><integer>3</integer>"
                                "<key>textureImageData</key><string>" +
                                b64 + "</string>"),
                          c, &error));
        EXPECT_TRUE(error.empty()) << error;
        // Asserted, not expected, because the pixel reads below are inside the picture only if it
        // has this size.
        ASSERT_EQ(c.embeddedImage.width, 3);
        ASSERT_EQ(c.embeddedImage.height, 2);
        EXPECT_EQ(c.embeddedImage.pixel(0, 0), (Color4B{255, 0, 0, 255}));
        EXPECT_EQ(c.embeddedImage.pixel(2, 1), (Color4B{0, 0, 255, 128}));  // straight alpha
    }
}

TEST(ParticlePlist, CommittedFixtureWithEmbeddedTextureParses) {
    std::ifstream in(std::string(QUILLAMON_RENDER_TEST_DATA) + "/embedded_red.plist",
                     std::ios::binary);
    // The extra parentheses round the first iterator keep this from being read as the declaration
    // of a function.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as empty text, so a wrong data folder stops here and not
    // as a puzzling parse error.
    ASSERT_FALSE(text.empty());
    ParticleConfig c;
    std::string error;
    ASSERT_TRUE(parse(text, c, &error)) << error;
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_EQ(c.maxParticles, 50);
    EXPECT_EQ(c.embeddedImage.width, 8);
    EXPECT_EQ(c.embeddedImage.pixel(4, 4), (Color4B{255, 255, 255, 255}));
    EXPECT_EQ(c.embeddedImage.pixel(0, 0).a, 0);
    EXPECT_TRUE(c.textureFileName.empty());
}

// Files that must not crash nor produce particles out of nothing.
TEST(ParticlePlist, MalformedFilesGiveAnEmptyConfiguration) {
    // The truncated text ends right after the opening plist tag: 39 characters of XML line and 21
    // of tag make the 60, so no dict is ever opened. The last case does have a dict and a count of
    // 5, which must not get through.
    const std::pair<const char*, std::string> broken[] = {
        {"empty", ""},
        {"not xml", "hello, world"},
        {"truncated", plist("<key>maxParticles</key><integer>5</integer>").substr(0, 60)},
        {"no dict", "<plist><array><integer>1</integer></array></plist>"},
        {"unclosed tags", "<plist><dict><key>maxParticles<integer>5</dict>"},
    };
    for (const auto& [name, text] : broken) {
        SCOPED_TRACE(name);
        ParticleConfig c;
        // A leftover value that has to be gone afterwards: a failed parse resets the configuration
        // it was given instead of leaving it as it was.
        c.maxParticles = 77;
        std::string error;
        EXPECT_FALSE(parse(text, c, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(c.maxParticles, 0);
        EXPECT_FLOAT_EQ(c.emissionRate(), 0.f);
    }
}

TEST(ParticlePlist, OddValuesAreTamed) {
    struct Case {
        const char* name;
        std::string body;
        int maxParticles;
        // Whether a message is expected although the parse returns true. A bad picture is reported
        // that way; a bad number is replaced silently.
        bool pictureError;
    };
    // Counts end up between 0 and kMaxParticlesLimit, and what is no number counts as 0. In "key
    // without value" the next element is the particleLifespan key added in the loop, so one key
    // directly follows another.
    const Case cases[] = {
        {"huge count", "<key>maxParticles</key><integer>99999999</integer>", kMaxParticlesLimit,
         false},
        {"negative count", "<key>maxParticles</key><integer>-4</integer>", 0, false},
        {"nan count", "<key>maxParticles</key><real>nan</real>", 0, false},
        {"text where a number goes", "<key>maxParticles</key><string>abc</string>", 0, false},
        {"key without value", "<key>maxParticles</key>", 0, false},
        {"bad base64", "<key>textureImageData</key><string>$$$$</string>", 0, true},
        {"gzip garbage", "<key>textureImageData</key><string>H4sIAAAAAAAAA2FiYGA=</string>", 0,
         true},
        {"png garbage", "<key>textureImageData</key><string>iVBORw0KGgoAAAA=</string>", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleConfig config;
        std::string error;
        // Each case also carries an infinite lifespan, which must come out finite, as must the
        // rate computed from it, whether the count is 0 or at the limit.
        ASSERT_TRUE(
            parse(plist(c.body + "<key>particleLifespan</key><real>inf</real>"), config, &error));
        EXPECT_EQ(config.maxParticles, c.maxParticles);
        EXPECT_TRUE(std::isfinite(config.life));
        EXPECT_TRUE(std::isfinite(config.emissionRate()));
        // Compares both ways: a missing message fails for the pictures, and an unexpected one
        // fails for the numbers.
        EXPECT_EQ(!error.empty(), c.pictureError) << error;
        EXPECT_TRUE(config.embeddedImage.empty());
    }
}

TEST(ParticlePlist, UnknownBlendFactorsKeepTheDefault) {
    ParticleConfig c;
    ASSERT_TRUE(parse(plist("<key>blendFuncSource</key><integer>12345</integer>"
                            "<key>blendFuncDestination</key><integer>1</integer>"),
                      c));
    // The destination factor alone would be valid, yet it is not taken either: one unknown factor
    // leaves the whole pair at its default.
    EXPECT_EQ(c.blend, BlendFunc::straight());
}

TEST(ParticlePlist, InflateStopsAtItsLimit) {
    // A mebibyte of one letter deflates to roughly a thousandth of its size, so the size of the
    // input says little about the output and the limit has to apply to what is inflated.
    std::string big(1 << 20, 'x');
    std::string out;
    EXPECT_FALSE(inflateGzipOrZlib(compress(big, 15 + 16), out, 1000));
    // Going over the limit leaves nothing, not the first 1000 bytes.
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(inflateGzipOrZlib(compress(big, 15 + 16), out, 2u << 20));
    EXPECT_EQ(out.size(), big.size());
    std::string truncated = compress(big, 15 + 16);
    // Half a stream stops before its end marker and trailer, so it is refused although the limit
    // would be ample.
    truncated.resize(truncated.size() / 2);
    EXPECT_FALSE(inflateGzipOrZlib(truncated, out, 2u << 20));
}

// A stream whose data inflates but whose check value or length does not match is refused, like
// a corrupted file should be: gzip's CRC-32 and length, zlib's Adler-32.
TEST(ParticlePlist, InflateRefusesAWrongCheckValue) {
    std::string data;
    // 7 and 26 have no common factor, so the text runs through all 26 letters (a, h, o, v, c and
    // so on) before it repeats.
    for (int i = 0; i < 5000; ++i) data += char('a' + (i * 7) % 26);
    struct Case {
        int windowBits;
        size_t fromEnd;  // which byte to change, counted from the end
    };
    // gzip ends with four bytes of CRC-32 and four of length, low byte first: 8 from the end is
    // the first CRC byte, 1 the length's highest. zlib ends with four bytes of Adler-32, of which
    // 4 and 1 are the first and last. The deflate data itself stays whole in each case.
    for (Case c : {Case{15 + 16, 8}, Case{15 + 16, 1}, Case{15, 1}, Case{15, 4}}) {
        std::string good = compress(data, c.windowBits);
        std::string out;
        // The untouched stream has to pass first, so that the refusal below can only come from the
        // changed byte.
        ASSERT_TRUE(inflateGzipOrZlib(good, out, 1u << 20)) << c.windowBits;
        EXPECT_EQ(out, data);
        std::string bad = good;
        // Flipping one bit is sure to change the byte, whatever its value. In the length's highest
        // byte it turns 5000 into 16782216.
        bad[bad.size() - c.fromEnd] ^= 0x01;
        EXPECT_FALSE(inflateGzipOrZlib(bad, out, 1u << 20)) << c.windowBits << " " << c.fromEnd;
        // out still held the good data from the call before, so this shows that a refusal clears
        // it.
        EXPECT_TRUE(out.empty());
    }
}

}  // namespace
}  // namespace qe::test
