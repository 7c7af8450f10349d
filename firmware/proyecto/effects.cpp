// The effect catalogue, and the two effects without an animation of their
// own: the immediate cut and the random choice among all fourteen.
#include "proyecto.h"

// Entries 2 to 13 name efectoNulo until the animated effects (push, wipe,
// reveal, cover, split, dissolve, box, flash, comb, bars) are written: each
// is then put in its row here, with its name and direction flag unchanged.
const pf_t effectArray[numEffects] = {
    efectoAleatorio,  // 0
    efectoNulo,       // 1
    efectoNulo,       // 2 efectoEmpuje
    efectoNulo,       // 3 efectoBarrido
    efectoNulo,       // 4 efectoRevelado
    efectoNulo,       // 5 efectoCobertura
    efectoNulo,       // 6 efectoDivisionEntrante
    efectoNulo,       // 7 efectoDivisionSaliente
    efectoNulo,       // 8 efectoDisolver
    efectoNulo,       // 9 efectoCuadradoEntrante
    efectoNulo,       // 10 efectoCuadradoSaliente
    efectoNulo,       // 11 efectoFlash
    efectoNulo,       // 12 efectoPeine
    efectoNulo,       // 13 efectoBarras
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
