#include "loop_fast_forward.h"

#include <algorithm>
#include <cstring>

namespace emu {

namespace {

constexpr std::size_t kLoopSlots = 1024;  // a power of two

}  // namespace

LoopFastForward::LoopFastForward(ArmInterpreter& cpu, Timing& timing, Bus& bus, HookQuery hookedBetween)
    : cpu_(cpu), timing_(timing), bus_(bus), hookedBetween_(std::move(hookedBetween)), loopSlots_(kLoopSlots) {}

// Kept per loop until the hooks change: a debugger may set many.
bool LoopFastForward::hooked(LoopSlot& slot, std::uint32_t first, std::uint32_t last) {
    if (slot.hooksEpoch != hooksEpoch_) {
        slot.hooked = hookedBetween_(first, last);
        slot.hooksEpoch = hooksEpoch_;
    }
    return slot.hooked;
}

// Word by word: a loop is a few words long, which costs less to compare
// inline than a call of memcmp.
inline bool LoopFastForward::LoopSlot::holds(const std::uint8_t* code) const {
    std::uint32_t at = 0;
    for (; at + 4 <= size; at += 4) {
        std::uint32_t word;
        std::memcpy(&word, code + at, 4);
        if (word != words[at / 4]) return false;
    }
    if (at == size) return true;
    std::uint16_t half, kept;
    std::memcpy(&half, code + at, 2);
    std::memcpy(&kept, reinterpret_cast<const std::uint8_t*>(words) + at, 2);
    return half == kept;
}

// The verdict on a block is kept until any of its words changes: then it
// is analysed again, so that skipping always stands for what memory holds.
inline void LoopFastForward::check(LoopSlot& slot, std::uint32_t target, std::uint32_t size, bool thumb,
                                   const std::uint8_t* code) {
    if (!slot.isOf(target, size, thumb) || !slot.holds(code)) [[unlikely]]
        analyse(slot, target, size, thumb, code);
}

// Thumb code is read as the ARM instructions it stands for.
void LoopFastForward::analyse(LoopSlot& slot, std::uint32_t target, std::uint32_t size, bool thumb,
                              const std::uint8_t* code) {
    slot = LoopSlot{};
    slot.address = target;
    slot.size = size;
    slot.thumb = thumb;
    std::memcpy(slot.words, code, size);
    std::vector<std::uint32_t> translated;
    std::span<const std::uint32_t> words(slot.words, size / 4);
    if (thumb) {
        std::uint16_t halfwords[2 * kMaxLoopWords];
        std::memcpy(halfwords, slot.words, size);
        auto arm = armEquivalentLoop(std::span<const std::uint16_t>(halfwords, size / 2));
        if (!arm) return;
        translated = std::move(*arm);
        words = translated;
    }
    slot.countdown = recogniseCountdownLoop(target, words);
    slot.poll = recognisePollLoop(target, words);
    slot.memoryPoll = recogniseMemoryPollLoop(target, words);
    slot.skippable = slot.countdown || slot.poll || slot.memoryPoll;
    slot.quiet = !slot.skippable && (changesEveryIteration(words) || stepsABaseEveryIteration(words));
}

// At the taken branch back to `target`: the state is that of the loop's
// start, so the iterations to come can be done at once.  A loop that is
// quiet, or one that is no wait in this run, asks not to be told of again.
bool LoopFastForward::branchedBack(std::uint32_t target, std::uint32_t branchAddress) {
    const bool thumb = cpu_.thumb();
    const std::uint32_t size = branchAddress + (thumb ? 2 : 4) - target;
    LoopSlot& slot = loopSlots_[(target >> 1) & (kLoopSlots - 1)];
    // A loop with nothing to skip that waits for its next watch only counts
    // the arrival: its verdict is not used, and its words are compared
    // (analysed again if they changed) when it next is.
    if (slot.waitHold > 0 && !slot.skippable && !watch_.active && slot.isOf(target, size, thumb)) {
        --slot.waitHold;
        return true;
    }
    return arrive(slot, target, branchAddress, size, thumb);
}

// Out of line, so that the arrivals above cost no more than they do.
[[gnu::noinline]] bool LoopFastForward::arrive(LoopSlot& slot, std::uint32_t target, std::uint32_t branchAddress,
                                               std::uint32_t size, bool thumb) {
    const std::uint8_t* code = cpu_.hostMemory(target, size, false);
    if (!code) return true;
    check(slot, target, size, thumb, code);
    if (slot.quiet) return false;
    const std::uint32_t length = size / (thumb ? 2 : 4);
    if (slot.skippable && skipRecognised(slot, target, branchAddress, length)) return true;
    return waitArrival(slot, target) || slot.skippable;
}

bool LoopFastForward::skipRecognised(LoopSlot& slot, std::uint32_t target, std::uint32_t branchAddress,
                                     std::uint32_t length) {
    const std::uint64_t cycles = cpu_.cycles(), instructions = cpu_.instructions(), refills = cpu_.refills();
    // Exactly one iteration since the last arrival, in this run (no device
    // acted between): the loop's instructions in order, the branch back
    // the only refill of the pipeline.
    const bool measured = instructions - slot.arrivalInstructions == length && refills - slot.arrivalRefills == 1 &&
                          slot.arrivalRun == cpu_.runs();
    const std::uint64_t sinceArrival = cycles - slot.arrivalCycles;
    slot.arrivalCycles = cycles;
    slot.arrivalInstructions = instructions;
    slot.arrivalRefills = refills;
    slot.arrivalRun = cpu_.runs();
    const std::uint64_t iteration = iterationCycles(slot, measured, sinceArrival);
    // A breakpoint or code hook inside the loop must see every iteration.
    if (iteration == 0 || hooked(slot, target, branchAddress)) return false;
    // The slice ends at the first instruction boundary at or past its
    // limit: the skipped iterations must all end before it.
    const std::uint64_t left = cpu_.cyclesLeftInSlice();
    if (left == 0) return false;
    const std::uint64_t k =
        measured ? iterationsToSkip(slot, left - 1, iteration) : pollIterationsToSkip(slot, left - 1);
    if (k == 0) return false;
    cpu_.charge(k * iteration, k * length);
    slot.arrivalCycles += k * iteration;
    slot.arrivalInstructions += k * length;
    skippedIterations_ += k;
    skippedInstructions_ += k * length;
    return true;
}

// One iteration's cost: that measured between the last two arrivals here,
// the loop's instructions taking the same cycles every time round; 0 if
// unknown.  A poll's is kept, so that at its first arrival, where nothing
// is measured, the device's promise alone lets the iterations be skipped:
// the same code polling the same address under the same timing takes the
// same cycles.  A poll of memory or a countdown is skipped only on a
// measured iteration, which also shows that the memory it read is the
// memory it will read.
std::uint64_t LoopFastForward::iterationCycles(LoopSlot& slot, bool measured, std::uint64_t sinceArrival) {
    if (measured) {
        if (slot.poll) {
            // The device read told Timing the cycles up to it: what ran
            // since is the rest of the iteration (all of it if the poll read
            // no device).
            const std::uint64_t afterRead = cpu_.unsyncedCycles();
            slot.pollReadAt = afterRead < sinceArrival ? sinceArrival - afterRead : sinceArrival;
            slot.pollCycles = sinceArrival;
            slot.pollAddress = polledAddress(*slot.poll);
            slot.pollEpoch = timingEpoch_;
        }
        return sinceArrival;
    }
    const bool known = slot.poll && slot.pollEpoch == timingEpoch_ && slot.pollAddress == polledAddress(*slot.poll);
    return known ? slot.pollCycles : 0;
}

namespace {

// A watch younger than this is not given up for another loop's arrival,
// which may be a loop inside the watched iteration (in a call).
constexpr std::uint64_t kWatchSpan = 20000;
constexpr unsigned kMaxWaitMisses = 10;

}  // namespace

// An iteration that came back to the registers it began with, within one
// run (no event, interrupt or host between) and changing nothing outside
// them, is the same one again from there: everything it reads is the same.
// So the next iterations take its path and cycles until the slice ends.
// Hooks end a run, so a hooked address in the path is never skipped.
// Whether to go on telling of the loop: not for the rest of the run once
// its watches have failed kMaxWaitMisses times in a row and another fails.
bool LoopFastForward::waitArrival(LoopSlot& slot, std::uint32_t target) {
    if (watch_.active) [[unlikely]] {
        if (watch_.target == target) {
            if (!endWatch(slot)) return slot.waitMisses < kMaxWaitMisses;
        } else if (watch_.run == cpu_.runs() && cpu_.instructions() - watch_.instructions < kWatchSpan) {
            return true;
        } else {
            watch_.active = false;
            cpu_.stopWatching();
        }
    }
    if (slot.waitHold > 0) {
        --slot.waitHold;
        return true;
    }
    startWatch(target);
    return true;
}

// At the watched loop's next arrival: whether its iteration came back to
// where it began (then the iterations to come are skipped); each miss makes
// the loop's next watch wait twice as many arrivals, up to kMaxWaitMisses,
// after which it is watched at its first arrival in each run.
bool LoopFastForward::endWatch(LoopSlot& slot) {
    watch_.active = false;
    cpu_.stopWatching();
    if (watch_.run != cpu_.runs() || cpu_.changed() ||
        std::memcmp(&watch_.state, &cpu_.state(), sizeof(CpuState)) != 0) {
        slot.waitMisses = static_cast<std::uint8_t>(std::min(slot.waitMisses + 1u, kMaxWaitMisses));
        slot.waitHold = slot.waitMisses < kMaxWaitMisses ? (1u << slot.waitMisses) - 1 : 0;
        return false;
    }
    slot.waitMisses = 0;
    skipWait(cpu_.cycles() - watch_.cycles, cpu_.instructions() - watch_.instructions);
    return true;
}

void LoopFastForward::startWatch(std::uint32_t target) {
    watch_.active = true;
    watch_.target = target;
    watch_.run = cpu_.runs();
    watch_.cycles = cpu_.cycles();
    watch_.instructions = cpu_.instructions();
    watch_.state = cpu_.state();
    cpu_.watchChanges();
}

void LoopFastForward::skipWait(std::uint64_t iterationCycles, std::uint64_t iterationInstructions) {
    const std::uint64_t left = cpu_.cyclesLeftInSlice();
    if (iterationCycles == 0 || left == 0) return;
    const std::uint64_t k = (left - 1) / iterationCycles;
    if (k == 0) return;
    cpu_.charge(k * iterationCycles, k * iterationInstructions);
    skippedIterations_ += k;
    skippedInstructions_ += k * iterationInstructions;
    skippedWaits_ += k;
}

// `room`: the cycles the skipped iterations may take, all of them ending
// before the slice's end.
std::uint64_t LoopFastForward::iterationsToSkip(const LoopSlot& slot, std::uint64_t room,
                                                std::uint64_t iterationCycles) {
    const std::uint64_t fit = room / iterationCycles;
    if (slot.countdown) return countdownIterationsToSkip(*slot.countdown, fit);
    if (slot.memoryPoll && inMemory(*slot.memoryPoll)) {
        skippedMemoryPolls_ += fit;
        return fit;
    }
    if (slot.poll) return pollIterationsToSkip(slot, room);
    return 0;
}

// Whether every load of the loop reads RAM or ROM, which nothing but the
// program changes within a run (a device register may change as it is read).
bool LoopFastForward::inMemory(const MemoryPollLoop& loop) const {
    return std::all_of(loop.loads.begin(), loop.loads.end(), [&](const MemoryPollLoop::Load& load) {
        const std::uint32_t base = load.base == 15 ? 0 : cpu_.reg(load.base);
        return cpu_.hostMemory((base + static_cast<std::uint32_t>(load.offset)) & ~3u, 4, false) != nullptr;
    });
}

// A countdown from c goes on for c - 1 more iterations: the counter is
// lowered by the ones skipped.
std::uint64_t LoopFastForward::countdownIterationsToSkip(const CountdownLoop& loop, std::uint64_t fit) {
    std::uint8_t* counter = cpu_.hostMemory(cpu_.reg(loop.base) + static_cast<std::uint32_t>(loop.offset), 4, true);
    if (!counter) return 0;
    std::uint32_t c;
    std::memcpy(&c, counter, 4);
    if (c < 2) return 0;
    const std::uint64_t k = std::min<std::uint64_t>(c - 1, fit);
    c -= static_cast<std::uint32_t>(k);
    std::memcpy(counter, &c, 4);
    return k;
}

// A poll changes nothing but time while the device keeps the masked bits
// set, which it promises for the reads before a moment of its schedule:
// the iterations skipped are those whose read comes before it, each
// `pollReadAt` cycles into its iteration, and that end before the slice's
// end (`room`).  The next one reads as it would without skipping.
std::uint64_t LoopFastForward::pollIterationsToSkip(const LoopSlot& slot, std::uint64_t room) {
    const PollLoop& loop = *slot.poll;
    const std::uint32_t mask = loop.maskRegister ? cpu_.reg(*loop.maskRegister) : loop.mask;
    cpu_.syncTiming();
    const VirtualTime until = bus_.pollHoldsUntil(polledAddress(loop), mask);
    const std::uint64_t left = timing_.coreCyclesUntil(until);
    if (left <= slot.pollReadAt) return 0;
    // j iterations, then a read, before `until`: j * cycles + readAt < left.
    const std::uint64_t k = std::min(room, left - 1 - slot.pollReadAt + slot.pollCycles) / slot.pollCycles;
    skippedPolls_ += k;
    return k;
}

}  // namespace emu
