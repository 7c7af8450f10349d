// The loader's placement of files: refused, without touching RAM, when they
// would leave the RAM or cover the program, the stacks or the vector table.
#include <gtest/gtest.h>

#include "board/s3cev40.h"
#include "formats/album_files.h"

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

}  // namespace
}  // namespace emu
