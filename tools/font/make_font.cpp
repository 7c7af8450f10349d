// make_font: turns the display font's glyph drawings (tools/font/glyphs.txt)
// into the firmware's font table (firmware/BSP/src/font8x16.cpp).
//
//   make_font GLYPHS OUTPUT          writes the table
//   make_font --check GLYPHS TABLE   exits 1 when TABLE is not what GLYPHS gives
//
// The table is `const uint8 font[4096]`: 256 glyphs of 16 bytes in code order,
// byte r of a glyph being pixel row r from the top, bit 7 its leftmost column,
// a set bit ink:
//
//     row r:  bit 7  6  5  4  3  2  1  0
//             col 0  1  2  3  4  5  6  7      ("..#.##.." = 0x2c)
//
// Codes that no block of GLYPHS draws are blank. The input's syntax is
// described at the head of glyphs.txt; an error names the file and line.
#include <array>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kCodes = 256;
constexpr int kRows = 16;
constexpr int kColumns = 8;

struct Glyph {
    std::array<unsigned char, kRows> rows{};
    std::string label;  // from the input, for codes that are not printable
};

struct Font {
    std::array<std::optional<Glyph>, kCodes> glyphs;
};

struct Options {
    bool check = false;  // --check: compare with an existing table
    std::string glyphs;  // the glyph drawings
    std::string table;   // the table written or compared
};

void usage(FILE* out) {
    std::fprintf(out,
                 "usage: make_font GLYPHS OUTPUT\n"
                 "       make_font --check GLYPHS TABLE\n"
                 "Writes the firmware's 8 x 16 font table from the glyph drawings, or checks\n"
                 "that TABLE is up to date with them (exit status 1 if not).\n"
                 "example: make_font tools/font/glyphs.txt firmware/BSP/src/font8x16.cpp\n");
}

class ParseError {
public:
    ParseError(int line, std::string message) : line(line), message(std::move(message)) {}
    int line;
    std::string message;
};

// One row drawing ("..#.##..") as its byte.
unsigned char parseRow(const std::string& text, int line) {
    if (text.size() != kColumns) throw ParseError(line, "a row has eight columns, not " + std::to_string(text.size()));
    unsigned char bits = 0;
    for (int k = 0; k < kColumns; ++k) {
        if (text[k] == '#') {
            bits |= static_cast<unsigned char>(0x80 >> k);
        } else if (text[k] != '.') {
            throw ParseError(line, std::string("a row holds only '#' and '.', not '") + text[k] + "'");
        }
    }
    return bits;
}

// The codes and label of a "glyph CODE [CODE...] [LABEL]" line.
std::vector<int> parseHeader(const std::string& text, int line, std::string& label) {
    std::istringstream words(text.substr(5));
    std::vector<int> codes;
    std::string word;
    while (words >> word) {
        if (word.rfind("0x", 0) != 0) {
            std::getline(words, label);
            label = word + label;
            break;
        }
        std::size_t used = 0;
        int code = -1;
        try {
            code = std::stoi(word.substr(2), &used, 16);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used != word.size() - 2 || code < 0 || code >= kCodes)
            throw ParseError(line, "'" + word + "' is not a code from 0x00 to 0xff");
        codes.push_back(code);
    }
    if (codes.empty()) throw ParseError(line, "a glyph line names at least one code");
    return codes;
}

Font parse(std::istream& in) {
    Font font;
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        if (text.empty() || text == "#" || text.rfind("# ", 0) == 0) continue;
        if (text.rfind("glyph ", 0) != 0) throw ParseError(line, "expected a glyph line or a comment");
        Glyph glyph;
        std::vector<int> codes = parseHeader(text, line, glyph.label);
        int headerLine = line;
        for (int r = 0; r < kRows; ++r) {
            if (!std::getline(in, text)) throw ParseError(headerLine, "the glyph has fewer than sixteen rows");
            glyph.rows[r] = parseRow(text, ++line);
        }
        for (int code : codes) {
            if (font.glyphs[code]) throw ParseError(headerLine, "code " + std::to_string(code) + " drawn twice");
            font.glyphs[code] = glyph;
        }
    }
    return font;
}

// The comment that names code c in the table.
std::string describe(int c, const Font& font) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02x", c);
    std::string name = hex;
    if (c > 0x20 && c < 0x7f) {
        // Quoted, so that a backslash never ends the comment's line.
        name += " '";
        if (c == '\\' || c == '\'') name += '\\';
        name += static_cast<char>(c);
        name += "'";
    } else if (font.glyphs[c] && !font.glyphs[c]->label.empty()) {
        name += " " + font.glyphs[c]->label;
    }
    return name;
}

std::string render(const Font& font) {
    std::ostringstream out;
    out << "// The display's 8 x 16 font: 256 glyphs of 16 bytes in code order, byte r\n"
           "// of a glyph being pixel row r from the top, bit 7 its leftmost column, a\n"
           "// set bit ink. Generated by tools/font/make_font from tools/font/glyphs.txt,\n"
           "// where the glyphs are drawn: edit them there and regenerate this file.\n"
           "#include \"lcd.h\"\n"
           "\n"
           "#include \"common_types.h\"\n"
           "\n"
           "// clang-format off\n"
           "const uint8 font[4096] = {\n";
    for (int c = 0; c < kCodes; ++c) {
        out << "   ";
        for (int r = 0; r < kRows; ++r) {
            char byte[8];
            std::snprintf(byte, sizeof byte, " 0x%02x,", font.glyphs[c] ? font.glyphs[c]->rows[r] : 0);
            out << byte;
        }
        out << "  // " << describe(c, font) << "\n";
    }
    out << "};\n"
           "// clang-format on\n";
    return out.str();
}

bool parseArgs(int argc, char** argv, Options& o) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--check") {
        o.check = true;
        args.erase(args.begin());
    }
    if (args.size() != 2) return false;
    o.glyphs = args[0];
    o.table = args[1];
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        usage(stdout);
        return 0;
    }
    if (!parseArgs(argc, argv, o)) {
        usage(stderr);
        return 2;
    }
    std::ifstream in(o.glyphs);
    if (!in) {
        std::fprintf(stderr, "make_font: cannot open %s\n", o.glyphs.c_str());
        return 1;
    }
    std::string table;
    try {
        table = render(parse(in));
    } catch (const ParseError& e) {
        std::fprintf(stderr, "make_font: %s:%d: %s\n", o.glyphs.c_str(), e.line, e.message.c_str());
        return 1;
    }
    if (o.check) {
        std::ifstream current(o.table, std::ios::binary);
        std::string existing((std::istreambuf_iterator<char>(current)), std::istreambuf_iterator<char>());
        if (existing == table) return 0;
        std::fprintf(stderr,
                     "make_font: %s is not up to date with %s; regenerate it (cmake --build build --target font)\n",
                     o.table.c_str(), o.glyphs.c_str());
        return 1;
    }
    std::ofstream out(o.table, std::ios::binary);
    out << table;
    if (!out.flush()) {
        std::fprintf(stderr, "make_font: cannot write %s\n", o.table.c_str());
        return 1;
    }
    return 0;
}
