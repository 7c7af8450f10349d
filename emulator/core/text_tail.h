// The end of a text that grows for as long as a run lasts (a console): at
// least the last `keep` bytes, at most twice that, and the count of every
// byte ever appended, so that memory stays bounded however long a firmware
// prints.  The front is cut only when the text reaches twice `keep`, which
// keeps appends cheap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace emu {

class TextTail {
public:
    explicit TextTail(std::size_t keep) : keep_(keep) {}

    void append(std::string_view text) {
        text_ += text;
        total_ += text.size();
        if (text_.size() >= 2 * keep_) text_.erase(0, text_.size() - keep_);
    }
    void clear() {
        text_.clear();
        total_ = 0;
    }
    // The bytes kept: the last of those appended.
    const std::string& text() const { return text_; }
    // Every byte appended; text() holds the last text().size() of them.
    std::uint64_t total() const { return total_; }
    // The number (from 0, over every byte appended) of text()'s first byte.
    std::uint64_t firstKept() const { return total_ - text_.size(); }

private:
    std::size_t keep_;
    std::string text_;
    std::uint64_t total_ = 0;
};

// Where to look for `needle` in `tail` so that no byte after byte number
// `searchedTo` (over every byte appended) is missed and none before it is
// looked at again, an occurrence across that boundary included.
inline std::size_t searchFrom(const TextTail& tail, std::uint64_t searchedTo, std::size_t needle) {
    const std::uint64_t start = searchedTo >= needle ? searchedTo - needle + 1 : 0;
    return start > tail.firstKept() ? static_cast<std::size_t>(start - tail.firstKept()) : 0;
}

}  // namespace emu
