// The inspection window beside the main window: fed with the live readings the table
// receives, told whether sampling runs, opened from the Tools menu. It is built with
// the window; it captures only while a part is armed, shown or hidden.

#include "app/mainwindow.h"

#include "app/form/mainwindowform.h"
#include "device/instrumentidentity.h"
#include "inspection/inspectionwindow.h"
#include "inspection/resultsformat.h"
#include "inspection/simulatedmark.h"
#include "plan/testplan.h"

#include <QLabel>
#include <QStatusBar>
#include <QTimer>

void MainWindow::attachInspectionWindow()
{
    // The first start gets the example plan in the user's plans folder. A folder that
    // cannot be made only means no plan to choose; the inspection window still works.
    plans::seedPlansFolder(plans::defaultPlansFolder(), plans::examplePlanFiles());
    inspectionWindow = new InspectionWindow(inspection::defaultResultsFolder(), this);
    connect(this, &MainWindow::liveRowAppended, inspectionWindow, [this](const LiveRow &row) {
        inspectionWindow->setInstrument(instrumentRecordText());
        inspectionWindow->addLiveReading(row.time, row.value);
    });
    connect(this, &MainWindow::liveTableEmptied, inspectionWindow, &InspectionWindow::restartReadings);
    // Sampling starts and stops in several places of the connection control; the
    // window only needs to know within a moment, for its status line.
    auto *samplingWatch = new QTimer(this);
    samplingWatch->setObjectName(QStringLiteral("inspectionSamplingWatch"));
    connect(samplingWatch, &QTimer::timeout, inspectionWindow,
            [this] { inspectionWindow->setSampling(isSampling()); });
    samplingWatch->start(250);
}

void MainWindow::on_inspectAct_triggered()
{
    inspectionWindow->showBeside(this);
}

void MainWindow::markSimulated()
{
    ui->statusbar->addPermanentWidget(simulatedMark(ui->statusbar));
    inspectionWindow->markSimulated();
}

const InstrumentIdentity &MainWindow::instrumentIdentity()
{
    // A new session may be another meter on the same node: its strings are read again.
    // Reading them waits for an exchange in flight, so it is done once per session, not
    // at every row.
    const quint64 session = link->currentSession();
    if (session != identitySession || !identityRead || identity.recordText().isEmpty()) {
        identitySession = session;
        identityRead = true;
        const InstrumentLink::NodeStrings strings =
                session ? link->nodeStrings(hidDevice) : InstrumentLink::NodeStrings();
        identity = InstrumentIdentity::of(strings, link->instrumentNode(), instrumentSource == InstrumentSource::Simulated);
    }
    return identity;
}
