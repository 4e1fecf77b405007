// The window's side of live sampling: one request per timer tick, one table row per
// answered sample.

#include "app/mainwindow.h"

#include "app/form/livecolumns.h"
#include "app/form/mainwindowform.h"
#include "widgets/tablecell.h"
#include "device/instrumentlink.h"

#include <QDateTime>
#include <QLineEdit>
#include <QList>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QThread>

void MainWindow::readRealTimeData()
{
    if (!connected)
        return;
    ui->statusbar->showMessage(tr("接收实时数据"));
    link->issueLiveRequest(hidDevice);
    emit startRealTimeWork(hidDevice);
    if (!realTimeThread->isRunning())
        realTimeThread->start(QThread::InheritPriority);
}

void MainWindow::handleRealTimeFinish(quint64 session, QStringList modeTexts, QStringList rangeTexts,
                                      QStringList valueTexts, LiveReading reading)
{
    // A sample of a session closed since (stop, restart, disconnect, link loss) belongs
    // to no table any more.
    if (!isLiveSession(session))
        return;
    appendRealTimeRow(modeTexts, rangeTexts, valueTexts, reading);
}

void MainWindow::appendRealTimeRow(const QStringList &modeTexts, const QStringList &rangeTexts,
                                   const QStringList &valueTexts, const LiveReading &reading)
{
    if (modeTexts.isEmpty() || rangeTexts.isEmpty() || valueTexts.isEmpty())
        return;
    ui->modeEdit->setText(modeTexts.first());

    const int row = realTimeModel->rowCount();
    const QDateTime now = QDateTime::currentDateTime();
    const QString time = now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));

    // Told before the table shows it: the session log has the row on disk first.
    LiveRow appended;
    appended.number = row + 1;
    appended.time = now;
    appended.automatic = reading.automatic;
    appended.rangeText = rangeTexts.first();
    appended.valueText = valueTexts.first();
    appended.value = reading.value;
    emit liveRowAppended(appended);

    realTimeModel->appendRow(QList<QStandardItem *>{
        tableCell(QString::number(row + 1)), tableCell(time), tableCell(modeTexts.first()),
        tableCell(rangeTexts.first()), tableCell(valueTexts.first())});
    livecolumns::rowAppended(ui->tableView);
    ui->tableView->scrollToBottom();
    ui->numEdit->setText(QString::number(row + 1));
}
