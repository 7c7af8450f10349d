/*
 * Turns the memory controller's register values into two tables of cycle counts, by bank and
 * access width, one for nonsequential and one for sequential accesses. The constructor decodes the
 * registers once, so that a lookup while the core runs is a plain table read. A change of the
 * registers therefore needs a new object.
 */
#include "memory_timing.h"

#include <algorithm>

namespace emu {

namespace {

constexpr unsigned kTwoBits[4] = {0, 1, 2, 4};                 // Tacs, Tcos, Toch, Tcah
constexpr unsigned kAccess[8] = {1, 2, 3, 4, 6, 8, 10, 14};    // Tacc
constexpr unsigned kPageAccess[4] = {2, 3, 4, 6};              // Tacp
constexpr unsigned kRasToCas[4] = {2, 3, 4, 4};                // Trcd (11 reserved)
constexpr unsigned kCasLatency[8] = {1, 1, 2, 3, 3, 3, 3, 3};  // CL (reserved codes as 3)
constexpr unsigned kBusBytes[4] = {1, 2, 4, 4};                // DW (11 reserved)

unsigned field(std::uint32_t value, unsigned shift, std::uint32_t mask) { return (value >> shift) & mask; }

}  // namespace

MemoryControllerSettings MemoryControllerSettings::board() {
    return {0x01000002, {0x0400, 0x0700, 0x0700, 0x0700, 0x0700, 0x0700, 0x18000, 0x18000}, {0x20, 0x20}};
}

MemoryTiming MemoryTiming::free() {
    // The int argument picks the private constructor, which leaves both tables zero; the two
    // counters default to nonzero and are cleared here.
    MemoryTiming timing(0);
    timing.internal_ = 0;
    timing.io_ = 0;
    return timing;
}

unsigned MemoryTiming::maxCost(unsigned banks) const {
    // Starting from these two keeps the bound valid even when no bank is selected.
    unsigned most = std::max(internal_, io_);
    for (unsigned bank = 0; bank < kBanks; ++bank)
        if (banks >> bank & 1)
            for (unsigned width = 0; width < kWidths; ++width)
                most = std::max({most, unsigned{nonseq_[bank][width]}, unsigned{seq_[bank][width]}});
    return most;
}

MemoryTiming::MemoryTiming(const MemoryControllerSettings& s) {
    for (unsigned bank = 0; bank < 8; ++bank) {
        // Bank 0's width sits in bits 2:1, the others' at bit 4n.
        const unsigned busBytes = kBusBytes[field(s.bwscon, bank == 0 ? 1 : 4 * bank, 3)];
        const std::uint32_t con = s.bankcon[bank];
        const bool sdram = bank >= 6 && field(con, 15, 3) == 3;
        unsigned first, next;
        if (sdram) {
            first = kRasToCas[field(con, 2, 3)] + kCasLatency[field(s.mrsr[bank - 6], 4, 7)] + 1;
            next = 1;
        } else {
            first = kTwoBits[field(con, 13, 3)] + kTwoBits[field(con, 11, 3)] + kAccess[field(con, 8, 7)] +
                    kTwoBits[field(con, 6, 3)];
            next = field(con, 0, 3) != 0 ? kPageAccess[field(con, 2, 3)] : first;
        }
        for (unsigned width = 0; width < 3; ++width) {
            const unsigned bytes = 1u << width;
            const unsigned transfers = bytes > busBytes ? bytes / busBytes : 1;
            // Board values: bank 0 has first = next = 6, so a word over 16 bits takes 6 + 6 = 12;
            // bank 6 has first = 2 + 2 + 1 = 5, so 5 + 1 = 6, or 2 if sequential. The largest sum,
            // 4 * 26 = 104, fits the byte.
            nonseq_[bank][width] = static_cast<std::uint8_t>(first + (transfers - 1) * next);
            seq_[bank][width] = static_cast<std::uint8_t>(sdram ? transfers : transfers * next);
        }
    }
}

}  // namespace emu
