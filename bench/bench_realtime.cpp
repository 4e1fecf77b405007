// Real-time table figures, measured on the real window against the simulated instrument,
// each beside a peer in the same run: a bare QStandardItemModel in a shown QTableView
// given the same five texts per row (centred, read-only items, scrolled to the bottom;
// the row number a cell, no row header, as in the window), the plainest table a Qt
// program keeps.
//
//   bench_realtime append            one append at 1,000 and at 100,000 rows: the mean of
//                                    400 appends, in five rounds taking turns with the peer
//   bench_realtime memory            resident memory per row: five rounds of 20,000 rows
//                                    each, taking turns with the peer
//   bench_realtime run [seconds] [rounds]
//                                    sampling at 100 ms for `seconds` (default 5) per
//                                    round, `rounds` rounds (default 3): ticks, requests
//                                    performed, rows appended, intervals; the peer is a
//                                    100 ms QTimer whose slot calls hidapi on the window
//                                    thread (bench/plainhid.h) and appends the row
//
// min/median/max of the rounds for ours and the peer's, and the ratio of the medians.
// Run with QT_QPA_PLATFORM=offscreen (or under Xvfb) from a Release build.

#include "bench/benchstats.h"
#include "bench/benchsupport.h"
#include "bench/plainhid.h"
#include "app/application.h"
#include "app/mainwindow.h"
#include "device/protocol.h"
#include "sim/siminstrument.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QStandardItemModel *realTimeTable(MainWindow &window)
{
    return qobject_cast<QStandardItemModel *>(window.findChild<QTableView *>("tableView")->model());
}

void appendRows(MainWindow &window, int count)
{
    LiveReading reading;
    reading.automatic = true;
    reading.rangeCode = 8;
    reading.value = protocol::parseShownValue(QStringLiteral("12.345mΩ"));
    for (int i = 0; i < count; ++i)
        window.appendRealTimeRow({QStringLiteral("Auto")}, {QStringLiteral("10mΩ")},
                                 {QStringLiteral("12.345mΩ")}, reading);
}

// The peer's table: a model in a shown view, nothing else.
struct BareTable {
    QStandardItemModel model;
    QTableView view;

    BareTable()
    {
        model.setHorizontalHeaderLabels({QStringLiteral("No."), QStringLiteral("Time"), QStringLiteral("Mode"),
                                         QStringLiteral("Range"), QStringLiteral("Reading")});
        view.setModel(&model);
        // The row number is a cell of its own, as in the window's table.
        view.verticalHeader()->setVisible(false);
        view.resize(800, 400);
        view.show();
    }

    static QStandardItem *cell(const QString &text)
    {
        auto *item = new QStandardItem(text);
        item->setTextAlignment(Qt::AlignCenter);
        item->setEditable(false);
        return item;
    }

    void append(const QString &mode, const QString &range, const QString &value)
    {
        const int row = model.rowCount();
        const QString time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        model.appendRow({cell(QString::number(row + 1)), cell(time), cell(mode), cell(range), cell(value)});
        view.scrollToBottom();
    }

    void appendRows(int count)
    {
        for (int i = 0; i < count; ++i)
            append(QStringLiteral("Auto"), QStringLiteral("10mΩ"), QStringLiteral("12.345mΩ"));
    }
};

// Mean cost of one append over `count` appends, in microseconds.
template <typename Append>
double meanAppendUs(Append append, int count)
{
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    append(count);
    const double us = double(timer.nsecsElapsed()) / 1000.0 / count;
    QCoreApplication::processEvents();
    return us;
}

void printPair(const char *what, const std::vector<double> &ours, const std::vector<double> &peer, const char *unit,
               const char *format)
{
    char label[128];
    std::snprintf(label, sizeof label, "%s, ours", what);
    benchstats::printSpread(label, ours, unit, format, "rounds");
    std::snprintf(label, sizeof label, "%s, peer", what);
    benchstats::printSpread(label, peer, unit, format, "rounds");
    std::printf("%s, ours / peer (medians): %.2f\n", what,
                benchstats::spreadOf(ours).median / benchstats::spreadOf(peer).median);
}

int benchAppend()
{
    MainWindow window;
    window.show();
    QTest::qWait(50);
    BareTable bare;
    const int rounds = 5;
    const int samples = 400;
    double oursSmall = 0;
    double peerSmall = 0;
    for (int size : {1000, 100000}) {
        appendRows(window, size - realTimeTable(window)->rowCount());
        bare.appendRows(size - bare.model.rowCount());
        std::vector<double> ours;
        std::vector<double> peer;
        for (int r = 0; r < rounds; ++r) {
            ours.push_back(meanAppendUs([&](int n) { appendRows(window, n); }, samples));
            peer.push_back(meanAppendUs([&](int n) { bare.appendRows(n); }, samples));
        }
        char what[96];
        std::snprintf(what, sizeof what, "append at %d to %d rows, mean of %d", size, size + rounds * samples, samples);
        printPair(what, ours, peer, "us", "%.2f");
        if (size == 1000) {
            oursSmall = benchstats::spreadOf(ours).median;
            peerSmall = benchstats::spreadOf(peer).median;
        } else {
            std::printf("growth (100,000 / 1,000, medians): ours %.2f, peer %.2f\n",
                        benchstats::spreadOf(ours).median / oursSmall, benchstats::spreadOf(peer).median / peerSmall);
        }
    }
    return 0;
}

int benchMemory()
{
    MainWindow window;
    window.show();
    QTest::qWait(50);
    BareTable bare;
    appendRows(window, 1000); // warm up allocator and caches
    bare.appendRows(1000);
    QCoreApplication::processEvents();
    const int rounds = 5;
    const int rows = 20000;
    std::vector<double> ours;
    std::vector<double> peer;
    const auto bytesPerRow = [rows](auto append) {
        const long before = benchsupport::residentKiB();
        append();
        QCoreApplication::processEvents();
        return double(benchsupport::residentKiB() - before) * 1024.0 / rows;
    };
    for (int r = 0; r < rounds; ++r) {
        ours.push_back(bytesPerRow([&] { appendRows(window, rows); }));
        peer.push_back(bytesPerRow([&] { bare.appendRows(rows); }));
    }
    std::printf("resident memory now %ld KiB, %d rows in each table\n", benchsupport::residentKiB(),
                realTimeTable(window)->rowCount());
    char what[64];
    std::snprintf(what, sizeof what, "memory per row over %d rows", rows);
    printPair(what, ours, peer, "bytes", "%.0f");
    return 0;
}

// The peer of a sampling run: the 100 ms timer, the sample and the row on this thread.
benchsupport::SamplingRun bareSamplingRun(int seconds)
{
    benchsupport::seedSweepingInstrument();
    benchsupport::SamplingRun run;
    hid_device *device = hid_open(protocol::InstrumentVendorId, protocol::InstrumentProductId, nullptr);
    if (device == nullptr)
        return run;
    BareTable bare;
    std::vector<qint64> arrivals;
    QElapsedTimer clock;
    clock.start();
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++run.ticks;
        const plainhid::Sample s = plainhid::sample(device);
        protocol::Reading reading;
        if (!s.answered() || !protocol::measurementReading(s.measurement.data(), std::size_t(s.measurementResult), reading))
            return;
        bare.append(s.modeRange[7] ? QStringLiteral("Auto") : QStringLiteral("Manual"),
                    QString::fromUtf8(protocol::rangeText(s.modeRange[8])), protocol::liveReadingText(reading));
        arrivals.push_back(clock.nsecsElapsed());
    });
    timer.start(100);
    QTest::qWait(seconds * 1000);
    timer.stop();
    hid_close(device);
    for (const sim::WriteRecord &w : sim::SimInstrument::instance().writes())
        if (w.bytes.size() >= 7 && w.bytes[6] == 0x05)
            ++run.measurementRequests;
    run.rows = bare.model.rowCount();
    benchsupport::setIntervals(run, arrivals);
    return run;
}

int benchRun(int seconds, int rounds)
{
    std::vector<benchsupport::SamplingRun> ours;
    std::vector<benchsupport::SamplingRun> peer;
    int overlaps = 0;
    int closedUses = 0;
    for (int r = 0; r < rounds; ++r) {
        benchsupport::seedSweepingInstrument();
        {
            MainWindow window;
            window.show();
            QTest::qWait(50);
            ours.push_back(benchsupport::samplingRun(window, seconds));
            overlaps += sim::SimInstrument::instance().overlapCount();
            closedUses += sim::SimInstrument::instance().closedHandleUseCount();
        }
        peer.push_back(bareSamplingRun(seconds));
    }
    std::printf("sampling at 100 ms for %d s, %d rounds taking turns with the peer\n", seconds, rounds);
    bool lost = false;
    for (const auto *side : {&ours, &peer}) {
        const bool isOurs = side == &ours;
        std::printf("%s\n", isOurs ? "ours: the window" : "peer: a QTimer calling hidapi and appending to a bare table");
        std::vector<double> ticks, performed, rows, dropped, lostRows, mean, worst;
        for (const benchsupport::SamplingRun &run : *side) {
            ticks.push_back(run.ticks);
            performed.push_back(run.measurementRequests);
            rows.push_back(run.rows);
            // Requests still queued when the stop button closes the session are dropped on
            // purpose, and so is the one sample in flight then (its session is closed);
            // every other request that reached the instrument must become a row.
            dropped.push_back(run.ticks - run.measurementRequests);
            lostRows.push_back(run.measurementRequests - run.rows);
            mean.push_back(run.meanMs);
            worst.push_back(run.worstMs);
            lost = lost || (isOurs && (run.measurementRequests - run.rows > 1 || run.rows > run.measurementRequests));
        }
        benchstats::printSpread("  timer ticks (samples requested)", ticks, "", "%.0f", "rounds");
        benchstats::printSpread("  measurement requests performed ", performed, "", "%.0f", "rounds");
        benchstats::printSpread("  rows appended                  ", rows, "", "%.0f", "rounds");
        benchstats::printSpread("  dropped at stop (ticks - performed)", dropped, "", "%.0f", "rounds");
        benchstats::printSpread("  performed - rows (0 or 1: in flight at the stop)", lostRows, "", "%.0f", "rounds");
        benchstats::printSpread("  mean interval between rows     ", mean, "ms", "%.2f", "rounds");
        benchstats::printSpread("  longest interval between rows  ", worst, "ms", "%.2f", "rounds");
    }
    const auto median = [](const std::vector<benchsupport::SamplingRun> &runs, double benchsupport::SamplingRun::*of) {
        std::vector<double> values;
        for (const auto &run : runs)
            values.push_back(run.*of);
        return benchstats::spreadOf(values).median;
    };
    std::printf("ours / peer (medians): mean interval %.3f, longest interval %.2f\n",
                median(ours, &benchsupport::SamplingRun::meanMs) / median(peer, &benchsupport::SamplingRun::meanMs),
                median(ours, &benchsupport::SamplingRun::worstMs) / median(peer, &benchsupport::SamplingRun::worstMs));
    std::printf("window: overlapping device calls %d, closed-handle uses %d; rows lost: %s\n", overlaps, closedUses,
                lost ? "YES" : "none");
    return lost ? 1 : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    prepareApplication();
    QApplication app(argc, argv);
    configureApplication(app);
    // The window's session log goes to a temporary folder, not the home folder.
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("append");
    if (mode == QLatin1String("append"))
        return benchAppend();
    if (mode == QLatin1String("memory"))
        return benchMemory();
    if (mode == QLatin1String("run"))
        return benchRun(argc > 2 ? std::max(1, std::atoi(argv[2])) : 5, argc > 3 ? std::max(1, std::atoi(argv[3])) : 3);
    std::fprintf(stderr, "usage: %s append|memory|run [seconds] [rounds]\n", argv[0]);
    return 2;
}
