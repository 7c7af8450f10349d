// album-pack as a whole: which photos it takes, the folder it writes (read
// back by an independent reader and by the firmware's own conversions in the
// emulator), a failed run that leaves nothing behind, and --check.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "album_folder.h"
#include "album_map.h"
#include "check.h"
#include "formats/bmp4.h"
#include "formats/wav.h"
#include "harness/firmware.h"
#include "load_script.h"
#include "pack_fixtures.h"
#include "packer.h"

namespace pack {
namespace {

using namespace pack::test;

// n PNG photos p00.png ... in `dir`, photo i a flat gray of its own.
std::vector<std::string> photos(const tests::ScratchDir& dir, int n) {
    std::vector<std::string> files;
    for (int i = 0; i < n; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "p%02d.png", i);
        writeBytes(dir.dir() / name,
                   png(picture(32, 24, [i](int, int) { return static_cast<std::uint8_t>(10 + 17 * i); })));
        files.push_back((dir.dir() / name).string());
    }
    return files;
}

TEST(AlbumPackPhotos, FourteenFromFilesAndFoldersCutOrCycled) {
    tests::ScratchDir dir;
    const std::vector<std::string> files = photos(dir, 20);
    fs::create_directory(dir.dir() / "folder");
    for (const char* name : {"b.png", "a.png", "notes.txt", "c.PNG"})
        fs::copy_file(files[0], dir.dir() / "folder" / name);
    fs::create_directory(dir.dir() / "empty");

    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool repeat;
        std::vector<std::string> expected;  // the 14, or empty for an error
        const char* message;                // in the warning or the error
    };
    const std::vector<std::string> first3(files.begin(), files.begin() + 3);
    std::vector<std::string> cycled;
    for (int i = 0; i < 14; ++i) cycled.push_back(first3[i % 3]);
    const std::string f = (dir.dir() / "folder").string();
    std::vector<std::string> folderThenFiles = {f + "/a.png", f + "/b.png", f + "/c.PNG"};
    folderThenFiles.insert(folderThenFiles.end(), files.begin(), files.begin() + 11);
    const std::vector<Case> cases = {
        {"exactly 14", {files.begin(), files.begin() + 14}, false, {files.begin(), files.begin() + 14}, ""},
        {"20: the first 14, a warning", files, false, {files.begin(), files.begin() + 14}, "20 photos given"},
        {"3 without --repeat", first3, false, {}, "only 3 photos given"},
        {"3 with --repeat", first3, true, cycled, ""},
        {"a folder in name order, then files",
         [&] {
             std::vector<std::string> a = {f};
             a.insert(a.end(), files.begin(), files.begin() + 11);
             return a;
         }(),
         false, folderThenFiles, ""},
        {"a missing path", {(dir.dir() / "gone.jpg").string()}, true, {}, "gone.jpg: no such file or folder"},
        {"a folder without images", {(dir.dir() / "empty").string()}, true, {}, "no images in this folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> got, warnings;
        std::string error;
        const bool ok = collectPhotos(c.args, c.repeat, got, warnings, error);
        EXPECT_EQ(ok, !c.expected.empty()) << error;
        if (ok) {
            EXPECT_EQ(got, c.expected);
        }
        const std::string said = ok ? (warnings.empty() ? "" : warnings[0]) : error;
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        if (ok && *c.message == '\0') {
            EXPECT_TRUE(warnings.empty());
        }
    }
}

// Packs 14 photos (the gray ramp of photos()) into dir/album.
Options packed(const tests::ScratchDir& dir, std::vector<std::string> files) {
    Options o;
    o.photos = std::move(files);
    o.output = (dir.dir() / "album").string();
    o.quiet = true;
    o.noMusic = true;
    EXPECT_EQ(runPack(o), 0);
    return o;
}

TEST(AlbumPackFolder, HoldsTheFilesAnIndependentReaderSeesAsThePanelDoes) {
    tests::ScratchDir dir;
    const Options o = packed(dir, photos(dir, 14));
    for (const tools::AlbumFile& slot : tools::AlbumFiles::all())
        EXPECT_TRUE(fs::exists(dir.dir() / "album" / slot.name)) << slot.name;
    for (const char* extra : {kManifestName, kContactSheetName, kGdbScriptName})
        EXPECT_TRUE(fs::exists(dir.dir() / "album" / extra)) << extra;
    EXPECT_TRUE(checkAlbum(o.output).empty());

    // stb_image reads the 4-bit files as the 8-bit grays the panel shows.
    for (int i = 0; i < kPhotos; ++i) {
        SCOPED_TRACE(i);
        tools::GrayCodes codes;
        std::vector<std::uint8_t> file;
        std::string error;
        ASSERT_TRUE(tools::readFile(dir.dir() / "album" / tools::AlbumFiles::photo(i).name, file, error));
        ASSERT_TRUE(tools::parseBmp4(file, 320, 240, codes, error)) << error;
        int w, h, n;
        stbi_uc* gray = stbi_load((dir.dir() / "album" / tools::AlbumFiles::photo(i).name).c_str(), &w, &h, &n, 1);
        ASSERT_NE(gray, nullptr);
        ASSERT_EQ(w, 320);
        ASSERT_EQ(h, 240);
        for (int k = 0; k < w * h; ++k) ASSERT_EQ(gray[k], tools::screenGray(codes.codes[k])) << k;
        stbi_image_free(gray);
    }
    int w, h, n;
    stbi_uc* sheet = stbi_load((dir.dir() / "album" / kContactSheetName).c_str(), &w, &h, &n, 1);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(w, 4 * 328 + 8);
    EXPECT_EQ(h, 4 * 248 + 8);
    stbi_image_free(sheet);

    // The load script restores every file at its address.
    std::ifstream script(dir.dir() / "album" / kGdbScriptName);
    std::stringstream text;
    text << script.rdbuf();
    for (const tools::AlbumFile& slot : tools::AlbumFiles::all()) {
        char address[16];
        std::snprintf(address, sizeof address, "0x%08x", slot.address);
        EXPECT_NE(text.str().find(slot.name + "\" binary " + address), std::string::npos) << slot.name;
    }
}

TEST(AlbumPackFolder, PathsInTheLoadScriptCannotAddCommands) {
    std::string quoted;
    ASSERT_TRUE(gdbQuoted("/home/ana/my \"best\" album\\x/photo00.bmp", quoted));
    EXPECT_EQ(quoted, "\"/home/ana/my \\\"best\\\" album\\\\x/photo00.bmp\"");
    EXPECT_FALSE(gdbQuoted("/tmp/a\nshell id\n/photo00.bmp", quoted));

    tests::ScratchDir dir;
    Options o;
    o.photos = photos(dir, 14);
    o.output = (dir.dir() / "album\nshell id").string();
    o.quiet = true;
    EXPECT_EQ(runPack(o), 1);
    EXPECT_FALSE(fs::exists(o.output));
}

TEST(AlbumPackFolder, TheFirmwaresOwnConversionsGiveTheIntendedImages) {
    tests::ScratchDir dir;
    const Options o = packed(dir, photos(dir, 14));
    emu::FirmwareOptions fo;
    fo.album = o.output;
    emu::Firmware fw(fo);
    // Free RAM between the photo files and the miniature files.
    constexpr std::uint32_t kPhotoBuffer = 0x0c400000, kMinBuffer = kPhotoBuffer + MAP_PHOTO_BYTES;
    for (int i = 0; i < kPhotos; ++i) {
        SCOPED_TRACE(i);
        std::vector<std::uint8_t> file;
        std::string error;
        tools::GrayCodes photo, miniature;
        ASSERT_TRUE(tools::readFile(dir.dir() / "album" / tools::AlbumFiles::photo(i).name, file, error));
        ASSERT_TRUE(tools::parseBmp4(file, 320, 240, photo, error));
        ASSERT_TRUE(tools::readFile(dir.dir() / "album" / tools::AlbumFiles::miniature(i).name, file, error));
        ASSERT_TRUE(tools::parseBmp4(file, 144, 108, miniature, error));
        auto packedBytes = [](const tools::GrayCodes& g) {
            std::vector<std::uint8_t> bytes;
            for (std::size_t k = 0; k < g.codes.size(); k += 2) bytes.push_back(g.codes[k] << 4 | g.codes[k + 1]);
            return bytes;
        };
        ASSERT_TRUE(fw.call("lcd_bmp2photo", {tools::AlbumFiles::photo(i).address, kPhotoBuffer}).returned);
        ASSERT_TRUE(fw.call("lcd_bmp2min", {tools::AlbumFiles::miniature(i).address, kMinBuffer}).returned);
        EXPECT_EQ(fw.readBytes(kPhotoBuffer, MAP_PHOTO_BYTES), packedBytes(photo));
        EXPECT_EQ(fw.readBytes(kMinBuffer, MAP_MIN_BYTES), packedBytes(miniature));
    }
}

TEST(AlbumPackFolder, AFailedRunLeavesNoFolderAndAnOldAlbumIsReplacedWhole) {
    tests::ScratchDir dir;
    std::vector<std::string> files = photos(dir, 14);
    writeBytes(dir.dir() / "broken.jpg", {0xff, 0xd8, 0xff, 0xe0, 0, 0});
    files[9] = (dir.dir() / "broken.jpg").string();
    Options o;
    o.photos = files;
    o.output = (dir.dir() / "out" / "album").string();
    o.quiet = true;
    EXPECT_EQ(runPack(o), 1);
    EXPECT_FALSE(fs::exists(dir.dir() / "out" / "album"));

    // A good run, then a second one over it: the new album replaces the old.
    files[9] = files[0];
    o.photos = files;
    ASSERT_EQ(runPack(o), 0);
    std::reverse(o.photos.begin(), o.photos.end());
    o.noMusic = true;
    ASSERT_EQ(runPack(o), 0);
    std::ifstream manifest(dir.dir() / "out" / "album" / kManifestName);
    std::stringstream text;
    text << manifest.rdbuf();
    EXPECT_NE(text.str().find("silence"), std::string::npos);
    // Only the album is left in the parent: no temporary folders.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.dir() / "out"), fs::directory_iterator()), 1);

    // A folder that is not an album is not replaced.
    fs::create_directories(dir.dir() / "mine");
    writeBytes(dir.dir() / "mine" / "letter.txt", {'h', 'i'});
    o.output = (dir.dir() / "mine").string();
    EXPECT_EQ(runPack(o), 1);
    EXPECT_TRUE(fs::exists(dir.dir() / "mine" / "letter.txt"));
}

TEST(AlbumPackCheck, NamesEachBrokenFileAndWhy) {
    tests::ScratchDir dir;
    const Options o = packed(dir, photos(dir, 14));
    const fs::path album = o.output;
    auto bytes = [&](const std::string& name) {
        std::vector<std::uint8_t> b;
        std::string error;
        EXPECT_TRUE(tools::readFile(album / name, b, error));
        return b;
    };
    const std::vector<std::uint8_t> photo = bytes("photo03.bmp"), min = bytes("min05.bmp"), music = bytes("music.wav");
    struct Case {
        const char* name;
        const char* file;
        std::function<std::vector<std::uint8_t>()> content;  // nullptr: the file is removed
        const char* problem;
    };
    const std::vector<Case> cases = {
        {"missing", "photo03.bmp", nullptr, "photo03.bmp: missing"},
        {"too large for its window", "min05.bmp",
         [&] {
             auto b = min;
             b.resize(8193);
             return b;
         },
         "8193 bytes do not fit the 8192-byte window at 0x0c61a000"},
        {"8 bits a pixel", "photo03.bmp",
         [&] {
             auto b = photo;
             b[28] = 8;
             return b;
         },
         "4 bits per pixel expected, not 8"},
        {"a miniature's size for a photo", "photo03.bmp", [&] { return min; },
         "320 x 240 pixels expected, not 144 x 108"},
        {"upside down", "photo03.bmp",
         [&] {
             auto b = photo;
             b[25] = 0xff, b[24] = 0xff, b[23] = 0xff, b[22] = 0x10;
             return b;
         },
         "top row first"},
        {"not a gray palette", "photo03.bmp",
         [&] {
             auto b = photo;
             b[54 + 4 * 15] = 0;
             return b;
         },
         "palette entry 15"},
        {"cut short", "photo03.bmp",
         [&] {
             auto b = photo;
             b.resize(20000);
             return b;
         },
         "pixel data is cut short"},
        {"pixel data past 4 GB, where the offset plus the size wraps", "photo03.bmp",
         [&] {
             auto b = photo;
             b[10] = 0x00, b[11] = 0xf0, b[12] = 0xff, b[13] = 0xff;
             return b;
         },
         "pixel data is cut short"},
        {"music at another rate", "music.wav",
         [&] {
             auto b = music;
             b[24] = 0x22, b[25] = 0x56, b[26] = 0;
             return b;
         },
         "not 16-bit stereo PCM at 31250 Hz"},
        {"music that is not a WAV", "music.wav", [&] { return photo; }, "not a RIFF WAVE file"},
        {"music cut short", "music.wav",
         [&] {
             auto b = music;
             b.resize(1000);
             return b;
         },
         "samples are cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tests::ScratchDir copy;
        fs::copy(album, copy.dir() / "album");
        const fs::path target = copy.dir() / "album" / c.file;
        if (c.content)
            writeBytes(target, c.content());
        else
            fs::remove(target);
        const std::vector<std::string> problems = checkAlbum((copy.dir() / "album").string());
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
        EXPECT_NE(problems[0].find(c.file), std::string::npos) << problems[0];
    }
}

// What the tester named instead of an album's files: each is a problem of
// its own line, and nothing is opened that could hang or is read unbounded.
TEST(AlbumPackCheck, LoopsFifosAndOverlongNamesAreProblemsNotCrashes) {
    tests::ScratchDir dir;
    const Options o = packed(dir, photos(dir, 14));
    const fs::path album = o.output;
    fs::remove(album / "photo03.bmp");
    fs::create_symlink("photo03.bmp", album / "photo03.bmp");
    fs::remove(album / "music.wav");
    ASSERT_EQ(mkfifo((album / "music.wav").c_str(), 0600), 0);
    const std::vector<std::string> problems = checkAlbum(album.string());
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0], (album / "photo03.bmp").string() + ": a symbolic link that loops");
    EXPECT_EQ(problems[1], (album / "music.wav").string() + ": not a regular file (a pipe, device or socket)");

    fs::create_symlink("loop", dir.dir() / "loop");
    const std::string longName = (dir.dir() / std::string(300, 'a')).string();
    EXPECT_EQ(checkAlbum((dir.dir() / "loop").string()),
              std::vector<std::string>{(dir.dir() / "loop").string() + ": a symbolic link that loops"});
    EXPECT_EQ(checkAlbum(longName), std::vector<std::string>{longName + ": a name longer than the system allows"});
}

}  // namespace
}  // namespace pack
