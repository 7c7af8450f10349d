// board-trace: runs a scenario on the album and prints what the board put
// out, as text that two builds of the emulator (the native one and the
// WebAssembly one under node) must print alike: every LCD picture that
// changed with its virtual time and a digest of its codes, and at every
// 100 virtual ms the codec's frames so far with a digest of their samples.
//
//   board-trace FIRMWARE.elf ALBUM-DIR SCENARIO
//
// Exit status 0 when the scenario ran to its end, 1 when it failed (its
// message on stderr), 2 on bad arguments.
#include <cinttypes>
#include <cstdio>
#include <exception>

#include "harness/scenario_runner.h"
#include "harness/session.h"

namespace {

// FNV-1a, 64 bits: enough to tell two pictures or two sample streams apart.
class Digest {
public:
    void add(const void* data, std::size_t n) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i < n; ++i) hash_ = (hash_ ^ p[i]) * 0x100000001b3ull;
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

constexpr emu::VirtualTime kStep = emu::milliseconds(100);

int trace(const char* elf, const char* album, const char* script) {
    emu::SessionOptions options;
    options.elf = elf;
    options.album = album;
    emu::Session session(options);
    session.addFrameListener([](const emu::LcdFrame& frame, emu::VirtualTime t) {
        Digest d;
        d.add(frame.codes.data(), frame.codes.size());
        std::printf("frame %" PRIu64 " %016" PRIx64 "\n", t, d.value());
    });
    Digest audio;
    std::uint64_t audioFrames = 0;
    session.board().codec().addOutputListener([&](const std::int16_t* samples, std::size_t count, double) {
        audio.add(samples, 2 * count * sizeof(std::int16_t));
        audioFrames += count;
    });
    emu::ScenarioRunner runner(session, emu::loadScenario(script));
    for (;;) {
        const emu::ScenarioRunner::Status s = runner.advance(session.now() + kStep);
        session.board().codec().update();
        std::printf("time %" PRIu64 " audio %" PRIu64 " %016" PRIx64 "\n", session.now(), audioFrames, audio.value());
        if (s == emu::ScenarioRunner::Status::Failed) {
            std::fprintf(stderr, "board-trace: %s\n", runner.message().c_str());
            return 1;
        }
        if (s != emu::ScenarioRunner::Status::Running) return 0;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: board-trace FIRMWARE.elf ALBUM-DIR SCENARIO\n");
        return 2;
    }
    try {
        return trace(argv[1], argv[2], argv[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "board-trace: %s\n", e.what());
        return 1;
    }
}
