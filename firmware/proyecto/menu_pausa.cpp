// The pause menu: the music's volume on a touch slider, the order of the
// photos, and "Salir" to the main menu; a push button resumes the slideshow
// on its own screen.
#include "lcd.h"
#include "proyecto.h"
#include "ts.h"
#include "uda1341ts.h"

// The slider's track: x of volume 0 and of volume VOL_MAX (pixels).
static constexpr uint16 SLIDER_LEFT = 20;
static constexpr uint16 SLIDER_RIGHT = 300;
// Touch zones, by y alone (pixels, inclusive).
static constexpr uint16 PAUSA_VOLUME_TOP = 18;
static constexpr uint16 PAUSA_VOLUME_BOTTOM = 50;
static constexpr uint16 PAUSA_ORDER_TOP = 74;
static constexpr uint16 PAUSA_ORDER_BOTTOM = 105;
static constexpr uint16 PAUSA_EXIT_TOP = 130;
static constexpr uint16 PAUSA_EXIT_BOTTOM = 161;

static char titleText[] = "Volumen:";
static char randomText[] = "Aleatorio";
static char sequentialText[] = "Siguiente";
static char exitText[] = "Salir";

uint8 coordToVol(uint16 x) {
    if (x < SLIDER_LEFT) {
        return VOL_MIN;
    }
    if (x > SLIDER_RIGHT) {
        return VOL_MAX;
    }
    return VOL_MAX * (x - SLIDER_LEFT) / (SLIDER_RIGHT - SLIDER_LEFT);
}

uint16 volToCoord(uint8 vol) { return SLIDER_LEFT + (SLIDER_RIGHT - SLIDER_LEFT) * vol / VOL_MAX; }

// The order button's label names the current order.
static void menuPausa_putOrder() { lcd_puts(120, 82, BLACK, aleatorio ? randomText : sequentialText); }

static void menuPausa_draw() {
    lcd_clearDMA();
    lcd_puts(128, 0, BLACK, titleText);
    lcd_draw_box(20, 18, 300, 50, BLACK, 2);
    lcd_draw_filled_box(20, 18, volToCoord(volumen), 50, BLACK);
    lcd_draw_box(20, 74, 300, 106, BLACK, 2);
    menuPausa_putOrder();
    lcd_draw_box(20, 130, 300, 162, BLACK, 2);
    lcd_puts(136, 138, BLACK, exitText);
}

// The volume under the touch goes to the codec at once, and the bar follows.
static void menuPausa_setVolume(uint16 x) {
    volumen = coordToVol(x);
    uda1341ts_setvol(volumen);
    lcd_draw_filled_box(22, 20, 299, 49, WHITE);
    lcd_draw_filled_box(20, 18, volToCoord(volumen), 50, BLACK);
}

void menuPausa() {
    lcd_backUp();
    menuPausa_draw();
    while (!flagExit && !flagPb) {
        while (!flagTs && !flagPb) {
        }
        if (flagTs) {
            ts_getpos(&xTs, &yTs);
            flagTs = FALSE;
            if (yTs >= PAUSA_VOLUME_TOP && yTs <= PAUSA_VOLUME_BOTTOM) {
                menuPausa_setVolume(xTs);
            } else if (yTs >= PAUSA_ORDER_TOP && yTs <= PAUSA_ORDER_BOTTOM) {
                aleatorio = !aleatorio;
                menuPausa_putOrder();
            } else if (yTs >= PAUSA_EXIT_TOP && yTs <= PAUSA_EXIT_BOTTOM) {
                flagExit = TRUE;
            }
        }
    }
    menu_waitRelease();
    lcd_restore();
    flagPb = FALSE;
}
