// Start-up and the slideshow's main loop.
//
// The drivers of the push buttons, the keypad, the touchscreen, the codec and
// the IIS interface, and the main and pause menus, are not in this build yet:
// the steps that need them are named where they belong and left out, and
// lcd_init stands in for the touchscreen's set-up (which sets up the LCD
// controller and calibrates the panel).
#include "lcd.h"
#include "proyecto.h"
#include "segs.h"
#include "system.h"
#include "timers.h"

// Codec volume at start-up (the middle of 0 to 63).
static constexpr uint8 START_VOLUME = 32;

static char loadingText[] = "Cargando imagenes...";

// Photos and miniatures into the album, while the loading text shows.
static void loadAlbum() {
    uint8 i;

    for (i = 0; i < numPhotos; i++) {
        lcd_bmp2min(minArray[i], album.pack[i].data.min);
        lcd_bmp2photo(photoArray[i], album.pack[i].data.photoBuffer);
    }
    album.numPacks = numPhotos;
    album.index = 0;
}

int main() {
    // The other drivers join this sequence as they come: pbs_init before
    // segs_init; keypad_init, uda1341ts_init and iis_init(IIS_DMA) after
    // timers_init; then pbs_open(isr_pb), keypad_open(isr_keyPad) and
    // ts_open(isr_ts), and ts_init in the place of lcd_init.
    sys_init();
    segs_init();
    timers_init();
    lcd_init();
    lcd_on();
    flagPb = FALSE;
    flagKeyPad = FALSE;
    flagTs = FALSE;
    flagExit = FALSE;
    aleatorio = FALSE;

    // The time the conversion takes seeds the random generator.
    timer3_start();
    lcd_puts(80, 112, BLACK, loadingText);
    loadAlbum();
    next = timer3_stop();
    initPack();

    // Here the codec's volume is set and the music at 0x0c704FB0 starts in
    // an endless loop; then the main menu runs.
    volumen = START_VOLUME;
    lcd_clear();

    // The flags are looked at between photos only; the pause menu opens on
    // flagPb and the main menu on flagExit.
    while (TRUE) {
        if (flagPb) {
            flagPb = FALSE;
        }
        if (flagExit) {
            flagExit = FALSE;
        }
        photoSlider();
    }
}
