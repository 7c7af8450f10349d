/*
 * Times the press from where the run stopped, and schedules nothing if the menu was not reached.
 */
#include "harness/album/main_menu.h"

namespace emu {

RunResult leaveMainMenu(Firmware& fw, InputSchedule& in, VirtualTime limit) {
    RunResult r = fw.runUntil("menuPrincipal", limit);
    if (r.reason == RunResult::Reason::Breakpoint)
        in.pressButton(fw.now() + kMainMenuPressDelay, Button::Left, kMainMenuPressHold);
    return r;
}

}  // namespace emu
