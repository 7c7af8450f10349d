/*
 * Builds the whole GDB script as text in memory, in the order GDB will run it: connect, reset and
 * halt the board, load the firmware, zero its static storage, write the album files, set the
 * registers and continue. The order of the output statements is therefore the order of the steps
 * on the board. Paths pass through gdbQuoted before they enter the text, and the first one refused
 * ends the build. The caller's `script` is assigned only once everything has succeeded.
 */
#include "load_script.h"

#include <cstdio>
#include <sstream>

#include "album_folder.h"
#include "album_map.h"
#include "formats/bytes.h"

namespace pack {

namespace fs = std::filesystem;

// Builds the result character by character, so `quoted` holds an unfinished string when this
// returns false. A path a"b comes out as "a\"b".
bool gdbQuoted(const std::string& path, std::string& quoted) {
    quoted = "\"";
    for (char c : path) {
        // The cast matters where char is signed: without it the bytes of a UTF-8 name, 0x80 and
        // up, would be negative and count as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return true;
}

// `remote` goes into the script unquoted, so the caller must pass a plain HOST:PORT, the form
// parseOptions accepts.
bool loadScript(const fs::path& folder, const std::string& elf, const std::string& remote, std::string& script,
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
      << quotedElf << "\ntarget extended-remote " << remote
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
         "end\n"
         "# Every album file at its address, through Python: GDB's restore\n"
         "# takes a path only up to its first space, quoted or not.\n"
         "python\n"
         "for path, address in [\n";
    for (const tools::AlbumFile& slot : tools::AlbumFiles::all()) {
        std::string quoted;
        std::error_code ec;
        // GDB may be started from another directory, hence the absolute path. lexically_normal
        // works on the text alone, so it follows no links.
        const std::string path = fs::absolute(folder / slot.name, ec).lexically_normal().string();
        if (ec) {
            error = (folder / slot.name).string() + ": cannot name it from the root: " + ec.message();
            return false;
        }
        if (!gdbQuoted(path, quoted)) {
            error = path + ": a path with a control character cannot go into the GDB script";
            return false;
        }
        s << "    (" << quoted << ", " << tools::hex32(slot.address) << "),\n";
    }
    s << "]:\n"
         "    with open(path, \"rb\") as f:\n"
         "        gdb.selected_inferior().write_memory(address, f.read())\n"
         "end\n";
    // 0xd3 is 0xc0, which masks IRQ and FIQ, plus 0x13, SVC mode; the Thumb bit 0x20 stays clear,
    // so the core runs ARM code.
    s << "# main in SVC mode with interrupts masked, on the SVC stack.\n"
         "set $cpsr = 0xd3\n"
         "set $sp = "
      << tools::hex32(MAP_SVC_STACK)
      << "\n"
         "set $pc = main\n"
         "continue\n";
    script = s.str();
    return true;
}

}  // namespace pack
