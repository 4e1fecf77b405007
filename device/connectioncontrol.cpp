// The window's control of the link: start, stop, disconnect, interval change, link
// loss, and the instrument being plugged in or pulled out.

#include "app/mainwindow.h"

#include "app/buttonlooks.h"
#include "app/form/mainwindowform.h"
#include "device/hidhotplugwatcher.h"
#include "device/instrumentlink.h"
#include "device/protocol.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

namespace {

// Pauses before reopening the instrument, so it can settle after the last close.
constexpr unsigned long RestartPauseMs = 800;
constexpr unsigned long IntervalChangePauseMs = 600;

// Stored-record counts the instrument can upload in one block.
constexpr int MinUploadCount = 1;
constexpr int MaxUploadCount = 499;

} // namespace

void MainWindow::setButtonLooks(bool startActive, bool stopActive)
{
    ui->readbackBtn->setStyleSheet(QString::fromLatin1(startActive ? StartActiveStyle : StartIdleStyle));
    ui->pushButton->setStyleSheet(QString::fromLatin1(stopActive ? StopActiveStyle : StopIdleStyle));
}

void MainWindow::showLinkDown(const QString &text)
{
    ui->connectEdit->setText(text);
    ui->connectEdit->setStyleSheet(QStringLiteral("color:red;"));
    setButtonLooks(false, false);
}

void MainWindow::on_readbackBtn_clicked()
{
    if (connected) {
        on_pushButton_clicked();
        QThread::msleep(RestartPauseMs);
    }
    setButtonLooks(true, false);

    readBackModel->removeRows(0, readBackModel->rowCount());
    emit storedTableEmptied();
    ui->progressBar->setValue(0);
    ui->numSavedEdit->setText(tr("0"));

    hidDevice = InstrumentLink::open();
    if (!hidDevice) {
        showLinkDown(tr("未打开设备"));
        return;
    }

    unsigned char reply[protocol::StatusReplyLength];
    const InstrumentLink::ExchangeResult status = InstrumentLink::exchange(
        hidDevice, protocol::CommandCode::CmdReadStatus, reply, sizeof reply);
    lastIoResult = status.readResult;
    if (status.readResult <= 0) {
        showLinkDown(tr("未连接"));
        return;
    }
    // A reply with the wrong header is ignored: the start button stays green.
    if (!protocol::isStatusReply(reply, sizeof reply))
        return;

    connected = true;
    storedCount = protocol::statusRecordCount(reply, sizeof reply);
    ui->connectEdit->setText(tr("已连接"));
    ui->connectEdit->setStyleSheet(QStringLiteral("color:green;"));

    if (!sampleTimer->isActive())
        sampleTimer->start(ui->spinBox->value());

    if (storedCount >= MinUploadCount && storedCount <= MaxUploadCount)
        transferStoredRecords();
}

void MainWindow::on_pushButton_clicked()
{
    if (!sampleTimer->isActive())
        return;
    setButtonLooks(false, true);
    sampleTimer->stop();
    InstrumentLink::close(hidDevice);
    ui->statusbar->showMessage(tr("停止"));
}

void MainWindow::on_closeAct_triggered()
{
    ui->statusbar->clearMessage();
    resetWindowState();
    if (sampleTimer && sampleTimer->isActive()) {
        sampleTimer->stop();
        if (connected) {
            InstrumentLink::close(hidDevice);
            hidDevice = nullptr;
            connected = false;
        }
    }
}

void MainWindow::on_spinBox_valueChanged(int arg1)
{
    // Also runs from the constructor's reset, before the timer exists; connected is
    // false then.
    if (!connected)
        return;
    if (sampleTimer->isActive()) {
        sampleTimer->stop();
        InstrumentLink::close(hidDevice);
    }
    QThread::msleep(IntervalChangePauseMs);

    hidDevice = InstrumentLink::open();
    if (!hidDevice)
        return;
    sampleTimer->start(arg1);
    setButtonLooks(true, false);
}

void MainWindow::usbChecker(int measurementResult, int modeRangeResult)
{
    // Only a read that delivered nothing within its timeout counts as a lost link;
    // read errors (negative results) do not.
    if (measurementResult != 0 && modeRangeResult != 0)
        return;
    if (sampleTimer->isActive()) {
        sampleTimer->stop();
        InstrumentLink::close(hidDevice);
    }
    showLinkDown(tr("未打开设备"));
    ui->statusbar->clearMessage();
}

void MainWindow::handleDeviceRemoval()
{
    if (sampleTimer->isActive())
        sampleTimer->stop();
    showLinkDown(tr("未打开设备"));
    ui->statusbar->clearMessage();
}

void MainWindow::handleDeviceArrival()
{
    on_clearAct_triggered();
    hidDevice = InstrumentLink::open();
    if (hidDevice) {
        // The reply is read but not examined: the start sequence below asks again.
        unsigned char reply[protocol::StatusReplyLength];
        lastIoResult = InstrumentLink::exchange(hidDevice, protocol::CommandCode::CmdReadStatus,
                                                reply, sizeof reply)
                           .readResult;
        connected = true;
    }
    emit signalArrival();
}

bool MainWindow::registerHidNotification()
{
    hidWatcher = new HidHotplugWatcher(this);
    connect(hidWatcher, &HidHotplugWatcher::deviceArrived, this, &MainWindow::handleDeviceArrival);
    connect(hidWatcher, &HidHotplugWatcher::deviceRemoved, this, &MainWindow::handleDeviceRemoval);
    return hidWatcher->start();
}
