// What the session log costs a long run, measured on the real window.
//
//   bench_sessionlog [ROWS]        (default 172800: 24 hours of rows at 500 ms)
//
// Runs itself twice as a child process, once with the log on and once with it off
// (Tools > Keep a session log), so that neither run inherits the other's heap. Each
// child appends ROWS results to the real-time table the way the real-time worker's
// results arrive (MainWindow::appendRealTimeRow, back to back: the 500 ms pauses
// change nothing the log keeps) and prints:
//   - the resident memory grown from the 1,000th row to the last (the table's rows,
//     plus whatever the log would keep);
//   - the mean and the longest time of one append on the window thread;
//   - the size of the log file written.
// Run with QT_QPA_PLATFORM=offscreen from a Release build. The log goes to a temporary
// $XDG_DATA_HOME, never the home folder.

#include "bench/benchsupport.h"
#include "app/application.h"
#include "app/mainwindow.h"
#include "app/sessionlog.h"
#include "export/durablecsvwriter.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

int child(bool logOn, int rows)
{
    MainWindow window;
    window.show();
    QTest::qWait(50); // the first language switch
    window.findChild<QAction *>(QStringLiteral("sessionLogAct"))->setChecked(logOn);
    auto *log = window.findChild<SessionLog *>(QStringLiteral("sessionLog"));

    const QStringList mode{QStringLiteral("Auto")};
    const QStringList range{QStringLiteral("10m\u03a9")};
    auto append = [&](int r) {
        const QString value = QString::number(12.0 + double(r % 1000) / 1000.0, 'f', 3) + QStringLiteral("m\u03a9");
        LiveReading reading;
        reading.automatic = true;
        reading.rangeCode = 8;
        reading.value = protocol::parseShownValue(value);
        window.appendRealTimeRow(mode, range, {value}, reading);
    };
    const int warmUp = 1000;
    for (int r = 0; r < warmUp; ++r)
        append(r);
    QCoreApplication::processEvents();
    const QString file = log->liveFilePath();
    const long before = benchsupport::residentKiB();

    QElapsedTimer clock;
    qint64 longest = 0;
    qint64 total = 0;
    for (int r = warmUp; r < rows; ++r) {
        clock.start();
        append(r);
        const qint64 ns = clock.nsecsElapsed();
        total += ns;
        longest = std::max(longest, ns);
        if (r % 5000 == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    const long after = benchsupport::residentKiB();
    DurableCsvWriter::waitForDisk();

    std::printf("log %s: memory +%ld KiB from row %d to row %d (%.0f bytes a row); append mean %.1f us, "
                "longest %.2f ms; log file %s %.1f MiB\n",
                logOn ? "on " : "off", after - before, warmUp, rows, double(after - before) * 1024.0 / (rows - warmUp),
                double(total) / 1000.0 / (rows - warmUp), double(longest) / 1e6,
                file.isEmpty() ? "(none)" : qPrintable(QFileInfo(file).fileName()),
                double(QFileInfo(file).size()) / 1048576.0);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const bool isChild = argc > 2 && (qstrcmp(argv[1], "on") == 0 || qstrcmp(argv[1], "off") == 0);
    if (isChild) {
        prepareApplication();
        QApplication app(argc, argv);
        configureApplication(app);
        return child(qstrcmp(argv[1], "on") == 0, std::atoi(argv[2]));
    }

    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 172800;
    if (rows <= 1000) {
        std::fprintf(stderr, "usage: bench_sessionlog [ROWS > 1000]\n");
        return 2;
    }
    QTemporaryDir dataHome;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome.path());
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    std::printf("%d rows appended to the real-time table\n", rows);
    std::fflush(stdout);
    for (const char *mode : {"off", "on"}) {
        QProcess run;
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::ForwardedChannels);
        run.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode), QString::number(rows)});
        if (!run.waitForFinished(-1) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
            std::fprintf(stderr, "the run with the log %s failed\n", mode);
            return 1;
        }
    }
    return 0;
}
