// The firmware's bad ends as a run sees them: each kind reported once, with
// the time and where the core was, and whether the firmware goes on.
#include "harness/firmware_faults.h"

#include <gtest/gtest.h>

#include "board/bootrom/layout.h"
#include "digit_counter.h"

namespace emu {
namespace {

class FirmwareFaultsTest : public ::testing::Test {
protected:
    Session session{digitCounterSession()};
    FirmwareFaults faults{session};
};

TEST_F(FirmwareFaultsTest, EachKindIsReportedOnceWithWhereTheCoreWas) {
    EXPECT_TRUE(faults.poll().empty());
    session.appendConsole("\n\n*** ERROR FATAL: ejecutando isr_UNDEF_dummy\n");
    std::vector<FirmwareFault> seen = faults.poll();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, FirmwareFault::Kind::FatalMessage);
    EXPECT_TRUE(seen[0].fatal);
    EXPECT_EQ(seen[0].what, "the firmware's fatal message \"*** ERROR FATAL: ejecutando isr_UNDEF_dummy\"");
    EXPECT_EQ(describe(seen[0]).rfind("at 0.", 0), 0u) << describe(seen[0]);
    EXPECT_NE(describe(seen[0]).find("(pc 0x0c"), std::string::npos) << describe(seen[0]);
    session.appendConsole("*** ERROR FATAL: again\n");
    seen = faults.poll();
    EXPECT_TRUE(seen.empty());  // once per kind

    for (VirtualTime t = 0; t < seconds(5) && seen.empty(); t += milliseconds(10)) {
        ASSERT_TRUE(session.runUntil(t));
        seen = faults.poll();  // the counter comes to E at its 15th step
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, FirmwareFault::Kind::CheckFailed);
    EXPECT_EQ(seen[0].what, "E on the digit (a check failed)");

    session.board().cpu().setPc(BOOTROM_HALT);  // where a return from main lands
    seen = faults.poll();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, FirmwareFault::Kind::ReturnedFromMain);
    EXPECT_EQ(faults.seen().size(), 3u);
    EXPECT_TRUE(faults.endedFatally());
}

// An exception through a slot the program never wrote: the boot ROM would
// jump through it to address 0, and the program would start again unseen.
TEST_F(FirmwareFaultsTest, AnExceptionThroughAnEmptySlotIsReportedWhereItCameFrom) {
    session.board().log().expectFault("undefined instruction");
    ASSERT_TRUE(session.runUntil(milliseconds(5)));
    constexpr std::uint32_t kCode = MAP_RAM_START + 0x1000;  // below the program
    session.board().write32(kCode, 0xe7f000f0);              // permanently undefined
    session.board().cpu().setPc(kCode);
    ASSERT_TRUE(session.runUntil(milliseconds(6)));
    const std::vector<FirmwareFault> seen = faults.poll();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, FirmwareFault::Kind::ExceptionWithoutHandler);
    EXPECT_TRUE(seen[0].fatal);
    EXPECT_EQ(seen[0].what,
              "an undefined instruction without a handler: pISR_UNDEF holds 0x00000000, outside the program's code");
    EXPECT_EQ(seen[0].pc, kCode);
    EXPECT_EQ(seen[0].symbol, "0x0c001000");
    EXPECT_GE(seen[0].time, milliseconds(5));
    EXPECT_LT(seen[0].time, milliseconds(6));
    EXPECT_TRUE(faults.endedFatally());
}

// The same exception with a handler of the program's own in the slot is no
// fault, nor is an interrupt whose slot holds one.
TEST_F(FirmwareFaultsTest, AnExceptionWithAHandlerIsNoFault) {
    session.board().log().expectFault("undefined instruction");
    ASSERT_TRUE(session.runUntil(milliseconds(5)));
    const std::uint32_t handler = session.board().program().symbol("wait_step").address;
    session.board().write32(VECTOR_SLOT_UNDEF, handler);
    constexpr std::uint32_t kCode = MAP_RAM_START + 0x1000;
    session.board().write32(kCode, 0xe7f000f0);
    session.board().cpu().setPc(kCode);
    ASSERT_TRUE(session.runUntil(milliseconds(6)));
    EXPECT_TRUE(faults.poll().empty());
}

// The album's firmware puts its dummy handlers in every slot: an exception
// or interrupt that reaches one has no handler of its own, and the dummy
// then prints the fatal message.
TEST(FirmwareFaultsOfTheAlbum, AnExceptionIntoADummyHandlerIsReportedBeforeItsMessage) {
    Session session;
    FirmwareFaults faults(session);
    ASSERT_TRUE(session.runUntil(milliseconds(50)));  // past sys_init
    ASSERT_TRUE(faults.poll().empty());
    constexpr std::uint32_t kCode = MAP_MUSIC_END - 0x1000;  // free RAM below the stacks
    session.board().write32(kCode, 0xef000000);              // swi 0
    session.board().cpu().setPc(kCode);
    std::vector<FirmwareFault> seen;
    for (VirtualTime t = milliseconds(51); seen.size() < 2 && t < milliseconds(100); t += milliseconds(1)) {
        ASSERT_TRUE(session.runUntil(t));
        for (FirmwareFault& f : faults.poll()) seen.push_back(f);
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].kind, FirmwareFault::Kind::ExceptionWithoutHandler);
    EXPECT_EQ(seen[0].what, "a software interrupt without a handler: pISR_SWI holds isr_SWI_dummy");
    EXPECT_EQ(seen[0].pc, kCode);
    EXPECT_EQ(seen[1].kind, FirmwareFault::Kind::FatalMessage);
    EXPECT_EQ(seen[1].what, "the firmware's fatal message \"*** ERROR FATAL: ejecutando isr_SWI_dummy\"")
        << "the whole line, though it is sent a character at a time";
}

// A guest error fails any run, scripted or not: the strict board's first
// fault is a fault of the firmware's, with where and when the board saw it.
TEST_F(FirmwareFaultsTest, TheStrictBoardsFirstFaultIsFatal) {
    ASSERT_TRUE(session.runUntil(milliseconds(5)));
    session.board().bus().read(InterruptController::kBase + 0x28, 4);  // an offset nothing answers
    session.board().bus().read(InterruptController::kBase + 0x2c, 4);
    const std::vector<FirmwareFault> seen = faults.poll();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, FirmwareFault::Kind::StrictBoard);
    EXPECT_TRUE(seen[0].fatal);
    EXPECT_EQ(seen[0].what.rfind(
                  "the strict board: [guest error] interrupt controller: read at unknown offset 0x00000028", 0),
              0u)
        << seen[0].what;
    EXPECT_EQ(seen[0].time, session.now());
    EXPECT_TRUE(faults.poll().empty()) << "once";
    EXPECT_TRUE(faults.endedFatally());
}

// A handler that no sized symbol covers, a bare assembly label, is still
// the program's own: it lies in the program's code.
TEST(FirmwareFaultsOfAProgram, AHandlerThatIsABareLabelInTheCodeIsAHandler) {
    SessionOptions o;
    o.elf = ALBUM_SWI_LABEL_ELF;
    o.album = "";
    Session session(o);
    FirmwareFaults faults(session);
    const std::uint32_t handler = session.board().program().symbol("swi_return").address;
    ASSERT_EQ(session.board().program().describe(handler), hex32(handler)) << "no symbol with a size covers it";
    ASSERT_TRUE(session.runUntil(milliseconds(10)));
    for (const FirmwareFault& f : faults.poll()) ADD_FAILURE() << describe(f);
    EXPECT_EQ(session.board().segs().character(), '1') << "the handler returned";
}

// A bare board (nothing loaded, for a debugger to load) starts at the reset
// vector at time 0; its boot ROM then waits in the halt loop, which is no
// return from main, and exceptions are not judged without a program.
TEST(FirmwareFaultsOfABareBoard, TheBootRomsHaltLoopIsNoFault) {
    SessionOptions o;
    o.elf = "";
    Session session(o);
    ASSERT_TRUE(session.firmware().bare());
    EXPECT_EQ(session.board().cpu().pc(), 0u);
    EXPECT_EQ(session.now(), 0u);
    FirmwareFaults faults(session);
    ASSERT_TRUE(session.runUntil(milliseconds(100)));
    EXPECT_EQ(session.board().cpu().pc(), static_cast<std::uint32_t>(BOOTROM_HALT));
    for (const FirmwareFault& f : faults.poll()) ADD_FAILURE() << describe(f);
}

}  // namespace
}  // namespace emu
