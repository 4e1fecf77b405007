/*
 * Copies a table model into an in-memory workbook, headers first, then rows, then column widths;
 * nothing is written to disk here.
 */
#include "export/tableworkbook.h"

#include <QAbstractItemModel>

#include <utility>

namespace {

constexpr int WideColumns[] = {1, 4};
constexpr double WideColumnWidth = 20.0;

} // namespace

XlsxTableWorkbook tableWorkbook(const QAbstractItemModel &model)
{
    const int rows = model.rowCount();
    const int columns = model.columnCount();

    QStringList headers;
    headers.reserve(columns);
    for (int c = 0; c < columns; ++c)
        headers << model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    XlsxTableWorkbook workbook(headers);

    // The texts are shared with the model's items, not copied.
    workbook.reserveRows(rows);
    for (int r = 0; r < rows; ++r) {
        QStringList cells;
        cells.reserve(columns);
        // A cell without display text adds an empty string, so later cells keep their column.
        for (int c = 0; c < columns; ++c)
            cells << model.data(model.index(r, c), Qt::DisplayRole).toString();
        workbook.appendRow(std::move(cells));
    }

    for (int c : WideColumns) {
        // With three columns, only column 1 is widened and 4 is skipped.
        if (c < columns)
            workbook.setColumnWidth(c, WideColumnWidth);
    }
    return workbook;
}
