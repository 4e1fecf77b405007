// The upload of the records stored in the instrument, and the stored-record table.

#include "app/mainwindow.h"

#include "app/form/mainwindowform.h"
#include "widgets/tablecell.h"
#include "device/instrumentlink.h"
#include "device/protocol.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QThread>

#include <algorithm>
#include <utility>

void MainWindow::transferStoredRecords()
{
    // The block is read on this thread, report after report; the sampling timer that
    // was just started cannot fire meanwhile.
    std::vector<unsigned char> read_buf;
    const InstrumentLink::StoredUpload result = link->readStoredBlock(
        hidDevice, protocol::storedReportCount(storedCount), read_buf);
    lastIoResult = result.readResult;
    // A failed read, or a report cut short: read_buf then holds nothing to decode.
    if (result.failed) {
        QMessageBox::warning(this, tr("错误"), tr("数据传输失败"));
        return;
    }
    ui->statusbar->showMessage(tr("接收本地数据"));
    emit startReadBackWork(read_buf, storedCount);
    if (!readBackThread->isRunning())
        readBackThread->start(QThread::InheritPriority);
}

void MainWindow::keepDecodedRecords(QVector<protocol::StoredRecord> records)
{
    decodedRecords = std::move(records);
}

void MainWindow::handleReadBackFinish(QStringList resistanceValues, bool readSuccess)
{
    // The values of these texts, told just before; taken, so that they never stand for
    // a later upload's.
    const QVector<protocol::StoredRecord> records = std::exchange(decodedRecords, {});
    if (resistanceValues.isEmpty() || !readSuccess) {
        QMessageBox::warning(this, tr("错误"), tr("数据传输失败！请重新点击开始按钮。"));
        setButtonLooks(false, false);
        return;
    }
    // A newer status reply may have changed storedCount while the worker decoded:
    // never show more rows than the worker delivered.
    const int rows = std::min(storedCount, int(resistanceValues.size()));
    ui->numSavedEdit->setText(QString::number(storedCount));
    readBackModel->setRowCount(0);
    ui->backTableView->scrollToBottom();
    for (int i = 0; i < rows; ++i) {
        readBackModel->appendRow(
            QList<QStandardItem *>{tableCell(QString::number(i + 1)), tableCell(resistanceValues.at(i))});
        ui->progressBar->setValue(int(float(i + 1) / float(rows) * 100.0f));
    }
    ui->backTableView->scrollToBottom();
    emit storedRecordsShown(records.mid(0, std::min(rows, int(records.size()))));
}
