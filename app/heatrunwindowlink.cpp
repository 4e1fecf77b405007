// The Temperature rise window beside the main window: fed with the live readings the
// table receives, opened from the Tools menu. It is built with the window; it takes
// readings only once the operator has marked the switch-off.

#include "app/mainwindow.h"

#include "heatrun/heatrunwindow.h"

void MainWindow::attachHeatRunWindow()
{
    heatRunWindow = new HeatRunWindow(this);
    if (instrumentSource == InstrumentSource::Simulated)
        heatRunWindow->markSimulated();
    connect(this, &MainWindow::liveRowAppended, heatRunWindow, [this](const LiveRow &row) {
        if (heatRunWindow->switchOff().isValid())
            heatRunWindow->setInstrument(instrumentRecordText());
        heatRunWindow->addLiveReading(row.time, row.valueText, row.value);
    });
}

void MainWindow::on_heatRunAct_triggered()
{
    heatRunWindow->showBeside(this);
}
