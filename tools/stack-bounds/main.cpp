// stack-bounds: the deepest stack of the firmware's main thread and of each
// of its interrupt handlers, from the compiler's frame sizes and the static
// call graph (call_graph.h), checked against the board's stacks.
//
// usage: stack-bounds ELF FOLDER
//   ELF     the firmware (build/firmware/album.elf)
//   FOLDER  where its compilation left the .ci files (-fcallgraph-info=su)
//
// main runs on the SVC stack, which may grow from its top down to the floor
// of the stacks area (through the user-mode stack, which nothing uses).  A
// handler is a function named isr_... taking no arguments; each exception
// mode's stack is the 256 bytes below its top (IRQ handlers and the dummy
// handlers of the other modes alike).  Prints one line per root with its
// bytes, its limit and its deepest chain; exits 1 when one exceeds its
// limit or has no static bound.
#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "album_map.h"
#include "call_graph.h"

namespace {

constexpr std::uint32_t kMainLimit = MAP_SVC_STACK - MAP_STACKS_FLOOR;  // bytes
constexpr std::uint32_t kHandlerLimit = MAP_IRQ_STACK - MAP_ABT_STACK;  // bytes, one mode's stack

std::string chainText(const stack_bounds::Bound& b) {
    std::string text;
    for (const auto& name : b.chain) text += (text.empty() ? "" : " > ") + name;
    return text;
}

// Prints the root's line; false when it does not fit.
bool check(stack_bounds::CallGraph& graph, const std::string& key, const std::string& name, std::uint32_t limit) {
    try {
        const stack_bounds::Bound b = graph.deepest(key);
        std::printf("  %-40s %5u of %5u bytes  %s\n", name.c_str(), b.bytes, limit, chainText(b).c_str());
        if (b.bytes <= limit) return true;
        std::fprintf(stderr, "stack-bounds: %s needs %u bytes of stack, more than the %u it has\n", name.c_str(),
                     b.bytes, limit);
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "stack-bounds: %s: %s\n", name.c_str(), e.what());
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: stack-bounds ELF FOLDER\n"
                     "example: stack-bounds build/firmware/album.elf build/firmware/CMakeFiles/album.dir\n");
        return 2;
    }
    try {
        const emu::ElfImage elf = emu::ElfImage::load(argv[1]);
        stack_bounds::CallGraph graph(argv[2], elf);
        const auto main = graph.find("main");
        if (!main) throw std::runtime_error("no main in the call graph");
        std::printf("stack-bounds: deepest static stacks of %s\n", argv[1]);
        bool ok = check(graph, *main, "main (SVC)", kMainLimit);
        // The application's handlers one by one; of the dummy handlers,
        // which all report and stop alike, the deepest.
        std::map<std::string, std::string> handlers;  // by name
        std::optional<std::pair<std::uint32_t, std::string>> deepestDummy;
        int dummies = 0;
        for (const auto& key : graph.handlers("isr_")) {
            const std::string name = graph.name(key);
            if (!name.ends_with("_dummy")) {
                handlers[name] = key;
                continue;
            }
            ++dummies;
            std::uint32_t bytes = 0;
            try {
                bytes = graph.deepest(key).bytes;
            } catch (const std::runtime_error&) {
                bytes = UINT32_MAX;  // reported by check()
            }
            if (!deepestDummy || bytes > deepestDummy->first) deepestDummy = {bytes, key};
        }
        for (const auto& [name, key] : handlers) ok = check(graph, key, name, kHandlerLimit) && ok;
        if (deepestDummy)
            ok = check(graph, deepestDummy->second,
                       graph.name(deepestDummy->second) + " (deepest of " + std::to_string(dummies) + " dummies)",
                       kHandlerLimit) &&
                 ok;
        return ok ? 0 : 1;
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "stack-bounds: %s\n", e.what());
        return 1;
    }
}
