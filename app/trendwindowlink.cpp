// The trend window beside the main window: fed from the window's table signals, opened
// from the Tools menu. It is built with the window, so that it has every reading of the
// tables whenever it is opened.

#include "app/mainwindow.h"

#include "trend/trendwindow.h"

void MainWindow::attachTrendWindow()
{
    trendWindow = new TrendWindow(this);
    trendWindow->setInstrumentNodeSource([this] { return QString::fromStdString(link->instrumentNode()); });
    connect(this, &MainWindow::liveRowAppended, trendWindow,
            [this](const LiveRow &row) { trendWindow->addLiveReading(row.time, row.value); });
    connect(this, &MainWindow::liveTableEmptied, trendWindow, &TrendWindow::clearLive);
    connect(this, &MainWindow::storedRecordsShown, trendWindow, &TrendWindow::showStoredRecords);
    connect(this, &MainWindow::storedTableEmptied, trendWindow, &TrendWindow::clearStored);
}

void MainWindow::on_trendAct_triggered()
{
    trendWindow->showBeside(this);
}
