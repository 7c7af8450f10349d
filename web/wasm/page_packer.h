// A person's photos and music made into an album folder in the page, by
// album-pack's own conversion: the browser decodes a photo to RGBA; here
// its file is checked whole and its EXIF orientation read
// (photo_container.h, exif_orientation.h), and the picture turned upright,
// framed (fit or fill) in linear light and dithered to the panel's grays,
// as album-pack does.  The browser decodes and resamples the music to the
// board's 31250 Hz (decodeAudioData); here it is fitted to the board's
// window with album-pack's fades and loop crossfade and rounded to 16 bits.
//
// The folder starts as a copy of another album (the one running), so that
// photos alone keep its music and music alone keeps its photos.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace web {

class PagePacker {
public:
    // `framing` 0 fit, 1 fill; `dither` 0 Floyd-Steinberg, 1 Atkinson,
    // 2 ordered, 3 none (album-pack's --fit/--fill and --dither).
    PagePacker(const std::string& from, const std::string& folder, int framing, int dither);

    // Photo `index` (0 to 13) from the `size` bytes of its file at `file`
    // and the browser's decoding of it, `width` × `height` RGBA pixels at
    // `rgba` (both in the module's memory); an empty message when it was
    // written, else why not ("cut short: ...").
    std::string photo(int index, std::uintptr_t file, int size, std::uintptr_t rgba, int width, int height);
    // The music from `frames` interleaved stereo float frames at 31250 Hz;
    // an empty message when it was written, note() then saying what was
    // kept ("kept whole, 5 ms fades at the ends").
    std::string music(std::uintptr_t stereo, int frames);
    const std::string& note() const { return note_; }

    // Why the copy of the album it starts from failed; empty when it did not.
    const std::string& error() const { return error_; }

private:
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes);

    std::string folder_;
    int framing_;
    int dither_;
    std::string error_;
    std::string note_;
};

}  // namespace web
