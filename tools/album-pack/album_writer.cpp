/*
 * Turns a finished Album into a folder on disk. The target path is first cleaned up and judged by
 * replaceable(), then a WorkFolder is opened and the encoded files are put into it one after
 * another. Each photo, miniature and the music adds its line to the manifest text as it is
 * written, so the manifest itself can go out only at the end. Any step that fails fills `error`
 * and returns before moveIntoPlace(), the one call that gives the new folder the target's name.
 */
#include "album_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "album_folder.h"
#include "contact_sheet.h"
#include "formats/bmp4.h"
#include "formats/bytes.h"
#include "formats/wav.h"
#include "load_script.h"
#include "work_folder.h"

namespace pack {

namespace fs = std::filesystem;

namespace {

// The source is appended outside the fixed buffer, so a long path is never cut; only the short
// columns go through snprintf.
std::string fileLine(const tools::AlbumFile& slot, std::size_t bytes, const std::string& source) {
    char text[96];
    std::snprintf(text, sizeof text, "%-12s %s %8zu %8u  ", slot.name.c_str(), tools::hex32(slot.address).c_str(),
                  bytes, slot.capacity);
    return text + source + "\n";
}

// The path is made absolute so that the manifest and the script do not depend on the folder
// album-pack was started in. An empty o.elf selects the built-in default.
std::string elfPath(const Options& o) {
    std::error_code ec;
    const fs::path p = fs::absolute(o.elf.empty() ? ALBUM_DEFAULT_FIRMWARE : o.elf, ec);
    return p.lexically_normal().string();
}

// Puts the path in front of the message from writeFile(), so callers can pass `error` on as it is.
bool put(const fs::path& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
    if (tools::writeFile(path, bytes, error)) return true;
    error = path.string() + ": " + error;
    return false;
}

bool putText(const fs::path& path, const std::string& text, std::string& error) {
    return put(path, std::vector<std::uint8_t>(text.begin(), text.end()), error);
}

// Whether album-pack wrote a file of this name into an album folder.
bool writtenByAlbumPack(const std::string& name) {
    for (const tools::AlbumFile& slot : tools::AlbumFiles::all())
        if (name == slot.name) return true;
    return name == kManifestName || name == kContactSheetName || name == kGdbScriptName;
}

// Whether a folder of the person's may stand at `target` to be replaced:
// nothing, an empty folder, or a folder that album-pack wrote (its
// manifest's first line is album-pack's and every file in it is one that
// album-pack writes).  False with the reason in `error`.
bool replaceable(const fs::path& target, std::string& error) {
    // symlink_status() does not follow a link, so a link standing at the target is refused as no
    // folder, even if it leads to one.
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(target, ec);
    // Asked before `ec`, which may also be set when nothing is there; a missing target is a good
    // answer here, not an error.
    if (status.type() == fs::file_type::not_found) return true;
    const std::string advice = "; choose another folder, or move it away";
    if (ec) {
        error = target.string() + ": " + tools::pathProblem(ec);
        return false;
    }
    if (!fs::is_directory(status)) {
        error = target.string() + ": exists and is not a folder" + advice;
        return false;
    }
    std::vector<std::string> names, foreign;
    for (fs::directory_iterator it(target, ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
        // A subfolder or a link with an album file's name counts as foreign too. is_regular_file()
        // follows links, so is_symlink() has to be asked as well.
        if (!writtenByAlbumPack(names.back()) || !it->is_regular_file(ec) || it->is_symlink(ec))
            foreign.push_back(names.back());
    }
    if (ec) {
        error = target.string() + ": cannot look into it: " + ec.message();
        return false;
    }
    if (names.empty()) return true;
    if (!foreign.empty()) {
        // Directory order is unspecified; sorting makes the message name the same file each time.
        // With a, b and c foreign it reads "holds a and 2 more".
        std::sort(foreign.begin(), foreign.end());
        error = target.string() + ": holds " + foreign[0] +
                (foreign.size() > 1 ? " and " + std::to_string(foreign.size() - 1) + " more" : "") +
                ", which album-pack did not write" + advice;
        return false;
    }
    std::vector<std::uint8_t> manifest;
    std::string problem;
    // Counts the newline: 19 characters and 1 make 20. The size is compared first, which keeps
    // memcmp() and the look at byte 19 within the file. A longer first line that merely starts
    // with the same words fails on the newline.
    const std::size_t firstLine = std::strlen(kManifestFirstLine) + 1;
    const bool read = tools::readFile(target / kManifestName, manifest, problem);
    if (!read || manifest.size() < firstLine || std::memcmp(manifest.data(), kManifestFirstLine, firstLine - 1) != 0 ||
        manifest[firstLine - 1] != '\n') {
        error = target.string() + ": is not an album folder that album-pack wrote (" +
                (read ? std::string("its ") + kManifestName + " does not begin \"" + kManifestFirstLine + "\""
                      : kManifestName + std::string(": ") + problem) +
                ")" + advice;
        return false;
    }
    return true;
}

fs::path targetOf(const Options& o) {
    fs::path target = fs::path(o.output).lexically_normal();
    // Without this the parent of "out/" would be "out", the target itself. The root folder has no
    // relative path and stays as it is.
    if (!target.has_filename() && target.has_relative_path()) target = target.parent_path();  // "out/": out
    return target;
}

}  // namespace

bool outputReplaceable(const Options& o, std::string& error) { return replaceable(targetOf(o), error); }

bool writeAlbumFolder(const Album& album, const Options& o, std::string& error) {
    const fs::path target = targetOf(o);
    // A bare name such as "out" has an empty parent path; the current folder stands in for it.
    const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) {
        error = parent.string() + ": cannot create it: " + ec.message();
        return false;
    }
    if (!replaceable(target, error)) return false;
    WorkFolder work(target);
    if (!work.ok()) {
        error = work.error();
        return false;
    }
    const fs::path& folder = work.path();

    const std::string elf = elfPath(o);
    // The text must open with kManifestFirstLine and a newline, or replaceable() would refuse this
    // folder on the next run. The column titles are spaced to the widths in fileLine().
    std::string manifest = std::string(kManifestFirstLine) + "\nsettings  " + album.settings + "\nmusic     " +
                           album.musicSource + "\nelf       " + elf +
                           "\nfile         address       bytes   window  source\n";
    // The index is not checked against the vector, so the album must hold at least kPhotos photos.
    for (int i = 0; i < kPhotos; ++i) {
        const PackedPhoto& p = album.photos[i];
        const auto photo = tools::bmp4File(p.photo), miniature = tools::bmp4File(p.miniature);
        if (!put(folder / tools::AlbumFiles::photo(i).name, photo, error) ||
            !put(folder / tools::AlbumFiles::miniature(i).name, miniature, error))
            return false;
        manifest += fileLine(tools::AlbumFiles::photo(i), photo.size(), p.source + " (" + p.details + ")");
        manifest += fileLine(tools::AlbumFiles::miniature(i), miniature.size(), p.source);
    }
    const auto wav = tools::wavFile(album.music);
    if (!put(folder / tools::AlbumFiles::music().name, wav, error)) return false;
    // Keeps the part before the first colon, "song.flac" of "song.flac: 44100 Hz"; with no colon
    // find() gives npos and the whole text stays.
    manifest +=
        fileLine(tools::AlbumFiles::music(), wav.size(), album.musicSource.substr(0, album.musicSource.find(':')));

    std::vector<tools::GrayCodes> photos;
    std::vector<std::string> captions;
    for (const PackedPhoto& p : album.photos) {
        // photos.size() is the number of the photo being added, counted from 0, so the caption
        // must be made before the push_back below.
        captions.push_back(sheetCaption(static_cast<int>(photos.size()), p.source));
        photos.push_back(p.photo);
    }
    std::string script;
    // The script is given the target rather than the work folder, since the files will lie there
    // after the move. The manifest goes last: until it exists, the folder lacks the mark that
    // replaceable() looks for.
    if (!writePng((folder / kContactSheetName).string(), contactSheet(photos, 4, captions), error) ||
        !loadScript(target, elf, o.gdbRemote, script, error) || !putText(folder / kGdbScriptName, script, error) ||
        !putText(folder / kManifestName, manifest, error))
        return false;
    // Judged again: the folder may have changed while the album was made.
    return replaceable(target, error) && work.moveIntoPlace(error);
}

}  // namespace pack
