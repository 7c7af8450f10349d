#include "decoded_block.h"

#include <bit>
#include <cstring>
#include <new>

#include "cpu/arm_instruction.h"
#include "cpu/interpreter/arm_interpreter.h"

namespace emu {

namespace {

// Whether an ARM instruction may read r15: a register field it reads holds
// 15 (a few forms are taken as reading fields they do not), or it stores
// a list with PC (an empty list stores PC alone).  Branches and SWI work
// from PC instead.
bool armReadsR15(std::uint32_t op) {
    using namespace arm;
    const Transfer w{op};
    const bool rn = w.rn() == kPc, rd = w.rd() == kPc, rm = w.rm() == kPc;
    const bool store = !w.load();
    const u32 list = BlockTransfer{op}.list();
    switch (w.group()) {
        case kDataProcessingRegister:
            // BX's other fields are ones, not registers: BX LR reads no PC.
            if ((op & 0x0ffffff0) == 0x012fff10) return rm;
            return rn || rd || rm || w.rs() == kPc;
        case kDataProcessingImmediate: return rn;
        case kTransferImmediate: return rn || (store && rd);
        case kTransferRegister: return rn || rm || (store && rd);
        case kBlockTransfer: return rn || (store && ((list & (1u << kPc)) || list == 0));
        default: return false;
    }
}

// Whether a Thumb instruction reads r15: LDR and ADD from PC, the high
// register operations on PC, and the empty lists that store PC.
bool thumbReadsR15(std::uint16_t op) {
    if ((op >> 11) == 0b01001 || (op >> 11) == 0b10100) return true;
    if ((op & 0xfc00) == 0x4400) return (op & 0x87) == 0x87 || (op & 0x78) == 0x78;
    return (op & 0xff) == 0 && ((op & 0xf800) == 0xc000 || (op & 0xff00) == 0xb400);
}

// An instruction's cycles at most, in the costliest of the memory timing's
// cycles: its fetch, its accesses, its internal cycles, a refill of the
// pipeline and a nonsequential next fetch.  Exceptions taken on the way
// (an undefined instruction, a data abort) stay within these.
constexpr unsigned kSingleCostUnits = 12;

unsigned transferCostUnits(unsigned registers) { return registers + 5; }

struct Decoded {
    DecodedInstruction instruction;
    unsigned costUnits;
    bool endsBlock;  // a branch or another write of PC, or an exception
};

Decoded decodeArm(std::uint32_t op) {
    using namespace arm;
    const Transfer w{op};
    const bool always = w.condition() == kAlways;
    const unsigned rd = w.rd();
    // The run loop looks at no condition: the instructions that always
    // execute (most of them) pay for none.
    InstructionHandler handler = kArmHandlers[armKey(op)];
    if (w.group() == kBranch && !always)
        handler = kArmConditionalBranches[w.condition() << 1 | Branch{op}.link()];
    else if (!always || armReadsR15(op))
        handler = kArmHandlerWithR15;
    Decoded d{{handler, op}, kSingleCostUnits, false};
    const bool load = w.load();
    switch (w.group()) {
        case kDataProcessingRegister:
        case kDataProcessingImmediate: d.endsBlock = rd == kPc || (op & 0x0ffffff0) == 0x012fff10; break;  // or BX
        case kTransferImmediate: d.endsBlock = load && rd == kPc; break;
        case kTransferRegister: d.endsBlock = (load && rd == kPc) || w.shiftByRegister(); break;  // undefined
        case kBlockTransfer: {
            const unsigned list = BlockTransfer{op}.list();
            d.costUnits = transferCostUnits(list ? std::popcount(list) : 16);
            d.endsBlock = load && (list == 0 || list & 0x8000);
            break;
        }
        default: d.endsBlock = true;  // branches, SWI, coprocessor instructions
    }
    // Where its condition fails the block goes on after it: where it holds,
    // the write of PC or the exception leaves the block then.
    d.endsBlock = d.endsBlock && always;
    return d;
}

Decoded decodeThumb(std::uint16_t op) {
    Decoded d{{thumbReadsR15(op) ? kThumbHandlerWithR15 : kThumbHandlers[op >> 6], op}, kSingleCostUnits, false};
    const unsigned list = op & 0xff;
    if ((op & 0xf600) == 0xb400) {  // PUSH, POP
        const bool extra = op & 0x100;
        d.costUnits = transferCostUnits(list || extra ? std::popcount(list) + extra : 16);
        d.endsBlock = (op & 0x800) && (extra || !list);
    } else if ((op & 0xf000) == 0xc000) {  // STMIA, LDMIA
        d.costUnits = transferCostUnits(list ? std::popcount(list) : 16);
        d.endsBlock = (op & 0x800) && !list;
    } else if ((op & 0xfc00) == 0x4400) {  // high-register ADD, CMP, MOV and BX
        const unsigned opcode = (op >> 8) & 3, rd = (op & 7) | ((op >> 4) & 8);
        d.endsBlock = opcode == 3 || (opcode != 1 && rd == 15);
    } else {
        // SWI, the undefined 1101 1110, B, the undefined 11101 and the BL's
        // second half; its first half only sets LR.  A conditional branch
        // not taken goes on in the block, as a taken one leaves it.
        d.endsBlock = (op & 0xfe00) == 0xde00 || ((op & 0xe000) == 0xe000 && (op & 0xf800) != 0xf000);
    }
    return d;
}

}  // namespace

void DecodedBlock::decode(const std::uint8_t* code, std::uint32_t address, std::uint32_t bytes, bool thumb) {
    tag = tagOf(address, thumb);
    hookEpoch = 0;
    hookFree = false;
    runs = 0;
    translationEpoch = 0;
    translation = nullptr;
    quietEpoch = 0;
    const unsigned width = thumb ? 2 : 4;
    unsigned n = 0, units = 0;
    for (bool ends = false; !ends && n < kMaxInstructions && (n + 1) * width <= bytes; ++n) {
        Decoded d;
        if (thumb) {
            std::uint16_t op;
            std::memcpy(&op, code + 2 * n, 2);
            d = decodeThumb(op);
        } else {
            std::uint32_t op;
            std::memcpy(&op, code + 4 * n, 4);
            d = decodeArm(op);
        }
        instructions[n] = d.instruction;
        units += d.costUnits;
        ends = d.endsBlock;
    }
    count = static_cast<std::uint16_t>(n);
    costUnits = static_cast<std::uint16_t>(units);
}

BlockCache::BlockCache()
    : blocks_(static_cast<DecodedBlock*>(std::calloc(std::size_t{1} << kSlotBits, sizeof(DecodedBlock)))) {
    if (!blocks_) throw std::bad_alloc();
}

}  // namespace emu
