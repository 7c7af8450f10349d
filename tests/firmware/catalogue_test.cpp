// The effect catalogue as the firmware holds it: the four constant tables
// (effectArray, effectName, tieneSentido, senseName) read from the ELF and
// compared, row by row, with the catalogue the settings menu and the
// slideshow rely on (harness/album/effects.h).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "harness/album/effects.h"
#include "harness/firmware.h"

namespace emu {
namespace {

constexpr std::uint32_t kEffects = kEffectCatalogue.size();

TEST(Catalogue, TablesHoldEveryEffectByItsNumber) {
    Firmware fw;
    EXPECT_EQ(fw.elf().symbol("effectArray").size, 4 * kEffects);
    EXPECT_EQ(fw.elf().symbol("effectName").size, 4 * kEffects);
    EXPECT_EQ(fw.elf().symbol("tieneSentido").size, kEffects);
    const std::uint32_t functions = fw.address("effectArray"), names = fw.address("effectName"),
                        directional = fw.address("tieneSentido");
    for (std::uint32_t k = 0; k < kEffects; ++k) {
        const TransitionEffect& e = kEffectCatalogue[k];
        SCOPED_TRACE("effect " + std::to_string(k));
        EXPECT_EQ(fw.elf().describe(fw.read32(functions + 4 * k)), e.function);
        EXPECT_EQ(fw.read32(functions + 4 * k), fw.address(e.function));
        EXPECT_EQ(fw.readString(fw.read32(names + 4 * k)), e.name);
        EXPECT_EQ(fw.read8(directional + k), e.directional ? 1 : 0);
    }

    EXPECT_EQ(fw.elf().symbol("senseName").size, 4u * 4);
    for (std::uint32_t sense = 0; sense < 4; ++sense)
        EXPECT_EQ(fw.readString(fw.read32(fw.address("senseName") + 4 * sense)), kSenseNames[sense]) << sense;
}

}  // namespace
}  // namespace emu
