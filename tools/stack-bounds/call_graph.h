// The firmware's static call graph with each function's own stack use, and
// the deepest stack of a call chain from a root.
//
// Functions come from GCC's call-graph files (-fcallgraph-info=su, one .ci
// per translation unit: a node per function with its frame size, an edge
// per call).  Three things the files do not give are taken from the ELF:
//   - indirect calls (GCC's "__indirect_call"): taken to reach every
//     function whose address is stored in the program's data (.data,
//     .rodata), as the effects table holds them, except the caller itself
//     (the random effect, in that table, draws again rather than call
//     itself);
//   - functions with no frame size (libgcc's helpers, assembly): bounded
//     from their machine code, the sum of every push and stack-pointer
//     decrement in the body plus the deepest function it branches to;
//   - nothing else: a recursive chain, a dynamically sized frame or a
//     function found nowhere make the bound unknown, which is an error.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "board/elf_image.h"

namespace stack_bounds {

struct Function {
    std::string name;                    // demangled, as the ELF's symbols have it ("photoSlider()")
    std::string file;                    // source file of a module-private function, else empty
    std::optional<std::uint32_t> frame;  // bytes of its own frame; none when unknown
    bool dynamic = false;                // alloca or a variable-length array
    std::vector<std::string> callees;    // keys of the graph; "__indirect_call" included
};

// The deepest chain from a root: its bytes and the functions on it.
struct Bound {
    std::uint32_t bytes = 0;
    std::vector<std::string> chain;  // names, the root first
};

class CallGraph {
public:
    // Reads every .ci file under `folder` and completes the graph from `elf`.
    CallGraph(const std::string& folder, const emu::ElfImage& elf);

    // The function keys whose names start with `prefix` and take no
    // arguments ("isr_" gives the interrupt handlers).
    std::vector<std::string> handlers(const std::string& prefix) const;
    std::optional<std::string> find(const std::string& name) const;
    // The function's name without its parameters ("isr_pb").
    std::string name(const std::string& key) const;
    // Throws std::runtime_error when the bound is unknown, with the reason.
    Bound deepest(const std::string& root);

private:
    void readCallGraphFile(const std::string& path);
    void addFromMachineCode(const std::string& key);
    const emu::ElfSymbol* symbolOf(const std::string& key) const;
    std::string keyOf(const emu::ElfSymbol& symbol) const;
    Bound walk(const std::string& key, std::vector<std::string>& stack);

    const emu::ElfImage& elf_;
    std::map<std::string, Function> functions_;
    std::vector<std::string> addressTaken_;
    std::map<std::string, Bound> done_;
};

}  // namespace stack_bounds
