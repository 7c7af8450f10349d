#include "paths.h"

#include <filesystem>

namespace sim {

namespace fs = std::filesystem;

namespace {

bool missing(const char* option, const std::string& path, bool folder, std::string& error) {
    std::error_code ec;
    if (path.empty() || (folder ? fs::is_directory(path, ec) : fs::is_regular_file(path, ec))) return false;
    error = std::string(option) + " " + path + ": no such " + (folder ? "folder" : "file") + lookedFor(path);
    return true;
}

bool noFolderFor(const char* option, const std::string& path, std::string& error) {
    if (path.empty()) return false;
    const fs::path parent = fs::path(path).parent_path();
    std::error_code ec;
    if (parent.empty() || fs::is_directory(parent, ec)) return false;
    error = std::string(option) + " " + path + ": no folder " + parent.string() + " to write it in" +
            lookedFor(parent.string());
    return true;
}

}  // namespace

std::string lookedFor(const std::string& path) {
    if (fs::path(path).is_absolute()) return "";
    return " (looked for " + fs::absolute(path).lexically_normal().string() + ")";
}

bool checkPaths(Options& o, std::string& error) {
    if (missing("--elf", o.elf, false, error) || missing("--album", o.album, true, error) ||
        missing("--script", o.script, false, error))
        return false;
    if (noFolderFor("--gif", o.gif, error) || noFolderFor("--console", o.consoleFile, error) ||
        noFolderFor("--audio-out", o.audioFile, error) || noFolderFor("--record-script", o.recordScript, error))
        return false;
    if (!o.album.empty()) o.album = fs::absolute(o.album).lexically_normal().string();
    return true;
}

}  // namespace sim
