// Host memory that starts as zeros, for the board's RAM.
//
// The bytes come from the OS as an anonymous mapping, which is zero pages
// until written: a RAM of megabytes costs nothing until the guest (or the
// loader, or a DMA engine) touches it, page by page.  A std::vector would
// write every byte at construction, faulting in every page of memory that
// the run may never use, and a calloc of this size may come from the heap
// and be cleared by hand once earlier buffers were freed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace emu {

class ZeroedBytes {
public:
    // `size` zero bytes; throws std::bad_alloc when the OS refuses them.
    explicit ZeroedBytes(std::size_t size);
    ~ZeroedBytes();
    ZeroedBytes(const ZeroedBytes&) = delete;
    ZeroedBytes& operator=(const ZeroedBytes&) = delete;

    std::uint8_t* data() { return bytes_; }
    const std::uint8_t* data() const { return bytes_; }
    std::size_t size() const { return size_; }
    std::uint8_t* begin() { return bytes_; }
    std::uint8_t* end() { return bytes_ + size_; }
    // Zeroes `length` bytes from `offset`.  The pages wholly inside go back
    // to the OS, to be zero pages again: nothing is written, and a page
    // never touched costs nothing.
    void clear(std::size_t offset, std::size_t length);

private:
    std::uint8_t* bytes_;
    std::size_t size_;
};

}  // namespace emu
