// Fuzz target: the ELF reader and the loader.  Any input is either refused
// with an error or loaded into the board's RAM, whose symbols can then be
// looked up; nothing may read or write outside a buffer.
#include <cstdint>
#include <stdexcept>

#include "board/s3cev40.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static emu::S3cev40* board = [] {
        auto* b = new emu::S3cev40;
        b->log().setSink(nullptr);
        return b;
    }();
    try {
        board->loadProgram(emu::ElfImage::parse({data, size}, "fuzz.elf"), "fuzz.elf");
        const emu::ElfImage& image = board->program();
        for (const auto& s : image.symbols()) {
            image.describe(s.address + s.size / 2);
            image.findSymbol(s.name);
        }
    } catch (const std::runtime_error&) {
    }
    return 0;
}
