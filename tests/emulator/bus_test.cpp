// The bus's address decoding: each access reaches the model whose window
// holds it, with the offset within that window, whether the window fills
// whole pages of the lookup table, shares one with another window or is
// alone in part of a page; addresses between and beyond the windows reach none.
#include <gtest/gtest.h>

#include <string>

#include "core/bus.h"

namespace emu {
namespace {

// Answers every read with its tag and the offset it was given.
class Echo : public Peripheral {
public:
    explicit Echo(std::uint32_t tag) : tag_(tag) {}
    const char* name() const override { return "echo"; }
    void reset() override {}
    std::uint32_t read(std::uint32_t offset, unsigned) override { return tag_ << 24 | offset; }
    void write(std::uint32_t, std::uint32_t, unsigned) override {}
    std::uint32_t peek(std::uint32_t offset) const override { return tag_ << 24 | offset; }

private:
    std::uint32_t tag_;
};

TEST(Bus, RoutesEachAddressToTheWindowHoldingIt) {
    Log log;
    log.setSink(nullptr);
    Bus bus(log, [] { return std::string("test"); });
    Echo big(1), small(2), neighbour(3), far(4), lone(5);
    bus.attach(0x01d00000, 0x4000, big);      // four whole pages
    bus.attach(0x01d04000, 0x30, small);      // part of a page
    bus.attach(0x01d04040, 0x40, neighbour);  // the rest of that page, in part
    bus.attach(0x01f80000, 0x1000, far);      // one page, far off
    bus.attach(0x01e80000, 0x40, lone);       // alone in part of a page
    struct Case {
        std::uint32_t address, expected;
    };
    const Case cases[] = {
        {0x01d00000, 0x01000000}, {0x01d03ffc, 0x01003ffc}, {0x01d04000, 0x02000000}, {0x01d0402c, 0x0200002c},
        {0x01d04030, 0},          {0x01d04044, 0x03000004}, {0x01d04080, 0},          {0x01d05000, 0},
        {0x01f80ffc, 0x04000ffc}, {0x01f81000, 0},          {0x01cffffc, 0},          {0x00000000, 0},
        {0xfffffffc, 0},          {0x01e80000, 0x05000000}, {0x01e8003c, 0x0500003c}, {0x01e80040, 0},
        {0x01e80ffc, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(bus.read(c.address, 4), c.expected) << std::hex << c.address;
}

}  // namespace
}  // namespace emu
