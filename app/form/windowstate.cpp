// The two routines that put the window back into a starting state.

#include "app/mainwindow.h"

#include "app/buttonlooks.h"
#include "app/form/mainwindowform.h"
#include "device/instrumentlink.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>

namespace {

QStandardItemModel *freshModel(QObject *owner, QTableView *view, const QStringList &headers)
{
    auto *model = new QStandardItemModel(owner);
    model->setColumnCount(headers.size());
    view->setModel(model);
    for (int c = 0; c < headers.size(); ++c)
        model->setHeaderData(c, Qt::Horizontal, headers.at(c), Qt::DisplayRole);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return model;
}

} // namespace

void MainWindow::resetWindowState()
{
    InstrumentLink::initLibrary();

    setWindowTitle(tr("微欧计"));
    ui->connectEdit->setText(tr("等待连接···"));
    ui->connectEdit->setStyleSheet(QStringLiteral("color:black;"));
    ui->sampleEdit->setText(tr("采样间隔："));

    // Ordinary setters: a changed value reaches on_spinBox_valueChanged like a user's.
    ui->spinBox->setRange(protocol::MinSampleIntervalMs, protocol::MaxSampleIntervalMs);
    ui->spinBox->setValue(protocol::DefaultSampleIntervalMs);

    ui->modeEdit->setText(tr("测量模式"));
    ui->backEdit->setText(tr("读取本地数据"));
    ui->realEdit->setText(tr("读取实时数据"));
    ui->numEdit->setText(tr("数据总数"));
    ui->numSavedEdit->setText(tr("数据总数"));

    QStandardItemModel *previousRealTime = realTimeModel;
    QStandardItemModel *previousReadBack = readBackModel;
    realTimeModel = freshModel(this, ui->tableView,
                               {tr("序号"), tr("时间"), tr("模式"), tr("量程"), tr("电阻值")});
    readBackModel = freshModel(this, ui->backTableView, {tr("序号"), tr("电阻值")});
    // The views show the new models now, and nothing else holds the old ones (an export
    // copies its texts before its dialog opens): they go with all their rows. Their
    // selection models follow them (the views delete those with their model).
    delete previousRealTime;
    delete previousReadBack;
    emit liveTableEmptied();
    emit storedTableEmptied();

    ui->progressBar->setValue(0);
    ui->readbackBtn->setStyleSheet(QString::fromLatin1(StartIdleStyle));
    ui->pushButton->setStyleSheet(QString::fromLatin1(StopIdleStyle));
}

void MainWindow::on_clearAct_triggered()
{
    ui->numEdit->setText(tr("0"));
    ui->numSavedEdit->setText(tr("0"));
    ui->modeEdit->setText(tr("测量模式"));
    ui->progressBar->setValue(0);
    realTimeModel->removeRows(0, realTimeModel->rowCount());
    readBackModel->removeRows(0, readBackModel->rowCount());
    emit liveTableEmptied();
    emit storedTableEmptied();
}
