// Fuzz target: the scenario parser.  Any text is either a scenario or one
// ScenarioError with its line; no other exception, no access outside a
// buffer.
#include <cstdint>
#include <string>

#include "harness/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        emu::parseScenario(std::string(reinterpret_cast<const char*>(data), size), "fuzz.txt");
    } catch (const emu::ScenarioError&) {
    }
    return 0;
}
