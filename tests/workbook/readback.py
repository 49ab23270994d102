#!/usr/bin/env python3
"""Reads a results workbook with openpyxl, as another program would, and prints what a test
compares: the sheet's name, the frozen cell, the autofilter, then every row as its cells, each
"text|colour|kind" (colour the font's RGB or "-"; kind: b for a bold text cell, t for a text
cell, anything else its data type and number format), an empty cell as nothing. Exit 3 when
openpyxl is missing."""
import sys

try:
    import openpyxl
except ImportError:
    sys.exit(3)

book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
print("sheets", len(book.worksheets))
print("sheet", sheet.title)
print("freeze", sheet.freeze_panes)
print("filter", sheet.auto_filter.ref)
for row in sheet.iter_rows():
    cells = []
    for cell in row:
        colour = "-"
        if cell.font is not None and cell.font.color is not None:
            rgb = cell.font.color.rgb
            colour = rgb if isinstance(rgb, str) else "-"
        if cell.data_type == "s" and cell.number_format == "@":
            kind = "b" if cell.font.b else "t"
        else:
            kind = cell.data_type + ":" + cell.number_format
        if cell.value is None:
            cells.append("")
            continue
        cells.append(str(cell.value) + "|" + str(colour)[-6:] + "|" + kind)
    print("\t".join(cells))
widths = [sheet.column_dimensions[openpyxl.utils.get_column_letter(c)].width
          for c in range(1, sheet.max_column + 1)]
print("widths", " ".join("%d" % w for w in widths))
