/*
 * Writes converted photos and music over the files of a copied album folder. The constructor makes
 * the copy, and photo() and music() each replace their own files through write(), passing any
 * failure back as a message. They do not look at error_, so the caller has to check error() after
 * construction.
 */
#include "page_packer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>

#include "album_map.h"
#include "dither.h"
#include "exif_orientation.h"
#include "formats/album_files.h"
#include "formats/bmp4.h"
#include "formats/wav.h"
#include "framing.h"
#include "music.h"
#include "photo_container.h"

namespace web {

namespace {

// album-pack's --strength default: the whole error diffused.
constexpr double kStrength = 1.0;

}  // namespace

PagePacker::PagePacker(const std::string& from, const std::string& folder, int framing, int dither)
    : folder_(folder), framing_(framing), dither_(dither) {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    for (const tools::AlbumFile& f : tools::AlbumFiles::all()) {
        // Stops at the first failure, including that of create_directories, so ec still holds the
        // cause for the message below.
        if (ec) break;
        std::filesystem::copy_file(from + "/" + f.name, folder_ + "/" + f.name,
                                   std::filesystem::copy_options::overwrite_existing, ec);
    }
    if (ec) error_ = "the album could not be copied (" + ec.message() + ")";
}

std::string PagePacker::write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = folder_ + "/" + name;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    // A short write counts as a failure too; the file is closed on either return.
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return path + ": cannot be written";
    return "";
}

std::string PagePacker::photo(int index, std::uintptr_t file, int size, std::uintptr_t rgba, int width, int height) {
    if (index < 0 || index >= tools::AlbumFiles::kPhotos) return "no photo slot " + std::to_string(index);
    if (width <= 0 || height <= 0) return "a photo of no pixels";
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(file),
                                              static_cast<std::size_t>(size));
    const pack::PhotoFormat format = pack::photoFormat(bytes);
    // The file's bytes are checked here because the decoded pixels alone would not show that it
    // was cut short.
    if (std::string cut = pack::cutShort(bytes, format); !cut.empty()) return cut;
    const int orientation = pack::exifOrientation(pack::exifBlock(bytes, format));
    const auto framing = framing_ == 1 ? pack::Framing::Fill : pack::Framing::Fit;
    const auto dither = static_cast<pack::Dither>(std::clamp(dither_, 0, 3));
    // Turning comes before framing because a quarter turn swaps the sides: 400 by 300 becomes 300
    // by 400, which fits the panel differently. The pixels must arrive unturned, or they would be
    // turned twice.
    const pack::LinearImage upright =
        pack::orient(pack::fromRgba(reinterpret_cast<const std::uint8_t*>(rgba), width, height), orientation);
    const tools::GrayCodes screen =
        pack::toGrayCodes(pack::frame(upright, MAP_PHOTO_WIDTH, MAP_PHOTO_HEIGHT, framing), dither, kStrength);
    // Framed from the upright picture again, not shrunk from the screen version, whose dither dots
    // would be blurred by scaling.
    const tools::GrayCodes miniature =
        pack::toGrayCodes(pack::frame(upright, MAP_MIN_WIDTH, MAP_MIN_HEIGHT, framing), dither, kStrength);
    std::string error = write(tools::AlbumFiles::photo(index).name, tools::bmp4File(screen));
    return error.empty() ? write(tools::AlbumFiles::miniature(index).name, tools::bmp4File(miniature)) : error;
}

std::string PagePacker::music(std::uintptr_t stereo, int frames) {
    if (frames <= 0) return "the music has no sound";
    const auto* samples = reinterpret_cast<const float*>(stereo);
    note_.clear();
    // Each frame is two floats, so 31250 frames, one second, are 62500 values. note_ is emptied
    // first so that it describes this music only.
    const tools::StereoPcm pcm =
        pack::loopable(std::vector<float>(samples, samples + 2 * static_cast<std::size_t>(frames)), note_);
    return write(tools::AlbumFiles::music().name, tools::wavFile(pcm));
}

}  // namespace web
