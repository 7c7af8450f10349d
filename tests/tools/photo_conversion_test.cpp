// album-pack's photos: each format read, the EXIF orientation applied, fit
// and fill framing, the grays of the panel and the dithering's average light.
#include <gtest/gtest.h>

#include <cmath>

#include "dither.h"
#include "framing.h"
#include "image_loader.h"
#include "pack_fixtures.h"
#include "packer.h"

namespace pack {
namespace {

using namespace pack::test;

// Black left half, white right half, 4:3 like the screen.
Picture halves() {
    return picture(64, 48, [](int x, int) { return static_cast<std::uint8_t>(x < 32 ? 0 : 255); });
}

double meanCode(const tools::GrayCodes& g, int x0, int y0, int x1, int y1) {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) sum += g.at(x, y);
    return sum / ((x1 - x0) * (y1 - y0));
}

TEST(PhotoFormats, EachFormatGivesThePanelItsPicture) {
    tests::ScratchDir dir;
    const Picture p = halves();
    writeBytes(dir.dir() / "a.jpg", jpeg(p));
    writeBytes(dir.dir() / "a.png", png(p));
    writeBytes(dir.dir() / "a.bmp", bmp(p));
    writeBytes(dir.dir() / "a.gif", gif(p));
    writeBytes(dir.dir() / "a.webp", webp(p));
    tiff(dir.dir() / "a.tif", p);
    const Options options;
    for (const char* name : {"a.jpg", "a.png", "a.bmp", "a.gif", "a.webp", "a.tif"}) {
        SCOPED_TRACE(name);
        LoadedPhoto loaded;
        std::string error;
        ASSERT_TRUE(loadPhoto((dir.dir() / name).string(), loaded, error)) << error;
        EXPECT_EQ(loaded.image.width, 64);
        EXPECT_EQ(loaded.image.height, 48);
        const PackedPhoto packed = convertPhoto(loaded, options);
        EXPECT_GT(meanCode(packed.photo, 10, 10, 140, 230), 14.8);  // black
        EXPECT_LT(meanCode(packed.photo, 180, 10, 310, 230), 0.2);  // white
        EXPECT_GT(meanCode(packed.miniature, 5, 5, 60, 100), 14.8);
        EXPECT_LT(meanCode(packed.miniature, 84, 5, 139, 100), 0.2);
    }
}

TEST(PhotoFormats, CorruptAndForeignFilesAreRefusedWithTheReason) {
    tests::ScratchDir dir;
    std::vector<std::uint8_t> cut = jpeg(halves());
    cut.resize(cut.size() / 3);
    std::vector<std::uint8_t> badPng = png(halves());
    for (std::size_t i = 16; i < 40; ++i) badPng[i] = 0xff;  // the IHDR chunk
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"cut.jpg", cut, "corrupt"},
        {"bad.png", badPng, "corrupt"},
        {"text.jpg", {'h', 'e', 'l', 'l', 'o', '\n'}, "not an image in a format album-pack reads"},
        {"empty.png", {}, "empty file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(dir.dir() / c.name, c.bytes);
        LoadedPhoto loaded;
        std::string error;
        EXPECT_FALSE(loadPhoto((dir.dir() / c.name).string(), loaded, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    std::string error;
    LoadedPhoto loaded;
    EXPECT_FALSE(loadPhoto((dir.dir() / "absent.jpg").string(), loaded, error));
    EXPECT_NE(error.find("no such file or folder"), std::string::npos) << error;
}

// A header of no width or no height is refused: decoded, it would reach
// the resizer with no pixels to take.
TEST(PhotoFormats, AnImageOfNoWidthOrHeightIsRefused) {
    tests::ScratchDir dir;
    for (const auto& [w, h] : {std::pair{0, 5}, std::pair{5, 0}}) {
        const Picture p = picture(w, h, [](int, int) { return std::uint8_t{128}; });
        for (const auto& [name, bytes] : {std::pair{"empty.gif", gif(p)}, std::pair{"empty.bmp", bmp(p)}}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(w) + " x " + std::to_string(h));
            writeBytes(dir.dir() / name, bytes);
            LoadedPhoto loaded;
            std::string error;
            if (loadPhoto((dir.dir() / name).string(), loaded, error)) {
                ADD_FAILURE() << "loaded " << loaded.image.width << " x " << loaded.image.height;
                convertPhoto(loaded, Options());
            }
            EXPECT_NE(error.find("pixels is no picture"), std::string::npos) << error;
        }
    }
}

// A wide picture, white with a black block in its stored top-left corner.
Picture marked() {
    return picture(80, 40, [](int x, int y) { return static_cast<std::uint8_t>(x < 20 && y < 10 ? 0 : 255); });
}

TEST(PhotoOrientation, ExifAndTiffOrientationsTurnThePhotoUpright) {
    struct Case {
        int orientation;
        int width, height;  // upright
        int markX, markY;   // a pixel inside the block, upright
    };
    const Case cases[] = {
        {0, 80, 40, 5, 5},    // no EXIF
        {1, 80, 40, 5, 5},    // as stored
        {2, 80, 40, 74, 5},   // mirrored
        {3, 80, 40, 74, 34},  // upside down
        {4, 80, 40, 5, 34},   // mirrored upside down
        {5, 40, 80, 5, 5},    // transposed
        {6, 40, 80, 34, 5},   // a quarter turn clockwise
        {7, 40, 80, 34, 74},  // transversed
        {8, 40, 80, 5, 74},   // a quarter turn anticlockwise
    };
    tests::ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        writeBytes(dir.dir() / "o.jpg", jpeg(marked(), c.orientation));
        std::vector<std::string> files = {(dir.dir() / "o.jpg").string()};
        if (c.orientation >= 1) {
            tiff(dir.dir() / "o.tif", marked(), c.orientation);
            files.push_back((dir.dir() / "o.tif").string());
        }
        for (const std::string& f : files) {
            SCOPED_TRACE(f);
            LoadedPhoto loaded;
            std::string error;
            ASSERT_TRUE(loadPhoto(f, loaded, error)) << error;
            ASSERT_EQ(loaded.image.width, c.width);
            ASSERT_EQ(loaded.image.height, c.height);
            EXPECT_LT(loaded.image.at(c.markX, c.markY), 0.05f);
            // The opposite corner is white.
            EXPECT_GT(loaded.image.at(c.width - 1 - c.markX, c.height - 1 - c.markY), 0.9f);
        }
    }
}

TEST(PhotoFraming, FitLetterboxesOnBlackAndFillCropsAboutTheCentre) {
    const LinearImage wide(200, 100, 1.0f);  // 2:1, white
    const LinearImage tall(100, 200, 1.0f);  // 1:2
    struct Case {
        const char* name;
        const LinearImage& photo;
        Framing framing;
        int x, y;  // a pixel of the screen
        float light;
    };
    const Case cases[] = {
        {"wide fit: bar above", wide, Framing::Fit, 160, 39, 0.0f},
        {"wide fit: picture", wide, Framing::Fit, 160, 40, 1.0f},
        {"wide fit: bar below", wide, Framing::Fit, 160, 200, 0.0f},
        {"tall fit: bar left", tall, Framing::Fit, 99, 120, 0.0f},
        {"tall fit: picture", tall, Framing::Fit, 100, 120, 1.0f},
        {"tall fit: bar right", tall, Framing::Fit, 220, 120, 0.0f},
        {"wide fill: corner", wide, Framing::Fill, 0, 0, 1.0f},
        {"tall fill: corner", tall, Framing::Fill, 319, 239, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LinearImage screen = frame(c.photo, 320, 240, c.framing);
        EXPECT_NEAR(screen.at(c.x, c.y), c.light, 0.01f);
    }

    // Fill keeps the middle: a photo with black outer thirds across shows
    // them only at the screen's edges.
    LinearImage bands(300, 100, 1.0f);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 300; ++x)
            if (x < 100 || x >= 200) bands.at(x, y) = 0.0f;
    const LinearImage filled = frame(bands, 320, 240, Framing::Fill);  // 2/3 of the width cut away
    EXPECT_GT(filled.at(160, 120), 0.99f);
    EXPECT_LT(filled.at(0, 120), 0.01f);
    EXPECT_LT(filled.at(319, 120), 0.01f);
}

TEST(PhotoGrays, TheToneCurveMeetsThePanelsGraysAndDitheringKeepsTheLight) {
    // Each of the panel's own grays is its own code, whatever the dithering.
    for (Dither d : {Dither::FloydSteinberg, Dither::Atkinson, Dither::Ordered, Dither::None})
        for (int code = 0; code < 16; ++code) {
            SCOPED_TRACE(std::string(ditherName(d)) + " code " + std::to_string(code));
            const tools::GrayCodes g = toGrayCodes(LinearImage(32, 32, codeLight(code)), d, 1.0);
            EXPECT_EQ(meanCode(g, 0, 0, 32, 32), code);
        }
    EXPECT_NEAR(targetCode(1.0f), 0.0f, 1e-4);
    EXPECT_NEAR(targetCode(0.0f), 15.0f, 1e-4);
    EXPECT_NEAR(targetCode(srgbToLinear(0.5f)), 7.5f, 1e-3);

    // Between two grays, error diffusion mixes them to the same light on
    // average; no dithering rounds to one of them.
    const float between = (codeLight(7) + codeLight(8)) / 2;
    for (Dither d : {Dither::FloydSteinberg, Dither::Ordered}) {
        SCOPED_TRACE(ditherName(d));
        const tools::GrayCodes g = toGrayCodes(LinearImage(64, 64, between), d, 1.0);
        double light = 0;
        for (std::uint8_t c : g.codes) light += codeLight(c);
        EXPECT_NEAR(light / g.codes.size(), between, d == Dither::Ordered ? 0.02 : 0.002);
    }
    const tools::GrayCodes flat = toGrayCodes(LinearImage(64, 64, between), Dither::None, 1.0);
    EXPECT_TRUE(meanCode(flat, 0, 0, 64, 64) == 7 || meanCode(flat, 0, 0, 64, 64) == 8);
    // Strength 0 is no dithering.
    EXPECT_EQ(toGrayCodes(LinearImage(64, 64, between), Dither::FloydSteinberg, 0.0).codes, flat.codes);
}

}  // namespace
}  // namespace pack
