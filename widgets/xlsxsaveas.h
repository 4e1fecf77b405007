#pragma once
// Saving a table as an .xlsx workbook, the one way every window does it: "No data!"
// for an empty table; the workbook taken from the table as it is now (rows that arrive
// while the file dialog is open are not saved); a save dialog with the proposed name
// PREFIX_yyyyMMdd_hhmmss that appends ".xlsx" and asks before replacing a file; a failed
// save leaves an old file as it was and a box says why; optionally the question whether
// to open the saved file.

#include <QString>

class QStandardItemModel;
class QWidget;

struct XlsxSaveAs {
    QWidget *boxParent = nullptr;    // parent of the message boxes
    QWidget *dialogParent = nullptr; // parent of the file dialog (none: the current folder)
    QString caption;                 // the file dialog's caption, in the caller's words
    QString namePrefix;              // "data_", "results_", ...
    bool offerToOpen = false;        // ask whether to open the saved file
};

// The path saved to; empty when nothing was saved (no data, cancelled or failed).
QString saveTableAsXlsx(const QStandardItemModel *model, const XlsxSaveAs &how);
