// The program built against the simulated instrument instead of hidapi: for trying the
// program without the hardware. The instrument is seeded to look like real work and the
// window is marked so nobody takes its numbers for a measurement. With
// OHM_SIM_SCENARIO=probe the live reading is an operator testing parts one after the
// other (open, bounce, settle, hold, lift: sim/probescenario.h), for the inspection
// window. OHM_SIM_SCENARIO=probe-points: the same operator touching four points of each
// part, for a test plan (the example plan) in the inspection window.
// OHM_SIM_SCENARIO=cooling (or cooling=TAU, TAU the time constant in seconds): a winding
// cooling after its heat run, for the Temperature rise window (sim/coolingscenario.h).
// OHM_SIM_SCENARIO=electrode-wear: the same plan's parts with J1's weld creeping up part
// by part, for the control charts.
// OHM_SIM_STEPS plays steps on the windows for the screenshot scripts
// (sim/demosteps.h).

#include "app/application.h"
#include "app/commandline.h"
#include "app/mainwindow.h"
#include "app/singleinstance.h"
#include "sim/coolingscenario.h"
#include "sim/demoseed.h"
#include "sim/demosteps.h"
#include "sim/probescenario.h"

#include <QApplication>

#include <cmath>
#include <cstdio>

int main(int argc, char *argv[])
{
    answerHelpAndVersion(argc, argv);
    prepareApplication();
    QApplication app(argc, argv);
    configureApplication(app);
    // Its own lock: a simulated copy takes no replies from the real program's instrument.
    const SingleInstance instance(QStringLiteral("micro-ohm-meter-simulated"));
    if (!startOnlyOnce(instance))
        return 1;
    sim::seedDemoInstrument();
    if (qgetenv("OHM_SIM_SCENARIO") == "probe")
        sim::SimInstrument::instance().setReadingGenerator(sim::nextProbeReading);
    else if (qgetenv("OHM_SIM_SCENARIO") == "probe-points")
        sim::SimInstrument::instance().setReadingGenerator(sim::nextPlanProbeReading);
    else if (qgetenv("OHM_SIM_SCENARIO") == "cooling" || qgetenv("OHM_SIM_SCENARIO").startsWith("cooling=")) {
        const QByteArray scenario = qgetenv("OHM_SIM_SCENARIO");
        bool ok = true;
        const double tau = scenario.contains('=') ? scenario.mid(scenario.indexOf('=') + 1).toDouble(&ok)
                                                  : sim::CoolingCurve::DefaultTauSeconds;
        if (!ok || !(tau > 0.0) || !std::isfinite(tau)) {
            std::fprintf(stderr, "micro-ohm-meter-simulated: OHM_SIM_SCENARIO: cannot use \"%s\"\n", scenario.constData());
            return 1;
        }
        sim::startCooling(tau);
        sim::SimInstrument::instance().setReadingGenerator(sim::nextCoolingReading);
    }
    else if (qgetenv("OHM_SIM_SCENARIO") == "electrode-wear")
        sim::SimInstrument::instance().setReadingGenerator(sim::nextElectrodeWearReading);

    // Marked, with the inspection window and every record and message it makes.
    MainWindow window(MainWindow::InstrumentSource::Simulated);
    window.show();
    const QString steps = qEnvironmentVariable("OHM_SIM_STEPS");
    if (!steps.isEmpty())
        playDemoSteps(steps, &window);
    return app.exec();
}
