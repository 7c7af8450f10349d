// The effect catalogue, and the two effects without an animation of their
// own: the immediate cut and the random choice among all fourteen.
#include "proyecto.h"

const pf_t effectArray[numEffects] = {
    efectoAleatorio,         // 0
    efectoNulo,              // 1
    efectoEmpuje,            // 2
    efectoBarrido,           // 3
    efectoRevelado,          // 4
    efectoCobertura,         // 5
    efectoDivisionEntrante,  // 6
    efectoDivisionSaliente,  // 7
    efectoDisolver,          // 8
    efectoCuadradoEntrante,  // 9
    efectoCuadradoSaliente,  // 10
    efectoFlash,             // 11
    efectoPeine,             // 12
    efectoBarras,            // 13
};

const char* const effectName[numEffects] = {
    "Aleatorio",   "Nulo",     "Empuje",     "Barrido",     "Revelado", "Cobertura", "DivisionIn",
    "DivisionOut", "Disolver", "CuadradoIn", "CuadradoOut", "Fade",     "Peine",     "Barras",
};

const uint8 tieneSentido[numEffects] = {0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1};

const char* const senseName[4] = {"LEFT", "RIGHT", "UP", "DOWN"};

void efectoNulo(uint8* photo, uint8 sense) {
    (void)sense;
    lcd_putPhoto(photo);
}

// One rand() per draw; a draw of 0 (this effect itself) draws again, as a
// nested call of it would, without growing the stack.
void efectoAleatorio(uint8* photo, uint8 sense) {
    uint8 k;

    do {
        k = rand() % numEffects;
    } while (k == 0);
    effectArray[k](photo, sense);
}
