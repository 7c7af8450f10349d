// Plain faults planted in the product's code, so that a test can show the
// board (or a test) catches them: an instruction of a function, found by its
// encoding, is rewritten in the loaded program and put back afterwards.
// The core compares the words it decoded with what memory holds, so the
// rewrite runs from the next time the instruction is reached.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "harness/firmware.h"

namespace emu {

inline constexpr std::uint32_t kArmNop = 0xe1a00000;  // mov r0, r0

class FirmwareMutant {
public:
    // Rewrites the word `offset` bytes after the first instruction of
    // `function` whose encoding, under `mask`, is `pattern`.
    FirmwareMutant(Firmware& fw, const std::string& function, std::uint32_t pattern, std::uint32_t mask,
                   std::int32_t offset, std::uint32_t replacement)
        : fw_(fw) {
        const ElfSymbol& f = fw.elf().symbol(function);
        for (std::uint32_t a = f.address; a + 4 <= f.address + f.size; a += 4)
            if ((fw.read32(a) & mask) == pattern) {
                at_ = a + static_cast<std::uint32_t>(offset);
                break;
            }
        if (at_ == 0) throw std::runtime_error("no such instruction in " + function);
        original_ = fw.read32(at_);
        fw.write32(at_, replacement);
    }
    ~FirmwareMutant() { fw_.write32(at_, original_); }
    FirmwareMutant(const FirmwareMutant&) = delete;
    FirmwareMutant& operator=(const FirmwareMutant&) = delete;

private:
    Firmware& fw_;
    std::uint32_t at_ = 0;
    std::uint32_t original_ = 0;
};

}  // namespace emu
