#include "app/mainwindow.h"

#include "app/form/mainwindowform.h"
#include "app/helpmenu.h"
#include "device/instrumentlink.h"
#include "device/hidhotplugwatcher.h"
#include "realtime/parserealtimedata.h"
#include "storedrecords/parsereadbackdata.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

MainWindow::MainWindow(QWidget *parent)
    : MainWindow(InstrumentSource::Hardware, parent)
{
}

MainWindow::MainWindow(InstrumentSource source, QWidget *parent)
    : QMainWindow(parent)
    , ui(new MainWindowForm)
    , instrumentSource(source)
{
    // connected, lastIoResult, storedCount and hidDevice have their starting values
    // already: the reset below runs on_spinBox_valueChanged, which reads connected.
    qRegisterMetaType<LiveRow>();
    qRegisterMetaType<LiveReading>();
    qRegisterMetaType<HidNode>();
    qRegisterMetaType<QVector<protocol::StoredRecord>>();
    link = std::make_unique<InstrumentLink>();
    ui->setupForm(this);
    setUpSessionLog();
    attachTrendWindow();
    attachInspectionWindow();
    attachHeatRunWindow();
    attachPublisher();
    if (instrumentSource == InstrumentSource::Simulated)
        markSimulated();
    attachRemote();
    new HelpMenu(this, ui->menubar);
    resetWindowState();
    registerHidNotification();
    // Posts the language change that the event loop handles first, so the window
    // comes up in English.
    on_EnglishAct_triggered();

    realTimeThread = new QThread;
    readBackThread = new QThread;
    realTimeParser = new ParseRealTimeData(*link, nullptr);
    readBackParser = new ParseReadBackData(nullptr);
    realTimeParser->moveToThread(realTimeThread);
    readBackParser->moveToThread(readBackThread);

    connect(realTimeThread, &QThread::finished, realTimeThread, &QObject::deleteLater);
    connect(readBackThread, &QThread::finished, readBackThread, &QObject::deleteLater);
    sampleTimer = new QTimer(this);
    sampleTimer->setObjectName(QStringLiteral("sampleTimer"));
    connect(sampleTimer, &QTimer::timeout, this, &MainWindow::readRealTimeData);
    connect(realTimeParser, &ParseRealTimeData::signalUsb, this, &MainWindow::usbChecker);
    connect(this, &MainWindow::signalArrival, this, &MainWindow::on_readbackBtn_clicked);
    connect(this, &MainWindow::startRealTimeWork, realTimeParser, &ParseRealTimeData::doRealTimeWork);
    connect(realTimeParser, &ParseRealTimeData::finish, this, &MainWindow::handleRealTimeFinish);
    connect(this, &MainWindow::startReadBackWork, readBackParser, &ParseReadBackData::doReadBackWork);
    // Both queued from the worker's thread, so they arrive in the order they were sent.
    connect(readBackParser, &ParseReadBackData::recordsDecoded, this, &MainWindow::keepDecodedRecords);
    connect(readBackParser, &ParseReadBackData::finish, this, &MainWindow::handleReadBackFinish);
}

MainWindow::~MainWindow()
{
    realTimeThread->quit();
    realTimeThread->wait();
    readBackThread->quit();
    readBackThread->wait();
    // The threads are joined: the workers can go now. The thread objects' deleteLater
    // would need an event loop that has already ended, so they are deleted here too.
    delete realTimeParser;
    delete readBackParser;
    // The link goes with the window (after this body), its queue of live requests
    // with it; nothing uses it any more.
    delete realTimeThread;
    delete readBackThread;
    delete ui;
}

bool MainWindow::isSampling() const
{
    return sampleTimer && sampleTimer->isActive();
}

void MainWindow::on_exitAct_triggered()
{
    QCoreApplication::quit();
}
