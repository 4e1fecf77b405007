#pragma once
// A one-table .xlsx workbook: a header row, then data rows, every cell a text.
//
// The workbook is collected in memory first and written in one go by saveAs(), so
// what it holds is fixed at the moment it was filled, whatever happens to the table
// it came from afterwards. libxlsxwriter writes it row by row in its constant-memory
// mode, so saving needs little memory beyond the collected texts.
//
// Saving is safe: the workbook goes to a new file in the target's folder, which is
// synced and then renamed over the target. A save that fails at any point leaves the
// old file as it was and no partial file behind.
//
// What a saved workbook looks like:
// - the one worksheet libxlsxwriter creates under its default name, "Sheet1";
// - headers in row 1 from column A on, data row r (0-based) in row r + 2;
// - every cell stored as a string, never converted: "1" stays the text "1" and
//   "=A1" stays the text "=A1", not a formula;
// - every written cell carries one shared format, centred horizontally and
//   vertically; an empty text leaves a blank cell that still carries the format
//   (a workbook stores no empty strings);
// - the column widths given with setColumnWidth(), all other columns the default;
// - no document properties beyond what libxlsxwriter always writes.

#include <QString>
#include <QStringList>
#include <QVector>

#include <map>

class QFileInfo;

class XlsxTableWorkbook
{
public:
    XlsxTableWorkbook() = default;
    explicit XlsxTableWorkbook(QStringList headers);

    void appendRow(QStringList cells);
    void reserveRows(int rows);

    // Width of a 0-based sheet column (0 is column A) in Excel's unit, the number of
    // '0' characters of the default font that fit; setting it again replaces it.
    void setColumnWidth(int column, double width);

    const QVector<QStringList> &rows() const { return rowTexts; }
    int rowCount() const { return rowTexts.size(); }

    // Writes the workbook to `path` (exactly that path, no extension added), replacing
    // a file that is there (a link: the file it points to). Returns whether the file
    // was written; on failure `error` (when given) says why, and the file at `path`,
    // if any, is untouched.
    bool saveAs(const QString &path, QString *error = nullptr) const;

private:
    // The complete workbook in a new file in `folder`, named after `target`; its path
    // goes to `temporaryPath` as soon as it exists. Returns why it failed, or nothing.
    QString writeTemporaryWorkbook(const QString &folder, const QFileInfo &target, QString *temporaryPath) const;

    QStringList headerTexts;
    QVector<QStringList> rowTexts;
    std::map<int, double> columnWidths;
};
