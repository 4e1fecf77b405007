#!/usr/bin/python3
"""The peer of bench_export: Debian's python3-xlsxwriter writing the same table, every
cell a centred string, columns B and E 20 wide, in constant-memory mode (each row
written out once the next begins), as the program's export does.

    bench_export_peer.py FILE ROWS

Prints the seconds spent building the texts and writing the file, on one line each.
"""

import sys
import time

import xlsxwriter

MODES = ["Auto", "Manual"]
RANGES = ["100kΩ", "10kΩ", "1kΩ", "100Ω", "10Ω", "1Ω", "100mΩ", "10mΩ", "1mΩ", "100μΩ"]
UNITS = ["μΩ", "mΩ", "Ω", "kΩ"]


def texts(rows):
    # The same texts as bench_export.cpp makes (see rowTexts there).
    base = 1706715902  # 2024-01-31 15:45:02 UTC
    table = []
    for r in range(rows):
        stamp = time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(base + r // 2))
        value = "%.3f%s" % (((r * 7919) % 100000) / 1000.0, UNITS[r % 4])
        table.append([str(r + 1), stamp, MODES[r % 2], RANGES[r % 10], value])
    return table


def main():
    path, rows = sys.argv[1], int(sys.argv[2])
    start = time.perf_counter()
    table = texts(rows)
    built = time.perf_counter()

    book = xlsxwriter.Workbook(path, {"constant_memory": True, "strings_to_numbers": False,
                                      "strings_to_formulas": False})
    sheet = book.add_worksheet()
    centred = book.add_format({"align": "center", "valign": "vcenter"})
    sheet.set_column(1, 1, 20)
    sheet.set_column(4, 4, 20)
    for c, header in enumerate(["No.", "Time", "Mode", "Range", "Resistance"]):
        sheet.write_string(0, c, header, centred)
    for r, row in enumerate(table):
        for c, text in enumerate(row):
            sheet.write_string(r + 1, c, text, centred)
    book.close()
    written = time.perf_counter()

    print("%.3f" % (built - start))
    print("%.3f" % (written - built))


if __name__ == "__main__":
    main()
