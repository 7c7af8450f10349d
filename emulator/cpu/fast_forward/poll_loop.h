// Recognition of busy-wait loops that poll a device register until some of
// its bits clear, so the core can skip iterations whose outcome the device
// guarantees.
//
// The shape is the one a C++ compiler emits for
// `while ((REG & MASK) != 0) {}` on a volatile register:
//
//     loop: ldr  rT, [rB, #off]      read the register
//           tst  rT, #imm  (or rM)   test the mask
//           bne  loop
//
// as one translated block that branches back to its own start.  Nothing in
// it writes memory or any register but rT and the flags, both set afresh by
// every iteration, and it reads rB and rM, which it never writes.  So an
// iteration changes nothing but time, as long as the value it reads keeps
// the masked bits non-zero; a device that can promise that up to a moment
// of its schedule (Peripheral::pollHoldsUntil) lets the core skip the
// iterations that end before that moment.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace emu {

struct PollLoop {
    int base;                         // the base register rB
    std::int32_t offset;              // of the register from rB
    std::optional<int> maskRegister;  // rM of `tst rT, rM`, else the mask is `mask`
    std::uint32_t mask;
};

// `words` are the ARM instructions of a block starting at `address`.
std::optional<PollLoop> recognisePollLoop(std::uint32_t address, std::span<const std::uint32_t> words);

}  // namespace emu
