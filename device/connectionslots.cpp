// The window's control of the link: start, stop, disconnect, interval change, link
// loss, and the instrument being plugged in or pulled out.

#include "app/mainwindow.h"

#include "app/buttonlooks.h"
#include "app/form/mainwindowform.h"
#include "base/platformtexts.h"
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
constexpr int MaxUploadCount = protocol::MaxStoredRecords;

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

bool MainWindow::isLiveSession(quint64 session) const
{
    return session != 0 && session == link->currentSession();
}

void MainWindow::showOpenFailure(const InstrumentLink::Connection &connection)
{
    const QString node = QString::fromStdString(connection.failedPath);
    switch (connection.failure) {
    case InstrumentLink::OpenFailure::None:
        break;
    case InstrumentLink::OpenFailure::NoDevice:
        ui->statusbar->showMessage(tr("未找到仪器：没有插入 USB 设备 1a86:e429"));
        break;
    case InstrumentLink::OpenFailure::PermissionDenied:
        ui->statusbar->showMessage(PlatformTexts::windowOpenRefused(node));
        break;
    case InstrumentLink::OpenFailure::OpenFailed:
        ui->statusbar->showMessage(
            tr("无法打开 %1：%2").arg(node, QString::fromStdString(connection.error)));
        break;
    case InstrumentLink::OpenFailure::HeldElsewhere:
        ui->statusbar->showMessage(tr("仪器 %1 正被另一个程序使用").arg(node));
        break;
    }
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

    // Opens the instrument (the first 1a86:e429 node that answers, when there are
    // several) and asks its status.
    const InstrumentLink::Connection connection = link->connect();
    hidDevice = connection.handle;
    if (!hidDevice) {
        showLinkDown(tr("未打开设备"));
        showOpenFailure(connection);
        return;
    }

    lastIoResult = connection.readResult;
    if (connection.readResult <= 0) {
        showLinkDown(tr("未连接"));
        showOpenFailure(connection);
        return;
    }
    // A reply with the wrong header, or cut short, is ignored: the start button stays green.
    if (!connection.answered)
        return;

    connected = true;
    storedCount = connection.storedCount;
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
    link->close(hidDevice);
    ui->statusbar->showMessage(tr("停止"));
}

void MainWindow::on_closeAct_triggered()
{
    ui->statusbar->clearMessage();
    resetWindowState();
    if (sampleTimer && sampleTimer->isActive()) {
        sampleTimer->stop();
        if (connected) {
            link->close(hidDevice);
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
        link->close(hidDevice);
    }
    QThread::msleep(IntervalChangePauseMs);

    hidDevice = link->reopen();
    if (!hidDevice)
        return;
    sampleTimer->start(arg1);
    setButtonLooks(true, false);
}

void MainWindow::usbChecker(quint64 session, int measurementResult, int modeRangeResult, bool nodeGone)
{
    // A result of a session closed since (stop, restart, disconnect, an earlier loss)
    // says nothing about the link now.
    if (!isLiveSession(session))
        return;
    if (!protocol::isLinkLost(measurementResult, modeRangeResult, nodeGone))
        return;
    if (sampleTimer->isActive()) {
        sampleTimer->stop();
        link->close(hidDevice);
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

void MainWindow::hidNodeAdded(const HidNode &node)
{
    if (InstrumentLink::hasInstrumentIds(node.vendorId, node.productId))
        handleDeviceArrival();
}

void MainWindow::hidNodeRemoved(const HidNode &node)
{
    // udev may no longer know a removed node's USB ids: it is recognised by its path.
    const std::string ours = link->instrumentNode();
    if (!ours.empty() && node.path.toStdString() == ours)
        handleDeviceRemoval();
}

void MainWindow::handleDeviceArrival()
{
    on_clearAct_triggered();
    // The status reply is read but not examined: the start sequence below asks again.
    const InstrumentLink::Connection connection = link->connect();
    hidDevice = connection.handle;
    if (hidDevice) {
        lastIoResult = connection.readResult;
        connected = true;
    }
    emit signalArrival();
}

bool MainWindow::registerHidNotification()
{
    hidWatcher = new HidHotplugWatcher(this);
    connect(hidWatcher, &HidHotplugWatcher::nodeAdded, this, &MainWindow::hidNodeAdded);
    connect(hidWatcher, &HidHotplugWatcher::nodeRemoved, this, &MainWindow::hidNodeRemoved);
    return hidWatcher->start([this] { return quintptr(winId()); });
}

bool MainWindow::nativeEvent(const QByteArray &eventType, void *message, long *)
{
    if (hidWatcher)
        hidWatcher->nativeEvent(eventType, message);
    return false;
}
