// Remote control beside the window: the window's own instrument served to SCPI and
// Modbus TCP clients from its live rows, its stored-record table and the inspection
// window's results (Tools → Remote control...). Built after the inspection window.

#include "app/mainwindow.h"

#include "app/form/mainwindowform.h"
#include "app/windowremote.h"
#include "inspection/inspectionwindow.h"
#include "inspection/spcpanel.h"
#include "base/programinfo.h"

#include <QTimer>

#include <memory>
#include <string>

void MainWindow::attachRemote()
{
    // *IDN?: the instrument as the records name it (instrumentIdentity, read once per
    // session), nothing while no instrument is connected.
    auto *served = new WindowRemote(this, ui->toolsMenu, ui->statusbar, [this] {
        remote::Identity answer;
        if (connected && hidDevice) {
            const InstrumentIdentity &known = instrumentIdentity();
            answer.maker = known.manufacturer.toUtf8();
            answer.model = known.product.toUtf8();
            answer.serial = known.serialNumber.toUtf8();
        }
        answer.version = program::version().toUtf8();
        return answer;
    });
    connect(this, &MainWindow::liveRowAppended, served, &WindowRemote::liveRow);
    connect(this, &MainWindow::storedRecordsShown, served, &WindowRemote::storedRecords);
    connect(this, &MainWindow::storedTableEmptied, served, &WindowRemote::storedEmptied);
    connect(inspectionWindow, &InspectionWindow::resultRecorded, served, &WindowRemote::result);
    connect(inspectionWindow->controlCharts(), &SpcPanel::alarmStateChanged, served, &WindowRemote::alarms);
    // The handshake: the next part waits until the PLC has acknowledged the last result.
    connect(served, &WindowRemote::holdNextPart, inspectionWindow, &InspectionWindow::holdNextPart);
    // Sampling starts and stops in several places of the connection control: a READ?
    // while the window does not sample is answered at once with "no sample".
    auto *samplingWatch = new QTimer(this);
    samplingWatch->setObjectName(QStringLiteral("remoteSamplingWatch"));
    connect(samplingWatch, &QTimer::timeout, served, [this, served] { served->setSampling(isSampling()); });
    samplingWatch->start(250);
}
