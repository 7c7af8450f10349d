// The main menu: the album's miniatures two at a time, paged with the "UP"
// and "DOWN" buttons, a touch on a miniature opening that photo's settings,
// and a push button leaving for the slideshow.
#include "lcd.h"
#include "pbs.h"
#include "proyecto.h"
#include "timers.h"
#include "ts.h"

// Touch zones, by y (pixels, inclusive).
static constexpr uint16 MENU_UP_TOP = 18;
static constexpr uint16 MENU_UP_BOTTOM = 51;
static constexpr uint16 MENU_MINIATURES_TOP = 75;
static constexpr uint16 MENU_MINIATURES_BOTTOM = 202;
static constexpr uint16 MENU_DOWN_TOP = 203;
static constexpr uint16 MENU_DOWN_BOTTOM = 239;
// A touch right of this x opens the right miniature's settings.
static constexpr uint16 MENU_LEFT_MINIATURE_RIGHT = 160;

static char titleText[] = "Configura las fotos a visualizar:";
static char upText[] = "UP";
static char downText[] = "DOWN";

// Title and the two paging buttons.
static void menuPrincipal_draw() {
    lcd_puts(19, 0, BLACK, titleText);
    lcd_draw_box(3, 18, 315, 50, BLACK, 2);
    lcd_puts(152, 29, BLACK, upText);
    lcd_draw_box(3, 203, 315, 235, BLACK, 2);
    lcd_puts(144, 211, BLACK, downText);
}

// Entries `index` and the next one (wrapping) in the left and right slots.
static void menuPrincipal_drawMiniatures(int8 index) {
    uint16 i, j;

    i = index;
    for (j = MIN_LEFT; j <= MIN_RIGHT; j++) {
        lcd_putMiniaturePhoto(album.pack[i].data.min, j);
        i = (i + 1) % album.numPacks;
    }
}

// The page before `index`, wrapping; an odd album pairs its last entry with
// entry 0, so the page before 1 starts at the last entry.
static int8 menuPrincipal_pageUp(int8 index) {
    if (index == 1) {
        return album.numPacks - 1;
    }
    if (index == 0) {
        return album.numPacks - 2;
    }
    return index - 2;
}

void menu_waitRelease() {
    while (pb_pressed()) {
    }
    sw_delay_s(1);
}

void menuPrincipal() {
    int8 index = 0;
    uint8 menu = 0;

    lcd_clearDMA();
    menuPrincipal_draw();
    while (!flagPb) {
        if (menu == 0) {
            menuPrincipal_drawMiniatures(index);
        }
        menu = 0;
        while (!flagTs && !flagPb) {
        }
        if (flagTs) {
            ts_getpos(&xTs, &yTs);
            flagTs = FALSE;
            if (yTs >= MENU_UP_TOP && yTs <= MENU_UP_BOTTOM) {
                index = menuPrincipal_pageUp(index);
            } else if (yTs >= MENU_MINIATURES_TOP && yTs <= MENU_MINIATURES_BOTTOM) {
                menu = 1;
                lcd_backUp();
                menuSettings((index + (xTs > MENU_LEFT_MINIATURE_RIGHT ? 1 : 0)) % album.numPacks);
                lcd_restore();
            } else if (yTs >= MENU_DOWN_TOP && yTs <= MENU_DOWN_BOTTOM) {
                index = (index + 2) % album.numPacks;
            }
        }
    }
    menu_waitRelease();
    flagPb = FALSE;
}
