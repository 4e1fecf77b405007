#pragma once
// The workbook of one of the window's tables.

#include "export/xlsxworkbook.h"

class QAbstractItemModel;

// Row 1 holds the model's horizontal header texts, the rows below the display texts of
// its cells, as they are now. Model columns 1 and 4 (the time and the resistance of
// the real-time table, the resistance of the stored-record table) are 20 wide where
// the model has them.
XlsxTableWorkbook tableWorkbook(const QAbstractItemModel &model);
