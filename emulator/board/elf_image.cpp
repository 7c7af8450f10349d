/*
 * Turns the bytes of an ELF file into segments, sections and symbols, then answers lookups by name
 * or address. load reads the file and hands it to parse, which checks the header and both header
 * tables before it copies segments. The section headers are gathered before any symbol table is
 * read, because a symbol table names its string table by section index. ElfFile makes the bounds
 * checks, and its failures are std::runtime_error headed by the file's name. The address index
 * comes last, once the symbol list no longer grows, and describe relies on its order.
 */
#include "elf_image.h"

#include <cxxabi.h>
#include <elf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "core/bus.h"
#include "core/file_bytes.h"

namespace emu {

namespace {

// Only C++ names (the Itanium ABI's "_Z" prefix) are demangled: a C name
// such as "f" would otherwise read as the type code for float.
std::string demangle(const char* name) {
    if (std::strncmp(name, "_Z", 2) != 0) return name;
    int status = 0;
    // The demangler returns a malloc'ed buffer, so the pointer frees it with std::free. On failure
    // the mangled name is kept.
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && text ? std::string(text.get()) : std::string(name);
}

// "f(int)::buf" -> "f::buf": parameter lists dropped at every level.
std::string withoutParameters(const std::string& name) {
    std::string out;
    // The depth rises before the test and falls after it, so both parentheses are dropped with
    // what they enclose. Every parenthesised part goes, not just parameters: "(anonymous
    // namespace)::f(int)" becomes "::f".
    int depth = 0;
    for (char c : name) {
        if (c == '(') ++depth;
        if (depth == 0) out.push_back(c);
        if (c == ')' && depth > 0) --depth;
    }
    return out;
}

constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;

// The file's bytes with bounds-checked reads; every offset and size is
// widened to 64 bits before it is added.
class ElfFile {
public:
    ElfFile(std::span<const std::uint8_t> bytes, const std::string& name) : bytes_(bytes), name_(name) {}

    [[noreturn]] void fail(const std::string& reason) const { throw std::runtime_error(name_ + ": " + reason); }

    bool holds(std::uint64_t offset, std::uint64_t size) const {
        // The size is compared with what is left after the offset, so nothing is added that could
        // wrap, and the first test keeps the subtraction from going below zero. In a file of 100
        // bytes, offset 96 holds 4 bytes but not 5.
        return offset <= bytes_.size() && size <= bytes_.size() - offset;
    }
    void require(std::uint64_t offset, std::uint64_t size, const std::string& what) const {
        if (!holds(offset, size)) fail(what + " lies outside the file");
    }

    template <typename T>
    T at(std::uint64_t offset) const {
        if (!holds(offset, sizeof(T))) fail("truncated ELF file");
        T value;
        // Copied rather than cast, since an offset taken from the file need not be aligned for T.
        std::memcpy(&value, bytes_.data() + offset, sizeof(T));
        return value;
    }

    // Entry `index` of a table of `count` entries of `entrySize` bytes.
    template <typename T>
    T entry(std::uint64_t table, std::uint64_t entrySize, unsigned index) const {
        return at<T>(table + entrySize * index);
    }
    void requireTable(std::uint64_t offset, unsigned count, std::uint64_t entrySize, std::size_t minimum,
                      const std::string& what) const {
        if (count == 0) return;
        // The stride comes from the file. A larger one than the structure is accepted, and entry()
        // steps by it; a smaller one would let the last entry read past the range checked here.
        if (entrySize < minimum) fail(what + " has entries of " + std::to_string(entrySize) + " bytes");
        require(offset, entrySize * count, what);
    }

    std::vector<std::uint8_t> slice(std::uint64_t offset, std::uint64_t size) const {
        // Makes no check of its own: the caller must have passed the same range to require().
        return {bytes_.begin() + static_cast<std::ptrdiff_t>(offset),
                bytes_.begin() + static_cast<std::ptrdiff_t>(offset + size)};
    }

    // The NUL-terminated string at `offset` of a string table, cut at the
    // table's end.
    std::string string(const Elf32_Shdr& table, std::uint32_t offset) const {
        if (offset >= table.sh_size) fail("string offset " + std::to_string(offset) + " outside its table");
        // Relies on the table's own range having been checked against the file, as parse does for
        // each section that is not SHT_NOBITS.
        const char* start = reinterpret_cast<const char*>(bytes_.data()) + table.sh_offset + offset;
        return std::string(start, strnlen(start, table.sh_size - offset));
    }

private:
    std::span<const std::uint8_t> bytes_;
    // Both members refer to the caller's data, so an ElfFile must not outlive the arguments of
    // parse.
    const std::string& name_;
};

}  // namespace

ElfImage ElfImage::load(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    try {
        bytes = readFileBytes(path, kMaxFileSize);
    } catch (const FileError& e) {
        throw std::runtime_error(e.what());
    }
    // The image holds copies of what it takes from the bytes, so this buffer may go when load
    // returns.
    return parse(bytes, path);
}

ElfImage ElfImage::parse(std::span<const std::uint8_t> bytes, const std::string& name) {
    const ElfFile file(bytes, name);
    auto header = file.at<Elf32_Ehdr>(0);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) file.fail("not an ELF file");
    if (header.e_ident[EI_CLASS] != ELFCLASS32 || header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_machine != EM_ARM)
        file.fail("not a 32-bit little-endian ARM ELF file");
    file.requireTable(header.e_phoff, header.e_phnum, header.e_phentsize, sizeof(Elf32_Phdr),
                      "the program header table");
    file.requireTable(header.e_shoff, header.e_shnum, header.e_shentsize, sizeof(Elf32_Shdr),
                      "the section header table");

    ElfImage image;
    image.entry_ = header.e_entry;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        auto ph = file.entry<Elf32_Phdr>(header.e_phoff, header.e_phentsize, i);
        // An empty segment is skipped before the checks, so its other fields cannot make the load
        // fail.
        if (ph.p_type != PT_LOAD || ph.p_memsz == 0) continue;
        const std::string what = "segment " + std::to_string(i);
        if (ph.p_filesz > ph.p_memsz)
            file.fail(what + " has more file bytes (" + std::to_string(ph.p_filesz) + ") than memory (" +
                      std::to_string(ph.p_memsz) + ")");
        file.require(ph.p_offset, ph.p_filesz, what);
        // Ending exactly at the top is allowed: 0xfffff000 plus 0x1000 bytes passes, one byte more
        // fails. The address used is the physical one, p_paddr.
        if (std::uint64_t{ph.p_paddr} + ph.p_memsz > kAddressSpace) file.fail(what + " runs past address 0xffffffff");
        image.segments_.push_back({ph.p_paddr, ph.p_memsz, file.slice(ph.p_offset, ph.p_filesz)});
    }

    std::vector<Elf32_Shdr> sections;
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        auto sh = file.entry<Elf32_Shdr>(header.e_shoff, header.e_shentsize, i);
        const std::string what = "section " + std::to_string(i);
        // A SHT_NOBITS section has no bytes in the file, so its offset means nothing and is not
        // checked.
        if (sh.sh_type != SHT_NOBITS) file.require(sh.sh_offset, sh.sh_size, what);
        if ((sh.sh_flags & SHF_ALLOC) && std::uint64_t{sh.sh_addr} + sh.sh_size > kAddressSpace)
            file.fail(what + " runs past address 0xffffffff");
        sections.push_back(sh);
    }
    auto stringTable = [&](std::uint32_t index) -> const Elf32_Shdr& {
        // The index comes from the file. Requiring SHT_STRTAB also rules out SHT_NOBITS, so the
        // table returned has had its range checked.
        if (index >= sections.size() || sections[index].sh_type != SHT_STRTAB)
            file.fail("section " + std::to_string(index) + " is not a string table");
        return sections[index];
    };
    // With an index beyond the section table no section is recorded, and inCode then answers false
    // for every address; symbols are still read.
    const Elf32_Shdr* names = header.e_shstrndx < sections.size() ? &stringTable(header.e_shstrndx) : nullptr;
    for (const auto& sh : sections) {
        if ((sh.sh_flags & SHF_ALLOC) && sh.sh_size > 0 && names)
            image.sections_.push_back({file.string(*names, sh.sh_name), sh.sh_addr, sh.sh_size,
                                       sh.sh_type == SHT_NOBITS, (sh.sh_flags & SHF_EXECINSTR) != 0});
        if (sh.sh_type != SHT_SYMTAB) continue;
        const Elf32_Shdr& strings = stringTable(sh.sh_link);
        std::string sourceFile;  // locals follow the STT_FILE symbol of their file
        // A partial entry at the end of the table is ignored.
        for (std::uint64_t off = 0; off + sizeof(Elf32_Sym) <= sh.sh_size; off += sizeof(Elf32_Sym)) {
            auto sym = file.at<Elf32_Sym>(sh.sh_offset + off);
            int type = ELF32_ST_TYPE(sym.st_info);
            if (type == STT_FILE) {
                sourceFile = sym.st_name ? file.string(strings, sym.st_name) : "";
                // Just the base name is kept, so "src/segs.cpp" is found as "segs.cpp:state".
                auto slash = sourceFile.rfind('/');
                if (slash != std::string::npos) sourceFile = sourceFile.substr(slash + 1);
                continue;
            }
            bool local = ELF32_ST_BIND(sym.st_info) == STB_LOCAL;
            // Untyped symbols are kept because assembly labels often have no type; undefined ones
            // are references without an address here.
            if ((type != STT_FUNC && type != STT_OBJECT && type != STT_NOTYPE) || sym.st_name == 0 ||
                sym.st_shndx == SHN_UNDEF)
                continue;
            std::string raw = file.string(strings, sym.st_name);
            if (raw.empty() || raw[0] == '$') continue;  // ARM mapping symbols
            std::string full = demangle(raw.c_str());
            // Bit 0 of a function's value marks Thumb code; data may lie at any byte.
            std::uint32_t address = type == STT_FUNC ? sym.st_value & ~1u : sym.st_value;
            image.symbols_.push_back(
                {withoutParameters(full), full, address, sym.st_size, type == STT_FUNC, local ? sourceFile : ""});
        }
    }
    // Pointers are taken after the last push_back, as growth would move the symbols. Moving the
    // image keeps the vector's storage, so they stay valid. A symbol of size 0 covers no address
    // and is left out.
    for (const auto& s : image.symbols_)
        if (s.size > 0) image.byAddress_.push_back(&s);
    std::sort(image.byAddress_.begin(), image.byAddress_.end(),
              [](const ElfSymbol* a, const ElfSymbol* b) { return a->address < b->address; });
    return image;
}

const ElfSymbol* ElfImage::findSymbol(const std::string& name) const {
    const ElfSymbol* found = nullptr;
    auto colon = name.find(':');
    // A single colon ends a file name, a double one belongs to the C++ name: "segs.cpp:state"
    // splits, "Foo::bar" stays whole.
    bool scoped = colon != std::string::npos && name.compare(colon, 2, "::") != 0;
    std::string file = scoped ? name.substr(0, colon) : "";
    std::string bare = scoped ? name.substr(colon + 1) : name;
    for (const auto& s : symbols_) {
        if (s.name != bare && s.fullName != bare) continue;
        if (scoped && s.file != file) continue;
        // Several matches at one address count as aliases, and the last is returned; a match at a
        // second address is an error.
        if (found && found->address != s.address) throw std::runtime_error("symbol '" + name + "' is ambiguous");
        found = &s;
    }
    return found;
}

const ElfSymbol& ElfImage::symbol(const std::string& name) const {
    if (const ElfSymbol* s = findSymbol(name)) return *s;
    throw std::runtime_error("no symbol '" + name + "' in the firmware");
}

std::string ElfImage::describe(std::uint32_t address) const {
    // Finds the first symbol that starts after the address, so the one before it is the candidate.
    // For a symbol at 0x100 of size 0x20, 0x11c gives "+0x1c", while 0x120 lies past its end and
    // gives the bare address.
    auto it = std::upper_bound(byAddress_.begin(), byAddress_.end(), address,
                               [](std::uint32_t a, const ElfSymbol* s) { return a < s->address; });
    if (it != byAddress_.begin()) {
        const ElfSymbol* s = *(it - 1);
        if (address - s->address < s->size) {
            char offset[16];
            std::snprintf(offset, sizeof offset, "+0x%x", address - s->address);
            return address == s->address ? s->name : s->name + offset;
        }
    }
    return hex32(address);
}

bool ElfImage::inCode(std::uint32_t address) const {
    // One unsigned comparison tests both ends: an address below the section wraps to a value no
    // smaller than its size, since parse lets no section run past 0xffffffff.
    return std::any_of(sections_.begin(), sections_.end(),
                       [&](const ElfSection& s) { return s.code && address - s.address < s.size; });
}

}  // namespace emu
