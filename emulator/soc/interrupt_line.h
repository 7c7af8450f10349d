// A block's handle to its line into the interrupt controller.
//
// The board wires each model to its source when it builds the chip
// (InterruptController::line); the model then only says what its line does:
// a pulse (an edge, latched in INTPND until the handler clears it) or a level
// held for as long as its condition lasts.  A default-made line is wired to
// nothing, for models tested on their own.
#pragma once

#include "soc/interrupt_sources.h"

namespace emu {

class InterruptController;

class InterruptLine {
public:
    InterruptLine() = default;
    InterruptLine(InterruptController& controller, InterruptSource source)
        : controller_(&controller), source_(source) {}

    // An edge request: latched until the pending bit is cleared.
    void pulse() const;
    // A level request, pending while `active`.
    void hold(bool active) const;

    InterruptSource source() const { return source_; }

private:
    InterruptController* controller_ = nullptr;
    InterruptSource source_ = InterruptSource::Adc;
};

}  // namespace emu
