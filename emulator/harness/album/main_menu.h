// Past the album's main menu, as a person gets past it: once main has
// entered menuPrincipal, a push button pressed for a moment, after which the
// menu waits for the release and one second and the slideshow begins.
#pragma once

#include "harness/firmware.h"
#include "harness/input_schedule.h"

namespace emu {

// When the button goes down after the menu is entered, and how long it is
// held.
constexpr VirtualTime kMainMenuPressDelay = milliseconds(200);
constexpr VirtualTime kMainMenuPressHold = milliseconds(100);

// Runs to the entry of menuPrincipal (at most `limit`) and schedules the
// left push button on `in`.  Returns the run's result: a Breakpoint at the
// menu when it was reached.
RunResult leaveMainMenu(Firmware& fw, InputSchedule& in, VirtualTime limit = seconds(30));

}  // namespace emu
