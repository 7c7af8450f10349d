#include "elf_image.h"

#include <cxxabi.h>
#include <elf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "core/bus.h"

namespace emu {

namespace {

std::string demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && text ? std::string(text.get()) : std::string(name);
}

// "f(int)::buf" -> "f::buf": parameter lists dropped at every level.
std::string withoutParameters(const std::string& name) {
    std::string out;
    int depth = 0;
    for (char c : name) {
        if (c == '(') ++depth;
        if (depth == 0) out.push_back(c);
        if (c == ')' && depth > 0) --depth;
    }
    return out;
}

template <typename T>
T at(const std::vector<char>& file, std::size_t offset, const std::string& path) {
    if (offset + sizeof(T) > file.size()) throw std::runtime_error(path + ": truncated ELF file");
    T value;
    std::memcpy(&value, file.data() + offset, sizeof(T));
    return value;
}

}  // namespace

ElfImage ElfImage::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot open");
    std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    auto header = at<Elf32_Ehdr>(file, 0, path);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) throw std::runtime_error(path + ": not an ELF file");
    if (header.e_ident[EI_CLASS] != ELFCLASS32 || header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_machine != EM_ARM)
        throw std::runtime_error(path + ": not a 32-bit little-endian ARM ELF file");

    ElfImage image;
    image.entry_ = header.e_entry;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        auto ph = at<Elf32_Phdr>(file, header.e_phoff + i * header.e_phentsize, path);
        if (ph.p_type != PT_LOAD || ph.p_memsz == 0) continue;
        if (ph.p_offset + ph.p_filesz > file.size()) throw std::runtime_error(path + ": segment outside the file");
        ElfSegment seg{ph.p_paddr, ph.p_memsz, {}};
        seg.bytes.assign(file.begin() + ph.p_offset, file.begin() + ph.p_offset + ph.p_filesz);
        image.segments_.push_back(std::move(seg));
    }

    std::vector<Elf32_Shdr> sections;
    for (unsigned i = 0; i < header.e_shnum; ++i)
        sections.push_back(at<Elf32_Shdr>(file, header.e_shoff + i * header.e_shentsize, path));
    auto stringAt = [&](const Elf32_Shdr& table, std::uint32_t offset) {
        std::size_t start = table.sh_offset + offset;
        if (start >= file.size()) throw std::runtime_error(path + ": bad string offset");
        return std::string(file.data() + start, strnlen(file.data() + start, file.size() - start));
    };
    const Elf32_Shdr* names = header.e_shstrndx < sections.size() ? &sections[header.e_shstrndx] : nullptr;
    for (const auto& sh : sections) {
        if ((sh.sh_flags & SHF_ALLOC) && sh.sh_size > 0 && names)
            image.sections_.push_back({stringAt(*names, sh.sh_name), sh.sh_addr, sh.sh_size, sh.sh_type == SHT_NOBITS});
        if (sh.sh_type != SHT_SYMTAB || sh.sh_link >= sections.size()) continue;
        const Elf32_Shdr& strings = sections[sh.sh_link];
        std::string sourceFile;  // locals follow the STT_FILE symbol of their file
        for (std::uint32_t off = 0; off + sizeof(Elf32_Sym) <= sh.sh_size; off += sizeof(Elf32_Sym)) {
            auto sym = at<Elf32_Sym>(file, sh.sh_offset + off, path);
            int type = ELF32_ST_TYPE(sym.st_info);
            if (type == STT_FILE) {
                sourceFile = sym.st_name ? stringAt(strings, sym.st_name) : "";
                auto slash = sourceFile.rfind('/');
                if (slash != std::string::npos) sourceFile = sourceFile.substr(slash + 1);
                continue;
            }
            bool local = ELF32_ST_BIND(sym.st_info) == STB_LOCAL;
            if ((type != STT_FUNC && type != STT_OBJECT && type != STT_NOTYPE) || sym.st_name == 0 ||
                sym.st_shndx == SHN_UNDEF)
                continue;
            std::string raw = stringAt(strings, sym.st_name);
            if (raw.empty() || raw[0] == '$') continue;  // ARM mapping symbols
            std::string full = demangle(raw.c_str());
            // Bit 0 of a function's value marks Thumb code; data may lie at any byte.
            std::uint32_t address = type == STT_FUNC ? sym.st_value & ~1u : sym.st_value;
            image.symbols_.push_back(
                {withoutParameters(full), full, address, sym.st_size, type == STT_FUNC, local ? sourceFile : ""});
        }
    }
    for (const auto& s : image.symbols_)
        if (s.size > 0) image.byAddress_.push_back(&s);
    std::sort(image.byAddress_.begin(), image.byAddress_.end(),
              [](const ElfSymbol* a, const ElfSymbol* b) { return a->address < b->address; });
    return image;
}

const ElfSymbol* ElfImage::findSymbol(const std::string& name) const {
    const ElfSymbol* found = nullptr;
    auto colon = name.find(':');
    bool scoped = colon != std::string::npos && name.compare(colon, 2, "::") != 0;
    std::string file = scoped ? name.substr(0, colon) : "";
    std::string bare = scoped ? name.substr(colon + 1) : name;
    for (const auto& s : symbols_) {
        if (s.name != bare && s.fullName != bare) continue;
        if (scoped && s.file != file) continue;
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

}  // namespace emu
