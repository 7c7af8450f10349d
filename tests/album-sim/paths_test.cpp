// album-sim's check of the files its options name, before the run: an
// --album folder that is not an album says so, and what makes one.
#include "paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "formats/album_files.h"
#include "support/scratch_dir.h"

namespace sim {
namespace {

TEST(AlbumSimPaths, AnAlbumFolderWithoutItsFilesSaysWhatItLacks) {
    struct Case {
        const char* name;
        int kept;  // how many of the album's files, in the table's order, the folder holds
        const char* message;
    };
    const Case cases[] = {
        {"a folder of photos", 0,
         ": not an album folder (none of its 29 files, photo00.bmp to music.wav, is there); album-pack makes one"},
        {"an album without its music", tools::AlbumFiles::kCount - 1, ": music.wav is missing; album-pack --check "},
        {"an album cut short", 5, ": photo05.bmp is missing (and 23 more of the album's files)"},
        {"a whole album", tools::AlbumFiles::kCount, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tests::ScratchDir album;
        std::ofstream(album.path("holiday.jpg")) << "a photo";
        for (int i = 0; i < c.kept; ++i) std::ofstream(album.path(tools::AlbumFiles::all()[i].name)) << "x";
        Options o;
        o.elf.clear();
        o.album = album.dir().string();
        std::string error;
        EXPECT_EQ(checkPaths(o, error), c.message == nullptr) << error;
        if (c.message) {
            EXPECT_EQ(error.find("--album " + o.album + c.message), 0u) << error;
        }
    }
}

}  // namespace
}  // namespace sim
