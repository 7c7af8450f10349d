// Host memory for translated code: one mapping, written while it is
// read-write and run while it is read-execute, never both at once.  Code is
// appended until the mapping is full; then everything in it is dropped at
// once (reset), and the owner forgets what it had translated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace emu {

class CodeBuffer {
public:
    explicit CodeBuffer(std::size_t capacity);
    ~CodeBuffer();
    CodeBuffer(const CodeBuffer&) = delete;
    CodeBuffer& operator=(const CodeBuffer&) = delete;

    // Whether the host gave executable memory (a host without it, or one
    // whose policy refuses it, runs the interpreter alone).
    bool usable() const { return base_ != nullptr; }
    // Copies `code` in and returns where it runs, or nullptr when it does
    // not fit in what is left (or the host refuses the protection).
    const std::uint8_t* append(const std::vector<std::uint8_t>& code);
    // Drops everything appended.
    void reset() { used_ = 0; }

private:
    bool protect(std::size_t start, std::size_t size, bool writable);
    const std::uint8_t* giveUp();  // unmaps the buffer: unusable from then on

    std::uint8_t* base_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
};

}  // namespace emu
