// The cycles a memory access takes on the S3C44B0X's memory controller, by
// bank, width and kind (the S3C44B0X user's manual, memory controller
// chapter; the ARM7TDMI's S and N cycles).
//
// Each bank n (n = 0..7, 32 MB from n × 0x02000000) has a bus width
// (BWSCON's DWn: 8, 16 or 32 bits); an access wider than the bus takes one
// transfer per bus width.  The special registers (0x01c00000-0x01ffffff)
// sit on the chip's own bus and take kIoCycles per access.
//
// - ROM/SRAM banks (BANKCON0-5, and 6-7 with MT = 00): a nonsequential
//   transfer takes Tacs + Tcos + Tacc + Toch cycles; a sequential one the
//   same, or Tacp in page mode (PMC != 0).
// - SDRAM (BANKCON6-7 with MT = 11): a nonsequential access opens the row
//   (Trcd) and waits the CAS latency of MRSRn (CL) before its first
//   transfer; a sequential one stays in the open row: one cycle per
//   transfer.
// Simplified: refresh cycles (REFRESH) are not charged (about 0.3 % of the
// SDRAM's time at the board's refresh rate), and the write buffer and the
// cache are off (SYSCFG = 0, as the firmware sets it).
#pragma once

#include <array>
#include <cstdint>

namespace emu {

// The memory controller's registers, as far as they set timing.
struct MemoryControllerSettings {
    std::uint32_t bwscon;
    std::array<std::uint32_t, 8> bankcon;
    std::array<std::uint32_t, 2> mrsr;  // MRSRB6, MRSRB7

    // As the boot ROM sets them up: bank 0 (flash) 16 bits wide with 6
    // cycles of access time, bank 6 16-bit SDRAM with Trcd 2 and CL 2.  The
    // board's memory controller model (soc/memory_controller.h) gives the
    // core the registers' values as the program sets them.
    static MemoryControllerSettings board();
};

class MemoryTiming {
public:
    static constexpr unsigned kIoCycles = 2;
    // Bank n holds the addresses whose bits 27:25 are n.
    static constexpr unsigned kBankShift = 25;
    static constexpr unsigned kBanks = 8;
    // Byte, halfword, word: the width index of access().
    static constexpr unsigned kWidths = 3;
    static constexpr unsigned bankOf(std::uint32_t address) { return (address >> kBankShift) & (kBanks - 1); }

    explicit MemoryTiming(const MemoryControllerSettings& settings = MemoryControllerSettings::board());
    // Every access and internal cycle free: the flat timing charges each
    // instruction a fixed count instead.
    static MemoryTiming free();

    bool operator==(const MemoryTiming&) const = default;

    // An internal (I) cycle, and an access to a special register.
    unsigned internal() const { return internal_; }
    unsigned io() const { return io_; }

    // Width index: 0 byte, 1 halfword, 2 word.
    unsigned access(std::uint32_t address, unsigned width, bool sequential) const {
        const unsigned bank = bankOf(address);
        return sequential ? seq_[bank][width] : nonseq_[bank][width];
    }
    // A sequential fetch, as every instruction makes one.
    unsigned fetch(std::uint32_t address, bool thumb) const { return access(address, thumb ? 1 : 2, true); }
    // What a nonsequential fetch costs more than a sequential one.
    unsigned fetchPenalty(std::uint32_t address, bool thumb) const {
        return access(address, thumb ? 1 : 2, false) - fetch(address, thumb);
    }
    // The most that one access (to a bank of `banks`, bit n for bank n, of
    // any width and kind, or to a special register) or one internal cycle
    // costs.
    unsigned maxCost(unsigned banks = (1u << kBanks) - 1) const;
    // The pipeline's refill at a branch target: one N and one S fetch.
    unsigned refill(std::uint32_t address, bool thumb) const {
        return access(address, thumb ? 1 : 2, false) + fetch(address, thumb);
    }

private:
    MemoryTiming(int) {}

    unsigned internal_ = 1;
    unsigned io_ = kIoCycles;
    std::array<std::array<std::uint8_t, kWidths>, kBanks> nonseq_{};
    std::array<std::array<std::uint8_t, kWidths>, kBanks> seq_{};
};

}  // namespace emu
