#include "album_writer.h"

#include <stb_image_write.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "album_folder.h"
#include "album_map.h"
#include "formats/bmp4.h"
#include "formats/bytes.h"
#include "formats/wav.h"

namespace pack {

namespace fs = std::filesystem;

namespace {

constexpr int kSheetGap = 8;
constexpr std::uint8_t kSheetBackground = 96;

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

std::string hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", v);
    return text;
}

std::string fileLine(const Slot& slot, std::size_t bytes, const std::string& source) {
    char text[96];
    std::snprintf(text, sizeof text, "%-12s %s %8zu %8u  ", slot.name.c_str(), hex(slot.address).c_str(), bytes,
                  slot.window);
    return text + source + "\n";
}

std::string elfPath(const Options& o) {
    std::error_code ec;
    const fs::path p = fs::absolute(o.elf.empty() ? ALBUM_DEFAULT_FIRMWARE : o.elf, ec);
    return p.lexically_normal().string();
}

bool gdbScript(const fs::path& folder, const std::string& elf, const Options& o, std::string& script,
               std::string& error) {
    std::string quotedElf;
    if (!gdbQuoted(elf, quotedElf)) {
        error = elf + ": a path with a control character cannot go into the GDB script";
        return false;
    }
    std::ostringstream s;
    s << "# Loads the photo album onto an S3CEV40 board through a JTAG GDB server\n"
         "# and starts it.  Written by album-pack (docs/album-pack.md):\n"
         "#   openocd -f <adapter>.cfg -f <ARM7TDMI target>.cfg     (serves port 3333)\n"
         "#   gdb-multiarch -x "
      << kGdbScriptName
      << "\n"
         "set confirm off\n"
         "set pagination off\n"
         "set architecture armv4t\n"
         "file "
      << quotedElf << "\ntarget extended-remote " << o.gdbRemote
      << "\n"
         "# The board's boot code sets up the SDRAM, the mode stacks and the\n"
         "# vectors; let it run, then stop the core.\n"
         "monitor reset run\n"
         "monitor sleep 1000\n"
         "monitor halt\n"
         "load\n"
         "# Static storage starts at zero, before the files are placed: the\n"
         "# album's never-written tail lies under the photo files.\n"
         "python\n"
         "start = int(gdb.parse_and_eval('(unsigned int)&__bss_start'))\n"
         "end = int(gdb.parse_and_eval('(unsigned int)&__album_end'))\n"
         "gdb.selected_inferior().write_memory(start, bytes(end - start))\n"
         "end\n";
    for (const Slot& slot : albumSlots()) {
        std::string quoted;
        const std::string path = fs::absolute(folder / slot.name).lexically_normal().string();
        if (!gdbQuoted(path, quoted)) {
            error = path + ": a path with a control character cannot go into the GDB script";
            return false;
        }
        s << "restore " << quoted << " binary " << hex(slot.address) << "\n";
    }
    s << "# main in SVC mode with interrupts masked, on the SVC stack.\n"
         "set $cpsr = 0xd3\n"
         "set $sp = "
      << hex(MAP_SVC_STACK)
      << "\n"
         "set $pc = main\n"
         "continue\n";
    script = s.str();
    return true;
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

bool gdbQuoted(const std::string& path, std::string& quoted) {
    quoted = "\"";
    for (char c : path) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return true;
}

ContactSheet contactSheet(const std::vector<tools::GrayCodes>& photos, int columns) {
    const int rows = (static_cast<int>(photos.size()) + columns - 1) / columns;
    ContactSheet sheet{
        columns * (MAP_PHOTO_WIDTH + kSheetGap) + kSheetGap, rows * (MAP_PHOTO_HEIGHT + kSheetGap) + kSheetGap, {}};
    sheet.gray.assign(static_cast<std::size_t>(sheet.width) * sheet.height, kSheetBackground);
    for (std::size_t i = 0; i < photos.size(); ++i) {
        const int left = kSheetGap + static_cast<int>(i % columns) * (MAP_PHOTO_WIDTH + kSheetGap);
        const int top = kSheetGap + static_cast<int>(i / columns) * (MAP_PHOTO_HEIGHT + kSheetGap);
        for (int y = 0; y < photos[i].height; ++y)
            for (int x = 0; x < photos[i].width; ++x)
                sheet.gray[static_cast<std::size_t>(top + y) * sheet.width + left + x] =
                    tools::screenGray(photos[i].at(x, y));
    }
    return sheet;
}

bool writePng(const std::string& path, const ContactSheet& sheet, std::string& error) {
    if (stbi_write_png(path.c_str(), sheet.width, sheet.height, 1, sheet.gray.data(), sheet.width)) return true;
    error = path + ": cannot write the PNG";
    return false;
}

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
        if (!put(temp.path / photoSlot(i).name, photo, error) ||
            !put(temp.path / miniatureSlot(i).name, miniature, error))
            return false;
        manifest += fileLine(photoSlot(i), photo.size(), p.source + " (" + p.details + ")");
        manifest += fileLine(miniatureSlot(i), miniature.size(), p.source);
    }
    const auto wav = tools::wavFile(album.music);
    if (!put(temp.path / musicSlot().name, wav, error)) return false;
    manifest += fileLine(musicSlot(), wav.size(), album.musicSource.substr(0, album.musicSource.find(':')));

    std::vector<tools::GrayCodes> photos;
    for (const PackedPhoto& p : album.photos) photos.push_back(p.photo);
    std::string script;
    if (!writePng((temp.path / kContactSheetName).string(), contactSheet(photos), error) ||
        !gdbScript(target, elf, o, script, error) || !putText(temp.path / kGdbScriptName, script, error) ||
        !putText(temp.path / kManifestName, manifest, error))
        return false;
    return moveInto(temp, target, error);
}

}  // namespace pack
