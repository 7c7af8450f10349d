#include "block_translator.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "cpu/translator/emitter.h"

namespace emu {

namespace {

using detail::Chaining;
using detail::Emitter;

// Epochs are unique across translators, so that a block translated by a
// translator since replaced is never taken for current.  0 is none: the
// epoch of a decoded block without a translation.
std::atomic<std::uint32_t> nextEpoch{1};
std::uint32_t newEpoch() {
    const std::uint32_t epoch = nextEpoch++;
    return epoch != 0 ? epoch : nextEpoch++;
}

}  // namespace

BlockTranslator::BlockTranslator(ArmInterpreter& core, const HostPage* pages, BlockCache& blocks,
                                 std::size_t bufferBytes)
    : core_(core),
      pages_(pages),
      blocks_(blocks),
      buffer_(hostSupported() ? bufferBytes : 0),
      epoch_(newEpoch()),
      entryOffset_(Emitter::prologueBytes(core, pages)) {}

BlockTranslator::~BlockTranslator() = default;

// The emitted code follows the System V calling convention of x86-64 Linux
// and macOS.
bool BlockTranslator::hostSupported() {
#if defined(__x86_64__) && (defined(__linux__) || defined(__APPLE__))
    return true;
#else
    return false;
#endif
}

void BlockTranslator::dropAll() {
    buffer_.reset();
    epoch_ = newEpoch();
}

// The code is emitted for the epoch it is appended in: its exits go on only
// in translations of that epoch.
TranslatedBlock BlockTranslator::translate(DecodedBlock& block, bool flat) {
    if (!buffer_.usable()) return nullptr;
    Chaining chaining{&blocks_, flat, 0, entryOffset_};
    for (bool again : {false, true}) {
        chaining.epoch = epoch_;
        const std::uint8_t* entry = buffer_.append(Emitter(core_, pages_, block, chaining).emit());
        if (entry) return reinterpret_cast<TranslatedBlock>(const_cast<std::uint8_t*>(entry));
        if (again) break;
        dropAll();
    }
    return nullptr;
}

}  // namespace emu
