// What the session log costs a long run, measured on the real window, beside a peer in
// the same run.
//
//   bench_sessionlog [ROWS] [REPETITIONS]   (default 20000 rows, 3 repetitions;
//                                            172800 rows are 24 hours at 500 ms)
//
// Runs itself as a child process for each of three modes, taking turns, so that no run
// inherits another's heap:
//   off    the window, Tools > Keep a session log off
//   on     the window with the log on (a row is written before the table shows it; the
//          sync runs on the log's own thread)
//   peer   the window with the log off, and after each append the same CSV line
//          formatted by hand and kept the plainest durable way (bench/plainlog.h:
//          write(), fdatasync on the same thread once half a second has passed)
// Each child appends ROWS results to the real-time table the way the real-time worker's
// results arrive (MainWindow::appendRealTimeRow, back to back: the 500 ms pauses
// change nothing the log keeps) and reports:
//   - the resident memory grown from the 1,000th row to the last (the table's rows,
//     plus whatever the log would keep);
//   - the mean and the longest time of one append on the window thread (for the peer,
//     the append and its write together);
//   - the size of the log file written.
// min/median/max of the repetitions for each mode, and the ratios of the medians
// (on / peer, on / off). Run with QT_QPA_PLATFORM=offscreen from a Release build. The log
// goes to a temporary $XDG_DATA_HOME, never the home folder.

#include "bench/benchstats.h"
#include "bench/benchsupport.h"
#include "bench/plainlog.h"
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
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

enum class Mode { Off, On, Peer };

int child(Mode mode, int rows, const QString &peerFile)
{
    MainWindow window;
    window.show();
    QTest::qWait(50); // the first language switch
    window.findChild<QAction *>(QStringLiteral("sessionLogAct"))->setChecked(mode == Mode::On);
    auto *log = window.findChild<SessionLog *>(QStringLiteral("sessionLog"));
    plainlog::File plain;
    if (mode == Mode::Peer) {
        const char header[] = "number,time,mode,range,reading,ohms\n";
        if (!plain.create(QFile::encodeName(peerFile).constData()) || !plain.append(header, sizeof header - 1))
            return 1;
    }

    const QStringList modeTexts{QStringLiteral("Auto")};
    const QStringList rangeTexts{QStringLiteral("10m\u03a9")};
    bool written = true;
    auto append = [&](int r) {
        const int micro = 12000 + r % 1000;
        const QString value = QString::number(double(micro) / 1000.0, 'f', 3) + QStringLiteral("m\u03a9");
        LiveReading reading;
        reading.automatic = true;
        reading.rangeCode = 8;
        reading.value = protocol::parseShownValue(value);
        window.appendRealTimeRow(modeTexts, rangeTexts, {value}, reading);
        if (mode == Mode::Peer) {
            char time[40];
            plainlog::timestamp(time, sizeof time);
            char line[128];
            const int n = std::snprintf(line, sizeof line, "%d,%s,auto,10m\u03a9,%d.%03dm\u03a9,0.0%05d\n", r + 1, time,
                                        micro / 1000, micro % 1000, micro);
            written = written && n > 0 && std::size_t(n) < sizeof line && plain.append(line, std::size_t(n));
        }
    };
    const int warmUp = 1000;
    for (int r = 0; r < warmUp; ++r)
        append(r);
    QCoreApplication::processEvents();
    const QString file = mode == Mode::Peer ? peerFile : log->liveFilePath();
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
    if (mode == Mode::Peer)
        written = plain.finish() && written;
    if (!written)
        return 1;
    // One line for the parent: memory grown (KiB), mean append (us), longest (ms), file bytes.
    std::printf("figures %ld %.3f %.3f %lld\n", after - before, double(total) / 1000.0 / (rows - warmUp),
                double(longest) / 1e6, file.isEmpty() ? -1LL : (long long)QFileInfo(file).size());
    std::fflush(stdout);
    return 0;
}

struct Figures {
    std::vector<double> memoryKiB, meanUs, longestMs, fileMiB;
};

} // namespace

int main(int argc, char *argv[])
{
    const auto modeOf = [](const char *word, Mode &mode) {
        const std::map<std::string, Mode> modes{{"off", Mode::Off}, {"on", Mode::On}, {"peer", Mode::Peer}};
        const auto found = modes.find(word);
        if (found == modes.end())
            return false;
        mode = found->second;
        return true;
    };
    Mode childMode = Mode::Off;
    if (argc > 3 && std::strcmp(argv[1], "--child") == 0 && modeOf(argv[2], childMode)) {
        prepareApplication();
        QApplication app(argc, argv);
        configureApplication(app);
        return child(childMode, std::atoi(argv[3]), argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString());
    }

    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int repetitions = argc > 2 ? std::atoi(argv[2]) : 3;
    if (rows <= 1000 || repetitions < 1) {
        std::fprintf(stderr, "usage: bench_sessionlog [ROWS > 1000] [REPETITIONS >= 1]\n");
        return 2;
    }
    QTemporaryDir dataHome;
    QTemporaryDir peerFolder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome.path());
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    std::printf("%d rows appended to the real-time table, %d repetitions of each mode taking turns\n", rows,
                repetitions);
    std::fflush(stdout);
    const char *names[] = {"off", "on", "peer"};
    Figures figures[3];
    for (int r = 0; r < repetitions; ++r) {
        for (int m = 0; m < 3; ++m) {
            QProcess run;
            run.setProcessEnvironment(environment);
            run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QStringList arguments{QStringLiteral("--child"), QString::fromLatin1(names[m]), QString::number(rows)};
            if (m == 2)
                arguments << peerFolder.filePath(QStringLiteral("peer-%1.csv").arg(r));
            run.start(QCoreApplication::applicationFilePath(), arguments);
            const bool finished = run.waitForFinished(-1);
            const QList<QByteArray> words = run.readAllStandardOutput().trimmed().split('\n').last().split(' ');
            if (!finished || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0 || words.size() != 5
                || words.at(0) != "figures") {
                std::fprintf(stderr, "the run %s failed\n", names[m]);
                return 1;
            }
            figures[m].memoryKiB.push_back(words.at(1).toDouble());
            figures[m].meanUs.push_back(words.at(2).toDouble());
            figures[m].longestMs.push_back(words.at(3).toDouble());
            figures[m].fileMiB.push_back(words.at(4).toDouble() / 1048576.0);
        }
    }
    const char *titles[] = {"log off", "log on", "peer: log off, write() + fdatasync every 0.5 s on the window thread"};
    for (int m = 0; m < 3; ++m) {
        std::printf("%s\n", titles[m]);
        std::vector<double> perRow;
        for (double kib : figures[m].memoryKiB)
            perRow.push_back(kib * 1024.0 / (rows - 1000));
        char label[96];
        std::snprintf(label, sizeof label, "  memory grown from row 1000 to row %d", rows);
        benchstats::printSpread(label, figures[m].memoryKiB, "KiB", "%.0f");
        benchstats::printSpread("  memory per row", perRow, "bytes", "%.0f");
        benchstats::printSpread("  append mean", figures[m].meanUs, "us", "%.1f");
        benchstats::printSpread("  append longest", figures[m].longestMs, "ms", "%.2f");
        if (m != 0)
            benchstats::printSpread("  log file", figures[m].fileMiB, "MiB", "%.2f");
    }
    const auto median = [](const std::vector<double> &v) { return benchstats::spreadOf(v).median; };
    std::printf("on / peer (medians): append mean %.2f, append longest %.2f, memory %.2f\n",
                median(figures[1].meanUs) / median(figures[2].meanUs),
                median(figures[1].longestMs) / median(figures[2].longestMs),
                median(figures[1].memoryKiB) / median(figures[2].memoryKiB));
    std::printf("on / off (medians): append mean %.2f, append longest %.2f, memory %.2f\n",
                median(figures[1].meanUs) / median(figures[0].meanUs),
                median(figures[1].longestMs) / median(figures[0].longestMs),
                median(figures[1].memoryKiB) / median(figures[0].memoryKiB));
    return 0;
}
