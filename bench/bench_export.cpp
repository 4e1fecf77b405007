// Time to save a long real-time table as an .xlsx workbook.
//
//   bench_export [ROWS]        (default 100000; build with CMAKE_BUILD_TYPE=Release)
//
// The table is filled the way the window fills it (one centred, read-only item per
// cell, five columns of realistic texts). Then, best of five runs each, export and
// plain taking turns so that both meet the same load of the machine:
//   export   tableWorkbook() collecting the texts from the model, then saveAs();
//            this is what the window does between the click and the question box,
//            less the dialog;
//   plain    the same cells written with libxlsxwriter directly from ready UTF-8
//            texts, with the same format and column widths: the floor for the
//            library, so export / plain is our own overhead;
//   peer     Debian's python3-xlsxwriter writing the same table
//            (bench_export_peer.py beside this file), with and without the start-up
//            of the interpreter.

#include "app/tablecell.h"
#include "export/tableworkbook.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const char *const Modes[] = {"Auto", "Manual"};
const char *const Ranges[] = {"100kΩ", "10kΩ", "1kΩ", "100Ω", "10Ω", "1Ω", "100mΩ", "10mΩ", "1mΩ", "100μΩ"};
const char *const Units[] = {"μΩ", "mΩ", "Ω", "kΩ"};
const char *const Headers[] = {"No.", "Time", "Mode", "Range", "Resistance"};
constexpr int Columns = 5;
constexpr int Runs = 5;

// Row r of the table: sampled twice a second from 2024-01-31 15:45:02 UTC, readings
// spread over 0.000 .. 99.999 in all four units. bench_export_peer.py makes the same.
QStringList rowTexts(int r)
{
    static const QDateTime start = QDateTime::fromSecsSinceEpoch(1706715902, Qt::UTC);
    return {QString::number(r + 1),
            start.addSecs(r / 2).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
            QString::fromUtf8(Modes[r % 2]),
            QString::fromUtf8(Ranges[r % 10]),
            QString::number(double((r * 7919) % 100000) / 1000.0, 'f', 3) + QString::fromUtf8(Units[r % 4])};
}

double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

bool writePlain(const std::string &path, const std::vector<std::string> &cells, int rows)
{
    lxw_workbook *workbook = workbook_new(path.c_str());
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format *centred = workbook_add_format(workbook);
    format_set_align(centred, LXW_ALIGN_CENTER);
    format_set_align(centred, LXW_ALIGN_VERTICAL_CENTER);
    for (int c = 0; c < Columns; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), Headers[c], centred);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < Columns; ++c)
            worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(c),
                                   cells[std::size_t(r) * Columns + std::size_t(c)].c_str(), centred);
    }
    worksheet_set_column(sheet, 1, 1, 20.0, nullptr);
    worksheet_set_column(sheet, 4, 4, 20.0, nullptr);
    return workbook_close(workbook) == LXW_NO_ERROR;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    if (rows <= 0) {
        std::fprintf(stderr, "usage: bench_export [ROWS]\n");
        return 2;
    }
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    std::printf("rows: %d x %d columns, best of %d runs\n", rows, Columns, Runs);

    // The table as the window holds it.
    QElapsedTimer timer;
    timer.start();
    QStandardItemModel model;
    model.setColumnCount(Columns);
    for (int c = 0; c < Columns; ++c)
        model.setHeaderData(c, Qt::Horizontal, QString::fromUtf8(Headers[c]));
    for (int r = 0; r < rows; ++r) {
        const QStringList texts = rowTexts(r);
        QList<QStandardItem *> items;
        for (const QString &text : texts)
            items << tableCell(text);
        model.appendRow(items);
    }
    std::printf("filling the table (not part of the export): %.3f s\n", seconds(timer));

    // Ready UTF-8 texts for the plain writer.
    std::vector<std::string> cells;
    cells.reserve(std::size_t(rows) * Columns);
    for (int r = 0; r < rows; ++r) {
        for (const QString &text : rowTexts(r))
            cells.push_back(text.toStdString());
    }

    const QString exportPath = folder.filePath(QStringLiteral("export.xlsx"));
    const QString plainPath = folder.filePath(QStringLiteral("plain.xlsx"));
    double collectSeconds = 1e300;
    double saveSeconds = 1e300;
    double plainSeconds = 1e300;
    for (int i = 0; i < Runs; ++i) {
        timer.restart();
        const XlsxTableWorkbook workbook = tableWorkbook(model);
        collectSeconds = std::min(collectSeconds, seconds(timer));
        timer.restart();
        QString error;
        if (!workbook.saveAs(exportPath, &error)) {
            std::fprintf(stderr, "export failed: %s\n", qPrintable(error));
            return 1;
        }
        saveSeconds = std::min(saveSeconds, seconds(timer));

        timer.restart();
        if (!writePlain(QFile::encodeName(plainPath).toStdString(), cells, rows)) {
            std::fprintf(stderr, "plain libxlsxwriter failed\n");
            return 1;
        }
        plainSeconds = std::min(plainSeconds, seconds(timer));
    }
    const double exportSeconds = collectSeconds + saveSeconds;
    std::printf("export: collect texts %.3f s + save %.3f s = %.3f s (%.0f KiB)\n", collectSeconds, saveSeconds,
                exportSeconds, double(QFileInfo(exportPath).size()) / 1024.0);
    std::printf("plain libxlsxwriter: %.3f s (%.0f KiB)\n", plainSeconds,
                double(QFileInfo(plainPath).size()) / 1024.0);
    std::printf("export / plain: %.2f\n", exportSeconds / plainSeconds);

    // The peer.
    const QString script = QFileInfo(QString::fromUtf8(__FILE__)).dir().filePath(QStringLiteral("bench_export_peer.py"));
    const QString peerPath = folder.filePath(QStringLiteral("peer.xlsx"));
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFileInfo::exists(script)) {
        std::printf("peer: %s not found; run it by hand:\n  %s bench_export_peer.py peer.xlsx %d\n",
                    qPrintable(script), qPrintable(python), rows);
        return 0;
    }
    double peerWall = 1e300;
    double peerBuild = 1e300;
    double peerWrite = 1e300;
    for (int i = 0; i < Runs; ++i) {
        QProcess process;
        timer.restart();
        process.start(python, {script, peerPath, QString::number(rows)});
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            std::printf("peer failed (%s): %s\n  run it by hand: %s %s peer.xlsx %d\n",
                        qPrintable(process.errorString()), process.readAllStandardError().constData(),
                        qPrintable(python), qPrintable(script), rows);
            return 0;
        }
        peerWall = std::min(peerWall, seconds(timer));
        const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
        if (lines.size() == 2) {
            peerBuild = std::min(peerBuild, lines.at(0).toDouble());
            peerWrite = std::min(peerWrite, lines.at(1).toDouble());
        }
    }
    std::printf("peer python3-xlsxwriter: build texts %.3f s, write %.3f s; %.3f s with interpreter start-up "
                "(%.0f KiB)\n",
                peerBuild, peerWrite, peerWall, double(QFileInfo(peerPath).size()) / 1024.0);
    std::printf("export / peer write: %.2f\n", exportSeconds / peerWrite);
    return 0;
}
