#include "export/xlsxworkbook.h"

#include <QFile>

#include <xlsxwriter.h>

#include <utility>

namespace {

QString libraryError(const char *what, lxw_error code)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(lxw_strerror(code)));
}

} // namespace

XlsxTableWorkbook::XlsxTableWorkbook(QStringList headers)
    : headerTexts(std::move(headers))
{
}

void XlsxTableWorkbook::setHeaders(QStringList headers)
{
    headerTexts = std::move(headers);
}

void XlsxTableWorkbook::appendRow(QStringList cells)
{
    rowTexts.append(std::move(cells));
}

void XlsxTableWorkbook::reserveRows(int rows)
{
    rowTexts.reserve(rows);
}

void XlsxTableWorkbook::setColumnWidth(int column, double width)
{
    columnWidths[column] = width;
}

bool XlsxTableWorkbook::saveAs(const QString &path, QString *error) const
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("no file name given"));

    // libxlsxwriter takes file names and texts as UTF-8 byte strings; the file name
    // goes through the local 8-bit encoding like any other file name Qt opens.
    const QByteArray fileName = QFile::encodeName(path);
    lxw_workbook *workbook = workbook_new(fileName.constData());
    if (!workbook)
        return fail(QStringLiteral("could not create the workbook in memory"));
    // With no name, libxlsxwriter names the sheet "Sheet1".
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format *centred = workbook_add_format(workbook);
    if (!sheet || !centred) {
        lxw_workbook_free(workbook);
        return fail(QStringLiteral("could not create the worksheet in memory"));
    }
    format_set_align(centred, LXW_ALIGN_CENTER);
    format_set_align(centred, LXW_ALIGN_VERTICAL_CENTER);

    // A cell that cannot be stored (past the sheet's 1,048,576 rows or 16,384 columns,
    // or longer than a cell's 32,767 characters) fails the whole save: a workbook
    // with holes in it is not written.
    auto writeRow = [&](lxw_row_t row, const QStringList &texts, QString *why) {
        for (int c = 0; c < texts.size(); ++c) {
            const QByteArray utf8 = texts.at(c).toUtf8();
            const lxw_error result = worksheet_write_string(sheet, row, lxw_col_t(c), utf8.constData(), centred);
            if (result != LXW_NO_ERROR) {
                *why = libraryError("cell not written", result)
                        + QStringLiteral(" (row %1, column %2)").arg(row + 1).arg(c + 1);
                return false;
            }
        }
        return true;
    };

    QString why;
    bool ok = writeRow(0, headerTexts, &why);
    for (int r = 0; ok && r < rowTexts.size(); ++r)
        ok = writeRow(lxw_row_t(r) + 1, rowTexts.at(r), &why);
    for (auto it = columnWidths.cbegin(); ok && it != columnWidths.cend(); ++it) {
        if (it->first < 0 || it->first >= LXW_COL_MAX) {
            why = QStringLiteral("column width not set: no column %1 in a sheet").arg(it->first + 1);
            ok = false;
            break;
        }
        const lxw_error result = worksheet_set_column(sheet, lxw_col_t(it->first), lxw_col_t(it->first),
                                                      it->second, nullptr);
        if (result != LXW_NO_ERROR) {
            why = libraryError("column width not set", result);
            ok = false;
        }
    }
    if (!ok) {
        // Frees everything without creating the file.
        lxw_workbook_free(workbook);
        return fail(why);
    }

    // Writes the package and frees the workbook, whatever the result.
    const lxw_error result = workbook_close(workbook);
    if (result != LXW_NO_ERROR)
        return fail(libraryError("file not written", result));
    return true;
}
