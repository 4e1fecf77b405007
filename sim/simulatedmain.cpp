// The program built against the simulated instrument instead of hidapi: for trying the
// program without the hardware. The instrument is seeded to look like real work and the
// window is marked so nobody takes its numbers for a measurement.

#include "app/application.h"
#include "app/mainwindow.h"
#include "app/singleinstance.h"
#include "sim/siminstrument.h"

#include <QApplication>
#include <QLabel>
#include <QStatusBar>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <random>

namespace {

// A reading that drifts slowly around 12.3 mΩ, like a contact warming up: encoded with
// three decimals in mΩ (divide by 1000).
sim::ReadingCode driftingReading()
{
    static std::mutex mutex;
    static std::mt19937 random(20261216);
    static double milliohm = 12.300;
    std::lock_guard<std::mutex> lock(mutex);
    std::normal_distribution<double> step(0.0, 0.004);
    milliohm = std::clamp(milliohm + step(random) + (12.300 - milliohm) * 0.02, 11.0, 14.0);
    return sim::SimInstrument::encodeReading(std::uint32_t(std::lround(milliohm * 1000.0)), 4, 3, 1);
}

void seedInstrument()
{
    sim::SimInstrument &instrument = sim::SimInstrument::instance();
    instrument.setReadingGenerator(driftingReading);
    instrument.setModeFlag(1);   // automatic ranging
    instrument.setRangeCode(8);  // 10mΩ
    std::vector<sim::ReadingCode> records;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> spread(-150, 150);
    for (int k = 0; k < 36; ++k) {
        if (k % 12 == 5) // a few stored readings of a bigger part, in Ω
            records.push_back(sim::SimInstrument::encodeReading(std::uint32_t(1500 + spread(random)), 4, 3, 2));
        else
            records.push_back(sim::SimInstrument::encodeReading(std::uint32_t(12300 + spread(random)), 4, 3, 1));
    }
    instrument.setStoredRecords(records);
}

} // namespace

int main(int argc, char *argv[])
{
    prepareApplication();
    QApplication app(argc, argv);
    configureApplication(app);
    // Its own lock: a simulated copy takes no replies from the real program's instrument.
    const SingleInstance instance(QStringLiteral("micro-ohm-meter-simulated"));
    if (!startOnlyOnce(instance))
        return 1;
    seedInstrument();

    MainWindow window;
    auto *mark = new QLabel(QStringLiteral(" SIMULATED INSTRUMENT · 模拟仪器 "));
    mark->setObjectName(QStringLiteral("simulatedMark"));
    mark->setStyleSheet(QStringLiteral(
        "QLabel { color: white; background-color: rgb(200, 60, 0); font-weight: bold; }"));
    window.statusBar()->addPermanentWidget(mark);
    window.show();
    return app.exec();
}
