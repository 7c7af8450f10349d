/* The photo album's memory map on the S3CEV40 board: where the program, the
 * album, the loaded photo, miniature and music files, the mode stacks and the
 * RAM vector table lie in the board's 8 MB of SDRAM, and the sizes that fix
 * them.  The one source of these numbers for the firmware, its linker script
 * (preprocessed), the emulator's boot ROM and loader, the album tools and the
 * tests.
 *
 * Freestanding: plain #defines of integer expressions and nothing else, so
 * that C, C++, the assembler and the linker script (run through the C
 * preprocessor) all read it.  MAP_*_END values are one past the last byte.
 *
 *   0x0c000000  RAM start (the first MB is not used)
 *   0x0c100000  program image: code, constants, data, .bss
 *   0x0c140000  the album (album_t): entries 0..13 in use, 14..39 never
 *               written, so that the loaded photo files may lie on them
 *   0x0c210000  photo files 0..11, 64 KiB windows
 *   0x0c300000  photo files 12 and 13
 *   0x0c610000  miniature files 0..13, 8 KiB windows
 *   0x0c704fb0  the music (WAV), up to the stacks
 *   0x0c7fc000  mode stacks (tops 0x0c7ff000..0x0c7ff500; the SVC stack of
 *               the main thread may grow down to here)
 *   0x0c7fff00  RAM vector table, one handler address per slot
 *   0x0c800000  RAM end
 */
#ifndef ALBUM_MAP_H
#define ALBUM_MAP_H

/* SDRAM. */
#define MAP_RAM_START 0x0c000000
#define MAP_RAM_SIZE 0x00800000
#define MAP_RAM_END (MAP_RAM_START + MAP_RAM_SIZE)

/* The program is linked and loaded here and entered at main. */
#define MAP_IMAGE_ORIGIN 0x0c100000

/* Images.  A photo has the framebuffer's layout (240 rows of 160 bytes, two
 * 4-bit pixels a byte); a miniature is 108 rows of 72 bytes. */
#define MAP_PHOTO_WIDTH 320 /* pixels */
#define MAP_PHOTO_HEIGHT 240
#define MAP_PHOTO_BYTES (MAP_PHOTO_WIDTH * MAP_PHOTO_HEIGHT / 2)
#define MAP_MIN_WIDTH 144
#define MAP_MIN_HEIGHT 108
#define MAP_MIN_BYTES (MAP_MIN_WIDTH * MAP_MIN_HEIGHT / 2)

/* The album: album_t { uint8 numPacks; uint16 index; pack_t pack[40]; } with
 * pack_t { photo data; pf_t effect; uint8 effectNum, sense, secs; } as the
 * ARM compiler lays them out (the firmware checks its types against these).
 * Only the first MAP_PHOTO_FILES entries are ever written; the loader must
 * not place files on them (MAP_ALBUM_USED_END), while the never-written tail
 * may lie on photo files. */
#define MAP_MAX_PHOTOS 40
#define MAP_ALBUM_INDEX 2 /* offset of index */
#define MAP_ALBUM_PACKS 4 /* offset of pack[0] */
#define MAP_PACK_MIN MAP_PHOTO_BYTES
#define MAP_PACK_EFFECT (MAP_PACK_MIN + MAP_MIN_BYTES)
#define MAP_PACK_EFFECT_NUM (MAP_PACK_EFFECT + 4)
#define MAP_PACK_SENSE (MAP_PACK_EFFECT + 5)
#define MAP_PACK_SECS (MAP_PACK_EFFECT + 6)
#define MAP_PACK_SIZE (MAP_PACK_EFFECT + 8) /* padded to a word */
#define MAP_ALBUM_SIZE (MAP_ALBUM_PACKS + MAP_MAX_PHOTOS * MAP_PACK_SIZE)
#define MAP_ALBUM_START 0x0c140000
#define MAP_ALBUM_END (MAP_ALBUM_START + MAP_ALBUM_SIZE)
#define MAP_ALBUM_USED_END (MAP_ALBUM_START + MAP_ALBUM_PACKS + MAP_PHOTO_FILES * MAP_PACK_SIZE)

/* Photo files 0..13, each a 4-bit BMP of MAP_PHOTO_WIDTH x MAP_PHOTO_HEIGHT
 * in a window of MAP_PHOTO_WINDOW bytes: 0..11 one after another from
 * 0x0c210000, then 12 and 13 from 0x0c300000. */
#define MAP_PHOTO_FILES 14
#define MAP_PHOTO_WINDOW 0x10000
#define MAP_PHOTO_FILE(i) ((i) < 12 ? 0x0c210000 + (i)*MAP_PHOTO_WINDOW : 0x0c300000 + ((i)-12) * MAP_PHOTO_WINDOW)
#define MAP_PHOTO_FILES_START MAP_PHOTO_FILE(0)
#define MAP_PHOTO_FILES_END (MAP_PHOTO_FILE(MAP_PHOTO_FILES - 1) + MAP_PHOTO_WINDOW)

/* Miniature files 0..13, 4-bit BMPs of MAP_MIN_WIDTH x MAP_MIN_HEIGHT, one
 * after another in windows of MAP_MIN_WINDOW bytes. */
#define MAP_MIN_WINDOW 0x2000
#define MAP_MIN_FILE(i) (0x0c610000 + (i)*MAP_MIN_WINDOW)
#define MAP_MIN_FILES_START MAP_MIN_FILE(0)
#define MAP_MIN_FILES_END MAP_MIN_FILE(MAP_PHOTO_FILES)

/* The background music, a WAV file read for as long as the system runs; its
 * window ends where the stacks begin (1,011,792 bytes). */
#define MAP_MUSIC_FILE 0x0c704fb0
#define MAP_MUSIC_END MAP_STACKS_FLOOR

/* Stack tops of the processor modes, 256 bytes apart; each stack grows down
 * from its top.  The main thread runs in SVC mode and may grow on down
 * through the user-mode area, which no code uses, to MAP_STACKS_FLOOR. */
#define MAP_STACKS_FLOOR 0x0c7fc000
#define MAP_USR_STACK 0x0c7ff000
#define MAP_SVC_STACK 0x0c7ff100
#define MAP_UND_STACK 0x0c7ff200
#define MAP_ABT_STACK 0x0c7ff300
#define MAP_IRQ_STACK 0x0c7ff400
#define MAP_FIQ_STACK 0x0c7ff500

/* RAM vector table: slots of 4 bytes for reset, undefined instruction, SWI,
 * prefetch abort, data abort, (unused), IRQ and FIQ, then one per interrupt
 * source bit 0 (ADC) to 25 (EINT0). */
#define MAP_VECTOR_TABLE 0x0c7fff00
#define MAP_VECTOR_SLOT(offset) (MAP_VECTOR_TABLE + (offset))
#define MAP_SOURCE_SLOT(bit) (MAP_VECTOR_TABLE + 0x20 + 4 * (bit))
#define MAP_VECTOR_TABLE_END MAP_SOURCE_SLOT(26)

#endif /* ALBUM_MAP_H */
