/*
 * Checks the inputs that the options name, then the folders the outputs go in. Each check returns
 * true when it finds a fault and fills in the error text, with the absolute place added for a
 * relative path. checkPaths runs them in order and stops at the first fault, so the message is
 * about one option.
 */
#include "paths.h"

#include <filesystem>

#include "formats/album_files.h"

namespace sim {

namespace fs = std::filesystem;

namespace {

bool missing(const char* option, const std::string& path, bool folder, std::string& error) {
    std::error_code ec;
    // An empty path passes, as there is nothing to look for. The error_code forms return false
    // rather than throw, so a path that cannot be examined is reported as missing too.
    if (path.empty() || (folder ? fs::is_directory(path, ec) : fs::is_regular_file(path, ec))) return false;
    error = std::string(option) + " " + path + ": no such " + (folder ? "folder" : "file") + lookedFor(path);
    return true;
}

bool noFolderFor(const char* option, const std::string& path, std::string& error) {
    if (path.empty()) return false;
    const fs::path parent = fs::path(path).parent_path();
    std::error_code ec;
    // A bare name such as out.gif has no parent and passes; clips/out.gif needs clips to exist
    // already.
    if (parent.empty() || fs::is_directory(parent, ec)) return false;
    error = std::string(option) + " " + path + ": no folder " + parent.string() + " to write it in" +
            lookedFor(parent.string());
    return true;
}

// A folder that is not an album (a folder of photos, one missing a file)
// would fail at the loader with a bare system error; this says what it is
// and what makes one.
bool notAnAlbum(const std::string& path, std::string& error) {
    if (path.empty()) return false;
    std::string first;
    int absent = 0;
    for (const tools::AlbumFile& f : tools::AlbumFiles::all()) {
        std::error_code ec;
        if (fs::exists(fs::path(path) / f.name, ec)) continue;
        // Only the first absent name is kept and the rest are counted: with two gone, the message
        // names one and adds "and 1 more".
        if (absent++ == 0) first = f.name;
    }
    if (absent == 0) return false;
    error = "--album " + path + ": ";
    if (absent == tools::AlbumFiles::kCount)
        error += "not an album folder (none of its " + std::to_string(absent) +
                 " files, photo00.bmp to music.wav, is there); album-pack makes one from photos (docs/album-pack.md)";
    else
        error += first + " is missing" +
                 (absent > 1 ? " (and " + std::to_string(absent - 1) + " more of the album's files)" : "") +
                 "; album-pack --check " + path + " says what else is wrong";
    error += lookedFor(path);
    return true;
}

}  // namespace

std::string lookedFor(const std::string& path) {
    if (fs::path(path).is_absolute()) return "";
    return " (looked for " + fs::absolute(path).lexically_normal().string() + ")";
}

bool checkPaths(Options& o, std::string& error) {
    // The folder's existence is checked before its contents, and a bare board skips only the
    // contents.
    if (missing("--elf", o.elf, false, error) || missing("--album", o.album, true, error) ||
        missing("--script", o.script, false, error) || (!o.bareBoard && notAnAlbum(o.album, error)))
        return false;
    if (noFolderFor("--gif", o.gif, error) || noFolderFor("--console", o.consoleFile, error) ||
        noFolderFor("--audio-out", o.audioFile, error) || noFolderFor("--record-script", o.recordScript, error))
        return false;
    // Done last, so that the messages above quote the path as it was typed.
    if (!o.album.empty()) o.album = fs::absolute(o.album).lexically_normal().string();
    return true;
}

}  // namespace sim
