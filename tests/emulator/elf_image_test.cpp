// The ELF reader and the loader on hostile files: each malformed header is
// refused with a reason, never read or written past a buffer; and symbol
// names are demangled only when they are C++ names.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "board/elf_image.h"
#include "board/s3cev40.h"

namespace emu {
namespace {

// A small valid ELF: one loadable segment of 16 bytes (8 from the file) at
// `address`, a .bss section of 8 bytes after it, and the symbols "f" (a C
// name) and "_Z3fooi" (C++ for foo(int)).
//
//   0    header                    84   segment bytes (8)
//   52   program header (1)        92   .strtab, .shstrtab, .symtab
//                                  ...  section headers (6)
struct TinyElf {
    // The layout is a chain in which each part begins where the one before ends, so the ELF header
    // size (52) plus one program header (32) puts the segment bytes at 84.
    static constexpr std::uint32_t kPhoff = sizeof(Elf32_Ehdr);
    static constexpr std::uint32_t kSegmentOffset = kPhoff + sizeof(Elf32_Phdr);
    // Symbol names are byte offsets into this table: "f" is at 1 and "_Z3fooi" at 3. The leading
    // NUL makes offset 0 the empty name, and sizeof counts the closing NUL too, 11 bytes in all.
    static constexpr char kStrtab[] = "\0f\0_Z3fooi";
    // The sh_name values in the section headers below (1, 7, 12, 20, 28) are offsets into this
    // string, so changing a name here shifts those after it.
    static constexpr char kShstrtab[] = "\0.text\0.bss\0.symtab\0.strtab\0.shstrtab";
    // The values are section header indices and must keep the order of the sections array in the
    // constructor. The expected messages that say "section 1", "section 2" or "section 3" depend
    // on them as well.
    enum Section { Null, Text, Bss, Symtab, Strtab, Shstrtab, Count };

    explicit TinyElf(std::uint32_t address = 0x0c100000) {
        const std::uint32_t strtab = kSegmentOffset + 8;
        const std::uint32_t shstrtab = strtab + sizeof kStrtab;
        // Rounded up to 4 bytes for the symbol entries: 92 + 11 + 38 = 141 becomes 144, and the
        // three entries then put the section headers at 192.
        const std::uint32_t symtab = (shstrtab + sizeof kShstrtab + 3) & ~3u;
        shoff = symtab + 3 * sizeof(Elf32_Sym);
        // The size is final here, 192 + 6 * 40 = 432 bytes, because put() never grows the vector.
        // The zero fill also supplies symbol 0, the null entry that ELF reserves.
        bytes.assign(shoff + Count * sizeof(Elf32_Shdr), 0);

        Elf32_Ehdr eh{};
        std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
        eh.e_ident[EI_CLASS] = ELFCLASS32;
        eh.e_ident[EI_DATA] = ELFDATA2LSB;
        eh.e_ident[EI_VERSION] = EV_CURRENT;
        eh.e_type = ET_EXEC;
        eh.e_machine = EM_ARM;
        eh.e_entry = address;
        eh.e_phoff = kPhoff;
        eh.e_shoff = shoff;
        eh.e_ehsize = sizeof(Elf32_Ehdr);
        eh.e_phentsize = sizeof(Elf32_Phdr);
        eh.e_phnum = 1;
        eh.e_shentsize = sizeof(Elf32_Shdr);
        eh.e_shnum = Count;
        eh.e_shstrndx = Shstrtab;
        put(0, eh);
        // Eight bytes come from the file but 16 are occupied in memory, so the last eight have to
        // be zeroed by whoever loads the segment.
        put(kPhoff, Elf32_Phdr{PT_LOAD, kSegmentOffset, address, address, 8, 16, PF_R | PF_X, 4});
        // Distinct values from 0xa0 to 0xa7 let the loader test check both the place and the byte
        // order of what it reads back.
        for (std::uint32_t i = 0; i < 8; ++i) bytes[kSegmentOffset + i] = static_cast<std::uint8_t>(0xa0 + i);
        std::memcpy(&bytes[strtab], kStrtab, sizeof kStrtab);
        std::memcpy(&bytes[shstrtab], kShstrtab, sizeof kShstrtab);
        put(symtab + 1 * sizeof(Elf32_Sym), Elf32_Sym{1, address, 4, ELF32_ST_INFO(STB_GLOBAL, STT_FUNC), 0, Text});
        put(symtab + 2 * sizeof(Elf32_Sym), Elf32_Sym{3, address + 4, 4, ELF32_ST_INFO(STB_GLOBAL, STT_FUNC), 0, Text});
        // The .bss section starts at address + 16, just past the segment's memory, so no program
        // header covers it and its range has to be checked separately. The symbol table names its
        // string table through sh_link.
        const Elf32_Shdr sections[Count] = {
            {},
            {1, SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, address, kSegmentOffset, 8, 0, 0, 4, 0},
            {7, SHT_NOBITS, SHF_ALLOC | SHF_WRITE, address + 16, kSegmentOffset + 8, 8, 0, 0, 4, 0},
            {12, SHT_SYMTAB, 0, 0, symtab, 3 * sizeof(Elf32_Sym), Strtab, 1, 4, sizeof(Elf32_Sym)},
            {20, SHT_STRTAB, 0, 0, strtab, sizeof kStrtab, 0, 0, 1, 0},
            {28, SHT_STRTAB, 0, 0, shstrtab, sizeof kShstrtab, 0, 0, 1, 0},
        };
        for (int i = 0; i < Count; ++i) put(section(i), sections[i]);
    }

    std::uint32_t section(int i) const { return shoff + i * sizeof(Elf32_Shdr); }
    // The offset comes from the symbol table's own section header, so ask for it before an edit
    // changes that header's sh_offset.
    std::uint32_t symbol(int i) const { return get<Elf32_Shdr>(section(Symtab)).sh_offset + i * sizeof(Elf32_Sym); }

    // Copying with memcpy works at any alignment. The whole T must lie inside bytes, as neither
    // this nor put() checks the offset.
    template <typename T>
    T get(std::uint32_t offset) const {
        T v;
        std::memcpy(&v, &bytes[offset], sizeof v);
        return v;
    }
    template <typename T>
    void put(std::uint32_t offset, const T& v) {
        std::memcpy(&bytes[offset], &v, sizeof v);
    }
    // Changes the structure of type T at `offset` in place.
    template <typename T>
    void edit(std::uint32_t offset, const std::function<void(T&)>& change) {
        T v = get<T>(offset);
        change(v);
        put(offset, v);
    }

    std::uint32_t shoff = 0;
    std::vector<std::uint8_t> bytes;
};

// The image has six section headers and three symbol entries, but two of each are expected: the
// sections with SHF_ALLOC, and the symbols without the null entry.
TEST(ElfImage, ReadsSegmentsSectionsAndSymbolsDemanglingOnlyCppNames) {
    const ElfImage image = ElfImage::parse(TinyElf().bytes, "tiny.elf");
    ASSERT_EQ(image.segments().size(), 1u);
    EXPECT_EQ(image.segments()[0].memorySize, 16u);
    EXPECT_EQ(image.segments()[0].bytes.size(), 8u);
    ASSERT_EQ(image.sections().size(), 2u);
    EXPECT_EQ(image.sections()[1].name, ".bss");
    EXPECT_TRUE(image.sections()[1].noBits);
    ASSERT_EQ(image.symbols().size(), 2u);
    // A lone "f" is the C++ ABI's code for the type float, so a demangler given every name would
    // turn this C function into a type.
    EXPECT_EQ(image.symbols()[0].name, "f");  // not "float"
    EXPECT_EQ(image.symbols()[0].fullName, "f");
    EXPECT_EQ(image.symbols()[1].name, "foo");
    EXPECT_EQ(image.symbols()[1].fullName, "foo(int)");
}

TEST(ElfImage, RefusesMalformedHeadersWithTheirReason) {
    using Ehdr = std::function<void(Elf32_Ehdr&)>;
    using Phdr = std::function<void(Elf32_Phdr&)>;
    using Shdr = std::function<void(Elf32_Shdr&)>;
    struct Case {
        const char* what;
        std::function<void(TinyElf&)> change;
        const char* reason;
    };
    // Each case spoils one property of an otherwise valid image. The numbers are chosen to pass a
    // careless 32-bit check: .bss at 0x0c100010 with size 0xf4000000 ends at 0x100100010, which
    // wraps to 0x00100010.
    const Case cases[] = {
        {"truncated header", [](TinyElf& e) { e.bytes.resize(40); }, "truncated ELF file"},
        {"not ELF", [](TinyElf& e) { e.bytes[1] = 'X'; }, "not an ELF file"},
        {"64-bit", [](TinyElf& e) { e.bytes[EI_CLASS] = ELFCLASS64; }, "not a 32-bit little-endian ARM"},
        {"file bytes beyond memory size",
         [](TinyElf& e) { e.edit<Elf32_Phdr>(TinyElf::kPhoff, Phdr([](auto& p) { p.p_filesz = 32; })); },
         "segment 0 has more file bytes (32) than memory (16)"},
        {"segment offset + size wrapping 32 bits",
         [](TinyElf& e) {
             e.edit<Elf32_Phdr>(TinyElf::kPhoff, Phdr([](auto& p) {
                                    // 0xfffffff8 + 0x10 wraps to 8, an end that would seem to lie
                                    // inside the 432-byte file.
                                    p.p_offset = 0xfffffff8;
                                    p.p_filesz = 0x10;
                                    // Kept equal to the file size, so that the complaint about
                                    // more file bytes than memory does not apply.
                                    p.p_memsz = 0x10;
                                }));
         },
         "segment 0 lies outside the file"},
        {"segment past the address space",
         [](TinyElf& e) { e.edit<Elf32_Phdr>(TinyElf::kPhoff, Phdr([](auto& p) { p.p_paddr = 0xfffffff8; })); },
         "segment 0 runs past address 0xffffffff"},
        {"program headers wrapping 32 bits",
         [](TinyElf& e) { e.edit<Elf32_Ehdr>(0, Ehdr([](auto& h) { h.e_phoff = 0xffffffe0; })); },
         "the program header table lies outside the file"},
        {"program header entries too short",
         [](TinyElf& e) { e.edit<Elf32_Ehdr>(0, Ehdr([](auto& h) { h.e_phentsize = 4; })); },
         "the program header table has entries of 4 bytes"},
        {"section headers past the end",
         [](TinyElf& e) { e.edit<Elf32_Ehdr>(0, Ehdr([](auto& h) { h.e_shnum = 200; })); },
         "the section header table lies outside the file"},
        {"symbol table offset + size wrapping 32 bits",
         [](TinyElf& e) {
             e.edit<Elf32_Shdr>(e.section(TinyElf::Symtab), Shdr([](auto& s) {
                                    // Here the sum 0xfffffff0 + 0x20 wraps to 0x10.
                                    s.sh_offset = 0xfffffff0;
                                    s.sh_size = 0x20;
                                }));
         },
         "section 3 lies outside the file"},
        {"allocated section past the address space",
         [](TinyElf& e) { e.edit<Elf32_Shdr>(e.section(TinyElf::Bss), Shdr([](auto& s) { s.sh_size = 0xf4000000; })); },
         "section 2 runs past address 0xffffffff"},
        {"symbol name outside its string table",
         [](TinyElf& e) { e.edit<Elf32_Sym>(e.symbol(1), [](Elf32_Sym& s) { s.st_name = 0x7ffffff0; }); },
         "string offset 2147483632 outside its table"},
        {"symbol strings in a section that is not a string table",
         [](TinyElf& e) {
             // The .text section is in range but has type SHT_PROGBITS, so only a check of the
             // linked section's type can refuse it.
             e.edit<Elf32_Shdr>(e.section(TinyElf::Symtab), Shdr([](auto& s) { s.sh_link = TinyElf::Text; }));
         },
         "section 1 is not a string table"},
        {"section names outside the section table",
         [](TinyElf& e) { e.edit<Elf32_Shdr>(e.section(TinyElf::Text), Shdr([](auto& s) { s.sh_name = 1000; })); },
         "string offset 1000 outside its table"},
    };
    for (const Case& c : cases) {
        // A fresh image for each case keeps one change from hiding the next.
        TinyElf elf;
        c.change(elf);
        try {
            ElfImage::parse(elf.bytes, "bad.elf");
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const std::runtime_error& e) {
            // Position 0 means the message must begin with the file name and the reason; more text
            // may follow.
            EXPECT_EQ(std::string(e.what()).find(std::string("bad.elf: ") + c.reason), 0u)
                << c.what << ": " << e.what();
        }
    }
}

// The loader places an image only where every byte it writes or zeroes is RAM.
TEST(ElfImage, LoaderRefusesSegmentsAndSectionsThatLeaveTheRam) {
    S3cev40 board;
    board.log().setSink(nullptr);
    struct Case {
        std::uint32_t address;  // of the segment; .bss follows at +16
        std::uint32_t bssSize;
        const char* refusal;  // nullptr: loaded
    };
    // RAM ends at 0x0c800000. In the first case the 16-byte segment and 8 bytes of .bss end
    // exactly there, while the last case's .bss runs 8 bytes over. In the second case the file
    // bytes alone would fit and only the zeroed tail leaves RAM. A .bss size of 0 leaves the
    // segment as the only thing to refuse.
    const Case cases[] = {
        {board::kRamEnd - 24, 8, nullptr},
        {board::kRamEnd - 8, 0, "segment at 0x0c7ffff8 lies outside RAM"},
        {board::kRamBase - 8, 0, "segment at 0x0bfffff8 lies outside RAM"},
        {board::kRamEnd - 24, 16, "section .bss at 0x0c7ffff8 runs past the RAM"},
    };
    for (const Case& c : cases) {
        TinyElf elf(c.address);
        elf.edit<Elf32_Shdr>(elf.section(TinyElf::Bss), [&](Elf32_Shdr& s) { s.sh_size = c.bssSize; });
        if (!c.refusal) {
            // Offset 12 is in the tail without file bytes. Dirtying it first means the zero read
            // below can only come from the loader's clearing.
            board.ram(c.address, 24)[12] = 0x55;
            board.loadProgram(ElfImage::parse(elf.bytes, "tiny.elf"), "tiny.elf");
            EXPECT_EQ(board.read32(c.address), 0xa3a2a1a0u);
            EXPECT_EQ(board.read32(c.address + 12), 0u);  // the rest of the segment zeroed
            continue;
        }
        try {
            board.loadProgram(ElfImage::parse(elf.bytes, "tiny.elf"), "tiny.elf");
            ADD_FAILURE() << "loaded at " << hex32(c.address);
        } catch (const LoadError& e) {
            // Unlike the reader's test, this compares the whole message, including the address
            // printed in it.
            EXPECT_EQ(std::string(e.what()), std::string("tiny.elf: ") + c.refusal);
        }
    }
}

}  // namespace
}  // namespace emu
