// load.gdb: a GDB script that puts the firmware and an album onto a real
// board through a JTAG GDB server (OpenOCD's commands; docs/album-pack.md).
// It connects to `remote`, lets the board's boot code set up the SDRAM, the
// mode stacks and the vectors, halts, loads the firmware, zeroes its static
// storage (__bss_start up to __album_end), restores every album file at its
// address and continues at main in SVC mode with interrupts masked.
#pragma once

#include <filesystem>
#include <string>

namespace pack {

// The script for the album in `folder` (its final place) and the firmware
// `elf`; false with `error` for a path GDB cannot take.
bool loadScript(const std::filesystem::path& folder, const std::string& elf, const std::string& remote,
                std::string& script, std::string& error);

// A path as a GDB argument and as a Python string: double-quoted, with the
// quote and the backslash escaped; false for a path GDB cannot take (a
// control character such as a line break).
bool gdbQuoted(const std::string& path, std::string& quoted);

}  // namespace pack
