// The loader's placement of files: refused, without touching RAM, when they
// would leave the RAM or cover the program, the stacks or the vector table.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "board/album_files.h"
#include "board/s3cev40.h"
#include "formats/album_files.h"
#include "support/scratch_dir.h"

namespace emu {
namespace {

TEST(Loader, RefusesFilesOffTheRamOrOverTheProgramAndTheStacks) {
    S3cev40 board;
    board.log().setSink(nullptr);
    board.loadProgram(ALBUM_DEFAULT_FIRMWARE);
    struct Case {
        std::uint32_t address, size;
        const char* refusal;  // nullptr: placed
    };
    const Case cases[] = {
        {board::kRamBase - 4, 4, "leave the RAM"},
        {board::kRamEnd - 2, 3, "leave the RAM"},
        {0x0d000000, 4, "leave the RAM"},
        {board::kProgramBase, 4, "cover the program"},
        {board::kStacksFloor - 2, 4, "cover the stacks"},
        {tools::AlbumFiles::photo(0).address, 4, nullptr},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> bytes(c.size, 0xa5);
        if (!c.refusal) {
            board.placeBytes(bytes, c.address, "file");
            EXPECT_EQ(board.read32(c.address), 0xa5a5a5a5u);
            continue;
        }
        try {
            board.placeBytes(bytes, c.address, "file");
            ADD_FAILURE() << "placed at " << hex32(c.address);
        } catch (const LoadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
        }
    }
}

// The program's zeroed storage (.bss) reads zero even where RAM held other
// bytes before the load; RAM the program does not cover keeps them.
TEST(Loader, ZeroesTheProgramsStorageOverEarlierBytes) {
    S3cev40 board;
    board.log().setSink(nullptr);
    std::uint8_t* ram = board.ram(board::kRamBase, board::kRamSize);
    std::fill(ram, ram + board::kRamSize, 0xa5);
    board.loadProgram(ALBUM_DEFAULT_FIRMWARE);
    std::size_t zeroed = 0;
    for (const auto& sec : board.program().sections()) {
        if (!sec.noBits || sec.size == 0) continue;
        const std::uint8_t* bytes = board.ram(sec.address, sec.size);
        EXPECT_TRUE(std::all_of(bytes, bytes + sec.size, [](std::uint8_t b) { return b == 0; })) << sec.name;
        zeroed += sec.size;
    }
    EXPECT_GT(zeroed, 0u);
    EXPECT_EQ(board.read32(board::kStacksFloor), 0xa5a5a5a5u);
}

// A file's bytes are measured as they are read: a link to a file of /proc,
// whose size the system gives as 0, is refused as the megabytes it holds,
// and what is not a regular file is not opened.
TEST(Loader, AnAlbumFileIsMeasuredByItsBytesNotItsReportedSize) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* refusal;
    };
    const Case cases[] = {
        {"a link to /proc/kallsyms", [](const fs::path& p) { fs::create_symlink("/proc/kallsyms", p); },
         "bytes do not fit the 65536 bytes from 0x0c210000"},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!fs::exists("/proc/kallsyms")) GTEST_SKIP() << "no /proc/kallsyms here";
        tests::ScratchDir dir;
        fs::copy(ALBUM_DEFAULT_ALBUM, dir.dir() / "album");
        fs::remove(dir.dir() / "album" / tools::AlbumFiles::photo(0).name);
        c.make(dir.dir() / "album" / tools::AlbumFiles::photo(0).name);
        S3cev40 board;
        board.log().setSink(nullptr);
        board.loadProgram(ALBUM_DEFAULT_FIRMWARE);
        try {
            placeAlbumFiles(board, (dir.dir() / "album").string());
            ADD_FAILURE() << "placed";
        } catch (const LoadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace emu
