// The album's transition effects as the firmware numbers them
// (firmware/proyecto/effects.cpp): a photo's effect number indexes the
// firmware's tables effectArray (the function), effectName (the name the
// settings menu shows) and tieneSentido (whether it takes a direction), and
// senseName names the four directions.  Number 0 (Aleatorio) runs one of
// the others at random, number 1 (Nulo) shows the photo at once, and 2 to
// 13 are the twelve animated effects.  tests/firmware/catalogue_test.cpp
// checks the firmware's tables against this one; the effects' tests and the
// benchmark take their effects from it.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace emu {

struct TransitionEffect {
    const char* function;
    const char* name;  // shown by the settings menu
    bool directional;  // takes a direction (LEFT, RIGHT, UP, DOWN)
};

// By effect number.
inline constexpr std::array<TransitionEffect, 14> kEffectCatalogue = {{
    {"efectoAleatorio", "Aleatorio", false},
    {"efectoNulo", "Nulo", false},
    {"efectoEmpuje", "Empuje", true},
    {"efectoBarrido", "Barrido", true},
    {"efectoRevelado", "Revelado", true},
    {"efectoCobertura", "Cobertura", true},
    {"efectoDivisionEntrante", "DivisionIn", true},
    {"efectoDivisionSaliente", "DivisionOut", true},
    {"efectoDisolver", "Disolver", false},
    {"efectoCuadradoEntrante", "CuadradoIn", false},
    {"efectoCuadradoSaliente", "CuadradoOut", false},
    {"efectoFlash", "Fade", false},
    {"efectoPeine", "Peine", true},
    {"efectoBarras", "Barras", true},
}};

// The twelve animated effects, numbers 2 to 13.
inline constexpr std::size_t kFirstAnimatedEffect = 2;
inline constexpr std::span<const TransitionEffect> kAnimatedEffects =
    std::span(kEffectCatalogue).subspan(kFirstAnimatedEffect);

// The directions' names, by direction code.
inline constexpr std::array<const char*, 4> kSenseNames = {"LEFT", "RIGHT", "UP", "DOWN"};

// The effect whose function is `function`, or none.
constexpr const TransitionEffect* effectOf(std::string_view function) {
    for (const TransitionEffect& e : kEffectCatalogue)
        if (function == e.function) return &e;
    return nullptr;
}

}  // namespace emu
