// album-pack as a whole: which photos it takes, the folder it writes (read
// back by an independent reader and by the firmware's own conversions in the
// emulator), a failed run that leaves nothing behind, and --check.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stb_image.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "album_folder.h"
#include "album_map.h"
#include "check.h"
#include "contact_sheet.h"
#include "display_font.h"
#include "formats/bmp4.h"
#include "formats/wav.h"
#include "harness/firmware.h"
#include "load_script.h"
#include "pack_fixtures.h"
#include "packer.h"
#include "photo_search.h"

namespace pack {
namespace {

using namespace pack::test;

// n PNG photos p00.png ... in `dir`, photo i a flat gray of its own.
std::vector<std::string> photos(const tests::ScratchDir& dir, int n) {
    // The grays stay distinct although they wrap: photo 14 has 248 and photo 15 has 265, stored as
    // 9. 17 and 256 share no factor, so no gray repeats before photo 256.
    std::vector<std::string> files;
    for (int i = 0; i < n; ++i) {
        char name[16];
        // Two digits keep the order of names the same as the order of numbers.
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
    // All four are copies of one PNG, notes.txt too, and the expected list leaves that one out: a
    // file in a folder is chosen by its extension, in either case, and not by its content.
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
    // i % 3 gives 0, 1, 2, 0 and so on; the last, 13 % 3 = 1, is the second photo.
    for (int i = 0; i < 14; ++i) cycled.push_back(first3[i % 3]);
    const std::string f = (dir.dir() / "folder").string();
    std::vector<std::string> folderThenFiles = {f + "/a.png", f + "/b.png", f + "/c.PNG"};
    // 3 from the folder and 11 files make exactly 14, so this case must bring no warning.
    folderThenFiles.insert(folderThenFiles.end(), files.begin(), files.begin() + 11);
    const std::vector<Case> cases = {
        {"exactly 14", {files.begin(), files.begin() + 14}, false, {files.begin(), files.begin() + 14}, ""},
        {"20: the first 14, a warning", files, false, {files.begin(), files.begin() + 14}, "20 photos given"},
        {"3 without --repeat", first3, false, {}, "only 3 photos given"},
        {"3 with --repeat", first3, true, cycled, ""},
        {"a folder in name order, then files",
         [&] {
             // Built in a lambda called on the spot, since the folder has to stand before a range
             // of files.
             std::vector<std::string> a = {f};
             a.insert(a.end(), files.begin(), files.begin() + 11);
             return a;
         }(),
         false, folderThenFiles, ""},
        {"a missing path", {(dir.dir() / "gone.jpg").string()}, true, {}, "gone.jpg: no such file or folder"},
        {"a folder without images",
         {(dir.dir() / "empty").string()},
         true,
         {},
         "no images in this folder or its subfolders"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options o;
        o.photos = c.args;
        o.repeat = c.repeat;
        PhotoList list;
        std::string error;
        const bool ok = collectPhotos(o, list, error);
        // An empty expected list stands for a refusal, so success and a list that is not empty
        // must go together.
        EXPECT_EQ(ok, !c.expected.empty()) << error;
        if (ok) {
            EXPECT_EQ(list.files, c.expected);
        }
        const std::vector<std::string>& warnings = list.warnings;
        // On success the first warning is searched for the message, otherwise the error.
        const std::string said = ok ? (warnings.empty() ? "" : warnings[0]) : error;
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        // An empty message is found in any text, so the check above proves nothing for it; here it
        // is made to mean no warnings at all.
        if (ok && *c.message == '\0') {
            EXPECT_TRUE(warnings.empty());
        }
    }
}

// A person's ~/Pictures: folders by year and event, hidden files, a link
// back up the tree and a link that loops.  Every folder is read in name
// order, and what was found where is said.
TEST(AlbumPackPhotos, AFolderTreeIsReadInNameOrderSkippingHiddenFilesAndLoops) {
    tests::ScratchDir dir;
    const fs::path pics = dir.dir() / "Pictures";
    const std::vector<std::uint8_t> image = png(picture(4, 3, [](int, int) { return std::uint8_t{128}; }));
    for (const char* folder : {"2023", "2024/summer", ".cache"}) fs::create_directories(pics / folder);
    for (const char* file : {"b.png", ".hidden.jpg", "2023/c.png", "2023/a.png", "2024/summer/d.png", ".cache/x.png"})
        writeBytes(pics / file, image);
    writeBytes(pics / "notes.txt", {'h', 'i'});
    // The target is relative to the link's own folder, so `..` in 2024 leads back to Pictures,
    // which is already being read.
    fs::create_directory_symlink("..", pics / "2024" / "again");
    // The link names itself, so resolving it never reaches a file.
    fs::create_symlink("self", pics / "2024" / "self");

    Options o;
    o.photos = {pics.string()};
    o.repeat = true;
    PhotoList list;
    std::string error;
    ASSERT_TRUE(collectPhotos(o, list, error)) << error;
    // Four photos are found and the rest of the 14 are repeats, so only the first four show the
    // reading order.
    const std::vector<std::string> found(list.files.begin(), list.files.begin() + 4);
    EXPECT_EQ(found, (std::vector<std::string>{(pics / "2023/a.png").string(), (pics / "2023/c.png").string(),
                                               (pics / "2024/summer/d.png").string(), (pics / "b.png").string()}));
    EXPECT_EQ(list.files[4], found[0]);  // --repeat cycles the four
    // Each photo counts for the folder that holds it directly: 2 + 1 + 1 = 4. The folder 2024
    // holds only a subfolder and links and is not named.
    EXPECT_EQ(list.notes, std::vector<std::string>{pics.string() +
                                                   ": 4 photos in 3 folders (2 in 2023, 1 in 2024/summer, 1 in .)"});
    EXPECT_EQ(list.warnings,
              (std::vector<std::string>{(pics / "2024/again").string() + ": skipped: a link to a folder already read",
                                        (pics / "2024/self").string() + ": skipped: a symbolic link that loops"}));

    // The same list is passed again, and the exact comparisons below hold only if collectPhotos
    // clears what the first call left in it.
    o.recurse = false;
    ASSERT_TRUE(collectPhotos(o, list, error)) << error;
    EXPECT_EQ(list.files, std::vector<std::string>(14, (pics / "b.png").string()));
    // The 2 are 2023 and 2024; the hidden .cache is not counted.
    EXPECT_EQ(list.notes, std::vector<std::string>{pics.string() + ": 1 photo; 2 subfolders not read (--no-recurse)"});
    // 2024 holds one real folder, summer, and two links, so the count of 2 in the message takes in
    // a link.
    o.photos = {(pics / "2024").string()};
    EXPECT_FALSE(collectPhotos(o, list, error));
    EXPECT_EQ(error, (pics / "2024").string() +
                         ": no images in this folder (JPEG, PNG, BMP, GIF, TIFF, WebP); 2 subfolders not read "
                         "(--no-recurse)");
}

// A second run into an album folder among the photos: the album's own BMPs
// are not taken as photos, however the output folder is spelled.
TEST(AlbumPackPhotos, TheAlbumFolderBeingWrittenIsNotReadForPhotos) {
    tests::ScratchDir dir;
    const fs::path pics = dir.dir() / "Pictures";
    const std::vector<std::uint8_t> image = png(picture(4, 3, [](int, int) { return std::uint8_t{128}; }));
    fs::create_directories(pics / "album");
    std::vector<std::string> photos;
    // The names run from b.png to o.png, 14 in all. `album` sorts before them, so if its photo
    // were read it would come first and push out the last one.
    for (char c = 'b'; c < 'b' + 14; ++c) {
        photos.push_back((pics / (std::string(1, c) + ".png")).string());
        writeBytes(photos.back(), image);
    }
    writeBytes(pics / "album" / "photo00.bmp", image);
    Options o;
    o.photos = {pics.string()};
    // The extra `.` and the slash at the end make this a different text for the same folder, so
    // comparing the paths as strings would not recognise it.
    o.output = (pics / "." / "album" / "").string();
    PhotoList list;
    std::string error;
    ASSERT_TRUE(collectPhotos(o, list, error)) << error;
    // repeat is off, so the folder must give all 14 by itself.
    EXPECT_EQ(list.files, photos);
    EXPECT_EQ(list.warnings,
              std::vector<std::string>{(pics / "album").string() + ": skipped: the album folder being written (-o)"});
}

// Packs 14 photos (the gray ramp of photos()) into dir/album.
Options packed(const tests::ScratchDir& dir, std::vector<std::string> files) {
    Options o;
    o.photos = std::move(files);
    // The parent is the test's own folder, so the work folders of a run also appear there, beside
    // the album.
    o.output = (dir.dir() / "album").string();
    o.quiet = true;
    // The album still gets a music.wav, which the tests of the check read and damage.
    o.noMusic = true;
    // EXPECT, since ASSERT returns without a value and cannot stand in a function that returns
    // one. A failed pack is reported here, and the caller goes on.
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
    // checkAlbum gives a list of problems, so empty means that the album passes.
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
        // The last argument asks for one channel, so gray holds one byte a pixel and k can index
        // both pictures.
        stbi_uc* gray = stbi_load((dir.dir() / "album" / tools::AlbumFiles::photo(i).name).c_str(), &w, &h, &n, 1);
        ASSERT_NE(gray, nullptr);
        ASSERT_EQ(w, 320);
        ASSERT_EQ(h, 240);
        // ASSERT stops at the first wrong pixel instead of reporting up to 76800 of them.
        for (int k = 0; k < w * h; ++k) ASSERT_EQ(gray[k], tools::screenGray(codes.codes[k])) << k;
        stbi_image_free(gray);
    }
    // The contact sheet: four photos a row, each with its caption in the
    // display's font, white on the sheet's gray.
    int w, h, n;
    stbi_uc* sheet = stbi_load((dir.dir() / "album" / kContactSheetName).c_str(), &w, &h, &n, 1);
    ASSERT_NE(sheet, nullptr);
    // 4 * 328 + 8 = 1320 wide and, below, 4 * 266 + 8 = 1072 high: cells with a margin of 8 around
    // them, in four rows, the last holding two photos.
    EXPECT_EQ(w, 4 * (320 + 8) + 8);
    EXPECT_EQ(h, 4 * (240 + 2 + 16 + 8) + 8);
    for (int i = 0; i < kPhotos; ++i) {
        char caption[16];
        std::snprintf(caption, sizeof caption, "%02d p%02d.png", i, i);
        SCOPED_TRACE(caption);
        // A cell is 328 wide and 266 high, and its caption starts 242 below the photo's top edge.
        // Photo 5 is in column 1 of row 1: left = 8 + 328 = 336, top = 8 + 266 + 242 = 516.
        const int left = 8 + i % 4 * 328, top = 8 + i / 4 * 266 + 242;
        for (int k = 0; caption[k]; ++k)
            for (int row = 0; row < 16; ++row)
                for (int col = 0; col < 8; ++col) {
                    // Each glyph row is one byte with its leftmost pixel in the top bit, hence
                    // 0x80 shifted right by the column.
                    const bool ink = displayGlyph(static_cast<unsigned char>(caption[k]))[row] & (0x80 >> col);
                    ASSERT_EQ(sheet[(top + row) * w + left + 8 * k + col], ink ? 255 : 96) << k << " " << row;
                }
        // A caption such as `05 p05.png` has 10 characters, so this pixel is in the middle of the
        // eleventh cell.
        EXPECT_EQ(sheet[(top + 8) * w + left + 8 * 10 + 4], 96);  // nothing after it
    }
    stbi_image_free(sheet);

    // The load script restores every file at its address.
    std::ifstream script(dir.dir() / "album" / kGdbScriptName);
    std::stringstream text;
    text << script.rdbuf();
    for (const tools::AlbumFile& slot : tools::AlbumFiles::all()) {
        char address[16];
        std::snprintf(address, sizeof address, "0x%08x", slot.address);
        // The text starts at the file's name and takes in the closing quote, so it matches the end
        // of the quoted path with the address straight after it.
        EXPECT_NE(text.str().find(slot.name + "\", " + address + "),"), std::string::npos) << slot.name;
    }
}

TEST(AlbumPackFolder, ACaptionIsThePhotosNumberAndItsFilesName) {
    const std::string longName(60, 'x');
    // The string literals are split after \xb1 because a hex escape takes every hex digit that
    // follows, and the `a` of the name is one. The long name keeps its end: 3 for the number and
    // space, 3 dots, 26 x and the 8 of `-end.png` make 40.
    const struct {
        int index;
        std::string source, caption;
    } cases[] = {
        {0, "/home/ana/Pictures/2024/beach.jpg", "00 beach.jpg"},
        {13, "IMG_0042.JPG", "13 IMG_0042.JPG"},
        {5,
         "Espa\xc3\xb1"
         "a/ni\xc3\xb1"
         "o \xe2\x98\x80.png",
         "05 ni\xf1o ?.png"},                                                      // Latin-1 ñ; no sun
        {7, longName + "-end.png", "07 ..." + std::string(26, 'x') + "-end.png"},  // 40 characters, the end kept
    };
    for (const auto& c : cases) EXPECT_EQ(sheetCaption(c.index, c.source), c.caption) << c.source;
}

TEST(AlbumPackFolder, PathsInTheLoadScriptCannotAddCommands) {
    std::string quoted;
    // Quotes and backslashes are escaped, so the path stays one string. A newline would end the
    // command and let the rest of the path run as another, so it is refused instead.
    ASSERT_TRUE(gdbQuoted("/home/ana/my \"best\" album\\x/photo00.bmp", quoted));
    EXPECT_EQ(quoted, "\"/home/ana/my \\\"best\\\" album\\\\x/photo00.bmp\"");
    EXPECT_FALSE(gdbQuoted("/tmp/a\nshell id\n/photo00.bmp", quoted));

    tests::ScratchDir dir;
    Options o;
    o.photos = photos(dir, 14);
    // The same rule through a whole run: the newline in the folder's name makes the run fail, and
    // no folder of that name may be left.
    o.output = (dir.dir() / "album\nshell id").string();
    o.quiet = true;
    EXPECT_EQ(runPack(o), 1);
    EXPECT_FALSE(fs::exists(o.output));
}

// The script names the files from the root; from a working folder that is
// gone there is no such name, which is said rather than thrown.
TEST(AlbumPackFolder, ALoadScriptFromAWorkingFolderThatIsGoneIsRefused) {
    // The working folder belongs to the whole process, so it is kept here and put back before the
    // expectations, whatever loadScript answered.
    const fs::path before = fs::current_path();
    {
        // The block's end removes the folder while it is still the working folder, which leaves
        // the process in a folder without a path.
        tests::ScratchDir dir;
        fs::current_path(dir.dir());
    }
    std::string script, error;
    const bool made = loadScript("album", "/opt/album.elf", "localhost:3333", script, error);
    fs::current_path(before);
    EXPECT_FALSE(made);
    EXPECT_NE(error.find("album/photo00.bmp: cannot name it from the root"), std::string::npos) << error;
}

TEST(AlbumPackFolder, TheFirmwaresOwnConversionsGiveTheIntendedImages) {
    tests::ScratchDir dir;
    const Options o = packed(dir, photos(dir, 14));
    emu::FirmwareOptions fo;
    // The emulated firmware starts with the packed files in memory, so its functions can be given
    // their addresses.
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
        // Two codes make a byte, the left pixel in the high half: 3 and 10 give 0x3a. The number
        // of codes must be even, as it is for both sizes.
        auto packedBytes = [](const tools::GrayCodes& g) {
            std::vector<std::uint8_t> bytes;
            for (std::size_t k = 0; k < g.codes.size(); k += 2) bytes.push_back(g.codes[k] << 4 | g.codes[k + 1]);
            return bytes;
        };
        // The firmware's own code runs in the emulator, reading the file at its album address and
        // writing the pixels to the buffer; `returned` must hold before the buffer means anything.
        ASSERT_TRUE(fw.call("lcd_bmp2photo", {tools::AlbumFiles::photo(i).address, kPhotoBuffer}).returned);
        ASSERT_TRUE(fw.call("lcd_bmp2min", {tools::AlbumFiles::miniature(i).address, kMinBuffer}).returned);
        // Comparing whole vectors also fixes the lengths: 320 * 240 / 2 = 38400 bytes here and 144
        // * 108 / 2 = 7776 for the miniature.
        EXPECT_EQ(fw.readBytes(kPhotoBuffer, MAP_PHOTO_BYTES), packedBytes(photo));
        EXPECT_EQ(fw.readBytes(kMinBuffer, MAP_MIN_BYTES), packedBytes(miniature));
    }
}

TEST(AlbumPackFolder, AFailedRunLeavesNoFolderAndAnOldAlbumIsReplacedWhole) {
    tests::ScratchDir dir;
    std::vector<std::string> files = photos(dir, 14);
    // The bytes begin as a JPEG does and then stop, so the file is found and taken as a photo but
    // cannot be decoded.
    writeBytes(dir.dir() / "broken.jpg", {0xff, 0xd8, 0xff, 0xe0, 0, 0});
    // In tenth place, so the list has good photos before the one that fails.
    files[9] = (dir.dir() / "broken.jpg").string();
    Options o;
    o.photos = files;
    // `out` does not exist yet, so a good run has to make the parent as well.
    o.output = (dir.dir() / "out" / "album").string();
    o.quiet = true;
    EXPECT_EQ(runPack(o), 1);
    EXPECT_FALSE(fs::exists(dir.dir() / "out" / "album"));

    // A good run, then a second one over it: the new album replaces the old.
    files[9] = files[0];
    o.photos = files;
    ASSERT_EQ(runPack(o), 0);
    std::reverse(o.photos.begin(), o.photos.end());
    // Only the second run asks for no music, so `silence` in the manifest below shows that the
    // manifest is the second run's.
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

// -o names a folder that may hold the person's own files: only an empty
// folder or one album-pack wrote is replaced, and the refusal says why.
TEST(AlbumPackFolder, OnlyAnEmptyFolderOrOneAlbumPackWroteIsReplaced) {
    tests::ScratchDir dir;
    // Packed once; the cases copy this album and change the copy.
    const Options made = packed(dir, photos(dir, 14));
    const fs::path album = made.output;
    // strlen leaves out the closing zero, so the file holds just the text.
    auto text = [](const char* s) { return std::vector<std::uint8_t>(s, s + std::strlen(s)); };
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;  // the folder at the target
        const char* refusal;                        // nullptr: replaced
    };
    const std::vector<Case> cases = {
        {"an empty folder", [](const fs::path& t) { fs::create_directory(t); }, nullptr},
        {"an album album-pack wrote", [&](const fs::path& t) { fs::copy(album, t); }, nullptr},
        {"the person's folder with a manifest.txt of their own",
         [&](const fs::path& t) {
             fs::create_directory(t);
             writeBytes(t / "manifest.txt", text("boxes for the move\n"));
             writeBytes(t / "photo00.bmp", text("my own"));
         },
         "is not an album folder that album-pack wrote (its manifest.txt does not begin \"album-pack manifest\")"},
        {"an album with a file of the person's",
         [&](const fs::path& t) {
             fs::copy(album, t);
             // With two files of the person's, the refusal names one and counts the other:
             // `letter.txt and 1 more`.
             writeBytes(t / "letter.txt", text("hi"));
             writeBytes(t / "notes.txt", text("hi"));
         },
         "holds letter.txt and 1 more, which album-pack did not write"},
        {"an album with a folder in it",
         [&](const fs::path& t) {
             fs::copy(album, t);
             // The name belongs to an album, but here it is a folder, which could hold anything;
             // so the kind of entry counts as well as its name.
             fs::remove(t / "min00.bmp");
             fs::create_directory(t / "min00.bmp");
         },
         "holds min00.bmp, which album-pack did not write"},
        {"album-pack's files without a manifest",
         [&](const fs::path& t) {
             fs::copy(album, t);
             fs::remove(t / "manifest.txt");
         },
         "is not an album folder that album-pack wrote (manifest.txt: no such file or folder)"},
        {"a file", [&](const fs::path& t) { writeBytes(t, text("hi")); }, "exists and is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tests::ScratchDir scratch;
        const fs::path target = scratch.dir() / "target";
        c.make(target);
        // The names at the target before the run, to show afterwards that a refusal removed none.
        // For a target that is a file the list stays empty.
        std::vector<fs::path> before;
        if (fs::is_directory(target))
            for (const auto& e : fs::directory_iterator(target)) before.push_back(e.path().filename());
        // The same photos and settings as the good run, so only the target can make the result
        // differ.
        Options o = made;
        o.output = target.string();
        // The refusal must reach stderr although `quiet` is set. The capture has to be ended
        // before the next case starts another.
        testing::internal::CaptureStderr();
        const int code = runPack(o);
        const std::string said = testing::internal::GetCapturedStderr();
        if (!c.refusal) {
            EXPECT_EQ(code, 0) << said;
            // Replaced means a complete album, not just an exit code of 0.
            EXPECT_TRUE(checkAlbum(target.string()).empty());
            continue;
        }
        EXPECT_EQ(code, 1);
        EXPECT_NE(said.find(target.string() + ": " + c.refusal), std::string::npos) << said;
        EXPECT_NE(said.find("choose another folder, or move it away"), std::string::npos) << said;
        for (const fs::path& name : before) EXPECT_TRUE(fs::exists(target / name)) << name;
        // Only the target may be left beside it, so a refused run has cleaned up its work folder,
        // if it made one.
        EXPECT_EQ(std::distance(fs::directory_iterator(scratch.dir()), fs::directory_iterator()), 1);
    }
}

// A run that is killed leaves its work folder; the next run for the same
// target removes it, but not the folder of a run that is still going (it
// holds a lock on its folder, which the kernel drops when it ends).
TEST(AlbumPackFolder, WorkFoldersOfKilledRunsAreRemovedByTheNextRun) {
    tests::ScratchDir dir;
    // A work folder stands beside its target and carries the target's name between the dots, which
    // is how a run for `album` tells its own leftovers from those of `other`.
    const fs::path killed = dir.dir() / ".album.album-pack-k1ll3d", running = dir.dir() / ".album.album-pack-runnin",
                   other = dir.dir() / ".other.album-pack-k1ll3d";
    for (const fs::path& p : {killed, running, other}) {
        fs::create_directory(p);
        writeBytes(p / "photo00.bmp", {1, 2, 3});
    }
    const int held = open(running.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    // A flock belongs to the open descriptor, not to the process, so a run in this same process
    // that opens the folder anew meets the lock as a run elsewhere would.
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    packed(dir, photos(dir, 14));
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(running / "photo00.bmp"));
    EXPECT_TRUE(fs::exists(other / "photo00.bmp"));  // another target's
    // Closing the descriptor drops the lock, so this folder too becomes a leftover; the last loop
    // of the test requires that it is gone.
    close(held);

    // Killed at any moment, a run leaves the target whole, old or new; its
    // work folder goes at the next run.
    for (int delayMs : {0, 2, 5, 10, 20, 40}) {
        SCOPED_TRACE(delayMs);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Options o;
            o.photos = photos(dir, 14);
            o.output = (dir.dir() / "album").string();
            o.quiet = true;
            o.noMusic = true;
            // _exit keeps the copied process from going on with the rest of the tests.
            _exit(runPack(o));
        }
        usleep(delayMs * 1000);
        kill(child, SIGKILL);
        // Waiting first makes sure that the child has ended and its lock is dropped before the
        // album is checked.
        waitpid(child, nullptr, 0);
        EXPECT_TRUE(checkAlbum((dir.dir() / "album").string()).empty());
    }
    // photos() writes its files again, since a killed child may have left one of them half
    // written.
    packed(dir, photos(dir, 14));
    for (const auto& e : fs::directory_iterator(dir.dir()))
        EXPECT_EQ(e.path().filename().string().find(".album.album-pack-"), std::string::npos) << e.path();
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
    // Read once from the whole album; each case changes a copy of these bytes, so no damage
    // carries over.
    const std::vector<std::uint8_t> photo = bytes("photo03.bmp"), min = bytes("min05.bmp"), music = bytes("music.wav");
    struct Case {
        const char* name;
        const char* file;
        // A null pointer makes an empty std::function, which the loop tests before calling it.
        std::function<std::vector<std::uint8_t>()> content;  // nullptr: the file is removed
        const char* problem;
    };
    const std::vector<Case> cases = {
        {"missing", "photo03.bmp", nullptr, "photo03.bmp: missing"},
        {"too large for its window", "min05.bmp",
         [&] {
             auto b = min;
             // One byte more than the window; the added zero bytes leave the header and the pixels
             // as they were.
             b.resize(8193);
             return b;
         },
         "8193 bytes do not fit the 8192-byte window at 0x0c61a000"},
        {"8 bits a pixel", "photo03.bmp",
         [&] {
             auto b = photo;
             // Byte 28 of a BMP holds the bits per pixel.
             b[28] = 8;
             return b;
         },
         "4 bits per pixel expected, not 8"},
        {"a miniature's size for a photo", "photo03.bmp", [&] { return min; },
         "320 x 240 pixels expected, not 144 x 108"},
        {"upside down", "photo03.bmp",
         [&] {
             auto b = photo;
             // Bytes 22 to 25 hold the height, low byte first. 0xffffff10 is -240 as a signed
             // number, and a negative height means that the top row comes first.
             b[25] = 0xff, b[24] = 0xff, b[23] = 0xff, b[22] = 0x10;
             return b;
         },
         "top row first"},
        {"not a gray palette", "photo03.bmp",
         [&] {
             auto b = photo;
             // The palette follows the 14 and 40 bytes of the headers, 4 bytes an entry, so entry
             // 15 starts at 54 + 60 = 114. Clearing one of its colour bytes spoils the gray.
             b[54 + 4 * 15] = 0;
             return b;
         },
         "palette entry 15"},
        {"cut short", "photo03.bmp",
         [&] {
             auto b = photo;
             // The pixels alone take 38400 bytes, so this cuts into them and leaves the header
             // whole.
             b.resize(20000);
             return b;
         },
         "pixel data is cut short"},
        {"pixel data past 4 GB, where the offset plus the size wraps", "photo03.bmp",
         [&] {
             auto b = photo;
             // Bytes 10 to 13 hold the offset of the pixels, here 0xfffff000. Adding their 38400
             // bytes gives 0x100008600, which in 32 bits wraps to 34304, less than the file's
             // size, so a 32-bit sum would let the file pass.
             b[10] = 0x00, b[11] = 0xf0, b[12] = 0xff, b[13] = 0xff;
             return b;
         },
         "pixel data is cut short"},
        {"music at another rate", "music.wav",
         [&] {
             auto b = music;
             // The WAV's rate starts at byte 24, low byte first: 0x5622 is 22050 Hz. The fourth
             // byte is 0 already.
             b[24] = 0x22, b[25] = 0x56, b[26] = 0;
             return b;
         },
         "not 16-bit stereo PCM at 31250 Hz"},
        {"music that is not a WAV", "music.wav", [&] { return photo; }, "not a RIFF WAVE file"},
        {"music cut short", "music.wav",
         [&] {
             auto b = music;
             // The header stays whole and still gives the full length of the samples.
             b.resize(1000);
             return b;
         },
         "samples are cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages a new copy, so exactly one file is wrong at a time.
        tests::ScratchDir copy;
        fs::copy(album, copy.dir() / "album");
        const fs::path target = copy.dir() / "album" / c.file;
        if (c.content)
            writeBytes(target, c.content());
        else
            fs::remove(target);
        const std::vector<std::string> problems = checkAlbum((copy.dir() / "album").string());
        // One broken file must give one problem, with none for the files that are whole. ASSERT,
        // because the lines below read the first entry.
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
    // The link takes the photo's name and points to that same name, so it loops.
    fs::create_symlink("photo03.bmp", album / "photo03.bmp");
    fs::remove(album / "music.wav");
    // Opening a FIFO for reading waits until someone writes to it, and nobody does here; the check
    // has to look at the kind of file before opening it.
    ASSERT_EQ(mkfifo((album / "music.wav").c_str(), 0600), 0);
    const std::vector<std::string> problems = checkAlbum(album.string());
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0], (album / "photo03.bmp").string() + ": a symbolic link that loops");
    EXPECT_EQ(problems[1], (album / "music.wav").string() + ": not a regular file (a pipe, device or socket)");

    fs::create_symlink("loop", dir.dir() / "loop");
    // 300 characters are more than the 255 that common file systems allow in one name.
    const std::string longName = (dir.dir() / std::string(300, 'a')).string();
    // When the album's own path cannot be followed, one problem is given for it and not one for
    // each file it should hold.
    EXPECT_EQ(checkAlbum((dir.dir() / "loop").string()),
              std::vector<std::string>{(dir.dir() / "loop").string() + ": a symbolic link that loops"});
    EXPECT_EQ(checkAlbum(longName), std::vector<std::string>{longName + ": a name longer than the system allows"});
}

}  // namespace
}  // namespace pack
