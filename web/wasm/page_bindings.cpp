// The page's module: PageBoard as page.js sees it.
#include <emscripten/bind.h>

#include "page_board.h"
#include "page_packer.h"

// Registers both classes with embind when the module starts. The quoted strings are the names
// JavaScript uses, independent of the C++ names: renaming a method here needs only its pointer
// changed, while changing a string breaks the script that calls it.
EMSCRIPTEN_BINDINGS(album_page) {
    using web::PageBoard;
    // An object made with `new` in JavaScript lives on the module's heap until the script calls
    // its delete(). rectX to rectH wrap lambdas whose first parameter becomes the JavaScript
    // object, so the script calls board.rectX(i); they hand out one rectangle as four numbers,
    // which spares registering its type, and each calls rect(i) afresh. checkScenario is a class
    // function, called on PageBoard itself without an instance.
    emscripten::class_<PageBoard>("PageBoard")
        .constructor<>()
        .function("start", &PageBoard::start)
        .function("started", &PageBoard::started)
        .function("run", &PageBoard::run)
        .function("nowMs", &PageBoard::nowMs)
        .function("haltMessage", &PageBoard::haltMessage)
        .function("touch", &PageBoard::touch)
        .function("release", &PageBoard::release)
        .function("setKey", &PageBoard::setKey)
        .function("setButton", &PageBoard::setButton)
        .function("setScale", &PageBoard::setScale)
        .function("width", &PageBoard::width)
        .function("height", &PageBoard::height)
        .function("hit", &PageBoard::hit)
        .function("hitX", &PageBoard::hitX)
        .function("hitY", &PageBoard::hitY)
        .function("hitKey", &PageBoard::hitKey)
        .function("hitRight", &PageBoard::hitRight)
        .function("paint", &PageBoard::paint)
        .function("rectX", emscripten::optional_override([](const PageBoard& b, int i) { return b.rect(i).x; }))
        .function("rectY", emscripten::optional_override([](const PageBoard& b, int i) { return b.rect(i).y; }))
        .function("rectW", emscripten::optional_override([](const PageBoard& b, int i) { return b.rect(i).w; }))
        .function("rectH", emscripten::optional_override([](const PageBoard& b, int i) { return b.rect(i).h; }))
        .function("pixels", &PageBoard::pixels)
        .function("status", &PageBoard::status)
        .function("startSound", &PageBoard::startSound)
        .function("takeSound", &PageBoard::takeSound)
        .function("soundFrames", &PageBoard::soundFrames)
        .function("volumeDb", &PageBoard::volumeDb)
        .function("screenText", &PageBoard::screenText)
        .function("calibrationLeft", &PageBoard::calibrationLeft)
        .function("calibrationTop", &PageBoard::calibrationTop)
        .function("lcdX", &PageBoard::lcdX)
        .function("lcdY", &PageBoard::lcdY)
        .function("scale", &PageBoard::scale)
        .class_function("checkScenario", &PageBoard::checkScenario)
        .function("startScenario", &PageBoard::startScenario)
        .function("scenarioState", &PageBoard::scenarioState)
        .function("scenarioLine", &PageBoard::scenarioLine)
        .function("scenarioMessage", &PageBoard::scenarioMessage)
        .function("reports", &PageBoard::reports)
        .function("reportCount", &PageBoard::reportCount);
    using web::PagePacker;
    // The constructor's types are spelled out because embind cannot deduce them; they must suit a
    // PagePacker constructor, and the script must pass exactly two strings and two integers in
    // that order. Like a PageBoard, the object must be freed with delete().
    emscripten::class_<PagePacker>("PagePacker")
        .constructor<std::string, std::string, int, int>()
        .function("error", &PagePacker::error)
        .function("photo", &PagePacker::photo)
        .function("music", &PagePacker::music)
        .function("note", &PagePacker::note);
}
