/*
 * Reads an album folder back and reports what is wrong with it. checkAlbum() goes through the
 * slots of AlbumFiles::all() and hands each to checkFile(), which stops at a file's first problem
 * and returns an empty string for a good one. A bad file does not end the walk, so one run names
 * every bad file. runCheck() prints the list and returns 1 if there is one, else 0.
 */
#include "check.h"

#include <cstdio>
#include <filesystem>

#include "album_folder.h"
#include "album_map.h"
#include "formats/bmp4.h"
#include "formats/bytes.h"
#include "formats/wav.h"

namespace pack {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kDmaCountLimit = 0x100000;  // the music DMA counts 20 bits of bytes

std::string checkFile(const fs::path& path, const tools::AlbumFile& slot, int index) {
    std::vector<std::uint8_t> file;
    std::string error;
    std::error_code ec;
    // Asked ahead of the read so that an absent file is reported simply as "missing".
    if (fs::status(path, ec).type() == fs::file_type::not_found) return "missing";
    if (!tools::readFile(path, file, error)) return error;
    // The whole file counts against the window, headers included.
    if (file.size() > slot.capacity)
        return std::to_string(file.size()) + " bytes do not fit the " + std::to_string(slot.capacity) +
               "-byte window at " + tools::hex32(slot.address);
    // Relies on the order of AlbumFiles::all(): with 14 photos, 0 to 13 are photos, 14 to 27
    // miniatures, and 28 the music.
    if (index < 2 * kPhotos) {
        const bool photo = index < kPhotos;
        tools::GrayCodes image;
        if (!tools::parseBmp4(file, photo ? MAP_PHOTO_WIDTH : MAP_MIN_WIDTH, photo ? MAP_PHOTO_HEIGHT : MAP_MIN_HEIGHT,
                              image, error))
            return error;
        return {};
    }
    tools::StereoPcm pcm;
    if (!tools::parseWav(file, pcm, error)) return error;
    if (pcm.frames() == 0) return "no samples";
    // Two bytes a sample, both channels counted: 262143 frames make 1048572 bytes and pass, 262144
    // make 1048576 and are refused.
    if (pcm.samples.size() * 2 >= kDmaCountLimit) return "more sample bytes than the music DMA's 20-bit count holds";
    return {};
}

}  // namespace

std::vector<std::string> checkAlbum(const std::string& folder) {
    std::vector<std::string> problems;
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    if (ec) return {folder + ": " + tools::pathProblem(ec)};
    if (!fs::is_directory(status)) return {folder + ": not a folder"};
    for (std::size_t i = 0; i < tools::AlbumFiles::all().size(); ++i) {
        const tools::AlbumFile& slot = tools::AlbumFiles::all()[i];
        const std::string problem = checkFile(fs::path(folder) / slot.name, slot, static_cast<int>(i));
        if (!problem.empty()) problems.push_back((fs::path(folder) / slot.name).string() + ": " + problem);
    }
    return problems;
}

int runCheck(const std::string& folder) {
    const std::vector<std::string> problems = checkAlbum(folder);
    for (const std::string& p : problems) std::printf("%s\n", p.c_str());
    if (!problems.empty()) return 1;
    std::printf("%s: a good album: %zu files that fit the board's memory map\n", folder.c_str(),
                tools::AlbumFiles::all().size());
    return 0;
}

}  // namespace pack
