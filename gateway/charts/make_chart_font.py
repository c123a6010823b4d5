#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Draws the chart labels' font once, at development time, and writes it as a table of grey levels
# into ChartFont.cpp, so that the gateway draws its text without a font library at run time.
#
#   apt-get install python3-pil fonts-dejavu-core
#   gateway/charts/make_chart_font.py > gateway/charts/ChartFont.cpp
#
# The glyphs come from DejaVu Sans Bold: digits, the price signs and the capitals, each in a cell
# from the capitals' top to below the comma's tail, with 16 grey levels (0 blank, 15 full ink).
# The font's licence (Bitstream Vera; DejaVu's changes are in the public domain) is quoted in
# packaging/copyright; its notice goes into the table.
import sys

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
SIZE = 20  # pixels to the em: capitals 15 pixels high
CHARS = "0123456789.,- ABCDEFGHIJKLMNOPQRSTUVWXYZ"

font = ImageFont.truetype(FONT, SIZE)
cap_top = font.getbbox("H")[1]
baseline = font.getbbox("H")[3]
cell_bottom = max(font.getbbox(",")[3], font.getbbox("J")[3])
height = cell_bottom - cap_top

out = sys.stdout
out.write("// SPDX-License-Identifier: GPL-3.0-or-later AND Bitstream-Vera\n")
out.write("// Made by make_chart_font.py from DejaVu Sans Bold; do not edit by hand.\n")
out.write("// Glyphs from DejaVu Sans Bold. Copyright (c) 2003 by Bitstream, Inc. All Rights Reserved.\n"
          "// Bitstream Vera is a trademark of Bitstream, Inc. DejaVu changes are in public domain.\n"
          "// Licence: Bitstream Vera, quoted in packaging/copyright.\n")
out.write('#include "ChartFont.h"\n\nnamespace quotelark::quoteserver {\n\n')
out.write(f"const int kFontHeight = {height};\n")
out.write(f"const int kFontCapHeight = {baseline - cap_top};\n\n")
out.write("// Per character: its advance in pixels and, row by row, a grey level 0-f per pixel.\n")
out.write("const FontGlyph kFontGlyphs[] = {\n")
for c in CHARS:
    advance = round(font.getlength(c))
    image = Image.new("L", (advance, height), 0)
    ImageDraw.Draw(image).text((0, -cap_top), c, font=font, fill=255)
    rows = []
    for y in range(height):
        rows.append("".join("%x" % ((image.getpixel((x, y)) * 15 + 127) // 255)
                            for x in range(advance)))
    out.write(f"    {{'{c}', {advance},\n")
    for i, row in enumerate(rows):
        out.write(f'     "{row}"' + ("},\n" if i == len(rows) - 1 else "\n"))
out.write("};\n\nconst int kFontGlyphCount = sizeof(kFontGlyphs) / sizeof(kFontGlyphs[0]);\n\n")
out.write("}  // namespace quotelark::quoteserver\n")
