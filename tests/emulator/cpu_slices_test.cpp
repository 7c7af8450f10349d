// Slices of the core's run: wherever a device event or a device's register
// write ends a slice, the program goes on exactly where it stopped.
#include <gtest/gtest.h>

#include <algorithm>

#include "probe_firmware.h"

namespace emu {
namespace {

constexpr std::uint32_t kSeries = 3000;
constexpr std::uint32_t kSum = kSeries * (kSeries + 1) / 2;

// The series in ARM code and in Thumb code.
class CpuSlices : public ::testing::TestWithParam<const char*> {};

TEST_P(CpuSlices, ARunResumesWhereAnEventEndedItsSlice) {
    // From events nearer than one block to events far apart.
    for (VirtualTime period : {microseconds(1), microseconds(7), microseconds(50), milliseconds(3)}) {
        Firmware fw(probe());
        Timing& timing = fw.board().timing();
        Event tick;
        tick.name = "test tick";
        tick.callback = [&](VirtualTime) { timing.schedule(tick, period); };
        timing.schedule(tick, period);
        const std::uint32_t target = 0x0c200000;
        CallResult r = fw.call(GetParam(), {target, kSeries});
        ASSERT_TRUE(r.returned) << toMilliseconds(period) << " ms";
        EXPECT_EQ(r.value, kSum) << toMilliseconds(period) << " ms";
        EXPECT_EQ(fw.read32(target), kSeries);
    }
}

// A register that ends the slice on every write, as a model does when a
// write raises or unmasks an interrupt.
class SliceBreaker : public Peripheral {
public:
    explicit SliceBreaker(Timing& timing) : timing_(timing) {}
    const char* name() const override { return "slice breaker"; }
    void reset() override { last = 0; }
    std::uint32_t read(std::uint32_t, unsigned) override { return last; }
    std::uint32_t peek(std::uint32_t) const override { return last; }
    void write(std::uint32_t, std::uint32_t value, unsigned) override {
        last = value;
        ++writes;
        timing_.breakSlice();
    }
    std::uint32_t last = 0;
    std::uint32_t writes = 0;

private:
    Timing& timing_;
};

TEST_P(CpuSlices, ARunResumesAfterADeviceWriteEndedItsSlice) {
    Firmware fw(probe());
    SliceBreaker breaker(fw.board().timing());
    const std::uint32_t at = 0x01fff000;  // no block of the chip answers here
    fw.board().bus().attach(at, 4, breaker);
    CallResult r = fw.call(GetParam(), {at, kSeries});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.value, kSum);
    EXPECT_EQ(breaker.writes, kSeries);
    EXPECT_EQ(breaker.last, kSeries);
}

// A register whose write schedules an event a little later, as a timer's
// start does: the slice, which had no end, must end at the event.
class EventScheduler : public Peripheral {
public:
    explicit EventScheduler(Timing& timing) : timing_(timing) {
        due_.name = "test due";
        due_.callback = [this](VirtualTime lateBy) {
            latest = std::max(latest, lateBy);
            ++fired;
        };
    }
    const char* name() const override { return "event scheduler"; }
    void reset() override {}
    std::uint32_t read(std::uint32_t, unsigned) override { return 0; }
    std::uint32_t peek(std::uint32_t) const override { return 0; }
    void write(std::uint32_t, std::uint32_t, unsigned) override {
        if (!due_.scheduled) timing_.schedule(due_, microseconds(2));
    }
    VirtualTime latest = 0;
    std::uint32_t fired = 0;

private:
    Timing& timing_;
    Event due_;
};

TEST_P(CpuSlices, AnEventADeviceWriteSchedulesEndsTheSliceOnTime) {
    Firmware fw(probe());
    EventScheduler scheduler(fw.board().timing());
    const std::uint32_t at = 0x01fff000;  // no block of the chip answers here
    fw.board().bus().attach(at, 4, scheduler);
    CallResult r = fw.call(GetParam(), {at, kSeries});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.value, kSum);
    EXPECT_GT(scheduler.fired, 100u);
    // Within the instruction that reached the event's cycle: far fewer than
    // the cycles of a call of the series' loop.
    EXPECT_LT(scheduler.latest, cyclesToTime(16, fw.board().timing().mclk()));
}

INSTANTIATE_TEST_SUITE_P(States, CpuSlices, ::testing::Values("store_series", "store_series_in_thumb"));

}  // namespace
}  // namespace emu
