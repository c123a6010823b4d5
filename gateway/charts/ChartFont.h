// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The font of the charts' labels: digits, '.', ',', '-', the blank and the capitals, drawn once
// from DejaVu Sans Bold by make_chart_font.py. Each glyph is a cell kFontHeight pixels high, from
// the capitals' top down past the comma's tail, and as wide as its advance.

namespace quotelark::quoteserver {

struct FontGlyph {
    char c;
    int advance;
    // kFontHeight rows of `advance` grey levels, one hex digit each: 0 blank, f full ink.
    const char* levels;
};

extern const int kFontHeight;
extern const int kFontCapHeight;
extern const FontGlyph kFontGlyphs[];
extern const int kFontGlyphCount;

}  // namespace quotelark::quoteserver
