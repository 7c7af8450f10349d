// The photo settings menu: seconds, effect and direction of one album entry,
// each chosen with one keypad key after a touch on its frame, stored in the
// entry when a push button leaves the menu.
#include "keypad.h"
#include "lcd.h"
#include "proyecto.h"
#include "ts.h"

// Every zone lies right of the miniature: a touch left of this x does nothing.
static constexpr uint16 SETTINGS_ZONES_LEFT = 160;  // pixels
// Touch zones, by y (pixels, inclusive).
static constexpr uint16 SETTINGS_SECS_TOP = 63;
static constexpr uint16 SETTINGS_SECS_BOTTOM = 88;
static constexpr uint16 SETTINGS_EFFECT_TOP = 113;
static constexpr uint16 SETTINGS_EFFECT_BOTTOM = 145;
static constexpr uint16 SETTINGS_SENSE_TOP = 155;
static constexpr uint16 SETTINGS_SENSE_BOTTOM = 195;

static char titleText[] = "Configura la foto";
static char secsLabel[] = "SEGUNDOS: ";
static char effectLabel[] = "EFECTO: ";
static char senseLabel[] = "SENTIDO: ";
static char statusText[] = "CAMBIANDO:";
static char secsPrompt[] = "SEGUNDOS";
static char effectPrompt[] = "EFFECTO";
static char sensePrompt[] = "SENTIDO";
static char keypadPrompt[] = "Use el keypad";
static char noApplyText[] = "No apply";
// Blanks that erase the longest text of each place before it is redrawn.
static char secsBlank[] = "  ";
static char effectBlank[] = "               ";
static char senseBlank[] = "        ";
static char promptBlank[] = "         ";
static char keypadPromptBlank[] = "              ";

void keypad_action() {
    flagKeyPad = FALSE;
    scancodeAux = keypad_getchar();
    if (scancodeAux != KEYPAD_FAILURE) {
        scancode = scancodeAux;
    }
}

// The direction line: the direction's name, or "No apply" for an effect
// without direction.
static void menuSettings_putSense(uint8 indexEfecto, uint8 sense) {
    if (tieneSentido[indexEfecto] == 0) {
        lcd_puts(240, 168, BLACK, noApplyText);
    } else {
        lcd_puts(240, 168, BLACK, senseBlank);
        lcd_puts(240, 168, BLACK, const_cast<char*>(senseName[sense]));
    }
}

static void menuSettings_draw(uint8 index, uint8 secs, uint8 indexEfecto, uint8 sense) {
    lcd_clearDMA();
    lcd_puts(88, 0, BLACK, titleText);
    lcd_putMiniaturePhoto(album.pack[index].data.min, MIN_LEFT);
    lcd_draw_box(164, 65, 304, 85, BLACK, 2);
    lcd_puts(174, 68, BLACK, secsLabel);
    lcd_putint(270, 68, BLACK, secs);
    lcd_draw_box(164, 107, 304, 143, BLACK, 2);
    lcd_puts(210, 110, BLACK, effectLabel);
    lcd_puts(174, 125, BLACK, const_cast<char*>(effectName[indexEfecto]));
    lcd_draw_box(164, 165, 304, 185, BLACK, 2);
    lcd_puts(174, 168, BLACK, senseLabel);
    menuSettings_putSense(indexEfecto, sense);
    lcd_puts(10, 225, BLACK, statusText);
}

// Shows which setting is changing, then waits for one key and reads it.
static void menuSettings_readKey(char* prompt) {
    lcd_puts(98, 225, BLACK, prompt);
    lcd_puts(197, 225, BLACK, keypadPrompt);
    while (!flagKeyPad) {
    }
    keypad_action();
}

void menuSettings(uint8 index) {
    uint8 secs = album.pack[index].secs;
    uint8 indexEfecto = album.pack[index].effectNum;
    uint8 sense = album.pack[index].sense;

    menuSettings_draw(index, secs, indexEfecto, sense);
    while (!flagPb) {
        while (!flagTs && !flagPb) {
        }
        if (flagTs) {
            ts_getpos(&xTs, &yTs);
            flagTs = FALSE;
            if (xTs >= SETTINGS_ZONES_LEFT) {
                if (yTs >= SETTINGS_SECS_TOP && yTs <= SETTINGS_SECS_BOTTOM) {
                    menuSettings_readKey(secsPrompt);
                    secs = scancode;
                    lcd_puts(270, 68, BLACK, secsBlank);
                    lcd_putint(270, 68, BLACK, secs);
                } else if (yTs >= SETTINGS_EFFECT_TOP && yTs <= SETTINGS_EFFECT_BOTTOM) {
                    menuSettings_readKey(effectPrompt);
                    if (scancode <= numEffects - 1) {
                        indexEfecto = scancode;
                    }
                    lcd_puts(174, 125, BLACK, effectBlank);
                    lcd_puts(174, 125, BLACK, const_cast<char*>(effectName[indexEfecto]));
                    menuSettings_putSense(indexEfecto, sense);
                } else if (yTs >= SETTINGS_SENSE_TOP && yTs <= SETTINGS_SENSE_BOTTOM && tieneSentido[indexEfecto]) {
                    menuSettings_readKey(sensePrompt);
                    if (scancode <= DOWN) {
                        sense = scancode;
                    }
                    menuSettings_putSense(indexEfecto, sense);
                }
            }
            lcd_puts(98, 225, BLACK, promptBlank);
            lcd_puts(197, 225, BLACK, keypadPromptBlank);
        }
    }
    menu_waitRelease();
    flagPb = FALSE;
    album.pack[index].secs = secs;
    album.pack[index].effect = effectArray[indexEfecto];
    album.pack[index].effectNum = indexEfecto;
    album.pack[index].sense = sense;
}
