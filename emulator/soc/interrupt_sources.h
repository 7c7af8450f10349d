// The S3C44B0X's interrupt sources, named once, by their bit in INTPND,
// INTMOD, INTMSK and the pending-clear registers (the chip's user's manual,
// chapter "Interrupt controller", table of interrupt sources).
#pragma once

namespace emu {

enum class InterruptSource : int {
    Adc = 0,
    Rtc = 1,
    Utxd1 = 2,
    Utxd0 = 3,
    Sio = 4,
    Iic = 5,
    Urxd1 = 6,
    Urxd0 = 7,
    Timer5 = 8,
    Timer4 = 9,
    Timer3 = 10,
    Timer2 = 11,
    Timer1 = 12,
    Timer0 = 13,
    Uerr01 = 14,
    Wdt = 15,
    Bdma1 = 16,
    Bdma0 = 17,
    Zdma1 = 18,
    Zdma0 = 19,
    Tick = 20,
    Eint4567 = 21,
    Eint3 = 22,
    Eint2 = 23,
    Eint1 = 24,
    Eint0 = 25,
};

constexpr int kInterruptSourceCount = 26;

// The source's bit number.
constexpr int bitOf(InterruptSource source) { return static_cast<int>(source); }

}  // namespace emu
