// A 32-bit little-endian ARM ELF executable as the loader and the harness
// need it: loadable segments, allocated sections and the symbol table with
// C++ names demangled.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace emu {

struct ElfSegment {
    std::uint32_t address;
    std::uint32_t memorySize;
    std::vector<std::uint8_t> bytes;  // the file part; the rest is zero
};

struct ElfSection {
    std::string name;
    std::uint32_t address;
    std::uint32_t size;
    bool noBits;  // .bss-like: occupies memory, not the file
};

struct ElfSymbol {
    std::string name;      // demangled, without the parameter list
    std::string fullName;  // demangled with parameters
    std::uint32_t address;
    std::uint32_t size;
    bool function;
    std::string file;  // source file of a local (module-private) symbol
};

class ElfImage {
public:
    // Throws std::runtime_error with the file name and the reason.
    static ElfImage load(const std::string& path);

    // Movable, not copyable: the address index points into the symbols.
    ElfImage(ElfImage&&) = default;
    ElfImage& operator=(ElfImage&&) = default;
    ElfImage(const ElfImage&) = delete;
    ElfImage& operator=(const ElfImage&) = delete;

    std::uint32_t entry() const { return entry_; }
    const std::vector<ElfSegment>& segments() const { return segments_; }
    const std::vector<ElfSection>& sections() const { return sections_; }
    const std::vector<ElfSymbol>& symbols() const { return symbols_; }

    // The one symbol called `name` (throws when missing or ambiguous).  A
    // module-private symbol can be named with its file: "segs.cpp:state".
    const ElfSymbol& symbol(const std::string& name) const;
    const ElfSymbol* findSymbol(const std::string& name) const;
    // "name+0x1c" for an address inside a symbol, or the bare address.
    std::string describe(std::uint32_t address) const;

private:
    ElfImage() = default;

    std::uint32_t entry_ = 0;
    std::vector<ElfSegment> segments_;
    std::vector<ElfSection> sections_;
    std::vector<ElfSymbol> symbols_;
    std::vector<const ElfSymbol*> byAddress_;
};

}  // namespace emu
