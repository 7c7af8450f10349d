// Start-up and the slideshow's main loop.
#include "album_map.h"
#include "iis.h"
#include "keypad.h"
#include "lcd.h"
#include "pbs.h"
#include "proyecto.h"
#include "segs.h"
#include "system.h"
#include "timers.h"
#include "ts.h"
#include "uda1341ts.h"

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
    sys_init();
    pbs_init();
    segs_init();
    timers_init();
    keypad_init();
    uda1341ts_init();
    iis_init(IIS_DMA);
    pbs_open(isr_pb);
    keypad_open(isr_keyPad);
    ts_open(isr_ts);
    // The LCD controller and the calibration on screen, which every touch
    // also flags: the flags are cleared after it.
    ts_init();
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

    uda1341ts_setvol(VOL_MED);
    volumen = VOL_MED;
    // The background music, a WAV file the loader places at 0x0c704FB0,
    // plays for ever from here on.
    iis_playWawFile((int16*)MAP_MUSIC_FILE, TRUE);

    menuPrincipal();
    // The first photo's effect starts from a white screen.
    lcd_clear();

    // The flags are looked at between photos only; the pause menu opens on
    // flagPb and the main menu on flagExit.
    while (TRUE) {
        if (flagPb) {
            flagPb = FALSE;
            menuPausa();
        }
        if (flagExit) {
            flagExit = FALSE;
            menuPrincipal();
        }
        photoSlider();
    }
}
