/*
 * Computes how many bytes of stack a function can need, with the chain of calls that needs them.
 * The constructor loads calls and frame sizes from the .ci files into functions_, and gathers from
 * the ELF's data the functions an indirect call may reach. deepest() then walks the graph depth
 * first, taking from the ARM machine code what the .ci files do not size, and keeps finished
 * results in done_ for later roots. Recursion, a frame of dynamic size or an unknown size throws,
 * since no bound can be given.
 */
#include "call_graph.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <stdexcept>

namespace stack_bounds {

namespace {

constexpr const char* kIndirect = "__indirect_call";

std::string demangle(const std::string& name) {
    // Plain C names must not reach the demangler, which also reads type codes: a function called
    // "f" would come back as "float".
    if (name.rfind("_Z", 0) != 0) return name;
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && text ? std::string(text.get()) : name;
}

// A call-graph title: "_Z6isr_pbv" for a global, "/path/file.cpp:_ZL5localv"
// for a module-private function.
void splitTitle(const std::string& title, std::string& name, std::string& file) {
    // The part before the last colon is cut to its file name: "/path/file.cpp:_ZL5localv" gives
    // "local()" and "file.cpp".
    auto colon = title.rfind(':');
    name = demangle(colon == std::string::npos ? title : title.substr(colon + 1));
    file = colon == std::string::npos ? "" : std::filesystem::path(title.substr(0, colon)).filename().string();
}

std::string bareName(const std::string& fullName) { return fullName.substr(0, fullName.find('(')); }

// ARM instructions that move the stack pointer down or branch elsewhere.
std::uint32_t rotatedImmediate(std::uint32_t insn) {
    // An ARM immediate is 8 bits rotated right by twice a 4-bit field: 0xb01 is 1 rotated by 22,
    // which is 1024. Rotation 0 is kept apart because a shift by 32 is undefined.
    std::uint32_t value = insn & 0xff, rotate = (insn >> 8 & 0xf) * 2;
    return rotate ? (value >> rotate | value << (32 - rotate)) : value;
}
std::uint32_t stackDecrement(std::uint32_t insn) {
    // A push of several registers, four bytes for each bit set in the list: 0xe92d4010 pushes r4
    // and lr, 8 bytes. The masks here ignore the condition field, so conditional instructions
    // count too.
    if ((insn & 0x0fff0000) == 0x092d0000) return 4 * static_cast<std::uint32_t>(__builtin_popcount(insn & 0xffff));
    if ((insn & 0x0fff0fff) == 0x052d0004) return 4;                       // str rX, [sp, #-4]!
    if ((insn & 0x0ffff000) == 0x024dd000) return rotatedImmediate(insn);  // sub sp, sp, #imm
    return 0;
}
std::optional<std::uint32_t> branchTarget(std::uint32_t insn, std::uint32_t at) {
    if ((insn & 0x0e000000) != 0x0a000000 || (insn >> 28) == 0xf) return std::nullopt;  // b, bl
    // The shifts sign-extend the 24-bit word offset and multiply it by four; the 8 is there
    // because ARM's pc reads two instructions ahead. 0xeafffffe gives -8, a branch to itself.
    std::int32_t offset = static_cast<std::int32_t>(insn << 8) >> 6;
    return at + 8 + static_cast<std::uint32_t>(offset);
}

}  // namespace

CallGraph::CallGraph(const std::string& folder, const emu::ElfImage& elf) : elf_(elf) {
    std::vector<std::string> files;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == ".ci") files.push_back(it->path().string());
    if (error) throw std::runtime_error(folder + ": cannot list the folder: " + error.message());
    if (files.empty()) throw std::runtime_error("no call-graph files (.ci) under " + folder);
    // Directory order is not fixed; sorting keeps the order of callees, and so the choice between
    // equally deep chains, the same from run to run.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) readCallGraphFile(f);

    // Functions whose address the program's data holds: the targets of
    // indirect calls.
    for (const auto& section : elf_.sections()) {
        if (section.noBits || (section.name.rfind(".data", 0) != 0 && section.name.rfind(".rodata", 0) != 0)) continue;
        for (const auto& segment : elf_.segments()) {
            if (section.address < segment.address || section.address - segment.address >= segment.bytes.size())
                continue;
            std::uint32_t start = section.address - segment.address;
            std::uint32_t end = std::min<std::uint32_t>(start + section.size, segment.bytes.size());
            // Any aligned word equal to a function's address counts as a pointer to it. A number
            // that matches by chance only adds a candidate.
            for (std::uint32_t at = (start + 3) & ~3u; at + 4 <= end; at += 4) {
                std::uint32_t word;
                std::memcpy(&word, &segment.bytes[at], 4);
                for (const auto& s : elf_.symbols())
                    if (s.function && s.address == word) addressTaken_.push_back(keyOf(s));
            }
        }
    }
    // One function may stand in several tables, and unique drops only neighbouring duplicates.
    std::sort(addressTaken_.begin(), addressTaken_.end());
    addressTaken_.erase(std::unique(addressTaken_.begin(), addressTaken_.end()), addressTaken_.end());
}

void CallGraph::readCallGraphFile(const std::string& path) {
    static const std::regex node(R"re(^node: \{ title: "([^"]+)" label: "([^"]*)")re");
    static const std::regex edge(R"re(^edge: \{ sourcename: "([^"]+)" targetname: "([^"]+)")re");
    // The label holds a backslash and an n, not a line break: "\n24 bytes (static)" gives 24 and
    // "static".
    static const std::regex frame(R"re(\\n(\d+) bytes \(([a-z,]+)\))re");
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, node)) {
            const std::string key = m[1];
            // The placeholder gets no entry of its own; walk() replaces edges to it with the
            // functions in addressTaken_.
            if (key == kIndirect) continue;
            Function& f = functions_[key];
            splitTitle(key, f.name, f.file);
            const std::string label = m[2];
            std::smatch size;
            // A node without a size leaves the frame unset, for another file's node or
            // addFromMachineCode to fill.
            if (std::regex_search(label, size, frame)) {
                f.frame = static_cast<std::uint32_t>(std::stoul(size[1]));
                // "dynamic,bounded" frames have a known maximum; "dynamic" ones do not.
                f.dynamic = size[2] == "dynamic";
            }
        } else if (std::regex_search(line, m, edge)) {
            functions_[m[1]].callees.push_back(m[2]);
        }
    }
}

std::string CallGraph::keyOf(const emu::ElfSymbol& symbol) const {
    // The file must match too, as several modules may have private functions of the same name.
    for (const auto& [key, f] : functions_)
        if (f.name == symbol.fullName && f.file == symbol.file) return key;
    return symbol.fullName;  // a function of no call-graph file
}

const emu::ElfSymbol* CallGraph::symbolOf(const std::string& key) const {
    std::string name, file;
    splitTitle(key, name, file);
    for (const auto& s : elf_.symbols())
        if (s.function && s.fullName == name && s.file == file) return &s;
    if (file.empty())  // a C name may be local to an assembly file
        for (const auto& s : elf_.symbols())
            if (s.function && s.fullName == name) return &s;
    return nullptr;
}

void CallGraph::addFromMachineCode(const std::string& key) {
    Function& f = functions_[key];
    splitTitle(key, f.name, f.file);
    const emu::ElfSymbol* symbol = symbolOf(key);
    if (!symbol) return;  // unknown: reported by walk()
    std::uint32_t end = symbol->address + symbol->size;
    if (symbol->size == 0) {  // assembly without .size: up to the next function
        end = UINT32_MAX;
        for (const auto& s : elf_.symbols())
            if (s.function && s.address > symbol->address) end = std::min(end, s.address);
    }
    std::uint32_t frame = 0;
    for (const auto& segment : elf_.segments()) {
        for (std::uint32_t at = symbol->address; at + 4 <= end; at += 4) {
            // A segment that does not hold the function is left at its first word; in the one that
            // does, this also ends the scan at the last byte.
            if (at < segment.address || at - segment.address + 4 > segment.bytes.size()) break;
            std::uint32_t insn;
            std::memcpy(&insn, &segment.bytes[at - segment.address], 4);
            // Decrements add up over the whole body, including those on alternative paths, and
            // pops are not subtracted.
            frame += stackDecrement(insn);
            auto target = branchTarget(insn, at);
            // A branch within the function is no call. One that leaves it counts whether b or bl,
            // so tail calls are followed as well.
            if (!target || (*target >= symbol->address && *target < end)) continue;
            for (const auto& s : elf_.symbols())
                if (s.function && s.address == *target) {
                    f.callees.push_back(keyOf(s));
                    break;
                }
        }
    }
    f.frame = frame;
}

std::vector<std::string> CallGraph::handlers(const std::string& prefix) const {
    std::vector<std::string> out;
    // The name must end in "()", so only functions without parameters qualify: with prefix "isr_",
    // "isr_pb()" does and "isr_pb(int)" does not.
    for (const auto& [key, f] : functions_)
        if (f.frame && f.name.rfind(prefix, 0) == 0 && f.name.size() > 2 &&
            f.name.compare(f.name.size() - 2, 2, "()") == 0)
            out.push_back(key);
    return out;
}

std::optional<std::string> CallGraph::find(const std::string& name) const {
    // An empty file marks a global function; module-private ones are passed over.
    for (const auto& [key, f] : functions_)
        if (f.frame && bareName(f.name) == name && f.file.empty()) return key;
    return std::nullopt;
}

std::string CallGraph::name(const std::string& key) const {
    auto it = functions_.find(key);
    return it == functions_.end() ? key : bareName(it->second.name);
}

Bound CallGraph::deepest(const std::string& root) {
    std::vector<std::string> stack;
    return walk(root, stack);
}

Bound CallGraph::walk(const std::string& key, std::vector<std::string>& stack) {
    if (auto it = done_.find(key); it != done_.end()) return it->second;
    // `stack` is the path from the root to here, so a key already on it closes a cycle. For a > b
    // > c > b the message names "b > c > b".
    if (std::find(stack.begin(), stack.end(), key) != stack.end()) {
        std::string cycle;
        for (auto it = std::find(stack.begin(), stack.end(), key); it != stack.end(); ++it)
            cycle += bareName(functions_[*it].name) + " > ";
        throw std::runtime_error("recursion has no static bound: " + cycle + bareName(functions_[key].name));
    }
    // Tests whether a size is known, not whether it is zero: a function with a frame of 0 bytes is
    // complete.
    if (!functions_.count(key) || !functions_[key].frame) addFromMachineCode(key);
    // A copy, because walking the callees can add entries to functions_.
    const Function f = functions_[key];
    if (!f.frame) throw std::runtime_error(f.name + ": no stack size known (not in the call graph nor the ELF)");
    if (f.dynamic) throw std::runtime_error(f.name + ": a frame of dynamic size");

    stack.push_back(key);
    Bound deepestCallee;
    auto consider = [&](const std::string& callee) {
        Bound b = walk(callee, stack);
        // The test for an empty chain lets a first callee that needs 0 bytes still appear in the
        // chain.
        if (b.bytes > deepestCallee.bytes || deepestCallee.chain.empty()) deepestCallee = b;
    };
    for (const auto& callee : f.callees) {
        if (callee != kIndirect) {
            consider(callee);
            continue;
        }
        if (addressTaken_.empty())
            throw std::runtime_error(f.name + ": an indirect call, and no function address in the data");
        // Any of these may be the one called, so the deepest counts. The caller itself is left
        // out, or it would be taken for recursion.
        for (const auto& target : addressTaken_)
            if (target != key) consider(target);
    }
    stack.pop_back();

    // Callees run one after another, so only the deepest adds to the frame: 24 bytes with callees
    // of 40 and 16 make 64.
    Bound b{*f.frame + deepestCallee.bytes, {bareName(f.name)}};
    b.chain.insert(b.chain.end(), deepestCallee.chain.begin(), deepestCallee.chain.end());
    done_[key] = b;
    return b;
}

}  // namespace stack_bounds
