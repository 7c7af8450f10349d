// A 32-bit little-endian ARM ELF executable as the loader and the harness
// need it: loadable segments, allocated sections and the symbol table with
// C++ names demangled.
//
// The file is outside input: every table, segment, section and string it
// names must lie inside it, every segment and section inside the 32-bit
// address space, and a segment's file bytes within its memory size.  The
// checks add offsets and sizes in 64 bits, so that no sum can wrap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace emu {

struct ElfSegment {
    std::uint32_t address;
    std::uint32_t memorySize;
    std::vector<std::uint8_t> bytes;  // the file part, never longer than memorySize; the rest is zero
};

struct ElfSection {
    std::string name;
    std::uint32_t address;
    std::uint32_t size;
    bool noBits;  // .bss-like: occupies memory, not the file
    bool code;    // holds instructions (SHF_EXECINSTR)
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
    // No firmware file is near this size; a larger one is refused unread.
    static constexpr std::size_t kMaxFileSize = 64 * 1024 * 1024;

    // Throws std::runtime_error with the file name and the reason.
    static ElfImage load(const std::string& path);
    // The same from the file's bytes; `name` heads the error messages.
    static ElfImage parse(std::span<const std::uint8_t> file, const std::string& name);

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
    // Whether a section of instructions holds the address: code of the
    // program's own, whether or not a symbol with a size covers it (an
    // assembly label has none).
    bool inCode(std::uint32_t address) const;

private:
    ElfImage() = default;

    std::uint32_t entry_ = 0;
    std::vector<ElfSegment> segments_;
    std::vector<ElfSection> sections_;
    std::vector<ElfSymbol> symbols_;
    std::vector<const ElfSymbol*> byAddress_;
};

}  // namespace emu
