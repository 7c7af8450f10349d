// The photo album application: the album of converted photos, the start-up
// and slideshow loop, the image copies over ZDMA0 and the catalogue of
// transition effects.
//
// The files of this folder split the module by theme:
//   album.cpp      the album, the loaded files' addresses, BMP conversion
//   slideshow.cpp  the application's flags, the random generator, the
//                  self-check, one photo of the slideshow, the IRQ handlers
//   main.cpp       start-up and the main loop
//   menu_principal.cpp  the main menu: miniatures two at a time, paging
//   menu_settings.cpp   one photo's seconds, effect and direction by keypad
//   menu_pausa.cpp      the pause menu: volume slider, order, "Salir"
//   copies.cpp     copies into, within and out of the framebuffer by ZDMA0
//   effects.cpp    the effect catalogue, the immediate cut, the random choice
//   lcd_shift.cpp  the screen shift, a region moved by one line
//   effects_slide.cpp          push, wipe, reveal, cover
//   effects_split_box.cpp      split in, split out, box in, box out
//   effects_dissolve_flash.cpp dissolve, flash
//   effects_comb_bars.cpp      comb, bars
#ifndef PROYECTO_H
#define PROYECTO_H

#include "common_types.h"
#include "lcd.h"

// ---------------------------------------------------------------- album.cpp

// Miniatures: 144 x 108 pixels, 108 rows of 72 bytes, the framebuffer's
// pixel packing.
inline constexpr uint16 MIN_WIDTH = 144;  // pixels
inline constexpr uint16 MIN_HEIGHT = 108;
inline constexpr uint16 MIN_COLS = MIN_WIDTH / 2;  // bytes per row
inline constexpr uint16 MIN_ROWS = MIN_HEIGHT;
inline constexpr uint32 MINIATRURE_SIZE = MIN_COLS * MIN_ROWS;  // bytes

// Capacity of the album, and the number of photo files the loader places.
inline constexpr uint8 MAX_PHOTOS = 40;
inline constexpr uint8 numPhotos = 14;

// An effect: draws `photo` (a photoBuffer) into the framebuffer, moving in
// direction `sense`, and returns with the framebuffer equal to the photo.
typedef void (*pf_t)(uint8* photo, uint8 sense);

// One converted picture: the full screen and its miniature.
struct photo {
    uint8 photoBuffer[LCD_BUFFER_SIZE];
    uint8 min[MINIATRURE_SIZE];
};

// One album entry: the images and the settings the user can change.
// Invariant: effect == effectArray[effectNum].
struct pack_t {
    photo data;
    pf_t effect;
    uint8 effectNum;  // 0 to numEffects - 1
    uint8 sense;      // LEFT, RIGHT, UP or DOWN
    uint8 secs;       // seconds on screen after the effect
};

struct album_t {
    uint8 numPacks;  // entries in use, numPhotos from start-up on
    uint16 index;    // entry shown next, 0 to numPacks - 1
    pack_t pack[MAX_PHOTOS];
};

// The album. Only entries 0 to numPacks - 1 are ever written or read: the
// tail lies on the RAM of the photo files (see album.cpp).
extern album_t album;
// RAM addresses of photo file i (320 x 240) and of its miniature file.
extern uint8* const photoArray[numPhotos];
extern uint8* const minArray[numPhotos];

// Converts the 4-bit BMP file at `bmp`, of xsize x ysize pixels (xsize
// even), into `buffer` (160-byte rows) with its top-left pixel at (x, y);
// an odd x acts as x - 1. Every byte is complemented, rows are stored
// bottom row first in the file.
void lcd_dumpBmp(uint8* bmp, uint8* buffer, uint16 x, uint16 y, uint16 xsize, uint16 ysize);
// A 320 x 240 photo file into a photoBuffer.
void lcd_bmp2photo(uint8* bmp, uint8* photo);
// lcd_dumpBmp onto the screen.
void lcd_putBmp(uint8* bmp, uint16 x, uint16 y, uint16 xsize, uint16 ysize);
// A 144 x 108 miniature file into a min array (72-byte rows).
void lcd_bmp2min(uint8* bmp, uint8* min);
// Default settings of entries 0 to numPhotos - 1: random effect, 3 s,
// direction i mod 4.
void initPack();

// ------------------------------------------------------------ slideshow.cpp

// Set by the IRQ handlers, cleared by the main thread.
extern volatile boolean flagPb;
extern volatile boolean flagKeyPad;
extern volatile boolean flagTs;
// Set by the pause menu's "Salir", cleared by the main loop.
extern volatile boolean flagExit;
// Photos in random order instead of one after another.
extern boolean aleatorio;
// Codec volume, 0 to 63.
extern uint8 volumen;
// Position of the last touch (pixels).
extern uint16 xTs;
extern uint16 yTs;
// Last key read successfully, and the raw result of the last read.
extern uint8 scancode;
extern uint8 scancodeAux;
// State of the pseudo-random generator.
extern unsigned long next;

// 0 to 32767; advances next. The one generator of the system.
int rand();
void srand(unsigned int seed);
// Returns only if the framebuffer equals `photo`; otherwise shows E on the
// seven-segment display and stops the main thread for good.
void test(uint8* photo);
// Shows album entry album.index with its effect, checks it, holds it for
// its seconds and advances album.index.
void photoSlider();

// IRQ handlers: each sets its flag and acknowledges its interrupt.
__attribute__((interrupt("IRQ"))) void isr_pb();
__attribute__((interrupt("IRQ"))) void isr_keyPad();
__attribute__((interrupt("IRQ"))) void isr_ts();

// ------------------------------------------------------- menu_principal.cpp

// The main menu: returns after a push button has been pressed and released
// and one more second, with flagPb FALSE and the menu on screen.
void menuPrincipal();
// How every menu is left: waits until no push button is held, then 1 s.
void menu_waitRelease();

// -------------------------------------------------------- menu_settings.cpp

// Edits album entry `index` (0 to numPacks - 1); the entry is written when a
// push button leaves the menu. The framebuffer then holds the menu.
void menuSettings(uint8 index);
// Reads one key into scancode (kept on KEYPAD_FAILURE); clears flagKeyPad.
void keypad_action();

// ----------------------------------------------------------- menu_pausa.cpp

// The pause menu: returns on a push button or after "Salir" (flagExit
// TRUE), with the slideshow's screen restored and flagPb FALSE.
void menuPausa();
// Slider position (pixels) to volume 0 to VOL_MAX, clamped, rounding down.
uint8 coordToVol(uint16 x);
// Volume to the x of the end of the slider's bar, rounding down.
uint16 volToCoord(uint8 vol);

// --------------------------------------------------------------- copies.cpp

// Transfer modes of zDMA_transfer: bits 1:0 the source step, 3:2 the
// destination step. Ascending copies use SRC_INCR | DES_INCR, descending
// ones SRC_DEC | DES_DEC with the addresses of the last bytes.
inline constexpr uint8 SRC_INCR = 0x01;
inline constexpr uint8 SRC_DEC = 0x02;
inline constexpr uint8 DES_INCR = 0x04;
inline constexpr uint8 DES_DEC = 0x08;

// Screen positions of a miniature (only bit 0 counts).
inline constexpr uint8 MIN_LEFT = 0;
inline constexpr uint8 MIN_RIGHT = 1;

// The saved copy of the framebuffer (and the flash effect's working image).
extern uint8 bkUpBuffer[LCD_BUFFER_SIZE];

// Copies `size` bytes (below 2^20) with ZDMA0 and waits for the end.
void zDMA_transfer(uint8* src, uint8* dst, uint32 size, uint8 mode);
// Below, columns are byte columns 0 to 159 and rows 0 to 239, ranges
// inclusive at both ends.
void lcd_putPhoto(uint8* photo);
void lcd_putRow(uint16 yLcd, uint16 yPhoto, uint16 colLcdLeft, uint16 colLcdRight, uint16 colPhotoLeft, uint8* photo);
void lcd_putColumn(uint16 colLcd, uint16 colPhoto, uint16 yLcdUp, uint16 yLcdDown, uint16 yPhotoUp, uint8* photo);
void lcd_putSquare(uint16 colLeft, uint16 colRight, uint16 yUp, uint16 yDown, uint8* photo);
void lcd_putBox(uint16 colLeft, uint16 colRight, uint16 yUp, uint16 yDown, uint8* photo);
void lcd_putMiniaturePhoto(uint8* min, uint8 pos);
void lcd_backUp();
void lcd_restore();
// Every byte of the framebuffer to 0x00 (white) by a DMA word fill.
void lcd_clearDMA();

// -------------------------------------------------------------- effects.cpp

// Direction codes.
inline constexpr uint8 LEFT = 0;
inline constexpr uint8 RIGHT = 1;
inline constexpr uint8 UP = 2;
inline constexpr uint8 DOWN = 3;
inline constexpr uint8 NO_APPLY = 4;  // shown for an effect without direction

// The catalogue, indexed by effect number.
inline constexpr uint8 numEffects = 14;
extern const pf_t effectArray[numEffects];
extern const char* const effectName[numEffects];
extern const uint8 tieneSentido[numEffects];  // 1: the effect uses sense
extern const char* const senseName[4];

void efectoAleatorio(uint8* photo, uint8 sense);
void efectoNulo(uint8* photo, uint8 sense);

// ------------------------------------------------------------ lcd_shift.cpp

// Moves the framebuffer region of rows initRow..endRow and byte columns
// initCol..endCol one byte column (LEFT, RIGHT) or one row (UP, DOWN)
// towards sense; the leading line is lost, the trailing line keeps its
// bytes. A sense above DOWN does nothing.
void lcd_shift(uint8 sense, uint16 initRow, uint16 initCol, uint16 endRow, uint16 endCol);

// ------------------------------------------------- effects_*.cpp (animated)

// Directional effects act on LEFT, RIGHT, UP and DOWN and draw nothing for a
// sense above DOWN; the others ignore sense (tieneSentido says which).
void efectoEmpuje(uint8* photo, uint8 sense);
void efectoBarrido(uint8* photo, uint8 sense);
void efectoRevelado(uint8* photo, uint8 sense);
void efectoCobertura(uint8* photo, uint8 sense);
void efectoDivisionEntrante(uint8* photo, uint8 sense);
void efectoDivisionSaliente(uint8* photo, uint8 sense);
void efectoDisolver(uint8* photo, uint8 sense);
void efectoCuadradoEntrante(uint8* photo, uint8 sense);
void efectoCuadradoSaliente(uint8* photo, uint8 sense);
void efectoFlash(uint8* photo, uint8 sense);
void efectoPeine(uint8* photo, uint8 sense);
void efectoBarras(uint8* photo, uint8 sense);

#endif  // PROYECTO_H
