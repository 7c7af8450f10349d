// The emulated S3CEV40 board: the ARM7TDMI core, the memory map, the boot
// ROM, the loader and the device models, with the run loop that ties them
// to virtual time.
//
// The run loop fires due events, lets the core idle when the clock model
// says so, takes an IRQ or FIQ when the interrupt controller requests one
// and the CPSR allows it, then runs the core until the next event (a model
// that raises an interrupt ends the slice at once).  Everything is a
// function of the program, the placed files and the host's inputs: the same
// run gives the same instruction count, frames and output.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/elf_image.h"
#include "board/keypad.h"
#include "board/leds.h"
#include "board/memory_map.h"
#include "board/push_buttons.h"
#include "board/seven_segment.h"
#include "board/touch_panel.h"
#include "board/uda1341ts.h"
#include "core/address_space.h"
#include "core/bus.h"
#include "core/interrupt_lines.h"
#include "core/log.h"
#include "core/timing.h"
#include "core/zeroed_bytes.h"
#include "cpu/board_cpu.h"
#include "soc/adc.h"
#include "soc/bdma.h"
#include "soc/clock_power.h"
#include "soc/gpio.h"
#include "soc/iis.h"
#include "soc/interrupt_controller.h"
#include "soc/lcd_controller.h"
#include "soc/memory_controller.h"
#include "soc/pwm_timers.h"
#include "soc/system_config.h"
#include "soc/uart.h"
#include "soc/watchdog.h"
#include "soc/zdma.h"

namespace emu {

struct RunResult {
    enum class Reason { TimeReached, Breakpoint, Stopped, Halted, Stepped };
    Reason reason;
    VirtualTime time;
    std::uint32_t address = 0;  // the breakpoint reached, or PC after a step
    std::string message;        // why the core halted
};

class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bytes of a file to place in RAM: refused (LoadError) as readFileBytes
// refuses it, or when it is longer than the RAM, where it could not fit.
std::vector<std::uint8_t> ramFileBytes(const std::string& path);

class S3cev40 {
public:
    S3cev40();
    S3cev40(const S3cev40&) = delete;
    S3cev40& operator=(const S3cev40&) = delete;

    // Loader: the program's segments into RAM, its .bss zeroed.  Refused
    // (LoadError) when a segment or a zeroed section would leave RAM.
    void loadProgram(const std::string& elfPath);
    // The same for an image already read; `name` heads the error messages.
    void loadProgram(ElfImage image, const std::string& name);
    // Loader: a file's bytes at `address`, after the program.  Refused
    // (LoadError) when they would leave RAM or cover the program, the
    // stacks or the vector table.
    void placeFile(const std::string& path, std::uint32_t address);
    void placeBytes(const std::vector<std::uint8_t>& bytes, std::uint32_t address, const std::string& what);
    // Reset: every block and board device in its reset state; the core
    // starts the boot ROM, which enters the program in `mode`.
    void reset(CpuMode mode = CpuMode::Supervisor);
    // Reset of the running chip, as the watchdog makes it: every block of
    // the chip (blocks()) goes back to its reset state and the core restarts
    // the boot ROM, which enters the program again; RAM keeps its content,
    // as SDRAM does, and so do the board's own devices (the seven-segment
    // latch keeps its digit).
    void restart();
    // How many times the watchdog has reset the board.
    std::uint32_t restarts() const { return restarts_; }

    // A model on the bus: where it answers, whether the chip's reset
    // reaches it (the chip's blocks) or only the board's power-on (the
    // board's devices), and the CLKCON clock that gates its registers.
    struct Block {
        std::uint32_t base;
        std::uint32_t size;
        Peripheral* model;
        bool chip;
        std::optional<BlockClock> clock;
    };
    // Every model on the bus, attached and reset from this one table.
    const std::vector<Block>& blocks() const { return blocks_; }

    RunResult runFor(VirtualTime duration);
    RunResult runUntil(VirtualTime time);
    // One instruction (BoardCpu::step) with the run loop's work around it:
    // due events first, then an interrupt the CPSR allows (its entry comes
    // before the instruction, which is then the vector's), and the events
    // the instruction made due: Stepped, with the new PC.  While the core idles
    // no instruction runs: time passes to the next event (TimeReached).
    RunResult step();
    // Ends the current run (from a hook or device callback) with Stopped.
    void requestStop();

    // The interrupt controller model attaches here (the board's own by
    // default; a test may plug in others).
    void setInterruptLines(const InterruptLines* lines) { interruptLines_ = lines; }
    // The clock model's IDLE bit: the core stops until an interrupt request.
    void setIdle(bool idle) { idle_ = idle; }
    bool idle() const { return idle_; }

    // RAM access by address (throws std::out_of_range outside RAM).
    std::uint8_t* ram(std::uint32_t address, std::uint32_t length);
    std::uint32_t read32(std::uint32_t address);
    void write32(std::uint32_t address, std::uint32_t value);

    const ElfImage& program() const;
    std::string describe(std::uint32_t address) const;

    Log& log() { return log_; }
    Timing& timing() { return timing_; }
    Bus& bus() { return bus_; }
    // What the DMA engines and the LCD controller's fetch read and write.
    AddressSpace& addressSpace() { return addressSpace_; }
    BoardCpu& cpu() { return cpu_; }
    Gpio& gpio() { return gpio_; }
    LcdController& lcd() { return lcd_; }
    InterruptController& intc() { return intc_; }
    ClockPower& clock() { return clock_; }
    Watchdog& watchdog() { return watchdog_; }
    PwmTimers& timers() { return timers_; }
    Uart& uart0() { return uart0_; }
    Uart& uart1() { return uart1_; }
    SevenSegment& segs() { return segs_; }
    Zdma& zdma() { return zdma_; }
    Iis& iis() { return iis_; }
    Bdma& bdma() { return bdma_; }
    Uda1341ts& codec() { return codec_; }
    const Leds& leds() const { return leds_; }
    Adc& adc() { return adc_; }
    PushButtons& buttons() { return buttons_; }
    Keypad& keypad() { return keypad_; }
    TouchPanel& touchPanel() { return touch_; }
    std::vector<std::uint8_t>& bootRom() { return rom_; }

private:
    void checkPlacement(std::uint32_t address, std::size_t size, const std::string& what) const;
    Bus::Gate clockGate(const Block& block);
    void wirePins();
    bool wakeRequested() const;
    void takeInterrupts();

    Log log_;
    Timing timing_;
    Bus bus_;
    BoardCpu cpu_;
    ZeroedBytes ram_;  // SDRAM's power-on zeros without a pass over it
    std::vector<std::uint8_t> rom_;
    AddressSpace addressSpace_;
    InterruptController intc_;
    Gpio gpio_;
    LcdController lcd_;
    SevenSegment segs_;
    Leds leds_;
    Adc adc_;
    PushButtons buttons_;
    Keypad keypad_;
    TouchPanel touch_;
    Zdma zdma_;
    Iis iis_;
    Bdma bdma_;
    Uda1341ts codec_;
    ClockPower clock_;
    Watchdog watchdog_;
    PwmTimers timers_;
    Uart uart0_;
    Uart uart1_;
    CpuWrapper cpuWrapper_;
    BusPriority busPriority_;
    MemoryController memoryController_;
    std::vector<Block> blocks_;
    std::uint32_t restarts_ = 0;
    const InterruptLines* interruptLines_ = nullptr;
    bool idle_ = false;
    bool stopRequested_ = false;
    std::optional<ElfImage> program_;
    std::uint32_t protectedStart_ = 0;
    std::uint32_t protectedEnd_ = 0;
};

}  // namespace emu
