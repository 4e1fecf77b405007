#!/usr/bin/python3
"""Prints an .xlsx workbook as JSON, read with openpyxl (not with the library that
wrote it), for the export tests to check.

    xlsx_dump.py FILE

Output:
  sheets      the worksheet names, in order
  maxRow, maxColumn   the used range of the first sheet
  cells       every cell of the first sheet that the file stores (blank cells that
              carry a format included), row by row: row and column (1-based), value,
              openpyxl's data type ('s' string, 'n' number or blank, 'f' formula,
              'b' boolean, ...), horizontal and vertical alignment
  columns     the column records of the first sheet: first and last column (1-based),
              width as stored in the file, and whether it is a custom width
  coreProperties  the elements of docProps/core.xml: name (without namespace) and text
"""

import json
import sys
import zipfile
import xml.etree.ElementTree as ET

import openpyxl


def main():
    path = sys.argv[1]
    book = openpyxl.load_workbook(path)
    sheet = book.worksheets[0]

    cells = []
    for row in sheet.iter_rows():
        for cell in row:
            # iter_rows() fills the used range; cells the file does not store have no
            # value and the default style.
            if cell.value is None and not cell.has_style:
                continue
            cells.append({
                "row": cell.row,
                "column": cell.column,
                "value": cell.value if cell.value is None or isinstance(cell.value, (str, int, float, bool)) else str(cell.value),
                "type": cell.data_type,
                "horizontal": cell.alignment.horizontal,
                "vertical": cell.alignment.vertical,
            })

    columns = []
    for dimension in sheet.column_dimensions.values():
        columns.append({
            "min": dimension.min,
            "max": dimension.max,
            "width": dimension.width,
            "customWidth": bool(dimension.customWidth),
        })
    columns.sort(key=lambda c: c["min"])

    with zipfile.ZipFile(path) as package:
        core = ET.fromstring(package.read("docProps/core.xml"))
    core_properties = {element.tag.split("}")[-1]: element.text or "" for element in core}

    json.dump({
        "sheets": book.sheetnames,
        "maxRow": sheet.max_row,
        "maxColumn": sheet.max_column,
        "cells": cells,
        "columns": columns,
        "coreProperties": core_properties,
    }, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
