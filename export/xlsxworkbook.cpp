#include "export/xlsxworkbook.h"

#include "export/diskfile.h"
#include "platform/durablefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString libraryError(const char *what, lxw_error code)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(lxw_strerror(code)));
}

using diskfile::systemError;
using diskfile::syncFolder;

} // namespace

XlsxTableWorkbook::XlsxTableWorkbook(QStringList headers)
    : headerTexts(std::move(headers))
{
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

    // A link is saved through: the file it points to is replaced, the link stays.
    QFileInfo target(path);
    if (target.isSymLink())
        target = QFileInfo(target.symLinkTarget());
    if (target.isDir())
        return fail(QStringLiteral("%1 is a folder").arg(QDir::toNativeSeparators(target.filePath())));
    // Replacing goes by renaming, which a read-only file would not stop: refuse it here.
    if (target.exists() && !durablefile::writable(target.absoluteFilePath()))
        return fail(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(target.filePath()), systemError(errno)));

    // The workbook is written to a new file beside the target and renamed over it only
    // when complete, so a failure at any point leaves the old file as it was and no
    // partial file. libxlsxwriter's own temporary files go to the same folder.
    const QString folder = target.absolutePath();
    QString temporaryPath;
    const QString why = writeTemporaryWorkbook(folder, target, &temporaryPath);
    if (!why.isEmpty()) {
        if (!temporaryPath.isEmpty())
            (void)::unlink(QFile::encodeName(temporaryPath).constData());
        return fail(why);
    }
    if (!durablefile::replace(temporaryPath, target.absoluteFilePath())) {
        const int renameError = errno;
        (void)::unlink(QFile::encodeName(temporaryPath).constData());
        return fail(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(target.filePath()), systemError(renameError)));
    }
    // The new name on the disk too; the data were synced before the rename.
    syncFolder(folder);
    return true;
}

QString XlsxTableWorkbook::writeTemporaryWorkbook(const QString &folder, const QFileInfo &target,
                                                  QString *temporaryPath) const
{
    const QByteArray folderName = QFile::encodeName(folder);
    int fd = -1;
    QString candidate;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        candidate = QDir(folder).filePath(
                QStringLiteral(".%1.%2.tmp")
                        .arg(target.fileName())
                        .arg(QRandomGenerator::global()->generate64() & 0xffffffffffULL, 10, 36, QLatin1Char('0')));
        fd = durablefile::open(candidate, O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd < 0 && errno != EEXIST)
            return QStringLiteral("could not create a file in %1: %2")
                    .arg(QDir::toNativeSeparators(folder), systemError(errno));
    }
    if (fd < 0)
        return QStringLiteral("could not create a file in %1").arg(QDir::toNativeSeparators(folder));
    *temporaryPath = candidate;
    // A file that is replaced keeps its permissions; a new one gets the usual ones.
    durablefile::copyPermissions(fd, target.absoluteFilePath());
    ::close(fd);

    // Constant-memory mode: each row goes to a temporary file as soon as the next one
    // starts, so the library holds one row at a time whatever the table's length.
    // Cells are written as inline strings then, read back like any other string.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char *>(folderName.constData());
    const QByteArray fileName = QFile::encodeName(candidate);
    lxw_workbook *workbook = workbook_new_opt(fileName.constData(), &options);
    if (!workbook)
        return QStringLiteral("could not create the workbook in memory");
    // With no name, libxlsxwriter names the sheet "Sheet1".
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format *centred = workbook_add_format(workbook);
    if (!sheet || !centred) {
        lxw_workbook_free(workbook);
        return QStringLiteral("could not create the worksheet in memory");
    }
    format_set_align(centred, LXW_ALIGN_CENTER);
    format_set_align(centred, LXW_ALIGN_VERTICAL_CENTER);

    QString why;
    // Widths first: in constant-memory mode nothing may come back to earlier rows.
    for (auto it = columnWidths.cbegin(); why.isEmpty() && it != columnWidths.cend(); ++it) {
        if (it->first < 0 || it->first >= LXW_COL_MAX) {
            why = QStringLiteral("column width not set: no column %1 in a sheet").arg(it->first + 1);
            break;
        }
        const lxw_error result = worksheet_set_column(sheet, lxw_col_t(it->first), lxw_col_t(it->first),
                                                      it->second, nullptr);
        if (result != LXW_NO_ERROR)
            why = libraryError("column width not set", result);
    }

    // A cell that cannot be stored (past the sheet's 1,048,576 rows or 16,384 columns,
    // or longer than a cell's 32,767 characters) fails the whole save: a workbook
    // with holes in it is not written.
    auto writeRow = [&](lxw_row_t row, const QStringList &texts) {
        for (int c = 0; c < texts.size(); ++c) {
            const QByteArray utf8 = texts.at(c).toUtf8();
            const lxw_error result = worksheet_write_string(sheet, row, lxw_col_t(c), utf8.constData(), centred);
            if (result != LXW_NO_ERROR) {
                why = libraryError("cell not written", result)
                        + QStringLiteral(" (row %1, column %2)").arg(row + 1).arg(c + 1);
                return false;
            }
        }
        return true;
    };
    bool ok = why.isEmpty() && writeRow(0, headerTexts);
    for (int r = 0; ok && r < rowTexts.size(); ++r)
        ok = writeRow(lxw_row_t(r) + 1, rowTexts.at(r));
    if (!ok) {
        // Frees everything without writing the package.
        lxw_workbook_free(workbook);
        return why;
    }

    // Writes the package and frees the workbook, whatever the result.
    const lxw_error result = workbook_close(workbook);
    if (result != LXW_NO_ERROR)
        return libraryError("file not written", result);

    // On the disk before it takes the target's name.
    if (!durablefile::syncPath(candidate))
        return QStringLiteral("file not written: %1").arg(systemError(errno));
    return QString();
}
