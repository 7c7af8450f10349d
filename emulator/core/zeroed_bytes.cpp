/*
 * Maps, unmaps and re-zeroes one private anonymous block that lives exactly as long as its
 * ZeroedBytes object.
 */
#include "zeroed_bytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <new>

namespace emu {

ZeroedBytes::ZeroedBytes(std::size_t size) : size_(size) {
    void* bytes = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (bytes == MAP_FAILED) throw std::bad_alloc();
    bytes_ = static_cast<std::uint8_t*>(bytes);
}

ZeroedBytes::~ZeroedBytes() { munmap(bytes_, size_); }

void ZeroedBytes::clear(std::size_t offset, std::size_t length) {
    std::uint8_t* begin = bytes_ + offset;
    std::uint8_t* end = begin + length;
#ifdef __linux__
    // Linux gives a private anonymous page dropped with MADV_DONTNEED back
    // as zeros; elsewhere the bytes are written.
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Rounded inward to whole pages, so no byte outside the range is dropped. With 4096-byte
    // pages, offset 100 and length 10000 give first 4096 and last 8192; bytes 100-4095 and
    // 8192-10099 are filled by hand.
    const std::size_t first = (offset + page - 1) / page * page, last = (offset + length) / page * page;
    if (first < last && madvise(bytes_ + first, last - first, MADV_DONTNEED) == 0) {
        std::fill(begin, bytes_ + first, 0);
        std::fill(bytes_ + last, end, 0);
        return;
    }
#endif
    std::fill(begin, end, 0);
}

}  // namespace emu
