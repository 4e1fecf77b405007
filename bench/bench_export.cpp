// Time and memory of saving a long real-time table as an .xlsx workbook.
//
//   bench_export [ROWS]        (default 100000; build with CMAKE_BUILD_TYPE=Release)
//
// The table is filled the way the window fills it (one centred, read-only item per
// cell, five columns of realistic texts). Then, in five rounds, the writers take turns
// so that all meet the same load of the machine; each prints min/median/max:
//   export      tableWorkbook() collecting the texts from the model, then saveAs()
//               (constant-memory mode, a new file renamed over the target); this is
//               what the window does between the click and the question box, less
//               the dialog;
//   plain cm    the same cells written with libxlsxwriter directly from ready UTF-8
//               texts, constant-memory mode, same format, widths and temporary
//               folder: the floor for the library, so save / plain cm is our own
//               overhead;
//   plain       the same in libxlsxwriter's default mode, which keeps every cell in
//               memory until the file is closed (how the export used to write);
//   peer        Debian's python3-xlsxwriter writing the same table in its
//               constant-memory mode, as ours (bench_export_peer.py beside this file),
//               with and without the start-up of the interpreter.
// Memory is the peak resident size during a step above the resident size when it
// started (VmHWM after resetting it through /proc/self/clear_refs), the largest of
// the runs.

#include "widgets/tablecell.h"
#include "export/tableworkbook.h"
#include "bench/benchstats.h"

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
#include <fstream>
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

// Measures the peak resident size of what runs between start() and stop().
class PeakMemory
{
public:
    void start()
    {
        std::ofstream("/proc/self/clear_refs") << "5"; // resets VmHWM to VmRSS
        startKiB = benchstats::statusKiB("VmRSS:");
    }
    long stop() const { return benchstats::statusKiB("VmHWM:") - startKiB; }

private:
    long startKiB = 0;
};

bool writePlain(const std::string &path, const std::string &tmpdir, bool constantMemory,
                const std::vector<std::string> &cells, int rows)
{
    lxw_workbook_options options{};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    options.tmpdir = const_cast<char *>(tmpdir.c_str());
    lxw_workbook *workbook = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format *centred = workbook_add_format(workbook);
    format_set_align(centred, LXW_ALIGN_CENTER);
    format_set_align(centred, LXW_ALIGN_VERTICAL_CENTER);
    worksheet_set_column(sheet, 1, 1, 20.0, nullptr);
    worksheet_set_column(sheet, 4, 4, 20.0, nullptr);
    for (int c = 0; c < Columns; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), Headers[c], centred);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < Columns; ++c)
            worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(c),
                                   cells[std::size_t(r) * Columns + std::size_t(c)].c_str(), centred);
    }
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
    std::printf("rows: %d x %d columns, %d rounds\n", rows, Columns, Runs);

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
    const QString plainCmPath = folder.filePath(QStringLiteral("plain-cm.xlsx"));
    const QString plainPath = folder.filePath(QStringLiteral("plain.xlsx"));
    const std::string tmpdir = QFile::encodeName(folder.path()).toStdString();
    std::vector<double> collectSeconds, saveSeconds, exportSeconds, plainCmSeconds, plainSeconds;
    std::vector<double> peerWall, peerBuild, peerWrite;
    long collectKiB = 0;
    long saveKiB = 0;
    long plainCmKiB = 0;
    long plainKiB = 0;
    PeakMemory peak;

    // The peer, run in the same rounds as ours.
    const QString script = QStringLiteral(OHM_BENCH_DIR "/bench_export_peer.py");
    const QString peerPath = folder.filePath(QStringLiteral("peer.xlsx"));
    const QString python = QStringLiteral("/usr/bin/python3");
    bool peerRuns = QFileInfo::exists(script);
    if (!peerRuns)
        std::printf("peer: %s not found; run it by hand:\n  %s bench_export_peer.py peer.xlsx %d\n",
                    qPrintable(script), qPrintable(python), rows);

    for (int i = 0; i < Runs; ++i) {
        peak.start();
        timer.restart();
        const XlsxTableWorkbook workbook = tableWorkbook(model);
        collectSeconds.push_back(seconds(timer));
        collectKiB = std::max(collectKiB, peak.stop());

        peak.start();
        timer.restart();
        QString error;
        if (!workbook.saveAs(exportPath, &error)) {
            std::fprintf(stderr, "export failed: %s\n", qPrintable(error));
            return 1;
        }
        saveSeconds.push_back(seconds(timer));
        exportSeconds.push_back(collectSeconds.back() + saveSeconds.back());
        saveKiB = std::max(saveKiB, peak.stop());

        peak.start();
        timer.restart();
        if (!writePlain(QFile::encodeName(plainCmPath).toStdString(), tmpdir, true, cells, rows)) {
            std::fprintf(stderr, "plain libxlsxwriter (constant memory) failed\n");
            return 1;
        }
        plainCmSeconds.push_back(seconds(timer));
        plainCmKiB = std::max(plainCmKiB, peak.stop());

        peak.start();
        timer.restart();
        if (!writePlain(QFile::encodeName(plainPath).toStdString(), tmpdir, false, cells, rows)) {
            std::fprintf(stderr, "plain libxlsxwriter failed\n");
            return 1;
        }
        plainSeconds.push_back(seconds(timer));
        plainKiB = std::max(plainKiB, peak.stop());

        if (peerRuns) {
            QProcess process;
            timer.restart();
            process.start(python, {script, peerPath, QString::number(rows)});
            if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit
                || process.exitCode() != 0) {
                std::printf("peer failed (%s): %s\n  run it by hand: %s %s peer.xlsx %d\n",
                            qPrintable(process.errorString()), process.readAllStandardError().constData(),
                            qPrintable(python), qPrintable(script), rows);
                peerRuns = false;
                continue;
            }
            peerWall.push_back(seconds(timer));
            const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
            if (lines.size() == 2) {
                peerBuild.push_back(lines.at(0).toDouble());
                peerWrite.push_back(lines.at(1).toDouble());
            }
        }
    }
    auto mib = [](long kib) { return double(kib) / 1024.0; };
    benchstats::printSpread("export: collect texts", collectSeconds, "s");
    benchstats::printSpread("export: save", saveSeconds, "s");
    benchstats::printSpread("export: collect + save", exportSeconds, "s");
    std::printf("export: +%.1f MiB (the collected texts), +%.1f MiB peak saving; %.0f KiB\n", mib(collectKiB),
                mib(saveKiB), double(QFileInfo(exportPath).size()) / 1024.0);
    benchstats::printSpread("plain libxlsxwriter, constant memory", plainCmSeconds, "s");
    std::printf("plain libxlsxwriter, constant memory: +%.1f MiB peak, %.0f KiB\n", mib(plainCmKiB),
                double(QFileInfo(plainCmPath).size()) / 1024.0);
    benchstats::printSpread("plain libxlsxwriter, default mode", plainSeconds, "s");
    std::printf("plain libxlsxwriter, default mode: +%.1f MiB peak, %.0f KiB\n", mib(plainKiB),
                double(QFileInfo(plainPath).size()) / 1024.0);
    const double saveMedian = benchstats::spreadOf(saveSeconds).median;
    const double exportMedian = benchstats::spreadOf(exportSeconds).median;
    const double plainCmMedian = benchstats::spreadOf(plainCmSeconds).median;
    std::printf("save / plain constant memory (medians): %.2f\n", saveMedian / plainCmMedian);
    std::printf("export (collect + save) / plain constant memory (medians): %.2f\n", exportMedian / plainCmMedian);
    if (!peerRuns || peerWrite.empty())
        return 0;
    benchstats::printSpread("peer python3-xlsxwriter (constant memory): build texts", peerBuild, "s");
    benchstats::printSpread("peer python3-xlsxwriter (constant memory): write", peerWrite, "s");
    benchstats::printSpread("peer python3-xlsxwriter: with interpreter start-up", peerWall, "s");
    std::printf("peer file: %.0f KiB\n", double(QFileInfo(peerPath).size()) / 1024.0);
    std::printf("export / peer write (medians): %.2f\n", exportMedian / benchstats::spreadOf(peerWrite).median);
    return 0;
}
