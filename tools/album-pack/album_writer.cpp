#include "album_writer.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "album_folder.h"
#include "contact_sheet.h"
#include "formats/bmp4.h"
#include "formats/bytes.h"
#include "formats/wav.h"
#include "load_script.h"

namespace pack {

namespace fs = std::filesystem;

namespace {

// Removes the folder it holds unless released.
class TempFolder {
public:
    explicit TempFolder(fs::path p) : path(std::move(p)) {}
    ~TempFolder() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
    fs::path path;
};

std::string fileLine(const tools::AlbumFile& slot, std::size_t bytes, const std::string& source) {
    char text[96];
    std::snprintf(text, sizeof text, "%-12s %s %8zu %8u  ", slot.name.c_str(), tools::hex32(slot.address).c_str(),
                  bytes, slot.capacity);
    return text + source + "\n";
}

std::string elfPath(const Options& o) {
    std::error_code ec;
    const fs::path p = fs::absolute(o.elf.empty() ? ALBUM_DEFAULT_FIRMWARE : o.elf, ec);
    return p.lexically_normal().string();
}

bool put(const fs::path& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
    if (tools::writeFile(path, bytes, error)) return true;
    error = path.string() + ": " + error;
    return false;
}

bool putText(const fs::path& path, const std::string& text, std::string& error) {
    return put(path, std::vector<std::uint8_t>(text.begin(), text.end()), error);
}

// Moves the finished folder to `target`, replacing an old album there.
bool moveInto(TempFolder& temp, const fs::path& target, std::string& error) {
    std::error_code ec;
    if (fs::exists(target, ec)) {
        const bool album = fs::is_directory(target, ec) && fs::exists(target / kManifestName, ec);
        if (!album && !(fs::is_directory(target, ec) && fs::is_empty(target, ec))) {
            error = target.string() + ": exists and is not an album folder (no " + kManifestName +
                    "); choose another folder or remove it";
            return false;
        }
        TempFolder old(temp.path.string() + ".old");
        fs::rename(target, old.path, ec);
        if (ec) {
            error = target.string() + ": cannot replace it: " + ec.message();
            old.path.clear();
            return false;
        }
        fs::rename(temp.path, target, ec);
        if (ec) {
            fs::rename(old.path, target, ec);
            old.path.clear();
            error = target.string() + ": cannot replace it: " + ec.message();
            return false;
        }
    } else {
        fs::rename(temp.path, target, ec);
        if (ec) {
            error = target.string() + ": cannot create it: " + ec.message();
            return false;
        }
    }
    temp.path.clear();
    return true;
}

}  // namespace

bool writeAlbumFolder(const Album& album, const Options& o, std::string& error) {
    const fs::path target = fs::path(o.output).lexically_normal();
    const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) {
        error = parent.string() + ": cannot create it: " + ec.message();
        return false;
    }
    std::string pattern = (parent / ("." + target.filename().string() + ".album-pack-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) {
        error = parent.string() + ": cannot create a folder in it: " + std::strerror(errno);
        return false;
    }
    TempFolder temp(pattern);
    fs::permissions(temp.path,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec,
                    ec);

    const std::string elf = elfPath(o);
    std::string manifest = "album-pack manifest\nsettings  " + album.settings + "\nmusic     " + album.musicSource +
                           "\nelf       " + elf + "\nfile         address       bytes   window  source\n";
    for (int i = 0; i < kPhotos; ++i) {
        const PackedPhoto& p = album.photos[i];
        const auto photo = tools::bmp4File(p.photo), miniature = tools::bmp4File(p.miniature);
        if (!put(temp.path / tools::AlbumFiles::photo(i).name, photo, error) ||
            !put(temp.path / tools::AlbumFiles::miniature(i).name, miniature, error))
            return false;
        manifest += fileLine(tools::AlbumFiles::photo(i), photo.size(), p.source + " (" + p.details + ")");
        manifest += fileLine(tools::AlbumFiles::miniature(i), miniature.size(), p.source);
    }
    const auto wav = tools::wavFile(album.music);
    if (!put(temp.path / tools::AlbumFiles::music().name, wav, error)) return false;
    manifest +=
        fileLine(tools::AlbumFiles::music(), wav.size(), album.musicSource.substr(0, album.musicSource.find(':')));

    std::vector<tools::GrayCodes> photos;
    for (const PackedPhoto& p : album.photos) photos.push_back(p.photo);
    std::string script;
    if (!writePng((temp.path / kContactSheetName).string(), contactSheet(photos), error) ||
        !loadScript(target, elf, o.gdbRemote, script, error) || !putText(temp.path / kGdbScriptName, script, error) ||
        !putText(temp.path / kManifestName, manifest, error))
        return false;
    return moveInto(temp, target, error);
}

}  // namespace pack
