// SIGINT (Ctrl-C) and SIGTERM during a headless run: the handlers only note
// the signal, and the run's loop ends between two steps as at its end, so
// that every recording is finished (the GIF's trailer, the WAV's sizes, the
// last PNG whole) before album-sim says it was interrupted.  A second signal
// while it finishes ends album-sim at once, as without the handlers.  (The
// window hears of these signals from SDL, as a quit.)
#pragma once

#include <csignal>
#include <string>

namespace sim {

class Interruption {
public:
    // Installs the handlers; the destructor puts back those before.
    Interruption();
    ~Interruption();
    Interruption(const Interruption&) = delete;
    Interruption& operator=(const Interruption&) = delete;

    // The signal that came, 0 while none.
    int signal() const;
    // "SIGINT", "SIGTERM".
    static std::string name(int signal);

private:
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
};

}  // namespace sim
