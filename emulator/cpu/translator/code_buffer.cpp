#include "code_buffer.h"

#include <algorithm>
#include <cstring>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#include <unistd.h>
#define ALBUM_HAVE_MMAP 1
#endif

namespace emu {

namespace {
constexpr std::size_t kHeadroom = 16;
}  // namespace

#ifdef ALBUM_HAVE_MMAP

CodeBuffer::CodeBuffer(std::size_t capacity) {
    void* p = mmap(nullptr, capacity, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    base_ = static_cast<std::uint8_t*>(p);
    capacity_ = capacity;
}

CodeBuffer::~CodeBuffer() {
    if (base_) munmap(base_, capacity_);
}

const std::uint8_t* CodeBuffer::giveUp() {
    munmap(base_, capacity_);
    base_ = nullptr;
    return nullptr;
}

// The host pages that hold [start, start + size).
bool CodeBuffer::protect(std::size_t start, std::size_t size, bool writable) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t first = start & ~(page - 1), end = (start + size + page - 1) & ~(page - 1);
    return mprotect(base_ + first, end - first, writable ? PROT_READ | PROT_WRITE : PROT_READ | PROT_EXEC) == 0;
}

#else

CodeBuffer::CodeBuffer(std::size_t) {}
CodeBuffer::~CodeBuffer() = default;
bool CodeBuffer::protect(std::size_t, std::size_t, bool) { return false; }
const std::uint8_t* CodeBuffer::giveUp() { return nullptr; }

#endif

const std::uint8_t* CodeBuffer::append(const std::vector<std::uint8_t>& code) {
    // Each piece starts on a 16-byte line, as branch targets run best, and
    // none at the mapping's first byte: a checking build may read a few
    // bytes before a function it calls.
    const std::size_t start = (std::max(used_, kHeadroom) + 15) & ~std::size_t{15};
    if (!base_ || start + code.size() > capacity_) return nullptr;
    // A host that refuses to switch the protection (a policy against
    // executable memory) will not later allow it: the buffer is given up.
    if (!protect(start, code.size(), true)) return giveUp();
    std::memcpy(base_ + start, code.data(), code.size());
    if (!protect(start, code.size(), false)) return giveUp();
    used_ = start + code.size();
    return base_ + start;
}

}  // namespace emu
