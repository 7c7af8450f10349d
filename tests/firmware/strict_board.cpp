// Every board these tests run is strict: a guest error or a use of an
// unmodelled feature (core/log.h) fails the test that caused it, with the
// log line, the PC and the symbol.  A test that provokes one on purpose
// declares it first: board.log().expectFault("fragment of its text").
#include <gtest/gtest.h>

#include "core/log.h"

namespace emu {
namespace {

class StrictBoard : public ::testing::Environment {
public:
    void SetUp() override {
        Log::setDefaultFaultHandler([](const LogEntry& e) { ADD_FAILURE() << "the strict board: " << describe(e); });
    }
    void TearDown() override { Log::setDefaultFaultHandler(nullptr); }
};

const auto* const kStrictBoard = ::testing::AddGlobalTestEnvironment(new StrictBoard);

}  // namespace
}  // namespace emu
