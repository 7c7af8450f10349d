// A program that never reaches main: the harness says where the core was
// and why, instead of an empty reason.
#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "board/bootrom/layout.h"
#include "harness/firmware.h"
#include "support/scratch_dir.h"

namespace emu {
namespace {

TEST(Boot, AProgramThatNeverReachesMainIsReportedWithWhereTheCoreSpins) {
    // The product with its entry moved to the boot ROM's halt loop.
    std::ifstream in(ALBUM_DEFAULT_FIRMWARE, std::ios::binary);
    std::vector<char> elf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(elf.size(), sizeof(Elf32_Ehdr));
    const std::uint32_t entry = BOOTROM_HALT;
    std::memcpy(elf.data() + offsetof(Elf32_Ehdr, e_entry), &entry, sizeof entry);
    const tests::ScratchDir scratch;
    std::ofstream(scratch.path("spins.elf"), std::ios::binary)
        .write(elf.data(), static_cast<std::streamsize>(elf.size()));

    FirmwareOptions options;
    options.elf = scratch.path("spins.elf");
    try {
        Firmware fw(options);
        ADD_FAILURE() << "reached main";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(),
                     "the boot ROM did not reach main: still running at 0x00000114 after 100 ms of virtual time");
    }
}

}  // namespace
}  // namespace emu
