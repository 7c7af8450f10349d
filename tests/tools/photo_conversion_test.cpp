// album-pack's photos: each format read, the EXIF orientation applied, fit
// and fill framing, the grays of the panel and the dithering's average light.
#include <gtest/gtest.h>

#include <algorithm>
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
    writeBytes(dir.dir() / "cmyk.jpg", cmykJpeg(p));
    writeBytes(dir.dir() / "a.png", png(p));
    writeBytes(dir.dir() / "a.bmp", bmp(p));
    writeBytes(dir.dir() / "a.gif", gif(p));
    writeBytes(dir.dir() / "a.webp", webp(p));
    tiff(dir.dir() / "a.tif", p);
    const Options options;
    for (const char* name : {"a.jpg", "cmyk.jpg", "a.png", "a.bmp", "a.gif", "a.webp", "a.tif"}) {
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
        // A scan whose quantization table was never given.
        {"untabled.jpg", withoutSegments(jpeg(halves()), 0xdb),
         "corrupt JPEG data: quantization table 0x00 was not defined"},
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

// A file cut short (half of it lost in a copy or a download) is refused,
// whatever its format: a decoder that fills what is missing would pack
// half a photo of black or white without a word.
TEST(PhotoFormats, AFileCutShortIsRefusedInEveryFormat) {
    tests::ScratchDir dir;
    const Picture p = picture(64, 48, [](int x, int y) { return static_cast<std::uint8_t>((x * 7 + y * 13) % 256); });
    tiff(dir.dir() / "whole.tif", p);
    std::vector<std::uint8_t> tif;
    std::string error;
    ASSERT_TRUE(tools::readFile(dir.dir() / "whole.tif", tif, error));
    const std::pair<const char*, std::vector<std::uint8_t>> files[] = {
        {"cut.jpg", jpeg(p)}, {"cut.png", png(p)},   {"cut.bmp", bmp(p)},
        {"cut.gif", gif(p)},  {"cut.webp", webp(p)}, {"cut.tif", tif},
    };
    for (const auto& [name, whole] : files) {
        for (double kept : {0.5, 0.9}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(kept));
            std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() * kept));
            writeBytes(dir.dir() / name, cut);
            LoadedPhoto loaded;
            EXPECT_FALSE(loadPhoto((dir.dir() / name).string(), loaded, error));
            // libtiff reports its own: a strip or the directory it cannot read.
            EXPECT_NE(error.find(std::string(name) == "cut.tif" ? "corrupt" : "cut short"), std::string::npos) << error;
        }
    }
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

// The files that carry orientation `o` of `p`: a JPEG with its EXIF block
// among the segments before the scan in every order (APP0 COM APP1 is
// common), in either byte order; a PNG's eXIf chunk before and after the
// picture; a WebP's EXIF chunk with and without "Exif\0\0"; a TIFF's tag.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> oriented(const tests::ScratchDir& dir, const Picture& p,
                                                                        int o) {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    const std::vector<std::uint8_t> jfif = {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    const std::string xmp = "http://ns.adobe.com/xap/1.0/";
    std::vector<std::vector<std::uint8_t>> segments = {
        segment(0xe0, jfif),
        segment(0xfe, {'a', ' ', 'c', 'o', 'm', 'm', 'e', 'n', 't'}),
        segment(0xe1, std::vector<std::uint8_t>(xmp.begin(), xmp.end() + 1)),  // XMP: an APP1 that is not EXIF
        exifSegment(o, o % 2 == 0),
    };
    std::vector<int> order = {0, 1, 2, 3};
    do {
        std::vector<std::vector<std::uint8_t>> ordered;
        std::string name = "jpeg";
        for (int i : order) ordered.push_back(segments[i]), name += " " + std::to_string(i);
        files.push_back({name, jpegWithSegments(p, ordered)});
    } while (std::next_permutation(order.begin(), order.end()));
    files.push_back({"jpeg, little-endian EXIF", jpegWithSegments(p, {exifSegment(o, false)})});
    files.push_back({"png, eXIf before the picture", pngWithExif(p, exifTiff(o), true)});
    files.push_back({"png, eXIf after the picture", pngWithExif(p, exifTiff(o, false), false)});
    files.push_back({"webp, EXIF", webpWithExif(p, exifTiff(o))});
    std::vector<std::uint8_t> prefixed = {'E', 'x', 'i', 'f', 0, 0};
    const auto block = exifTiff(o, false);
    prefixed.insert(prefixed.end(), block.begin(), block.end());
    files.push_back({"webp, EXIF after Exif\\0\\0", webpWithExif(p, prefixed)});
    tiff(dir.dir() / "o.tif", p, o);
    std::vector<std::uint8_t> tif;
    std::string error;
    EXPECT_TRUE(tools::readFile(dir.dir() / "o.tif", tif, error));
    files.push_back({"tiff", tif});
    return files;
}

TEST(PhotoOrientation, EveryOrientationTurnsThePhotoUprightWhereverItsTagStands) {
    struct Case {
        int orientation;
        int width, height;  // upright
        int markX, markY;   // a pixel inside the block, upright
    };
    const Case cases[] = {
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
        for (const auto& [name, bytes] : oriented(dir, marked(), c.orientation)) {
            SCOPED_TRACE(name + ", orientation " + std::to_string(c.orientation));
            writeBytes(dir.dir() / "photo", bytes);
            LoadedPhoto loaded;
            std::string error;
            ASSERT_TRUE(loadPhoto(dir.path("photo"), loaded, error)) << error;
            EXPECT_EQ(loaded.orientation, c.orientation);
            ASSERT_EQ(loaded.image.width, c.width);
            ASSERT_EQ(loaded.image.height, c.height);
            EXPECT_LT(loaded.image.at(c.markX, c.markY), 0.05f);
            // The opposite corner is white.
            EXPECT_GT(loaded.image.at(c.width - 1 - c.markX, c.height - 1 - c.markY), 0.9f);
        }
    }
    // Without an EXIF block, or with a tag out of range, the photo is as stored.
    for (const auto& [name, bytes] :
         {std::pair{"no EXIF", jpeg(marked())}, std::pair{"orientation 9", jpeg(marked(), 9)},
          std::pair{"a cut EXIF block", jpegWithSegments(marked(), {segment(0xe1, {'E', 'x', 'i', 'f', 0, 0, 'M', 'M',
                                                                                   0, 42, 0, 0, 0, 8, 0, 5})})}}) {
        SCOPED_TRACE(name);
        writeBytes(dir.dir() / "photo", bytes);
        LoadedPhoto loaded;
        std::string error;
        ASSERT_TRUE(loadPhoto(dir.path("photo"), loaded, error)) << error;
        EXPECT_EQ(loaded.orientation, 1);
        EXPECT_EQ(loaded.image.width, 80);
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

// A tiny photo blown up to the screen is a blur: said when it is enlarged
// more than twice.
TEST(PhotoFraming, APhotoEnlargedMoreThanTwiceIsWarnedOf) {
    struct Case {
        int width, height;
        Framing framing;
        const char* warning;  // nullptr: none
    };
    const Case cases[] = {
        {10, 10, Framing::Fit,
         "10 x 10 pixels, enlarged 24.0 times to fit the screen's 320 x 240: it will look blurred"},
        {160, 120, Framing::Fit, nullptr},
        {400, 100, Framing::Fit, nullptr},
        {400, 100, Framing::Fill, "400 x 100 pixels, enlarged 2.4 times to fill the screen's 320 x 240"},
        {3000, 2000, Framing::Fill, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        LoadedPhoto loaded;
        loaded.image = LinearImage(c.width, c.height, 0.5f);
        const std::string warning = enlargementWarning(loaded, c.framing);
        if (!c.warning) {
            EXPECT_EQ(warning, "");
            continue;
        }
        EXPECT_EQ(warning.find(c.warning), 0u) << warning;
        EXPECT_NE(warning.find("a photo of 160 x 120 pixels or more is enlarged at most 2 times"), std::string::npos);
    }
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
