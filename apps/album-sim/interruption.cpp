/*
 * Keeps the last SIGINT or SIGTERM in one process-wide flag, which the run's loop polls through
 * signal().
 */
#include "interruption.h"

namespace sim {

namespace {

volatile std::sig_atomic_t received = 0;

void note(int signal) { received = signal; }

}  // namespace

Interruption::Interruption() {
    // Cleared before the handlers go in, so that a signal arriving just after is not wiped out.
    received = 0;
    struct sigaction a {};
    a.sa_handler = note;
    sigemptyset(&a.sa_mask);
    a.sa_flags = SA_RESETHAND;  // the second one does what it always does
    sigaction(SIGINT, &a, &previousInt_);
    sigaction(SIGTERM, &a, &previousTerm_);
}

Interruption::~Interruption() {
    sigaction(SIGINT, &previousInt_, nullptr);
    sigaction(SIGTERM, &previousTerm_, nullptr);
}

int Interruption::signal() const { return received; }

std::string Interruption::name(int signal) {
    switch (signal) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        default: return "signal " + std::to_string(signal);
    }
}

}  // namespace sim
