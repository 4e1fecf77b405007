// Publishing beside the window: the session log's rows and the inspection results go
// to an MQTT broker when the user has set one (Tools → Publish...). Built after the
// session log and the inspection window, so that each row is in its file before it is
// handed over.

#include "app/mainwindow.h"

#include "app/form/mainwindowform.h"
#include "app/windowpublisher.h"
#include "inspection/inspectionwindow.h"
#include "inspection/spcpanel.h"

void MainWindow::attachPublisher()
{
    auto *publisher = new WindowPublisher(this, ui->toolsMenu, ui->statusbar, sessionLog,
                                          [this] { return instrumentRecordText(); },
                                          instrumentSource == InstrumentSource::Simulated);
    connect(this, &MainWindow::liveRowAppended, publisher, &WindowPublisher::publishLiveRow);
    connect(inspectionWindow, &InspectionWindow::resultWritten, publisher, &WindowPublisher::publishResult);
    connect(inspectionWindow->controlCharts(), &SpcPanel::alarmWritten, publisher, &WindowPublisher::publishAlarm);
}
