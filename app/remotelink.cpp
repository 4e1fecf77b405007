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
    // The USB strings of the open node, read once per node: reading them waits for an
    // exchange in flight, which the window thread should not do at every row.
    struct Known {
        std::string node;
        remote::Identity identity;
    };
    auto known = std::make_shared<Known>();
    auto *served = new WindowRemote(this, ui->toolsMenu, ui->statusbar, [this, known] {
        const std::string node = connected && hidDevice ? link->instrumentNode() : std::string();
        if (node != known->node) {
            known->node = node;
            known->identity = remote::Identity();
            if (!node.empty()) {
                const InstrumentLink::NodeStrings strings = link->nodeStrings(hidDevice);
                known->identity.maker = QByteArray::fromStdString(strings.manufacturer);
                known->identity.model = QByteArray::fromStdString(strings.product);
                known->identity.serial = QByteArray::fromStdString(strings.serialNumber);
            }
        }
        remote::Identity identity = known->identity;
        identity.version = program::version().toUtf8();
        return identity;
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
